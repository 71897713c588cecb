// Which Office application a source file belongs to, judged by its name alone.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvd::packer {

// The document kind of a path: the text from its last '.' (folder part included) must be ".doc",
// ".xls" or ".ppt" in any letter case, giving kDocWord, kDocExcel or kDocPowerPoint; anything
// else ("x.docx", "x.doc.bak", "C:\old.doc\readme") gives kDocNone. No file is touched.
std::int32_t DocKindFromPath(std::string_view path);

}  // namespace kvd::packer
