/*
 * Streams a web archive to disk: the constructor writes the multipart header, each AddPart writes
 * a boundary, the part's headers and its bytes as base64 lines, and Finish writes the closing
 * boundary and closes the file. Calls must run in the order constructor, AddPart for the page,
 * further AddParts, then Finish. Every step checks the stream and throws ConversionError once it
 * has failed. Each part's location is kArchiveBase plus its percent-encoded name, so the page's
 * relative references resolve to the other parts.
 */
#include "convert/mhtml.h"

#include <QMimeDatabase>
#include <QString>
#include <cctype>
#include <cstdint>

#include "convert/converter.h"

namespace kvd::packer {
namespace {

// No base64 line starts with '-', so no part's text can be taken for the boundary.
constexpr std::string_view kBoundary = "----=_NextPart_KvdMaker_4B5644";
constexpr std::string_view kCrlf = "\r\n";
constexpr std::size_t kBytesPerLine = 57;  // 76 characters of base64

// Encodes the bytes three at a time and ends the line with CRLF. A short last group is padded:
// "ab" gives "YWI=" and "a" gives "YQ==". Since 57 is a multiple of 3, only the last line of a
// part can carry padding.
void AppendBase64Line(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<std::uint8_t>(bytes[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += left > 1 ? kDigits[(group >> 6) & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  out += kCrlf;
}

// Keeps the unreserved URL characters and writes every other byte as %XX, so "a b.png" becomes
// "a%20b.png".
std::string PercentEncoded(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
  return out;
}

}  // namespace

MhtmlWriter::MhtmlWriter(const std::filesystem::path& target)
    : target_(target), out_(target, std::ios::binary | std::ios::trunc) {
  out_ << "MIME-Version: 1.0" << kCrlf << "Content-Type: multipart/related;" << kCrlf
       << "\ttype=\"text/html\";" << kCrlf << "\tboundary=\"" << kBoundary << "\"" << kCrlf
       << kCrlf;
  Check();
}

void MhtmlWriter::AddPart(std::string_view name, std::string_view contentType,
                          std::string_view bytes) {
  out_ << "--" << kBoundary << kCrlf << "Content-Type: " << contentType << kCrlf
       << "Content-Transfer-Encoding: base64" << kCrlf << "Content-Location: " << kArchiveBase
       << PercentEncoded(name) << kCrlf << kCrlf;
  std::string lines;
  // Encodes 57 KiB at a time into one reused string, so a large part never holds all of its base64
  // text in memory. Because 57 * 1024 is a multiple of 57, every line except a part's last is
  // full.
  constexpr std::size_t kChunk = kBytesPerLine * 1024;
  for (std::size_t offset = 0; offset < bytes.size(); offset += kChunk) {
    const std::string_view chunk = bytes.substr(offset, kChunk);
    lines.clear();
    for (std::size_t line = 0; line < chunk.size(); line += kBytesPerLine) {
      AppendBase64Line(lines, chunk.substr(line, kBytesPerLine));
    }
    out_ << lines;
  }
  // The blank line closes the part before the next boundary or the closing one.
  out_ << kCrlf;
  Check();
}

void MhtmlWriter::Finish() {
  out_ << "--" << kBoundary << "--" << kCrlf;
  out_.close();
  Check();
}

void MhtmlWriter::Check() {
  if (!out_) {
    throw ConversionError("无法写入网页存档 \"" + target_.string() + "\"");
  }
}

// Looks only at the file name's extension, not its content: "pic.png" gives "image/png".
std::string ContentTypeForFile(const std::filesystem::path& name) {
  const QMimeDatabase database;
  return database
      .mimeTypeForFile(QString::fromStdString(name.filename().string()),
                       QMimeDatabase::MatchExtension)
      .name()
      .toStdString();
}

}  // namespace kvd::packer
