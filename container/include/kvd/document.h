// The KVD secure document: body (LZSS stream of the web archive, scrambled with the document key),
// a 4-byte stamp, the watermark text (scrambled with the watermark key), the 108-byte header
// (scrambled with KeyPad) and the 24-byte trailer holding the MD5 seal of everything before it.
// All integers are 32-bit little-endian. E = BodyLength + 4 + WatermarkLength + 132.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kvd/bytes.h"
#include "kvd/fileio.h"
#include "kvd/keypad.h"
#include "kvd/md5.h"

namespace kvd {

constexpr std::uint32_t DocumentMagic = 0x55AA5A5A;
constexpr std::size_t kHeaderSize = 108;
constexpr std::size_t kTrailerSize = 24;
constexpr std::size_t kStampSize = 4;
// Bytes around the body and the watermark: stamp, header, trailer.
constexpr std::int64_t kFixedOverhead = kStampSize + kHeaderSize + kTrailerSize;
constexpr std::size_t kMaxWatermarkBytes = 10239;

enum DocKindValue : std::int32_t { kDocNone = 0, kDocWord = 1, kDocPowerPoint = 2, kDocExcel = 3 };

struct DocumentHeader {
  std::int32_t BodyLength = 0;
  std::uint32_t WatermarkLength = 0;
  std::int32_t DocKind = kDocNone;
  std::uint32_t AllowPptPlay = 0;
  std::array<std::uint8_t, 52> reserved{};
  std::uint32_t DocPassFlag = 0;
  std::uint32_t WatermarkPassFlag = 0;
  Digest DocPassDigest{};
  Digest WatermarkPassDigest{};

  std::array<std::uint8_t, kHeaderSize> Encode() const;
  static DocumentHeader Decode(std::span<const std::uint8_t, kHeaderSize> bytes);
};

struct DocumentTrailer {
  std::uint32_t magic = DocumentMagic;
  Digest FileDigest{};
  std::uint32_t reserved = 0;

  std::array<std::uint8_t, kTrailerSize> Encode() const;
  static DocumentTrailer Decode(std::span<const std::uint8_t, kTrailerSize> bytes);
};

// The security settings of a new document. Texts are GBK bytes.
struct DocumentOptions {
  std::optional<std::string> docPassword;        // set: reading needs it (it may be empty)
  std::optional<std::string> watermarkPassword;  // set: the watermark needs it
  std::string watermark;                         // assembled text, at most 10239 bytes
  std::int32_t docKind = kDocNone;
  bool allowPptPlay = false;
};

// Joins watermark lines with single line feeds: a line is taken only while the text stays at most
// 10238 bytes long before it, and the first line that does not fit ends the text. Empty lines
// before the first non-empty text add nothing. linesTaken, if given, receives the number of lines
// the text holds.
std::string AssembleWatermark(const std::vector<std::string>& lines,
                              std::size_t* linesTaken = nullptr);
// Cuts a watermark text at every line feed; a final line feed adds no empty line.
std::vector<std::string> SplitWatermark(std::string_view text);

// Writes a new document into a sink. The web archive is pushed through Update in pieces; Finish
// appends the stamp, watermark, header and trailer. Writing to an AtomicFile and committing it
// after Finish keeps a failed attempt from touching the target (WriteDocument does that).
// Throws Error: kTooLong (password or watermark over its limit), kEncoding (zero byte in a
// password), kEmptyBody (the body came out empty), and whatever the sink throws.
class DocumentWriter {
 public:
  DocumentWriter(ByteSink& out, const DocumentOptions& options, const KeyPad& pad);
  ~DocumentWriter();
  DocumentWriter(const DocumentWriter&) = delete;
  DocumentWriter& operator=(const DocumentWriter&) = delete;

  void Update(ByteSpan webArchive);
  // stamp is the PackStamp, normally GetTickCount(). Returns the document's header.
  DocumentHeader Finish(std::uint32_t stamp);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Packs the web archive file at source into a document that replaces target atomically: a
// failure never leaves a partial document and never destroys an existing target. Throws as
// DocumentWriter, Error(kUnreadable) when the source cannot be read, Error(kWriteFailed).
DocumentHeader WriteDocument(const std::filesystem::path& source,
                             const std::filesystem::path& target, const DocumentOptions& options,
                             const KeyPad& pad, std::uint32_t stamp);

// Reads a document in constant memory. The steps are separate so that a front end can report each
// failure in its own words, in this order: construct (size), VerifySeal, ReadHeader, then the
// password checks and the watermark or the body. The file is only ever read.
class DocumentReader {
 public:
  // Throws Error(kUnreadable) when the file cannot be opened, Error(kNotDocument) when it holds
  // 24 bytes or fewer.
  DocumentReader(const std::filesystem::path& path, const KeyPad& pad);

  std::int64_t size() const { return file_.size(); }
  // Digests everything before the trailer and compares it with the trailer's magic and seal.
  // Throws Error(kDamaged) on a mismatch, Error(kUnreadable) when reading fails.
  void VerifySeal();
  // Reads and unscrambles the header. Throws Error(kDamaged) when the file is too short for one
  // or its lengths are negative or do not add up to the file's size.
  const DocumentHeader& ReadHeader();
  const DocumentHeader& header() const { return header_; }

  bool DocPasswordRequired() const { return header_.DocPassFlag != 0; }
  bool WatermarkPasswordRequired() const { return header_.WatermarkPassFlag != 0; }
  // Exact digest comparison: letter case and spaces count.
  bool CheckDocPassword(std::string_view password) const;
  bool CheckWatermarkPassword(std::string_view password) const;

  // password is ignored when none is required. Throws Error(kWrongPassword) when one is required
  // and it is missing or wrong, Error(kTooLong) for one over 255 bytes, Error(kDamaged) for a
  // watermark over 10239 bytes.
  std::string ReadWatermark(const std::optional<std::string>& password) const;
  // Unscrambles and expands the body into out, in pieces. Throws as ReadWatermark, and whatever
  // the sink throws.
  void ExpandBody(const std::optional<std::string>& password, ByteSink& out) const;

 private:
  InputFile file_;
  KeyPad pad_;
  DocumentHeader header_;
  bool headerRead_ = false;
};

}  // namespace kvd
