/*
 * Checks that Utf8ToGbk and GbkToUtf8 invert each other on ASCII, Chinese text and the euro sign,
 * and that each throws Error on text it cannot convert.
 */
#include "kvd/text.h"

#include <gtest/gtest.h>

#include "kvd/error.h"

namespace kvd {
namespace {

TEST(TextTest, ConvertsBetweenUtf8AndGbk) {
  const struct {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"", ""},
      {"abc 123", "abc 123"},
      {"密码", "\xC3\xDC\xC2\xEB"},
      {"水印信息", "\xCB\xAE\xD3\xA1\xD0\xC5\xCF\xA2"},
      {"€", "\x80"},  // code page 936 has the euro sign at 0x80
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8) << c.utf8;
  }
}

TEST(TextTest, RefusesWhatCannotBeConverted) {
  for (const std::string& utf8 :
       {std::string("emoji 😀"), std::string("bad \xFF utf-8"), std::string("cut \xE5\xAF")}) {
    EXPECT_THROW(Utf8ToGbk(utf8), Error) << utf8;
  }
  for (const std::string& gbk : {std::string("lead byte at end \xC3"), std::string("\xFF\xFF")}) {
    EXPECT_THROW(GbkToUtf8(gbk), Error);
  }
}

}  // namespace
}  // namespace kvd
