// The viewer's command line. Switches are whole arguments, so that paths (which all start with
// "/") never pass for switches. Precedence: "--help", "--version", "/V", "/init"; otherwise a
// document is opened, in watermark mode when "/v" is present, from the path after "/v" or else
// after "/o", or from the open dialog.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "desktop/messagebox.h"

namespace kvd::viewer {

enum class StartAction { kHelp, kGnuVersion, kUsageError, kVersionBox, kRegister, kOpen };

struct StartRequest {
  StartAction action = StartAction::kOpen;
  bool watermark = false;
  // The path after "/v" or "/o". Missing or empty: the open dialog chooses.
  std::optional<std::string> path;
  std::optional<std::string> passwordFile;  // --password-file FILE
  bool timing = false;                      // --timing
  std::string error;                        // for kUsageError
};

// arguments excludes the program name.
StartRequest ParseCommandLine(const std::vector<std::string>& arguments);

inline const std::string kVersion = "1.0.0";
// The version box's text and the --version line.
std::string VersionText();
std::string VersionLine();
std::string UsageText();

// What the start-up needs from the main window.
class StartupHost {
 public:
  virtual ~StartupHost() = default;
  // The open dialog: the chosen file's path, or nothing when cancelled.
  virtual std::optional<std::string> ChooseDocument() = 0;
  virtual void OpenDocument(const std::string& path, bool watermark) = 0;
  // 1 when the file type was registered, 0 otherwise (having shown its own messages).
  virtual int RegisterFileType() = 0;
  virtual void Terminate() = 0;
};

inline const std::string kMsgInitFailed = "KVD文档阅读器初始化设置失败";

// Serves a request of kind kVersionBox, kRegister or kOpen.
void RunStartup(const StartRequest& request, StartupHost& host, desktop::MessageBox& messages);

}  // namespace kvd::viewer
