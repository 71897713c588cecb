#include "kvd/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lzss_reference.h"
#include "lzss_test_data.h"
#include "scratch_dir.h"

namespace kvd {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::DataKind;
using testing::MakeTestData;
using testing::TestRandom;

Bytes Repeat(std::uint8_t c, std::size_t n) {
  return Bytes(n, c);
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Feeds input to a coder in pieces whose sizes cycle through the given list.
template <typename Coder>
Bytes CodeInPieces(const Bytes& input, const std::vector<std::size_t>& pieces) {
  VectorSink sink;
  Coder coder(sink);
  std::size_t at = 0;
  for (std::size_t i = 0; at < input.size(); ++i) {
    const std::size_t n = std::min(pieces[i % pieces.size()], input.size() - at);
    coder.Update(ByteSpan(input.data() + at, n));
    at += n;
  }
  coder.Finish();
  return sink.data();
}

struct Vector {
  const char* name;
  Bytes plain;
  Bytes packed;
};

class LzssVectorTest : public ::testing::TestWithParam<Vector> {};

TEST_P(LzssVectorTest, EncoderAndDecoderAgreeWithTheVector) {
  const Vector& v = GetParam();
  EXPECT_EQ(LzssCompress(v.plain), v.packed);
  EXPECT_EQ(reference::ReferenceCompress(v.plain), v.packed);
  EXPECT_EQ(LzssExpand(v.packed), v.plain);
}

INSTANTIATE_TEST_SUITE_P(
    Known, LzssVectorTest,
    ::testing::Values(Vector{"Empty", {}, {}}, Vector{"OneByte", {0x41}, {0x01, 0x41}},
                      // One match of 18 at 4060, among the initial spaces.
                      Vector{"EighteenSpaces", Repeat(' ', 18), {0x00, 0xDC, 0xFF}},
                      // Two literals, then a match at 4078 overlapping its own output.
                      Vector{"Alternating", Text("ABABABABABAB"), {0x03, 0x41, 0x42, 0xEE, 0xF7}},
                      // A match cut to 2 bytes or fewer goes out as literals.
                      Vector{"TwentyOneX", Repeat('x', 21), {0x0D, 0x78, 0xEE, 0xFF, 0x78, 0x78}}),
    [](const auto& param) { return std::string(param.param.name); });

struct DecoderCase {
  const char* name;
  Bytes packed;
  Bytes plain;
};

class LzssDecoderTest : public ::testing::TestWithParam<DecoderCase> {};

TEST_P(LzssDecoderTest, ExpandsAsTheRing) {
  const DecoderCase& c = GetParam();
  EXPECT_EQ(LzssExpand(c.packed), c.plain);
  EXPECT_EQ(reference::ReferenceExpand(c.packed), c.plain);
  EXPECT_EQ(CodeInPieces<LzssDecoder>(c.packed, {1}), c.plain);
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LzssDecoderTest,
    ::testing::Values(
        DecoderCase{"FlagByteAlone", {0x00}, {}},
        DecoderCase{"LastMatchMissingItsSecondByte", {0x01, 0x41, 0xDC}, {0x41}},
        DecoderCase{"LastLiteralMissing", {0x03, 0x41}, {0x41}},
        DecoderCase{"InitialSpacesAtPositionZero", {0x00, 0x00, 0x00}, Repeat(' ', 3)},
        // 4080..4082 still hold the initial zeros when they are read.
        DecoderCase{"InitialZeros", {0x00, 0xF0, 0xF0}, Repeat(0, 3)},
        // 4094, 4095, then wrapping round to the spaces at 0, 1, 2.
        DecoderCase{"MatchWrapsRoundTheRing", {0x00, 0xFE, 0xF2}, {0, 0, ' ', ' ', ' '}},
        // The store position itself: each byte read is the one 4096 back, just before it is
        // overwritten.
        DecoderCase{"MatchAtTheStorePosition", {0x00, 0xEE, 0xFF}, Repeat(0, 18)},
        DecoderCase{"MatchOfOneByteDistance", {0x01, 'z', 0xEE, 0xF3}, Repeat('z', 7)},
        DecoderCase{"SecondGroup",
                    Concat(Bytes{0xFF, '1', '2', '3', '4', '5', '6', '7', '8'}, {0x01, '9'}),
                    Text("123456789")}),
    [](const auto& param) { return std::string(param.param.name); });

struct RoundTripCase {
  DataKind kind;
  std::size_t size;
};

class LzssRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// The fast encoder must match the plain transcription byte for byte, whatever the piece sizes.
TEST_P(LzssRoundTripTest, MatchesTheReferenceAndRoundTrips) {
  const auto [kind, size] = GetParam();
  const Bytes input = MakeTestData(kind, size, size * 31 + static_cast<unsigned>(kind));
  const Bytes expected = reference::ReferenceCompress(input);

  const Bytes packed = LzssCompress(input);
  ASSERT_EQ(packed, expected);
  EXPECT_EQ(CodeInPieces<LzssEncoder>(input, {1}), expected);
  EXPECT_EQ(CodeInPieces<LzssEncoder>(input, {7, 4096, 1, 17, 65536, 3}), expected);

  EXPECT_EQ(LzssExpand(packed), input);
  EXPECT_EQ(CodeInPieces<LzssDecoder>(packed, {1, 16, 2, 4097, 17, 5}), input);
}

std::vector<RoundTripCase> RoundTripCases() {
  std::vector<RoundTripCase> cases;
  for (DataKind kind : {DataKind::kRandom, DataKind::kText, DataKind::kRuns, DataKind::kLongRepeats,
                        DataKind::kMixed}) {
    for (std::size_t size :
         {1, 2, 17, 18, 19, 35, 4077, 4078, 4079, 4095, 4096, 4097, 8192, 300 * 1024}) {
      cases.push_back({kind, size});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Generated, LzssRoundTripTest, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& param) {
                           return testing::DataKindName(param.param.kind) + "_" +
                                  std::to_string(param.param.size);
                         });

// Any byte sequence is a stream; the fast decoder must agree with the ring on all of them.
TEST(LzssDecoder, ArbitraryStreamsExpandAsTheRing) {
  TestRandom rng(7);
  for (int round = 0; round < 200; ++round) {
    Bytes stream(rng.Below(3000));
    for (auto& b : stream) b = static_cast<std::uint8_t>(rng.Next());
    const Bytes expected = reference::ReferenceExpand(stream);
    ASSERT_EQ(LzssExpand(stream), expected) << "round " << round;
    ASSERT_EQ(CodeInPieces<LzssDecoder>(stream, {3, 1, 40}), expected) << "round " << round;
  }
}

// Short inputs over a few bytes, spaces among them: matches against the initial spaces, and a
// look-ahead that ends before it fills, where stale bytes sit beyond the input.
TEST(LzssEncoder, ShortInputsNearTheInitialSpacesMatchTheReference) {
  const std::uint8_t alphabet[] = {' ', 0x00, 0x05, 0xC1};
  TestRandom rng(11);
  for (int round = 0; round < 20000; ++round) {
    Bytes input(1 + rng.Below(40));
    for (auto& b : input) b = alphabet[rng.Below(sizeof alphabet)];
    ASSERT_EQ(LzssCompress(input), reference::ReferenceCompress(input)) << "round " << round;
  }
}

TEST(LzssDecoder, OutputLongerThanItsBufferKeepsItsHistory) {
  // Matches far back across many buffer turnovers: two megabytes of 18-byte matches.
  Bytes input = MakeTestData(DataKind::kLongRepeats, 2 << 20, 99);
  EXPECT_EQ(LzssExpand(LzssCompress(input)), input);
}

class LzssFileTest : public ::testing::Test {
 protected:
  testing::ScratchDir dir_;
};

TEST_F(LzssFileTest, CompressesAndExpandsFileToFile) {
  const Bytes input = MakeTestData(DataKind::kMixed, 200000, 5);
  const std::string plain = dir_.File("plain");
  testing::WriteBytes(plain, input);
  ASSERT_EQ(LzssCompressFile(plain.c_str(), dir_.File("packed").c_str()), 1);
  EXPECT_EQ(testing::ReadBytes(dir_.File("packed")), reference::ReferenceCompress(input));
  ASSERT_EQ(LzssExpandFile(dir_.File("packed").c_str(), dir_.File("again").c_str()), 1);
  EXPECT_EQ(testing::ReadBytes(dir_.File("again")), input);
}

TEST_F(LzssFileTest, EmptySourceGivesEmptyTarget) {
  testing::WriteBytes(dir_.File("empty"), {});
  for (auto code : {LzssCompressFile, LzssExpandFile}) {
    testing::WriteBytes(dir_.File("target"), Text("old"));
    ASSERT_EQ(code(dir_.File("empty").c_str(), dir_.File("target").c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(dir_.File("target")));
    EXPECT_TRUE(testing::ReadBytes(dir_.File("target")).empty());
  }
}

TEST_F(LzssFileTest, MissingSourceLeavesTheTargetAlone) {
  testing::WriteBytes(dir_.File("target"), Text("old"));
  for (auto code : {LzssCompressFile, LzssExpandFile}) {
    EXPECT_EQ(code(dir_.File("missing").c_str(), dir_.File("target").c_str()), 0);
    EXPECT_EQ(testing::ReadBytes(dir_.File("target")), Text("old"));
  }
}

TEST_F(LzssFileTest, UnwritableTargetFails) {
  testing::WriteBytes(dir_.File("plain"), Text("some bytes"));
  const std::string target = dir_.File("no-such-dir/target");
  for (auto code : {LzssCompressFile, LzssExpandFile}) {
    EXPECT_EQ(code(dir_.File("plain").c_str(), target.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
  }
}

}  // namespace
}  // namespace kvd
