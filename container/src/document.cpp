/*
 * Writes and reads a document laid out as a compressed, scrambled body, then the stamp, then the
 * scrambled watermark, then a header scrambled with the KeyPad bytes, and last a trailer holding a
 * magic number and an MD5 of everything before it. DocumentWriter streams the source through an
 * LzssEncoder into SealedBodySink, and Finish appends the other regions and the trailer.
 * DocumentReader works back from the file's end. ReadHeader must run before ReadWatermark and
 * ExpandBody, which take their offsets and password rules from the header.
 */
#include "kvd/document.h"

#include <algorithm>
#include <limits>

#include "kvd/error.h"
#include "kvd/lzss.h"
#include "kvd/scramble.h"

namespace kvd {
namespace {

constexpr std::size_t kChunkSize = 1 << 18;

// Little-endian: 0x01020304 is stored as 04 03 02 01, and GetU32 reverses it.
void PutU32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* in) {
  return static_cast<std::uint32_t>(in[0]) | static_cast<std::uint32_t>(in[1]) << 8 |
         static_cast<std::uint32_t>(in[2]) << 16 | static_cast<std::uint32_t>(in[3]) << 24;
}

Digest DigestOf(std::string_view text) {
  Md5 md5;
  md5.Update({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  return md5.Final();
}

// The header's key is the KeyPad bytes alone, so the header can be read before any password is
// known.
Key HeaderKey(const KeyPad& pad) {
  return Key(pad.bytes.begin(), pad.bytes.end());
}

// Scrambles the compressed body on its way out, digests and counts what is written.
class SealedBodySink : public ByteSink {
 public:
  SealedBodySink(ByteSink& out, Md5& seal, const Key& key)
      : out_(out), seal_(seal), scramble_(key) {}

  // The span is const, so each piece of up to 16 KiB is scrambled in buffer_. The seal takes the
  // scrambled bytes, the same bytes VerifySeal later digests from the file. scramble_ keeps its
  // key position across calls, so how the input is split does not change the output.
  void Write(ByteSpan bytes) override {
    while (!bytes.empty()) {
      const std::size_t n = std::min(bytes.size(), sizeof(buffer_));
      std::copy_n(bytes.begin(), n, buffer_);
      scramble_.Apply(buffer_, n);
      seal_.Update({buffer_, n});
      out_.Write({buffer_, n});
      written_ += static_cast<std::int64_t>(n);
      bytes = bytes.subspan(n);
    }
  }
  std::int64_t written() const { return written_; }

 private:
  ByteSink& out_;
  std::int64_t written_ = 0;
  Md5& seal_;
  XorStream scramble_;
  std::uint8_t buffer_[1 << 14];
};

}  // namespace

// Fields sit at fixed offsets: the lengths, kind and play flag at 0..15, the reserved bytes from
// 16, the flags at 68 and 72, and the digests at 76 and 92. Decode must read the same offsets.
std::array<std::uint8_t, kHeaderSize> DocumentHeader::Encode() const {
  std::array<std::uint8_t, kHeaderSize> out{};
  PutU32(&out[0], static_cast<std::uint32_t>(BodyLength));
  PutU32(&out[4], WatermarkLength);
  PutU32(&out[8], static_cast<std::uint32_t>(DocKind));
  PutU32(&out[12], AllowPptPlay);
  std::copy(reserved.begin(), reserved.end(), &out[16]);
  PutU32(&out[68], DocPassFlag);
  PutU32(&out[72], WatermarkPassFlag);
  std::copy(DocPassDigest.begin(), DocPassDigest.end(), &out[76]);
  std::copy(WatermarkPassDigest.begin(), WatermarkPassDigest.end(), &out[92]);
  return out;
}

DocumentHeader DocumentHeader::Decode(std::span<const std::uint8_t, kHeaderSize> in) {
  DocumentHeader header;
  header.BodyLength = static_cast<std::int32_t>(GetU32(&in[0]));
  header.WatermarkLength = GetU32(&in[4]);
  header.DocKind = static_cast<std::int32_t>(GetU32(&in[8]));
  header.AllowPptPlay = GetU32(&in[12]);
  std::copy_n(&in[16], header.reserved.size(), header.reserved.begin());
  header.DocPassFlag = GetU32(&in[68]);
  header.WatermarkPassFlag = GetU32(&in[72]);
  std::copy_n(&in[76], 16, header.DocPassDigest.begin());
  std::copy_n(&in[92], 16, header.WatermarkPassDigest.begin());
  return header;
}

std::array<std::uint8_t, kTrailerSize> DocumentTrailer::Encode() const {
  std::array<std::uint8_t, kTrailerSize> out{};
  PutU32(&out[0], magic);
  std::copy(FileDigest.begin(), FileDigest.end(), &out[4]);
  PutU32(&out[20], reserved);
  return out;
}

DocumentTrailer DocumentTrailer::Decode(std::span<const std::uint8_t, kTrailerSize> in) {
  DocumentTrailer trailer;
  trailer.magic = GetU32(&in[0]);
  std::copy_n(&in[4], 16, trailer.FileDigest.begin());
  trailer.reserved = GetU32(&in[20]);
  return trailer;
}

// Adds lines, joined by '\n', until one would not fit under kMaxWatermarkBytes - 1; that line and
// every later one are dropped. linesTaken, if given, receives the count added.
std::string AssembleWatermark(const std::vector<std::string>& lines, std::size_t* linesTaken) {
  std::string text;
  std::size_t taken = 0;
  for (const std::string& line : lines) {
    if (text.size() + line.size() > kMaxWatermarkBytes - 1) break;
    if (!text.empty()) text += '\n';
    text += line;
    ++taken;
  }
  if (linesTaken) *linesTaken = taken;
  return text;
}

// Cuts the text at its first NUL, then splits it at each '\n'. "ab\n\ncd\n" gives "ab", "" and
// "cd": a final '\n' adds no empty line, and empty text gives no lines.
std::vector<std::string> SplitWatermark(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    lines.emplace_back(text.substr(0, feed));
    text = feed == std::string_view::npos ? std::string_view() : text.substr(feed + 1);
  }
  return lines;
}

// Declaration order matters here. body is built from seal, options and pad, and encoder from body,
// so each member must come after what it uses.
struct DocumentWriter::State {
  State(ByteSink& out, const DocumentOptions& opts, const KeyPad& keyPad)
      : options(opts),
        pad(keyPad),
        file(out),
        body(file, seal, RegionKey(options.docPassword, pad)),
        encoder(body) {}

  DocumentOptions options;
  KeyPad pad;
  ByteSink& file;
  Md5 seal;
  SealedBodySink body;
  LzssEncoder encoder;
  std::int64_t bodyLength = 0;

  // Only the trailer passes sealed = false, since its digest cannot cover itself.
  void Append(ByteSpan bytes, bool sealed = true) {
    if (sealed) seal.Update(bytes);
    file.Write(bytes);
  }
};

// Bad passwords or an overlong watermark throw before any state is built.
DocumentWriter::DocumentWriter(ByteSink& out, const DocumentOptions& options, const KeyPad& pad) {
  for (const auto* password : {&options.docPassword, &options.watermarkPassword}) {
    if (*password) CheckPassword(**password);
  }
  if (options.watermark.size() > kMaxWatermarkBytes) {
    throw Error(ErrorCode::kTooLong, "the watermark text is longer than 10239 bytes");
  }
  state_ = std::make_unique<State>(out, options, pad);
}

DocumentWriter::~DocumentWriter() = default;

void DocumentWriter::Update(ByteSpan webArchive) {
  state_->encoder.Update(webArchive);
}

DocumentHeader DocumentWriter::Finish(std::uint32_t stamp) {
  State& s = *state_;
  // Flushes the encoder's last items through body, so written() is final only after this call. An
  // empty source compresses to nothing and is refused. BodyLength is a signed 32-bit field, which
  // sets the upper limit.
  s.encoder.Finish();
  const std::int64_t bodyLength = s.body.written();
  if (bodyLength <= 0) throw Error(ErrorCode::kEmptyBody, "the compressed document is empty");
  if (bodyLength > std::numeric_limits<std::int32_t>::max()) {
    throw Error(ErrorCode::kTooLong, "the document is too large for the format");
  }

  std::uint8_t stampBytes[kStampSize];
  PutU32(stampBytes, stamp);
  s.Append(stampBytes);

  // The watermark is scrambled in a copy, leaving options untouched. The int32 cast holds because
  // the constructor capped the size.
  std::string watermark = s.options.watermark;
  auto* text = reinterpret_cast<std::uint8_t*>(watermark.data());
  XorScramble(text, static_cast<std::int32_t>(watermark.size()),
              RegionKey(s.options.watermarkPassword, s.pad));
  s.Append({text, watermark.size()});

  DocumentHeader header;
  header.BodyLength = static_cast<std::int32_t>(bodyLength);
  header.WatermarkLength = static_cast<std::uint32_t>(watermark.size());
  header.DocKind = s.options.docKind;
  header.AllowPptPlay = s.options.allowPptPlay ? 1 : 0;
  // Without a password, the flag and digest keep their defaults and readers use the KeyPad key.
  if (s.options.docPassword) {
    header.DocPassFlag = 1;
    header.DocPassDigest = DigestOf(*s.options.docPassword);
  }
  if (s.options.watermarkPassword) {
    header.WatermarkPassFlag = 1;
    header.WatermarkPassDigest = DigestOf(*s.options.watermarkPassword);
  }
  auto headerBytes = header.Encode();
  XorScramble(headerBytes.data(), static_cast<std::int32_t>(headerBytes.size()), HeaderKey(s.pad));
  s.Append(headerBytes);

  DocumentTrailer trailer;
  // The seal now covers body, stamp, watermark and header in file order. The header returned is
  // the unscrambled one.
  trailer.FileDigest = s.seal.Final();
  s.Append(trailer.Encode(), false);
  return header;
}

// The target is replaced only by Commit. If anything before it throws, AtomicFile's destructor
// removes the temporary file and the target is left as it was.
DocumentHeader WriteDocument(const std::filesystem::path& source,
                             const std::filesystem::path& target, const DocumentOptions& options,
                             const KeyPad& pad, std::uint32_t stamp) {
  InputFile input(source);
  AtomicFile file(target);
  DocumentWriter writer(file, options, pad);
  std::vector<std::uint8_t> chunk(kChunkSize);
  while (const std::size_t n = input.Read(chunk.data(), chunk.size())) {
    writer.Update({chunk.data(), n});
  }
  const DocumentHeader header = writer.Finish(stamp);
  file.Commit();
  return header;
}

// The file must be longer than the trailer, so VerifySeal always has at least one sealed byte to
// digest.
DocumentReader::DocumentReader(const std::filesystem::path& path, const KeyPad& pad)
    : file_(path), pad_(pad) {
  if (file_.size() <= static_cast<std::int64_t>(kTrailerSize)) {
    throw Error(ErrorCode::kNotDocument, "\"" + path.string() + "\" is too short to be a document");
  }
}

// Both the magic number and the MD5 of all bytes before the trailer must match. ReadHeader does
// not call this.
void DocumentReader::VerifySeal() {
  const std::int64_t sealed = size() - static_cast<std::int64_t>(kTrailerSize);
  std::array<std::uint8_t, kTrailerSize> trailerBytes;
  file_.ReadAt(sealed, trailerBytes.data(), trailerBytes.size());
  const DocumentTrailer trailer = DocumentTrailer::Decode(trailerBytes);

  Md5 md5;
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::int64_t offset = 0; offset < sealed;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(kChunkSize, sealed - offset));
    file_.ReadAt(offset, chunk.data(), n);
    md5.Update({chunk.data(), n});
    offset += static_cast<std::int64_t>(n);
  }
  if (trailer.magic != DocumentMagic || md5.Final() != trailer.FileDigest) {
    throw Error(ErrorCode::kDamaged, "the document's integrity check failed");
  }
}

const DocumentHeader& DocumentReader::ReadHeader() {
  // The header lies just before the trailer. Its lengths plus the fixed overhead must equal the
  // file size, which keeps the body and watermark offsets inside the file. A negative BodyLength
  // is refused before the sum is taken.
  const std::int64_t headerOffset = size() - static_cast<std::int64_t>(kHeaderSize + kTrailerSize);
  if (headerOffset < 0) throw Error(ErrorCode::kDamaged, "the document has no header");
  std::array<std::uint8_t, kHeaderSize> bytes;
  file_.ReadAt(headerOffset, bytes.data(), bytes.size());
  XorScramble(bytes.data(), static_cast<std::int32_t>(bytes.size()), HeaderKey(pad_));
  const DocumentHeader header = DocumentHeader::Decode(bytes);
  if (header.BodyLength < 0 ||
      header.BodyLength + std::int64_t{header.WatermarkLength} + kFixedOverhead != size()) {
    throw Error(ErrorCode::kDamaged, "the document's header does not match its size");
  }
  header_ = header;
  headerRead_ = true;
  return header_;
}

// Compares digests whatever the flag says, and is meaningful only once ReadHeader has filled
// header_.
bool DocumentReader::CheckDocPassword(std::string_view password) const {
  return DigestOf(password) == header_.DocPassDigest;
}

bool DocumentReader::CheckWatermarkPassword(std::string_view password) const {
  return DigestOf(password) == header_.WatermarkPassDigest;
}

namespace {

// The key of a region whose password the header may require; refuses a missing or wrong one.
Key KeyForRegion(bool required, const Digest& digest, const std::optional<std::string>& password,
                 const KeyPad& pad) {
  // When no password is required, the given one is ignored. When one is required, it must be
  // present and form a key (CheckPassword throws its own errors), then match the stored digest.
  if (!required) return RegionKey(std::nullopt, pad);
  if (!password) throw Error(ErrorCode::kWrongPassword, "a password is required");
  CheckPassword(*password);
  if (DigestOf(*password) != digest) throw Error(ErrorCode::kWrongPassword, "wrong password");
  return RegionKey(password, pad);
}

}  // namespace

std::string DocumentReader::ReadWatermark(const std::optional<std::string>& password) const {
  if (!headerRead_) throw Error(ErrorCode::kDamaged, "the header has not been read");
  // The key is settled first, so a password error is reported before a bad length. The watermark
  // starts right after the body and the stamp.
  const Key key =
      KeyForRegion(WatermarkPasswordRequired(), header_.WatermarkPassDigest, password, pad_);
  if (header_.WatermarkLength > kMaxWatermarkBytes) {
    throw Error(ErrorCode::kDamaged, "the document's watermark is longer than 10239 bytes");
  }
  std::string text(header_.WatermarkLength, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
  file_.ReadAt(header_.BodyLength + std::int64_t{kStampSize}, bytes, text.size());
  XorScramble(bytes, static_cast<std::int32_t>(text.size()), key);
  return text;
}

void DocumentReader::ExpandBody(const std::optional<std::string>& password, ByteSink& out) const {
  if (!headerRead_) throw Error(ErrorCode::kDamaged, "the header has not been read");
  // The password is checked before any output. unscramble carries its key position across chunks,
  // as SealedBodySink did, and Finish passes on the last bytes.
  XorStream unscramble(KeyForRegion(DocPasswordRequired(), header_.DocPassDigest, password, pad_));
  LzssDecoder decoder(out);
  std::vector<std::uint8_t> chunk(kChunkSize);
  for (std::int64_t offset = 0; offset < header_.BodyLength;) {
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(kChunkSize, header_.BodyLength - offset));
    file_.ReadAt(offset, chunk.data(), n);
    unscramble.Apply(chunk.data(), n);
    decoder.Update({chunk.data(), n});
    offset += static_cast<std::int64_t>(n);
  }
  decoder.Finish();
}

}  // namespace kvd
