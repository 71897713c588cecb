/*
 * Decides whether a page title may become the caption by searching its uppercased start for
 * anything that looks like the archive's path.
 */
#include "caption.h"

#include <algorithm>
#include <cctype>

namespace kvd::viewer {
namespace {

constexpr std::size_t kTitleLimit = 1023;

// Only ASCII bytes change, so UTF-8 sequences pass through intact.
std::string AsciiUpper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return c < 0x80 ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
  });
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  // An empty part never matches, so an archive path without a file name or directory cannot
  // suppress every title.
  return !part.empty() && text.find(part) != std::string::npos;
}

}  // namespace

std::optional<std::string> CaptionFromTitle(const std::string& title,
                                            const std::filesystem::path& archive) {
  // Only the first 1023 bytes are searched, but the whole title is returned.
  const std::string head = AsciiUpper(title.substr(0, kTitleLimit));
  const bool windowsArchivePath = Contains(head, ":\\") && Contains(head, ".MHT");
  const bool namesArchive = Contains(head, AsciiUpper(archive.filename().string())) ||
                            Contains(head, AsciiUpper(archive.parent_path().string()));
  if (windowsArchivePath || namesArchive) return std::nullopt;
  return title;
}

}  // namespace kvd::viewer
