#include "securityoptions.h"

#include "kvd/error.h"
#include "kvd/scramble.h"
#include "kvd/text.h"

namespace kvd::packer {
namespace {

// GBK bytes of a text the document can hold: no zero byte (the format's texts end at one).
std::optional<std::string> DocumentText(const std::string& utf8) {
  // Tested before conversion, because the format ends its texts at a zero byte.
  if (utf8.find('\0') != std::string::npos) return std::nullopt;
  try {
    return Utf8ToGbk(utf8);
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<std::string> CheckPassword(bool required, const std::string& password,
                                         const std::string& name) {
  // An unticked password is not checked at all, whatever it holds.
  if (!required) return std::nullopt;
  const auto bytes = DocumentText(password);
  if (!bytes) return name + "含有 GBK 编码无法表示的字符";
  // The limit counts GBK bytes, not characters, so a Chinese character takes two bytes of it.
  if (bytes->size() > kMaxPasswordBytes) return name + "过长，最多 255 字节";
  return std::nullopt;
}

std::optional<std::string> RequiredPassword(bool required, const std::string& password) {
  if (!required) return std::nullopt;
  // An unticked box gives no password, not an empty one; text that GBK cannot hold throws from
  // Utf8ToGbk.
  return Utf8ToGbk(password);
}

}  // namespace

std::optional<std::string> CheckSecurityOptions(const SecurityOptions& options) {
  if (auto message = CheckPassword(options.watermarkPasswordRequired, options.watermarkPassword,
                                   "水印保护密码")) {
    return message;
  }
  if (auto message =
          CheckPassword(options.docPasswordRequired, options.docPassword, "文档保护密码")) {
    return message;
  }
  for (const auto& line : options.watermarkLines) {
    if (!DocumentText(line)) return "文档水印含有 GBK 编码无法表示的字符";
  }
  return std::nullopt;
}

DocumentOptions ToDocumentOptions(const SecurityOptions& options, std::int32_t docKind) {
  DocumentOptions document;
  document.watermarkPassword =
      RequiredPassword(options.watermarkPasswordRequired, options.watermarkPassword);
  document.docPassword = RequiredPassword(options.docPasswordRequired, options.docPassword);
  std::vector<std::string> lines;
  lines.reserve(options.watermarkLines.size());
  // Each line is converted to GBK separately before the lines are assembled into the watermark.
  for (const auto& line : options.watermarkLines) lines.push_back(Utf8ToGbk(line));
  document.watermark = AssembleWatermark(lines);
  document.docKind = docKind;
  document.allowPptPlay = options.allowPptPlay;
  return document;
}

}  // namespace kvd::packer
