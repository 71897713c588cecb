/*
 * Maps a path's last extension to a document kind by comparing it, ignoring letter case, with
 * three fixed extensions.
 */
#include "convert/dockind.h"

#include <array>
#include <utility>

#include "asciicase.h"
#include "kvd/document.h"

namespace kvd::packer {

std::int32_t DocKindFromPath(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  // Without a dot the whole path is compared, and it cannot match, because each listed extension
  // holds a dot.
  const std::string_view remainder = dot == std::string_view::npos ? path : path.substr(dot);
  static constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> kKinds{{
      {".doc", kDocWord},
      {".xls", kDocExcel},
      {".ppt", kDocPowerPoint},
  }};
  for (const auto& [extension, kind] : kKinds) {
    if (EqualIgnoringAsciiCase(remainder, extension)) return kind;
  }
  return kDocNone;
}

}  // namespace kvd::packer
