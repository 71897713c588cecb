// Writing a web archive: one MIME multipart/related file (RFC 2557) whose first part is the page
// and whose other parts are the files the page refers to. Every part is base64 with CRLF line
// breaks (the browser shows nothing of an archive with a bare LF in a base64 part), and parts
// are found by http-style locations beside the page's, which the browser resolves inside the
// archive ("file:" locations it does not).
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace kvd::packer {

// The folder all parts of an archive live in. The reserved top-level domain never resolves, so
// a reference the archive lacks cannot reach any host.
inline constexpr std::string_view kArchiveBase = "http://kvd.invalid/";

class MhtmlWriter {
 public:
  // Creates the file. Throws ConversionError when it cannot.
  explicit MhtmlWriter(const std::filesystem::path& target);

  // The first part added is the page. name is the file name by which the page refers to the
  // part. Throws ConversionError when writing fails.
  void AddPart(std::string_view name, std::string_view contentType, std::string_view bytes);
  // Ends the archive and closes the file. Throws ConversionError when writing fails.
  void Finish();

 private:
  void Check();

  std::filesystem::path target_;
  std::ofstream out_;
};

// The MIME type of a file by its name, "application/octet-stream" when unknown.
std::string ContentTypeForFile(const std::filesystem::path& name);

}  // namespace kvd::packer
