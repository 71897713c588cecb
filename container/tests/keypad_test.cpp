/*
 * Tests ParseKeyPad and ReadKeyPadSetting. ParseKeyPad takes exactly four hex digits in either
 * case and refuses a zero byte. ReadKeyPadSetting tries KVD_KEYPAD first, then kvd/kvd.conf under
 * XDG_CONFIG_HOME, then the default 3C96.
 */
#include "kvd/keypad.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "kvd/error.h"

namespace kvd {
namespace {

TEST(KeyPadTest, ParsesFourHexDigits) {
  EXPECT_EQ(ParseKeyPad("3C96").bytes, (std::array<std::uint8_t, 2>{0x3C, 0x96}));
  EXPECT_EQ(ParseKeyPad("a1ff").bytes, (std::array<std::uint8_t, 2>{0xA1, 0xFF}));
}

TEST(KeyPadTest, RefusesMalformedValuesAndZeroBytes) {
  // Three or five digits, a space, a 0x prefix, non-hex digits, and a byte of 00 in either half
  // are all refused.
  for (const char* bad : {"", "3C9", "3C966", "3C 6", "0096", "3C00", "zz96", "0x3C"}) {
    EXPECT_THROW(ParseKeyPad(bad), Error) << bad;
  }
}

// The environment variable wins over the config file, which wins over the default.
TEST(KeyPadTest, SettingComesFromEnvironmentThenConfigFileThenDefault) {
  const auto dir = std::filesystem::temp_directory_path() / "kvd-keypad-test";
  std::filesystem::create_directories(dir / "kvd");
  // The file starts with a comment line, which must be skipped before the KeyPad entry.
  std::ofstream(dir / "kvd/kvd.conf") << "# comment\nKeyPad=1234\n";
  ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  ::setenv("XDG_CONFIG_DIRS", "/nonexistent", 1);

  ::setenv("KVD_KEYPAD", "ABCD", 1);
  EXPECT_EQ(ReadKeyPadSetting().bytes, (std::array<std::uint8_t, 2>{0xAB, 0xCD}));
  ::unsetenv("KVD_KEYPAD");
  EXPECT_EQ(ReadKeyPadSetting().bytes, (std::array<std::uint8_t, 2>{0x12, 0x34}));
  std::filesystem::remove(dir / "kvd/kvd.conf");
  EXPECT_EQ(ReadKeyPadSetting().bytes, (std::array<std::uint8_t, 2>{0x3C, 0x96}));

  ::setenv("KVD_KEYPAD", "3C00", 1);
  // A bad environment value throws rather than falling back to the file or the default.
  EXPECT_THROW(ReadKeyPadSetting(), Error);
  ::setenv("KVD_KEYPAD", "3C96", 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kvd
