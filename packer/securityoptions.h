// The settings of the next document as the security options dialog holds them, and their
// translation into the document's GBK text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kvd/document.h"

namespace kvd::packer {

// Texts are UTF-8 exactly as typed. A password whose box is not ticked is ignored.
struct SecurityOptions {
  bool watermarkPasswordRequired = false;
  std::string watermarkPassword;
  bool docPasswordRequired = false;
  std::string docPassword;
  bool allowPptPlay = false;
  std::vector<std::string> watermarkLines;
};

// The message for the first setting that cannot go into a document (a required password over
// 255 GBK bytes, or text GBK cannot represent); nothing when all can.
std::optional<std::string> CheckSecurityOptions(const SecurityOptions& options);

// The document's settings: passwords of ticked boxes only, the watermark lines assembled.
// Throws kvd::Error for settings that CheckSecurityOptions refuses.
DocumentOptions ToDocumentOptions(const SecurityOptions& options, std::int32_t docKind);

}  // namespace kvd::packer
