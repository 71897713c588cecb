/*
 * Reads archives and documents back for the tests. ParseArchive finds the boundary in an MHTML
 * string, splits the parts at it, takes each part's name and type from its headers and
 * base64-decodes its body. WebArchiveOf opens a document, checks its seal, reads its header and
 * expands the body with the given password into bytes.
 */
#include "testsupport.h"

#include <QByteArray>
#include <sstream>
#include <stdexcept>

#include "convert/mhtml.h"
#include "kvd/document.h"
#include "kvd/keypad.h"

namespace kvd::packer::testing {

ArchiveParts ParseArchive(const std::string& mhtml) {
  const std::string boundaryKey = "boundary=\"";
  // The boundary is taken from the first boundary=" up to the next quote; the string must contain
  // one.
  const std::size_t start = mhtml.find(boundaryKey) + boundaryKey.size();
  // The delimiter includes the CRLF before "--", so that line ending does not end up in a part's
  // body.
  const std::string delimiter = "\r\n--" + mhtml.substr(start, mhtml.find('"', start) - start);
  ArchiveParts parts;
  for (std::size_t at = mhtml.find(delimiter); at != std::string::npos;) {
    // The 2 skips the CRLF that ends the delimiter line.
    const std::size_t headerStart = at + delimiter.size() + 2;
    const std::size_t next = mhtml.find(delimiter, headerStart);
    // The closing delimiter has no delimiter after it, so the loop ends after the last real part.
    if (next == std::string::npos) break;
    const std::size_t bodyStart = mhtml.find("\r\n\r\n", headerStart) + 4;
    std::istringstream header(mhtml.substr(headerStart, bodyStart - headerStart));
    std::string name, type;
    for (std::string line; std::getline(header, line, '\n');) {
      if (line.ends_with('\r')) line.pop_back();
      if (line.starts_with("Content-Location: ")) {
        // The location prefix and the archive base are cut off. For example, the picture in the
        // writer test comes back as "a%20b.png".
        name = line.substr(std::string("Content-Location: ").size() + kArchiveBase.size());
      } else if (line.starts_with("Content-Type: ")) {
        type = line.substr(std::string("Content-Type: ").size());
      }
    }
    const std::string body = mhtml.substr(bodyStart, next - bodyStart);
    parts.names.push_back(name);
    parts.types[name] = type;
    // Each part's body is decoded from base64, so binary parts come back as raw bytes.
    parts.bytes[name] = QByteArray::fromBase64(QByteArray::fromStdString(body)).toStdString();
    at = next;
  }
  return parts;
}

std::string WebArchiveOf(const std::filesystem::path& document,
                         const std::optional<std::string>& password) {
  DocumentReader reader(document, KeyPad{});
  reader.VerifySeal();
  // The header's value is not used; only the expanded body is returned.
  reader.ReadHeader();
  VectorSink out;
  reader.ExpandBody(password, out);
  return {out.data().begin(), out.data().end()};
}

}  // namespace kvd::packer::testing
