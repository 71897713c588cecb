// The ".kvd" file type: four values in the registry store, then the freedesktop files that make a
// Linux desktop honour them (a MIME type for *.kvd, a desktop entry that opens it with the viewer
// and offers the watermark command as an action, and the viewer's icon).
#pragma once

#include <functional>
#include <string>

#include "desktop/messagebox.h"

namespace kvd::viewer {

using RegistryWriter =
    std::function<int(const std::string& key, const std::string& name, const std::string& text)>;

inline const std::string kProgId = "velto document";
inline const std::string kWatermarkVerb = "查看水印(&V)";
inline const std::string kMimeType = "application/x-kvd";
inline const std::string kDesktopId = "kvdviewer";  // the desktop entry's and the icon's name
inline const std::string kMsgRegistryWriteFailed = "无法写入注册表，设置文件关联失败";

// The running program's full path.
std::string ViewerProgramPath();

// Writes the four values in order, each failure shown with its own message; when all are written,
// brings the freedesktop files in line with the store (a failure there has its own message).
// Returns 1 when everything succeeded, else 0.
int RegisterKvdFileType(desktop::MessageBox& messages, const std::string& programPath,
                        const RegistryWriter& write);

// Writes the MIME package, the desktop entry and the icon from what the store holds for ".kvd"
// and refreshes the desktop's caches. False when the store lacks a value or a file cannot be
// written.
bool SyncKvdDesktopFiles(const std::string& programPath);

}  // namespace kvd::viewer
