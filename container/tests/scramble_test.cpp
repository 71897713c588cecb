#include "kvd/scramble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kvd/error.h"
#include "lzss_test_data.h"
#include "scratch_dir.h"

namespace kvd {
namespace {

using Bytes = std::vector<std::uint8_t>;

const KeyPad kPad;  // 3C 96

Bytes NaiveXor(Bytes data, const Key& key) {
  for (std::size_t i = 0; i < data.size(); ++i) data[i] ^= key[i % key.size()];
  return data;
}

Key KeyOfLength(std::size_t length) {
  Key key(length);
  for (std::size_t i = 0; i < length; ++i) key[i] = static_cast<std::uint8_t>(1 + i * 37 % 255);
  return key;
}

Bytes Scrambled(Bytes data, std::int32_t length, const Key& key) {
  XorScramble(data.data(), length, key);
  return data;
}

TEST(XorScramble, SmallCases) {
  const Key key{0x3C, 0x96};
  // A 1-byte buffer uses the key's first byte only.
  EXPECT_EQ(Scrambled({0x10}, 1, key), (Bytes{0x2C}));
  // Zero bytes become key bytes, the index wraps at the key's length, and a byte equal to its
  // key byte becomes zero.
  EXPECT_EQ(Scrambled({0, 0, 0, 0, 0}, 5, key), (Bytes{0x3C, 0x96, 0x3C, 0x96, 0x3C}));
  EXPECT_EQ(Scrambled({0x3C, 0x96, 0x3C}, 3, key), (Bytes{0, 0, 0}));
  // Only the first length bytes change; zero or negative lengths change nothing.
  EXPECT_EQ(Scrambled({0, 0, 0}, 2, key), (Bytes{0x3C, 0x96, 0}));
  EXPECT_EQ(Scrambled({1, 2, 3}, 0, key), (Bytes{1, 2, 3}));
  EXPECT_EQ(Scrambled({1, 2, 3}, -1, key), (Bytes{1, 2, 3}));
}

// The wide path must equal byte i XOR key[i mod L] for every key length and at every buffer length
// around the pattern's size; twice gives the input back.
TEST(XorScramble, MatchesTheDefinitionForAnyKeyLength) {
  const Bytes data = testing::MakeTestData(testing::DataKind::kRandom, 5000, 3);
  for (std::size_t keyLength : {1, 2, 3, 4, 6, 7, 8, 9, 64, 255, 256, 259}) {
    const Key key = KeyOfLength(keyLength);
    for (std::size_t size : {1, 7, 31, 32, 33, 1023, 1024, 1025, 1300, 2600, 5000}) {
      const Bytes input(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
      const auto length = static_cast<std::int32_t>(size);
      const Bytes once = Scrambled(input, length, key);
      ASSERT_EQ(once, NaiveXor(input, key)) << "key " << keyLength << ", size " << size;
      ASSERT_EQ(Scrambled(once, length, key), input);
    }
  }
}

TEST(XorStream, PiecesContinueTheKeyIndex) {
  const Bytes data = testing::MakeTestData(testing::DataKind::kRandom, 7000, 4);
  for (std::size_t keyLength : {1, 5, 8, 259}) {
    const Key key = KeyOfLength(keyLength);
    XorStream stream(key);
    Bytes pieces = data;
    std::size_t at = 0;
    for (std::size_t n : {1, 3, 0, 1300, 64, 2, 4000, 1630}) {
      stream.Apply(pieces.data() + at, n);
      at += n;
    }
    ASSERT_EQ(at, data.size());
    EXPECT_EQ(pieces, NaiveXor(data, key)) << "key " << keyLength;
  }
}

TEST(BuildKey, PadsTheSlotWithKeyPad) {
  EXPECT_EQ(BuildKey("ab", kPad), (Key{0x3C, 0x96, 'a', 'b', 0x3C, 0x96}));
  // No password: KeyPad three times. A required but empty password: KeyPad twice.
  const Key none = RegionKey(std::nullopt, kPad);
  const Key empty = RegionKey(std::string(), kPad);
  EXPECT_EQ(none, (Key{0x3C, 0x96, 0x3C, 0x96, 0x3C, 0x96}));
  EXPECT_EQ(empty, (Key{0x3C, 0x96, 0x3C, 0x96}));
  // Both keys only repeat KeyPad, so they scramble alike; the header's flag and digest alone tell
  // the two settings apart.
  EXPECT_EQ(Scrambled(Bytes(12, 0), 12, none), Scrambled(Bytes(12, 0), 12, empty));
  EXPECT_EQ(RegionKey(std::string("pw"), kPad), BuildKey("pw", kPad));
}

TEST(BuildKey, RefusesPasswordsThatCannotFormAKey) {
  EXPECT_EQ(BuildKey(std::string(255, 'p'), kPad).size(), 259u);
  struct Refused {
    std::string password;
    ErrorCode code;
  };
  const Refused cases[] = {
      {std::string(256, 'p'), ErrorCode::kTooLong},
      {std::string("a\0b", 3), ErrorCode::kEncoding},
      {std::string(1, '\0'), ErrorCode::kEncoding},
  };
  for (const auto& c : cases) {
    for (auto check : {+[](const std::string& p) { BuildKey(p, kPad); },
                       +[](const std::string& p) { CheckPassword(p); }}) {
      try {
        check(c.password);
        ADD_FAILURE() << "accepted a password of " << c.password.size() << " bytes";
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), c.code);
      }
    }
  }
}

class XorScrambleFileTest : public ::testing::Test {
 protected:
  testing::ScratchDir dir_;
};

TEST_F(XorScrambleFileTest, ScramblesTheWholeFileInPlace) {
  const Bytes data = testing::MakeTestData(testing::DataKind::kMixed, 300000, 8);
  const Key key = KeyOfLength(7);
  const std::string path = dir_.File("body");
  testing::WriteBytes(path, data);
  ASSERT_EQ(XorScrambleFile(path.c_str(), key), 1);
  EXPECT_EQ(testing::ReadBytes(path), NaiveXor(data, key));
  ASSERT_EQ(XorScrambleFile(path.c_str(), key), 1);
  EXPECT_EQ(testing::ReadBytes(path), data);
}

TEST_F(XorScrambleFileTest, EmptyOrMissingFileFails) {
  const Key key{0x3C, 0x96};
  testing::WriteBytes(dir_.File("empty"), {});
  EXPECT_EQ(XorScrambleFile(dir_.File("empty").c_str(), key), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_.File("empty")));
  EXPECT_EQ(XorScrambleFile(dir_.File("missing").c_str(), key), 0);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
}

}  // namespace
}  // namespace kvd
