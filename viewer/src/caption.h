// The main window's caption once a page has loaded: the page title, unless the title gives away
// the private archive (the browser first reports the archive's file name as the title).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kvd::viewer {

// Nothing when the caption must stay as it is. title is UTF-8.
std::optional<std::string> CaptionFromTitle(const std::string& title,
                                            const std::filesystem::path& archive);

}  // namespace kvd::viewer
