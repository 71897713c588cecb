/*
 * Checks the MD5 functions against known digests: Md5Buffer on whole buffers, the Md5 object fed
 * in pieces and reused after Final, and Md5File on files in a scratch directory. Hex turns a
 * Digest into lowercase hex so results compare as strings. The large input comes from
 * MakeTestData, so its expected digest holds only while that generator, its size and its seed stay
 * unchanged.
 */
#include "kvd/md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lzss_test_data.h"
#include "scratch_dir.h"

namespace kvd {
namespace {

std::string Hex(const Digest& digest) {
  std::string out;
  char two[3];
  for (std::uint8_t b : digest) {
    // Two hex digits plus the terminator fill the 3-byte buffer.
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

std::string HexOfBuffer(const void* data, std::size_t size) {
  Digest digest;
  // Md5Buffer reports success as 1.
  EXPECT_EQ(Md5Buffer(data, size, digest.data()), 1);
  return Hex(digest);
}

std::string HexOfText(const std::string& text) {
  return HexOfBuffer(text.data(), text.size());
}

struct KnownDigest {
  std::string input;
  const char* hex;
};

TEST(Md5, Rfc1321TestSuite) {
  const KnownDigest cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexOfText(c.input), c.hex) << '"' << c.input << '"';
}

// Lengths on both sides of where the padding needs a second block (values from md5sum).
TEST(Md5, PaddingAroundTheBlockEnd) {
  // 55 bytes plus the 0x80 marker and the 8-byte length fill one 64-byte block exactly; from 56 on
  // the padding spills into a second block, and 119 and 120 repeat that edge one block later.
  const std::pair<std::size_t, const char*> cases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},  {56, "3b0c8ac703f828b04c6c197006d17218"},
      {57, "652b906d60af96844ebd21b674f35e93"},  {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},  {65, "c743a45e0d2e6a95cb859adae0248435"},
      {119, "8a7bd0732ed6a28ce75f6dabc90e1613"}, {120, "5f61c0ccad4cac44c75ff505e1f1e537"},
      {121, "f6acfca2d47c87f2b14ca038234d3614"},
  };
  for (const auto& [length, hex] : cases) EXPECT_EQ(HexOfText(std::string(length, 'a')), hex);
}

std::vector<std::uint8_t> LargeInput() {
  // 3000017 is 17 bytes past a multiple of 64, so the final block is partial.
  return testing::MakeTestData(testing::DataKind::kMixed, 3000017, 1321);
}
constexpr const char* kLargeInputMd5 = "3da01d7848f7c9393d1928f5dc3d8d85";  // from md5sum

TEST(Md5, LargeBufferMatchesMd5sum) {
  const auto data = LargeInput();
  EXPECT_EQ(HexOfBuffer(data.data(), data.size()), kLargeInputMd5);
}

TEST(Md5, FeedingInOddPiecesEqualsOneRun) {
  const auto data = LargeInput();
  Md5 md5;
  // The sizes straddle the 64-byte block in both directions, and 0 checks that an empty update
  // changes nothing.
  const std::size_t pieces[] = {1, 63, 64, 65, 3, 0, 1000, 127, 4096 + 13};
  std::size_t at = 0;
  for (std::size_t i = 0; at < data.size(); ++i) {
    // The last piece is clipped to the bytes left, so every byte is fed exactly once.
    const std::size_t n = std::min(pieces[i % std::size(pieces)], data.size() - at);
    md5.Update(ByteSpan(data.data() + at, n));
    at += n;
  }
  EXPECT_EQ(Hex(md5.Final()), kLargeInputMd5);
}

TEST(Md5, FinishingStartsAFreshRun) {
  Md5 md5;
  md5.Update(ByteSpan(reinterpret_cast<const std::uint8_t*>("junk"), 4));
  // The digest of "junk" is dropped; the check below shows that the next run does not include it.
  md5.Final();
  md5.Update(ByteSpan(reinterpret_cast<const std::uint8_t*>("abc"), 3));
  EXPECT_EQ(Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Md5, PasswordsDifferingInCaseDiffer) {
  EXPECT_NE(HexOfText("Secret"), HexOfText("secret"));
}

TEST(Md5File, DigestsTheWholeFile) {
  testing::ScratchDir dir;
  testing::WriteBytes(dir.File("empty"), {});
  testing::WriteBytes(dir.File("large"), LargeInput());
  Digest digest{};
  ASSERT_EQ(Md5File(dir.File("empty").c_str(), digest.data()), 1);
  EXPECT_EQ(Hex(digest), "d41d8cd98f00b204e9800998ecf8427e");
  ASSERT_EQ(Md5File(dir.File("large").c_str(), digest.data()), 1);
  EXPECT_EQ(Hex(digest), kLargeInputMd5);
}

TEST(Md5File, MissingFileLeavesTheDigestAlone) {
  testing::ScratchDir dir;
  Digest before;
  // A non-zero fill shows whether Md5File wrote into the digest when it failed.
  before.fill(0xAB);
  Digest digest = before;
  EXPECT_EQ(Md5File(dir.File("missing").c_str(), digest.data()), 0);
  EXPECT_EQ(digest, before);
}

}  // namespace
}  // namespace kvd
