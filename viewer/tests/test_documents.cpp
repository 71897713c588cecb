/*
 * Builds the test fixtures. Two MIME multipart web archives each hold an HTML page and a red 160 x
 * 100 PNG. One links the picture by cid: with quoted-printable UTF-8 HTML, and the other uses
 * file: locations with quoted-printable GBK HTML. PackDocument turns an archive into a document
 * through WriteDocument. Reseal and SetBodyLength edit packed bytes and assume the header sits
 * right before the trailer at the end of the file. TempDir gives each test a mkdtemp directory
 * that is removed recursively on destruction.
 */
#include "test_documents.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "kvd/md5.h"
#include "kvd/scramble.h"
#include "kvd/text.h"

namespace kvd::viewer::testing {
namespace fs = std::filesystem;
namespace {

std::string Base64Lines(const std::vector<std::uint8_t>& bytes) {
  const QByteArray encoded =
      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()))
          .toBase64();
  std::string out;
  // The base64 text is cut into 76-character lines, each ending in CRLF, and the last line may be
  // shorter. Empty input gives an empty string.
  for (qsizetype i = 0; i < encoded.size(); i += 76) {
    out += encoded.mid(i, 76).toStdString() + "\r\n";
  }
  return out;
}

// Quoted-printable with soft line breaks, as Office writes its HTML.
std::string QuotedPrintable(const std::string& bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t lineLength = 0;
  for (unsigned char c : bytes) {
    std::string piece;
    // A newline in the input becomes a hard CRLF line break and restarts the line count.
    if (c == '\n') {
      out += "\r\n";
      lineLength = 0;
      continue;
    }
    // '=', control bytes (CR among them) and bytes of 0x80 or above become =XX. For example, 0xE4
    // becomes "=E4".
    if (c == '=' || c >= 0x80 || c < 0x20) {
      piece = {'=', kHex[c >> 4], kHex[c & 15]};
    } else {
      piece = std::string(1, static_cast<char>(c));
    }
    // A soft break is inserted before any piece that would push the line past 75 characters, so an
    // =XX escape is never split. With 74 characters on the line, a 3-character escape gives 77, so
    // "=\r\n" comes first and the escape starts the next line.
    if (lineLength + piece.size() > 75) {
      out += "=\r\n";
      lineLength = 0;
    }
    out += piece;
    lineLength += piece.size();
  }
  return out + "\r\n";
}

std::string Page(const std::string& pictureReference) {
  return std::string("<html><head><title>") + kPageTitle +
         "</title></head>\n<body style=\"background:#ffffff\"><h1>" + kPageText +
         "</h1>\n<p><img width=\"160\" height=\"100\" src=\"" + pictureReference +
         "\"></p></body></html>\n";
}

constexpr const char* kBoundary = "----=_NextPart_01DA0000.12345678";

}  // namespace

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "kvd-viewer-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so the string's own buffer is passed to it.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when the directory cannot be
  // removed.
  fs::remove_all(path_, ignored);
}

std::vector<std::uint8_t> RedPicture() {
  QImage image(160, 100, QImage::Format_RGB32);
  image.fill(QColor(255, 0, 0));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return {png.begin(), png.end()};
}

std::string PlainWebArchive() {
  std::string page = Page("cid:picture@kvd");
  std::string text = std::string("MIME-Version: 1.0\r\nContent-Type: multipart/related; ") +
                     "type=\"text/html\"; boundary=\"" + kBoundary + "\"\r\n\r\n";
  text += std::string("--") + kBoundary + "\r\nContent-Type: text/html; charset=\"utf-8\"\r\n" +
          "Content-Transfer-Encoding: quoted-printable\r\n" +
          "Content-Location: http://kvd.invalid/page.htm\r\n\r\n" + QuotedPrintable(page);
  text += std::string("--") + kBoundary + "\r\nContent-Type: image/png\r\n" +
          "Content-Transfer-Encoding: base64\r\nContent-ID: <picture@kvd>\r\n\r\n" +
          Base64Lines(RedPicture());
  return text + "--" + kBoundary + "--\r\n";
}

std::string OfficeWebArchive() {
  // The page is converted to GBK before quoted-printable encoding, so its non-ASCII bytes become
  // =XX escapes and the part declares gb2312.
  std::string page = Utf8ToGbk(Page("report.files/image001.png"));
  std::string text = std::string("MIME-Version: 1.0\r\nContent-Type: multipart/related; ") +
                     "boundary=\"" + kBoundary + "\"\r\n\r\n" +
                     "This document is a Single File Web Page, also known as a Web Archive " +
                     "file.\r\n\r\n";
  text += std::string("--") + kBoundary + "\r\nContent-Location: file:///C:/8F2A1B3C/report.htm" +
          "\r\nContent-Transfer-Encoding: quoted-printable\r\n" +
          "Content-Type: text/html; charset=\"gb2312\"\r\n\r\n" + QuotedPrintable(page);
  text += std::string("--") + kBoundary +
          "\r\nContent-Location: file:///C:/8F2A1B3C/report.files/image001.png\r\n" +
          "Content-Transfer-Encoding: base64\r\nContent-Type: image/png\r\n\r\n" +
          Base64Lines(RedPicture());
  return text + "--" + kBoundary + "--\r\n";
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void PackDocument(const std::string& webArchive, const fs::path& target,
                  const DocumentOptions& options) {
  // The temporary .mht file sits beside the target and is removed once the document is written.
  const fs::path source = target.string() + ".mht";
  WriteBytes(source, {webArchive.begin(), webArchive.end()});
  WriteDocument(source, target, options, KeyPad{}, 1234);
  fs::remove(source);
}

void Reseal(std::vector<std::uint8_t>& document) {
  // Everything before the trailer is sealed. The MD5 of those bytes is written into the trailer
  // starting at its fifth byte.
  const std::size_t sealed = document.size() - kTrailerSize;
  Md5Buffer(document.data(), sealed, document.data() + sealed + 4);
}

void SetBodyLength(std::vector<std::uint8_t>& document, std::int32_t bodyLength) {
  // The header is the kHeaderSize bytes directly in front of the trailer.
  const std::size_t at = document.size() - kTrailerSize - kHeaderSize;
  const KeyPad pad;
  const Key headerKey(pad.bytes.begin(), pad.bytes.end());
  // The header is XOR-scrambled with a key taken from the default KeyPad. The edit is made between
  // two calls with the same key, relying on the second call to scramble the header again.
  XorScramble(document.data() + at, kHeaderSize, headerKey);
  auto value = static_cast<std::uint32_t>(bodyLength);
  // BodyLength is written little-endian into the header's first four bytes. For example, -5
  // becomes FB FF FF FF, and 1 << 30 becomes 00 00 00 40.
  for (int i = 0; i < 4; ++i) document[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  XorScramble(document.data() + at, kHeaderSize, headerKey);
  // Resealing afterwards means only the length checks, not the seal, can reject the document.
  Reseal(document);
}

}  // namespace kvd::viewer::testing
