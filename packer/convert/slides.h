// A presentation as a web page: its slides, exported as PDF pages, drawn as pictures one after
// another, each with the slide's text as its alternative text.
#pragma once

#include <filesystem>

namespace kvd::packer {

// The slides' width in pixels in the archive.
inline constexpr int kSlideWidth = 1280;

// Writes the web archive of the PDF's pages at target. Throws ConversionError when the PDF
// cannot be read or the archive cannot be written.
void WriteSlidesArchive(const std::filesystem::path& pdf, const std::filesystem::path& target);

}  // namespace kvd::packer
