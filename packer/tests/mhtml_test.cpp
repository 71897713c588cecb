/*
 * Tests the web-archive writer and the extension-to-type lookup. A page, a binary picture with a
 * space in its name and an empty stylesheet are written into one archive. The file is then checked
 * for CRLF line ends and location headers, and is parsed back part by part.
 */
#include "convert/mhtml.h"

#include <gtest/gtest.h>

#include "convert/converter.h"
#include "testsupport.h"

namespace kvd::packer {
namespace {

TEST(MhtmlWriter, PartsComeBackWholeAndEveryLineEndsInCrlf) {
  auto dir = testing::Scratch();
  const auto path = dir.path() / "page.mht";
  std::string binary;
  // Since 7 is odd, i * 7 runs through all 256 byte values, including zero and high bytes, which
  // the base64 round trip must keep.
  for (int i = 0; i < 1000; ++i) binary += static_cast<char>(i * 7);
  const std::string page = "<html>\n<img src=\"a b.png\">季度报告\n</html>\n";
  MhtmlWriter archive(path);
  archive.AddPart("page.html", "text/html; charset=\"utf-8\"", page);
  archive.AddPart("a b.png", "image/png", binary);
  archive.AddPart("empty.css", "text/css", "");
  archive.Finish();

  const std::string mhtml = testing::ReadFile(path);
  // Every line feed in the file, headers and encoded bodies alike, must be preceded by a carriage
  // return.
  for (std::size_t at = mhtml.find('\n'); at != std::string::npos; at = mhtml.find('\n', at + 1)) {
    ASSERT_EQ(mhtml[at - 1], '\r') << "bare line feed at " << at;
  }
  // Part locations must not be file: URLs. They sit under the fixed http base, with the space
  // percent-encoded.
  EXPECT_EQ(mhtml.find("file:"), std::string::npos);
  EXPECT_NE(mhtml.find("Content-Location: http://kvd.invalid/a%20b.png\r\n"), std::string::npos);

  const auto parts = testing::ParseArchive(mhtml);
  // Names come back in the order the parts were added, with the space still encoded as %20.
  EXPECT_EQ(parts.names, (std::vector<std::string>{"page.html", "a%20b.png", "empty.css"}));
  EXPECT_EQ(parts.bytes.at("page.html"), page);
  EXPECT_EQ(parts.bytes.at("a%20b.png"), binary);
  EXPECT_EQ(parts.bytes.at("empty.css"), "");
  EXPECT_EQ(parts.types.at("a%20b.png"), "image/png");
}

TEST(MhtmlWriter, AnArchiveThatCannotBeWrittenIsAConversionError) {
  // Construction alone fails when the folder does not exist, before any part is added.
  EXPECT_THROW(MhtmlWriter("/nonexistent-folder/page.mht"), ConversionError);
}

TEST(ContentTypeForFile, ComesFromTheExtension) {
  EXPECT_EQ(ContentTypeForFile("x_html_1.png"), "image/png");
  // The extension is matched regardless of case.
  EXPECT_EQ(ContentTypeForFile("x.JPG"), "image/jpeg");
  EXPECT_EQ(ContentTypeForFile("x.gif"), "image/gif");
  EXPECT_EQ(ContentTypeForFile("x.unknownext"), "application/octet-stream");
}

}  // namespace
}  // namespace kvd::packer
