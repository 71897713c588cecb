// Web archives written by Office name their parts with file: locations (file:///C:/.../page.htm,
// file:///C:/.../page.files/image001.png). The browser resolves no part of an archive through a
// file: location, so their pictures would break. This filter moves every such location onto an
// address of the viewer's own, keeping the path, so that the page's relative references resolve to
// the moved part locations as before.
#pragma once

#include <string>
#include <string_view>

#include "kvd/bytes.h"

namespace kvd::viewer {

// Where a "file:///C:/a/b.htm" location goes: the same path under this prefix.
inline constexpr std::string_view kArchiveLocationPrefix = "http://kvd-archive.invalid/";

// Passes a web archive on to another sink line by line, rewriting "Content-Location: file:..."
// header lines. Everything else passes unchanged.
class OfficeLocationFilter : public ByteSink {
 public:
  explicit OfficeLocationFilter(ByteSink& out) : out_(out) {}
  void Write(ByteSpan bytes) override;
  // Passes on the last line if it has no line break.
  void Finish();

 private:
  void FlushLine();

  ByteSink& out_;
  std::string line_;      // the start of the current line, until it is judged
  bool passing_ = false;  // the current line is judged and passes unchanged up to its end
};

// A single header line with its location rewritten, or unchanged when it is no file: location.
std::string RewriteLocationLine(std::string_view line);

}  // namespace kvd::viewer
