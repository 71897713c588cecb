// Letter-case-blind comparison of file name endings (ASCII letters only, as the names' rules ask).
#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kvd::packer {

inline bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace kvd::packer
