// KeyPad: the two-byte setting both programs must agree on. It is the header key of every
// document and the pad around the passwords in the other two keys.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kvd {

struct KeyPad {
  std::array<std::uint8_t, 2> bytes{0x3C, 0x96};
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
};

// Reads the setting: the environment variable KVD_KEYPAD if set, else the first "KeyPad=" line of
// kvd/kvd.conf under $XDG_CONFIG_HOME, then under each of $XDG_CONFIG_DIRS; else the default
// 3C96. The value is four hex digits. Throws Error(kBadSetting) for a malformed value or one with
// a zero byte.
KeyPad ReadKeyPadSetting();

// Parses four hex digits ("3C96", "3c 96" is not accepted). Throws Error(kBadSetting).
KeyPad ParseKeyPad(std::string_view text);

}  // namespace kvd
