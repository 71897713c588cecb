// How the packer names the document it makes from an Office file.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kvd::packer {

// The source with its three-character extension replaced by ".kvd"; nothing when the source has
// no extension of exactly three characters ("plan.ppt" gives "plan.kvd", "plan.pptx" nothing).
std::optional<std::string> DeriveTargetName(std::string_view source);

// The target with ".kvd" appended unless it already ends in ".kvd" in any letter case. A name of
// four bytes or fewer always gets the suffix, so ".kvd" becomes ".kvd.kvd".
std::string CompleteTargetName(std::string_view target);

}  // namespace kvd::packer
