/*
 * Tests how file: Content-Location header lines are rewritten, both one line at a time and through
 * the streaming filter. The streaming cases check that the output does not depend on how the input
 * is split into writes.
 */
#include "officemht.h"

#include <gtest/gtest.h>

#include "kvd/bytes.h"

namespace kvd::viewer {
namespace {

TEST(RewriteLocationLine, MovesOnlyFileLocations) {
  // The header name and the file: scheme both match in any letter case, and a missing space after
  // the colon is accepted. The text before the location is kept exactly as written. Lines that do
  // not begin with the header, or whose location is not file:, come back byte for byte.
  const std::pair<std::string, std::string> cases[] = {
      {"Content-Location: file:///C:/a/report.htm\r\n",
       "Content-Location: http://kvd-archive.invalid/C:/a/report.htm\r\n"},
      {"content-location:FILE:///C:/a/b.png\r\n",
       "content-location:http://kvd-archive.invalid/C:/a/b.png\r\n"},
      {"Content-Location: http://host/a.htm\r\n", "Content-Location: http://host/a.htm\r\n"},
      {"Content-Type: text/html\r\n", "Content-Type: text/html\r\n"},
      {"<p>Content-Location: is prose</p>\r\n", "<p>Content-Location: is prose</p>\r\n"},
  };
  for (const auto& [line, rewritten] : cases) EXPECT_EQ(RewriteLocationLine(line), rewritten);
}

// Feeds text through the filter in pieces of the given size.
std::string Filtered(const std::string& text, std::size_t piece) {
  VectorSink out;
  OfficeLocationFilter filter(out);
  // The last piece may be shorter than the others, because substr clips at the end of the text.
  for (std::size_t at = 0; at < text.size(); at += piece) {
    const std::string part = text.substr(at, piece);
    filter.Write({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
  }
  // The test text ends in a Content-Location line with no line end, and the expected output shows
  // that line rewritten once Finish has been called.
  filter.Finish();
  return {out.data().begin(), out.data().end()};
}

TEST(OfficeLocationFilter, SameResultWhateverThePieces) {
  // The 1000-byte line is longer than every piece size below 100000. A piece size of 1 splits
  // every line at every byte, and 100000 passes the whole text in one write.
  const std::string longLine(1000, 'Q');
  const std::string text =
      "MIME-Version: 1.0\r\n\r\n--b\r\nContent-Location: file:///C:/x/p.htm\r\n" + longLine +
      "\r\nContent-Location: file:///C:/x/p.files/i.png";
  const std::string expected =
      "MIME-Version: 1.0\r\n\r\n--b\r\nContent-Location: "
      "http://kvd-archive.invalid/C:/x/p.htm\r\n" +
      longLine + "\r\nContent-Location: http://kvd-archive.invalid/C:/x/p.files/i.png";
  for (std::size_t piece : {1u, 7u, 255u, 256u, 257u, 100000u}) {
    EXPECT_EQ(Filtered(text, piece), expected) << piece;
  }
}

}  // namespace
}  // namespace kvd::viewer
