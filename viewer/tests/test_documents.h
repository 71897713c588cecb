// Fixtures for the viewer's tests: small web archives (one as Office writes them, with file:
// locations and quoted-printable GBK HTML), documents packed from them, and byte-level damage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "kvd/document.h"

namespace kvd::viewer::testing {

// A fresh private directory, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline constexpr const char* kPageTitle = "KVD 测试页";
inline constexpr const char* kPageText = "安全文档的中文内容";

// A PNG of one solid red rectangle, 160 x 100.
std::vector<std::uint8_t> RedPicture();
// A web archive whose page (title kPageTitle, text kPageText) shows RedPicture through a cid: link.
std::string PlainWebArchive();
// The same page as Office writes it: parts at file:///C:/... locations, the HTML quoted-printable
// in gb2312, the picture referenced relative to the page.
std::string OfficeWebArchive();

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// Packs webArchive into a document at target with the default KeyPad.
void PackDocument(const std::string& webArchive, const std::filesystem::path& target,
                  const DocumentOptions& options);

// Recomputes the trailer's seal after the bytes before it were changed.
void Reseal(std::vector<std::uint8_t>& document);
// Replaces the header's BodyLength, keeping the seal intact.
void SetBodyLength(std::vector<std::uint8_t>& document, std::int32_t bodyLength);

}  // namespace kvd::viewer::testing
