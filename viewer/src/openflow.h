// Opening a KVD secure document: name, size, seal and header checks, the password, then either
// the watermark text or the web archive expanded into the private archive and handed to the
// browser. Every failure is shown as its message and ends the program; a cancelled password ends
// it silently. The document file is only ever read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "desktop/messagebox.h"
#include "kvd/keypad.h"

namespace kvd::viewer {

// The password dialog. Returns the typed text (UTF-8, possibly empty) or nothing when cancelled.
class PasswordPrompt {
 public:
  virtual ~PasswordPrompt() = default;
  virtual std::optional<std::string> AskPassword() = 0;
};

// The watermark dialog. Returns when the user has closed it.
class WatermarkView {
 public:
  virtual ~WatermarkView() = default;
  virtual void ShowWatermark(const std::string& utf8Text) = 0;
};

// The browser. From this call on the archive belongs to the view, which removes it.
class DocumentView {
 public:
  virtual ~DocumentView() = default;
  virtual void Navigate(const std::filesystem::path& archive, std::int32_t docKind) = 0;
};

struct OpenFlowPorts {
  desktop::MessageBox& messages;
  PasswordPrompt& prompt;
  WatermarkView& watermark;
  DocumentView& view;
  // Asks the program to end; failed is true after an error message.
  std::function<void(bool failed)> terminate;
};

enum class OpenOutcome { kDisplayed, kWatermarkShown, kCancelled, kFailed };

inline const std::string kMsgBadName = "文档格式错误";
inline const std::string kMsgReadFailed = "读取文档失败";
inline const std::string kMsgDamaged = "完整性校验失败，文档已损坏";
inline const std::string kMsgWrongPassword = "密码校验错误";

// path holds the file name's bytes as the system gives them.
OpenOutcome OpenSecureDocument(const std::string& path, bool watermarkMode, const KeyPad& pad,
                               OpenFlowPorts& ports);

}  // namespace kvd::viewer
