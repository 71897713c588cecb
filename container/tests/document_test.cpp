/*
 * Tests the document container by packing a fixed MHT archive with WriteDocument and reading the
 * bytes back both by hand and through DocumentReader. The layout the tests rely on runs from the
 * front of the file as follows: the scrambled LZSS body of BodyLength bytes, a four-byte stamp,
 * the watermark, a 108-byte header scrambled with the key pad, and a 24-byte trailer. The trailer
 * holds the magic, an MD5 seal and a four-byte tail the seal does not cover. Reading follows a
 * fixed order: VerifySeal, then ReadHeader, then the watermark or body calls. The parameterised
 * cases damage or forge a good document and expect a specific ErrorCode before anything is
 * expanded.
 */
#include "kvd/document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kvd/error.h"
#include "kvd/lzss.h"
#include "kvd/scramble.h"
#include "scratch_dir.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;
using Bytes = std::string;

// The tests below unscramble the header of documents written with this pad using the key {0x3C,
// 0x96}, so those are its two bytes.
const KeyPad kPad{};

// Reads four bytes as a little-endian value: the bytes 04 03 02 01 give 0x01020304, the stamp that
// Pack passes to WriteDocument.
std::uint32_t U32At(const Bytes& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
  return value;
}

Digest Md5Of(std::string_view bytes) {
  Digest digest;
  Md5Buffer(bytes.data(), bytes.size(), digest.data());
  return digest;
}

// Takes the bytes by value and scrambles the copy. Forge uses the same XorScramble call to
// scramble a header that the reader then decodes, so applying it again with the writer's key gives
// back the plain bytes.
Bytes Unscramble(Bytes bytes, const Key& key) {
  XorScramble(reinterpret_cast<std::uint8_t*>(bytes.data()),
              static_cast<std::int32_t>(bytes.size()), key);
  return bytes;
}

class DocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three hundred numbered paragraphs with CJK text give a body long enough to need many LZSS
    // flag groups.
    archive_ = "MIME-Version: 1.0\r\n\r\n<html>";
    for (int i = 0; i < 300; ++i) archive_ += "<p>段落 " + std::to_string(i) + "</p>";
    archive_ += "</html>\r\n";
    Save("page.mht", archive_);
  }
  fs::path Path(const std::string& name) const { return scratch_.File(name); }
  void Save(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  Bytes Load(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every document is written with the same stamp, 0x01020304, which the layout test finds
  // unscrambled right after the body.
  Bytes Pack(const DocumentOptions& options, const std::string& name = "doc.kvd") const {
    WriteDocument(Path("page.mht"), Path(name), options, kPad, 0x01020304);
    return Load(name);
  }
  // Calls the reader in the order it needs: the seal is checked and the header is read before the
  // body is expanded with the given password, or with none.
  Bytes ExpandWith(const std::string& name, const std::optional<std::string>& password) const {
    DocumentReader reader(Path(name), kPad);
    reader.VerifySeal();
    reader.ReadHeader();
    VectorSink out;
    reader.ExpandBody(password, out);
    return {out.data().begin(), out.data().end()};
  }

  kvd::testing::ScratchDir scratch_;
  // This member is declared after scratch_ so that it is initialised from it. It names the scratch
  // directory itself, whose entries the tests count to show that no temporary file was left
  // behind.
  const fs::path dir_ = fs::path(scratch_.File("")).parent_path();
  Bytes archive_;
};

TEST_F(DocumentTest, LayoutOfADocumentWithoutPasswordsOrWatermark) {
  DocumentOptions options;
  options.docKind = kDocPowerPoint;
  const Bytes doc = Pack(options);
  const std::size_t E = doc.size();

  // The header is the 108 bytes ending 24 bytes from the end, just before the trailer, and it is
  // scrambled with the pad alone.
  const Bytes header = Unscramble(doc.substr(E - 132, 108), {0x3C, 0x96});
  const std::uint32_t B = U32At(header, 0);
  // Worked: a body of B bytes, a stamp of 4, a watermark of 0, a header of 108 and a trailer of 24
  // add up to B + 136.
  EXPECT_EQ(E, B + 136);  // an empty watermark: the header follows the stamp directly
  EXPECT_EQ(U32At(header, 4), 0u);
  EXPECT_EQ(U32At(header, 8), 2u);
  EXPECT_EQ(header.substr(12), Bytes(96, '\0'));  // no playback, reserved, flags, digests
  EXPECT_EQ(U32At(doc, B), 0x01020304u);          // the stamp, not scrambled

  // The magic is stored in this byte order; the MagicInBigEndianOrder case below shows that the
  // reversed order is refused.
  EXPECT_EQ(doc.substr(E - 24, 4), "\x5A\x5A\xAA\x55");
  const Digest seal = Md5Of(std::string_view(doc).substr(0, E - 24));
  EXPECT_EQ(doc.substr(E - 20, 16), Bytes(seal.begin(), seal.end()));
  EXPECT_EQ(U32At(doc, E - 4), 0u);

  // Without a password the body key is KeyPad three times.
  const Key noPassword = {0x3C, 0x96, 0x3C, 0x96, 0x3C, 0x96};
  const Bytes body = Unscramble(doc.substr(0, B), noPassword);
  const auto expanded = LzssExpand({reinterpret_cast<const std::uint8_t*>(body.data()), B});
  EXPECT_EQ(Bytes(expanded.begin(), expanded.end()), archive_);
  EXPECT_EQ(ExpandWith("doc.kvd", std::nullopt), archive_);
}

TEST_F(DocumentTest, RequiredEmptyPasswordIsItsOwnKeyAndDigest) {
  DocumentOptions options;
  options.docPassword = "";
  options.watermark = "mark";
  const Bytes doc = Pack(options);
  const std::size_t E = doc.size();
  const Bytes header = Unscramble(doc.substr(E - 132, 108), {0x3C, 0x96});
  const std::uint32_t B = U32At(header, 0);
  // Header offset 68 is 1 when a document password is required, even an empty one, and offset 76
  // holds the MD5 of that password.
  EXPECT_EQ(U32At(header, 68), 1u);
  const Digest empty = Md5Of("");
  EXPECT_EQ(header.substr(76, 16), Bytes(empty.begin(), empty.end()));

  // An empty password gives a four-byte key, the pad twice, not the six-byte key used when no
  // password is set, so the two cases produce different bodies.
  const Bytes body = Unscramble(doc.substr(0, B), {0x3C, 0x96, 0x3C, 0x96});
  const auto expanded = LzssExpand({reinterpret_cast<const std::uint8_t*>(body.data()), B});
  EXPECT_EQ(Bytes(expanded.begin(), expanded.end()), archive_);
  EXPECT_EQ(ExpandWith("doc.kvd", ""), archive_);
  // The reader refuses to expand without a password a document that requires one, even when that
  // password is empty.
  EXPECT_THROW(ExpandWith("doc.kvd", std::nullopt), Error);
}

TEST_F(DocumentTest, PasswordsGuardTheirOwnRegionOnly) {
  DocumentOptions options;
  options.docPassword = "Secret";
  options.watermarkPassword = "mark pw";
  options.watermark = AssembleWatermark({"第一行", "", "third"});
  Pack(options);

  DocumentReader reader(Path("doc.kvd"), kPad);
  reader.VerifySeal();
  reader.ReadHeader();
  EXPECT_TRUE(reader.DocPasswordRequired());
  EXPECT_TRUE(reader.CheckDocPassword("Secret"));
  EXPECT_FALSE(reader.CheckDocPassword("secret"));
  EXPECT_EQ(reader.ReadWatermark("mark pw"), options.watermark);
  // No password, the document password, and a password that differs only in case must each be
  // refused with kWrongPassword. The watermark password is therefore its own secret and is
  // compared case by case.
  for (const std::optional<std::string>& wrong :
       {std::optional<std::string>(), std::optional<std::string>("Secret"),
        std::optional<std::string>("Mark pw")}) {
    try {
      reader.ReadWatermark(wrong);
      ADD_FAILURE() << "accepted a wrong watermark password";
    } catch (const Error& error) {
      EXPECT_EQ(error.code(), ErrorCode::kWrongPassword);
    }
  }
  EXPECT_EQ(ExpandWith("doc.kvd", "Secret"), archive_);
}

TEST_F(DocumentTest, OverlongPasswordsAreRefusedAndTheTargetIsKept) {
  Save("doc.kvd", "an earlier good document");
  DocumentOptions options;
  options.docPassword = std::string(256, 'p');
  // 256 bytes is over the allowed password length. The 255 bytes used next pass that check, so the
  // second refusal comes from the watermark length alone.
  EXPECT_THROW(Pack(options), Error);
  options.docPassword = std::string(255, 'p');
  options.watermark = Bytes(kMaxWatermarkBytes + 1, 'w');
  EXPECT_THROW(Pack(options), Error);
  EXPECT_EQ(Load("doc.kvd"), "an earlier good document");

  Save("page.mht", "");  // an empty archive gives an empty body: refused, target kept
  try {
    Pack({});
    ADD_FAILURE() << "packed an empty body";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), ErrorCode::kEmptyBody);
  }
  EXPECT_EQ(Load("doc.kvd"), "an earlier good document");
  // Only page.mht and doc.kvd remain, so the refused writes left no temporary file in the
  // directory.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);
}

TEST(WatermarkTest, AssemblyKeepsLinesWhileTheyFit) {
  const struct {
    std::vector<std::string> lines;
    std::string text;
  } cases[] = {
      {{}, ""},
      {{""}, ""},
      {{"", "abc", "", "de"}, "abc\n\nde"},
      {{"a", ""}, "a\n"},
      {{Bytes(6000, 'x'), Bytes(5000, 'y'), "z"}, Bytes(6000, 'x')},
      {{Bytes(5119, 'x'), Bytes(5119, 'y')}, Bytes(5119, 'x') + "\n" + Bytes(5119, 'y')},
      {{Bytes(10238, 'x')}, Bytes(10238, 'x')},
      {{Bytes(10239, 'x'), "short"}, ""},
  };
  // The table shows how lines are joined. A newline goes between lines only once some text exists,
  // so leading empty lines vanish. A 10238-byte line fits but a 10239-byte line does not. Once a
  // line does not fit, no later line is tried, however short it is.
  for (const auto& c : cases) {
    EXPECT_EQ(AssembleWatermark(c.lines), c.text);
    EXPECT_LE(AssembleWatermark(c.lines).size(), kMaxWatermarkBytes);
  }
}

TEST(WatermarkTest, SplittingCutsAtLineFeedsAndEndsAtAZeroByte) {
  const struct {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\nb", {"a", "b"}},
      {"a\n", {"a"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\na", {"", "a"}},
      {"a\r\nb", {"a\r", "b"}},
      {std::string("a\0b", 3), {"a"}},
  };
  // Splitting cuts at each line feed and keeps a carriage return in its line. A final line feed
  // adds no empty line, and splitting stops at the first zero byte.
  for (const auto& c : cases) EXPECT_EQ(SplitWatermark(c.text), c.lines);
}

// Rewrites a document's header and seals it again, as a forger who knows the format would.
Bytes Forge(Bytes doc, const DocumentHeader& header) {
  // Re-encodes the header, scrambles it with the pad and recomputes the MD5 over everything before
  // the trailer. The seal then matches, so only the header checks can refuse the document.
  auto bytes = header.Encode();
  XorScramble(bytes.data(), 108, {0x3C, 0x96});
  const std::size_t E = doc.size();
  doc.replace(E - 132, 108, reinterpret_cast<const char*>(bytes.data()), 108);
  const Digest seal = Md5Of(std::string_view(doc).substr(0, E - 24));
  doc.replace(E - 20, 16, reinterpret_cast<const char*>(seal.data()), 16);
  return doc;
}

// One way of damaging a good document: a name used as the test name, a function that builds the
// bad bytes from the good ones and their header, and the error the reader must report.
struct BadInput {
  const char* name;
  Bytes (*make)(const Bytes& good, const DocumentHeader& header);
  ErrorCode code;
};

// Lets gtest print a case by its name.
void PrintTo(const BadInput& c, std::ostream* out) {
  *out << c.name;
}

class BadInputTest : public DocumentTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, IsRefusedWithItsErrorBeforeAnythingIsExpanded) {
  DocumentOptions options;
  // A non-empty watermark gives the WatermarkByteFlipped case a watermark byte to flip.
  options.watermark = "watermark";
  const Bytes good = Pack(options);
  DocumentReader goodReader(Path("doc.kvd"), kPad);
  // The good document's header supplies the lengths that the damaging functions use to find the
  // stamp and the watermark.
  const DocumentHeader header = goodReader.ReadHeader();
  Save("bad.kvd", GetParam().make(good, header));

  // Only the seal and header checks run here, and each case must throw its own code from one of
  // them.
  try {
    DocumentReader reader(Path("bad.kvd"), kPad);
    reader.VerifySeal();
    reader.ReadHeader();
    ADD_FAILURE() << "accepted";
  } catch (const Error& error) {
    EXPECT_EQ(error.code(), GetParam().code) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, BadInputTest,
    ::testing::Values(
        BadInput{"Empty", [](const Bytes&, const DocumentHeader&) { return Bytes(); },
                 ErrorCode::kNotDocument},
        BadInput{"TrailerOnly",
                 [](const Bytes& d, const DocumentHeader&) { return d.substr(0, 24); },
                 ErrorCode::kNotDocument},
        BadInput{"TwentyFiveBytes",
                 [](const Bytes& d, const DocumentHeader&) { return d.substr(0, 25); },
                 ErrorCode::kDamaged},
        BadInput{"TrailerCut",
                 [](const Bytes& d, const DocumentHeader&) { return d.substr(0, d.size() - 1); },
                 ErrorCode::kDamaged},
        BadInput{"HeaderAndTrailerCut",
                 [](const Bytes& d, const DocumentHeader&) { return d.substr(0, d.size() - 132); },
                 ErrorCode::kDamaged},
        BadInput{"BodyByteFlipped",
                 [](const Bytes& d, const DocumentHeader&) {
                   Bytes b = d;
                   // Byte 3 lies in the body, which only the seal covers.
                   b[3] ^= 0x10;
                   return b;
                 },
                 ErrorCode::kDamaged},
        BadInput{"StampByteFlipped",
                 [](const Bytes& d, const DocumentHeader& h) {
                   Bytes b = d;
                   // BodyLength is the offset of the stamp, the first byte after the body.
                   b[h.BodyLength] ^= 1;
                   return b;
                 },
                 ErrorCode::kDamaged},
        BadInput{"WatermarkByteFlipped",
                 [](const Bytes& d, const DocumentHeader& h) {
                   Bytes b = d;
                   // BodyLength + 5 skips the four-byte stamp and lands on the second watermark
                   // byte.
                   b[h.BodyLength + 5] ^= 1;
                   return b;
                 },
                 ErrorCode::kDamaged},
        BadInput{"HeaderByteFlipped",
                 [](const Bytes& d, const DocumentHeader&) {
                   Bytes b = d;
                   // The header spans E - 132 to E - 24, so E - 100 is 32 bytes into it.
                   b[b.size() - 100] ^= 1;
                   return b;
                 },
                 ErrorCode::kDamaged},
        BadInput{"MagicInBigEndianOrder",
                 [](const Bytes& d, const DocumentHeader&) {
                   Bytes b = d;
                   b.replace(b.size() - 24, 4, "\x55\xAA\x5A\x5A");
                   return b;
                 },
                 ErrorCode::kDamaged},
        BadInput{"LengthsDoNotAddUp",
                 [](const Bytes& d, const DocumentHeader& h) {
                   DocumentHeader forged = h;
                   // The document is sealed again, so only comparing the sum of the lengths with
                   // the file size can catch this.
                   forged.WatermarkLength += 1;
                   return Forge(d, forged);
                 },
                 ErrorCode::kDamaged},
        BadInput{"HugeBodyLength",
                 [](const Bytes& d, const DocumentHeader& h) {
                   DocumentHeader forged = h;
                   // The length is far beyond the file, and the document is sealed again so the
                   // header check must refuse it.
                   forged.BodyLength = 0x7FFFFFF0;
                   return Forge(d, forged);
                 },
                 ErrorCode::kDamaged},
        BadInput{"NegativeBodyLength",
                 [](const Bytes& d, const DocumentHeader& h) {
                   DocumentHeader forged = h;
                   forged.BodyLength = -4;
                   // Worked: a BodyLength of -4 and a WatermarkLength of W + B + 4 still add up to
                   // B + W, so only the negative sign can cause the refusal.
                   forged.WatermarkLength = h.WatermarkLength + h.BodyLength + 4;
                   return Forge(d, forged);
                 },
                 ErrorCode::kDamaged}),
    [](const ::testing::TestParamInfo<BadInput>& param) { return param.param.name; });

TEST_F(DocumentTest, TrailerTailIsNotPartOfTheSeal) {
  Bytes doc = Pack({});
  // These last four bytes lie outside the sealed range, so changing them leaves the document
  // readable.
  doc.replace(doc.size() - 4, 4, "\xDE\xAD\xBE\xEF");
  Save("tail.kvd", doc);
  EXPECT_EQ(ExpandWith("tail.kvd", std::nullopt), archive_);
}

TEST_F(DocumentTest, AnotherKeyPadCannotReadTheHeader) {
  Pack({});
  DocumentReader reader(Path("doc.kvd"), ParseKeyPad("1234"));
  reader.VerifySeal();  // the seal does not depend on the pad
  // With a different pad the header unscrambles to other bytes, and ReadHeader refuses them.
  EXPECT_THROW(reader.ReadHeader(), Error);
}

}  // namespace
}  // namespace kvd
