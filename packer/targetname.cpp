/*
 * Builds .kvd target names, either by replacing a source's three-character extension or by
 * appending the suffix to a name the user typed.
 */
#include "targetname.h"

#include "asciicase.h"

namespace kvd::packer {
namespace {

constexpr std::string_view kSuffix = ".kvd";

}  // namespace

std::optional<std::string> DeriveTargetName(std::string_view source) {
  const std::size_t n = source.size();
  // Only the dot's position is tested, not the extension's letters; ".doc" alone (four bytes)
  // gives nothing.
  if (n <= 4 || source[n - 4] != '.') return std::nullopt;
  return std::string(source.substr(0, n - 4)) + std::string(kSuffix);
}

std::string CompleteTargetName(std::string_view target) {
  const std::size_t n = target.size();
  if (n > 4 && EqualIgnoringAsciiCase(target.substr(n - 4), kSuffix)) return std::string(target);
  return std::string(target) + std::string(kSuffix);
}

}  // namespace kvd::packer
