/*
 * Tests how SecurityOptions become DocumentOptions. This covers how watermark lines are joined and
 * cut at a byte limit, and how passwords of unticked boxes are ignored. It also covers the length
 * and GBK checks of CheckSecurityOptions.
 */
#include "securityoptions.h"

#include <gtest/gtest.h>

#include "kvd/text.h"

namespace kvd::packer {
namespace {

// Only the watermark lines are set; the document kind does not affect them.
std::string WatermarkOf(const std::vector<std::string>& lines) {
  SecurityOptions options;
  options.watermarkLines = lines;
  return ToDocumentOptions(options, kDocWord).watermark;
}

// The joined text may reach 10239 bytes: 6000 + 1 line feed + 4238 = 10239 fits, and one more c
// makes 10240, which does not. The first line that does not fit ends the text: after 6000 a's, 1 +
// 5000 = 5001 more bytes is too much, and the "x" after it is dropped even though it would fit.
TEST(Watermark, LinesAreJoinedWithLineFeedsUpToTheLimit) {
  const std::string a6000(6000, 'a');
  const std::string b5000(5000, 'b');
  const std::string c4238(4238, 'c');
  const struct {
    const char* name;
    std::vector<std::string> lines;
    std::string text;
  } cases[] = {
      {"no lines", {}, ""},
      {"one empty line", {""}, ""},
      {"empty lines before text vanish, later ones stay", {"", "abc", "", "de"}, "abc\n\nde"},
      {"a line that does not fit ends the text", {a6000, b5000, "x"}, a6000},
      {"the text may reach 10239 bytes", {a6000, c4238}, a6000 + "\n" + c4238},
      {"one byte more does not fit", {a6000, c4238 + "c"}, a6000},
      {"lines are GBK bytes", {"机密", "内部"}, Utf8ToGbk("机密\n内部")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WatermarkOf(c.lines), c.text) << c.name;
  }
}

// Passwords typed into unticked boxes give no password, and even a 300-byte one passes the check.
TEST(SecurityOptions, PasswordsOfUntickedBoxesAreIgnored) {
  SecurityOptions options;
  options.watermarkPassword = "w";
  options.docPassword = std::string(300, 'x');
  const DocumentOptions document = ToDocumentOptions(options, kDocExcel);
  EXPECT_FALSE(document.watermarkPassword);
  EXPECT_FALSE(document.docPassword);
  EXPECT_EQ(CheckSecurityOptions(options), std::nullopt);

  // A ticked box with an empty password gives an empty password rather than none.
  options.docPasswordRequired = true;
  options.docPassword = "";
  EXPECT_EQ(ToDocumentOptions(options, kDocExcel).docPassword, std::string());
}

// The braces fill the watermark-password flag and text first, then the document-password flag and
// text, then a flag left false, then the watermark lines.
TEST(SecurityOptions, SettingsTheDocumentCannotHoldAreRefused) {
  const struct {
    const char* name;
    SecurityOptions options;
    std::optional<std::string> message;
  } cases[] = {
      {"255 bytes", {true, std::string(255, 'p'), false, "", false, {}}, std::nullopt},
      {"128 Chinese characters are 256 GBK bytes",
       {false,
        "",
        true,
        [] {
          std::string text;
          // Each 密 is two GBK bytes, so 128 of them make 256, one over the limit.
          for (int i = 0; i < 128; ++i) text += "密";
          return text;
        }(),
        false,
        {}},
       "文档保护密码过长，最多 255 字节"},
      {"256 bytes",
       {true, std::string(256, 'p'), false, "", false, {}},
       "水印保护密码过长，最多 255 字节"},
      {"outside GBK",
       {false, "", true, "pass😀", false, {}},
       "文档保护密码含有 GBK 编码无法表示的字符"},
      {"zero byte",
       {true, std::string("a\0b", 3), false, "", false, {}},
       "水印保护密码含有 GBK 编码无法表示的字符"},
      {"watermark outside GBK",
       {false, "", false, "", false, {"ok", "😀"}},
       "文档水印含有 GBK 编码无法表示的字符"},
      {"watermark first when both passwords are bad",
       {true, std::string(256, 'p'), true, std::string(256, 'p'), false, {}},
       "水印保护密码过长，最多 255 字节"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckSecurityOptions(c.options), c.message) << c.name;
  }
}

}  // namespace
}  // namespace kvd::packer
