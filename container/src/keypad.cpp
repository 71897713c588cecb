/*
 * Finds the KeyPad setting in order: a non-empty KVD_KEYPAD, then the first KeyPad= line in the
 * user's config file, then in each XDG_CONFIG_DIRS entry (/etc/xdg when unset), else KeyPad{}. The
 * value must be four hex digits naming two non-zero bytes.
 */
#include "kvd/keypad.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kvd/error.h"

namespace kvd {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::filesystem::path> ConfigFiles() {
  std::vector<std::filesystem::path> files;
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (configHome && *configHome) {
    files.emplace_back(std::filesystem::path(configHome) / "kvd/kvd.conf");
  } else if (home && *home) {
    files.emplace_back(std::filesystem::path(home) / ".config/kvd/kvd.conf");
  }
  const char* dirs = std::getenv("XDG_CONFIG_DIRS");
  std::stringstream list(dirs && *dirs ? dirs : "/etc/xdg");
  for (std::string dir; std::getline(list, dir, ':');) {
    if (!dir.empty()) files.emplace_back(std::filesystem::path(dir) / "kvd/kvd.conf");
  }
  return files;
}

// The value of the first "KeyPad=" line of a config file, if the file has one.
std::optional<std::string> KeyPadLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  const std::string prefix = "KeyPad=";
  for (std::string line; std::getline(in, line);) {
    // The prefix must start the line, and the rest is kept as is, so trailing spaces or a carriage
    // return make the value invalid.
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
  }
  return std::nullopt;
}

}  // namespace

KeyPad ParseKeyPad(std::string_view text) {
  KeyPad pad;
  // Each byte must be non-zero: "1A0F" gives 0x1A and 0x0F, while "001A" is refused.
  bool valid = text.size() == 4;
  for (std::size_t i = 0; valid && i < 2; ++i) {
    const int high = HexDigit(text[2 * i]);
    const int low = HexDigit(text[2 * i + 1]);
    valid = high >= 0 && low >= 0 && (high | low) != 0;
    if (valid) pad.bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  if (!valid) {
    throw Error(ErrorCode::kBadSetting,
                "KeyPad must be four hex digits naming two non-zero bytes, not \"" +
                    std::string(text) + "\"");
  }
  return pad;
}

KeyPad ReadKeyPadSetting() {
  if (const char* env = std::getenv("KVD_KEYPAD"); env && *env) return ParseKeyPad(env);
  for (const auto& file : ConfigFiles()) {
    // A bad value in the first file that has one throws, and later files are not tried.
    if (auto value = KeyPadLine(file)) return ParseKeyPad(*value);
  }
  return KeyPad{};
}

}  // namespace kvd
