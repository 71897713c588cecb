// The document's text (passwords, watermark) is GBK bytes; the programs speak UTF-8. This is the
// one place that converts between them.
#pragma once

#include <string>
#include <string_view>

namespace kvd {

// Throws Error(kEncoding) when the text holds a character GBK cannot represent, or is not UTF-8.
std::string Utf8ToGbk(std::string_view utf8);
// Throws Error(kEncoding) when the bytes are not valid GBK.
std::string GbkToUtf8(std::string_view gbk);

}  // namespace kvd
