/*
 * Rewrites Office file: part locations in a web archive as it streams through. Write splits the
 * input at line feeds and holds at most kJudgeLength bytes of a line. It hands the held start to
 * RewriteLocationLine and forwards the rest of the line unchanged. Finish must follow the last
 * Write so that a final line without a line feed is passed on.
 */
#include "officemht.h"

#include <algorithm>
#include <cstring>

namespace kvd::viewer {
namespace {

constexpr std::string_view kHeader = "content-location:";
constexpr std::string_view kFileScheme = "file:";
// Long enough to hold the header name, blanks and the scheme; a line is judged once it has this
// many bytes, so a long body line is never held in memory.
constexpr std::size_t kJudgeLength = 256;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // The prefix must be lower case, as kHeader and kFileScheme are; only the text side is
           // lowered.
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

ByteSpan Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string RewriteLocationLine(std::string_view line) {
  if (!StartsWithNoCase(line, kHeader)) return std::string(line);
  std::size_t value = kHeader.size();
  while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
  if (!StartsWithNoCase(line.substr(value), kFileScheme)) return std::string(line);
  std::size_t path = value + kFileScheme.size();
  while (path < line.size() && line[path] == '/') ++path;
  return std::string(line.substr(0, value)) + std::string(kArchiveLocationPrefix) +
         std::string(line.substr(path));
}

void OfficeLocationFilter::Write(ByteSpan bytes) {
  while (!bytes.empty()) {
    const auto* feed =
        static_cast<const std::uint8_t*>(std::memchr(bytes.data(), '\n', bytes.size()));
    const std::size_t lineEnd =
        feed ? static_cast<std::size_t>(feed - bytes.data()) + 1 : bytes.size();
    if (passing_) {
      out_.Write(bytes.first(lineEnd));
      // A chunk without a line feed leaves the line unfinished, so passing carries on into the
      // next Write.
      passing_ = feed == nullptr;
    } else {
      // Example: with 250 bytes held and a line feed 20 bytes into the chunk, lineEnd is 21 and
      // take is 6. line_ then reaches 256 and is judged, and the remaining 15 bytes, line feed
      // included, pass unchanged on the next round.
      const std::size_t take = std::min(lineEnd, kJudgeLength - line_.size());
      line_.append(reinterpret_cast<const char*>(bytes.data()), take);
      const bool complete = take == lineEnd && feed != nullptr;
      if (complete || line_.size() == kJudgeLength) {
        FlushLine();
        passing_ = !complete;
      }
      bytes = bytes.subspan(take);
      continue;
    }
    bytes = bytes.subspan(lineEnd);
  }
}

void OfficeLocationFilter::FlushLine() {
  out_.Write(Bytes(RewriteLocationLine(line_)));
  line_.clear();
}

void OfficeLocationFilter::Finish() {
  // A line still being judged is shorter than kJudgeLength and has no line feed; a line that is
  // already passing has been forwarded in full.
  if (!line_.empty()) FlushLine();
}

}  // namespace kvd::viewer
