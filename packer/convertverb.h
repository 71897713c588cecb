// The file manager's command "转换为KVD安全文档" on Word, Excel and PowerPoint files: registry
// keys under each file type, then the desktop entry through which a Linux desktop offers them.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "desktop/messagebox.h"

namespace kvd::packer {

struct ConvertVerbContext {
  desktop::MessageBox& messages;
  // The MIME type the system gives an extension such as ".doc"; empty when it knows none.
  std::function<std::string(std::string_view)> mimeTypeForExtension;
  std::string programPath;  // this program's full path, for the command line
  std::string iconSvg;      // the icon the desktop entry shows
};

// Writes the command under each extension's file type, then brings the desktop entry in line.
// 1 when every read and write succeeded, else 0; each failure shows its own message.
int RegisterConvertVerb(const ConvertVerbContext& context);
// Deletes the command keys, then brings the desktop entry in line. 1 when every step
// succeeded, else 0; shows nothing.
int UnregisterConvertVerb(const ConvertVerbContext& context);

}  // namespace kvd::packer
