// The freedesktop files through which a Linux desktop learns about the programs: a shared-mime-info
// package, desktop entries with actions, and icons, all under the user's data directory. The
// programs write them from what they registered in the registry store, so that the desktop offers
// the same commands the store names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvd::desktop {

// The message of both programs when their registration cannot be written as desktop files.
inline const std::string kMsgDesktopFilesFailed = "无法写入桌面文件，设置文件关联失败";

// $XDG_DATA_HOME, else ~/.local/share.
std::filesystem::path DataHome();

struct MimeTypeInfo {
  std::string type;     // "application/x-kvd"
  std::string comment;  // UTF-8
  std::vector<std::string> globs;
  std::string icon;  // icon name; empty for none
};

// Writes mime/packages/<package>.xml. False when it cannot be written.
bool WriteMimePackage(const std::string& package, const std::vector<MimeTypeInfo>& types);
// True when the package is gone afterwards (also when it never existed).
bool RemoveMimePackage(const std::string& package);

struct DesktopAction {
  std::string id;    // [Desktop Action <id>]
  std::string name;  // UTF-8, shown in the menu
  std::string exec;  // an Exec line, see ExecFromCommand
};

struct DesktopEntry {
  std::string fileId;  // applications/<fileId>.desktop
  std::string name;
  std::string comment;
  std::string exec;
  std::string icon;
  std::vector<std::string> mimeTypes;
  std::vector<DesktopAction> actions;
  bool noDisplay = false;  // hidden from menus, still offered for its MIME types
};

// Writes applications/<fileId>.desktop. False when it cannot be written.
bool WriteDesktopEntry(const DesktopEntry& entry);
// True when the entry is gone afterwards (also when it never existed).
bool RemoveDesktopEntry(const std::string& fileId);

// Writes icons/hicolor/scalable/apps/<name>.svg. False when it cannot be written.
bool InstallIcon(const std::string& name, std::string_view svg);

// Runs update-mime-database and update-desktop-database over the user's directories, where those
// tools exist. False when a tool that exists fails.
bool RefreshDesktopCaches();

// The desktop entry that opens files of the type by default ("writer.desktop"), as xdg-mime
// reports it; empty when there is none or xdg-mime is missing.
std::string DefaultApplication(const std::string& mimeType);
// Makes the entry the type's default (in the user's mimeapps.list). False when it fails.
bool SetDefaultApplication(const std::string& mimeType, const std::string& desktopFile);

// Turns a command as the registry store holds it, PROGRAM ARGS "%1" with PROGRAM unquoted (it may
// contain blanks), into a desktop entry Exec line that passes the clicked file as %f. Nothing when
// the command does not start with the given program followed by a blank.
std::optional<std::string> ExecFromCommand(std::string_view command, std::string_view program);

// Quotes one argument for an Exec line (quoting and escaping rules of desktop entries).
std::string QuoteExecArgument(std::string_view argument);

// A verb's menu name without its access key: "查看水印(&V)" gives "查看水印", "&Open" gives "Open".
std::string WithoutAccessKey(std::string_view verb);

// The MIME type the system's database gives a file extension such as ".doc"; empty when unknown.
std::string MimeTypeForExtension(std::string_view extension);

}  // namespace kvd::desktop
