#include "kvd/text.h"

#include <iconv.h>

#include "kvd/error.h"

namespace kvd {
namespace {

// GBK as Windows code page 936 has it (0x80 is the euro sign).
constexpr const char* kGbk = "CP936";

// Converts the whole text or throws; never substitutes a character.
std::string Convert(std::string_view text, const char* to, const char* from, const char* refusal) {
  iconv_t cd = ::iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    throw Error(ErrorCode::kEncoding, std::string("no converter from ") + from + " to " + to);
  }
  // One GBK byte (0x80, the euro sign) becomes at most three UTF-8 bytes; nothing grows more.
  std::string out(text.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* outPtr = out.data();
  std::size_t outLeft = out.size();
  // Each call ends the shift state too, so a truncated multibyte sequence is reported.
  std::size_t result = ::iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  if (result != static_cast<std::size_t>(-1))
    result = ::iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  ::iconv_close(cd);
  if (result == static_cast<std::size_t>(-1) || inLeft != 0)
    throw Error(ErrorCode::kEncoding, refusal);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace

std::string Utf8ToGbk(std::string_view utf8) {
  return Convert(utf8, kGbk, "UTF-8", "the text holds characters that GBK cannot represent");
}

std::string GbkToUtf8(std::string_view gbk) {
  return Convert(gbk, "UTF-8", kGbk, "the text is not valid GBK");
}

}  // namespace kvd
