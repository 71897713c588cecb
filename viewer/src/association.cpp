/*
 * Registers the ".kvd" type in the registry store and derives the freedesktop files from what the
 * store then holds. RegisterKvdFileType writes four values and calls SyncKvdDesktopFiles only
 * after all of them succeed. SyncKvdDesktopFiles reads the values back through ReadDefault and
 * ReadExec instead of reusing what was written, so it can rebuild the desktop files from the store
 * on its own.
 */
#include "association.h"

#include <QFile>
#include <filesystem>
#include <optional>
#include <system_error>

#include "desktop/freedesktop.h"
#include "kvd/registry.h"

namespace kvd::viewer {
namespace {

const std::string kClasses = "SOFTWARE\\Classes\\";
const std::string kProgIdKey = kClasses + kProgId;

// Reads the key's unnamed value; a non-positive RegReadValue result counts as absent.
std::optional<std::string> ReadDefault(const std::string& key) {
  std::string value;
  if (RegReadValue(key, "", value) <= 0) return std::nullopt;
  return value;
}

// Nothing when the verb has no command value or ExecFromCommand yields nothing for it.
std::optional<std::string> ReadExec(const std::string& verb, const std::string& programPath) {
  const auto command = ReadDefault(kProgIdKey + "\\shell\\" + verb + "\\command");
  if (!command) return std::nullopt;
  return desktop::ExecFromCommand(*command, programPath);
}

std::string IconSvg() {
  QFile icon(":/kvdviewer/kvdviewer.svg");
  if (!icon.open(QIODevice::ReadOnly)) return {};
  return icon.readAll().toStdString();
}

}  // namespace

std::string ViewerProgramPath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

int RegisterKvdFileType(desktop::MessageBox& messages, const std::string& programPath,
                        const RegistryWriter& write) {
  // The open and watermark commands pass "/o" and "/v" followed by the quoted file, which are the
  // switches ParseCommandLine looks for.
  const std::pair<std::string, std::string> values[] = {
      {kClasses + ".kvd", kProgId},
      {kProgIdKey + "\\DefaultIcon", programPath + ",0"},
      {kProgIdKey + "\\shell\\open\\command", programPath + " /o \"%1\""},
      {kProgIdKey + "\\shell\\" + kWatermarkVerb + "\\command", programPath + " /v \"%1\""},
  };
  int result = 1;
  // A failed write does not stop the loop: the later values are still tried, and each failure
  // shows the message again, so two failures show it twice.
  for (const auto& [key, text] : values) {
    if (write(key, "", text) <= 0) {
      messages.Show(kMsgRegistryWriteFailed, desktop::kErrorCaption, desktop::MessageIcon::kError);
      result = 0;
    }
  }
  if (result == 1 && !SyncKvdDesktopFiles(programPath)) {
    messages.Show(desktop::kMsgDesktopFilesFailed, desktop::kErrorCaption,
                  desktop::MessageIcon::kError);
    result = 0;
  }
  return result;
}

bool SyncKvdDesktopFiles(const std::string& programPath) {
  // A missing value compares unequal to kProgId, so an absent or foreign ".kvd" mapping ends the
  // sync here.
  if (ReadDefault(kClasses + ".kvd") != kProgId) return false;
  const auto open = ReadExec("open", programPath);
  const auto watermark = ReadExec(kWatermarkVerb, programPath);
  // Only the presence of DefaultIcon matters; the icon installed is the bundled SVG under
  // kDesktopId, whatever the value says.
  const bool hasIcon = ReadDefault(kProgIdKey + "\\DefaultIcon").has_value();
  if (!open || !watermark) return false;

  const std::string icon = hasIcon ? kDesktopId : std::string();
  const std::string svg = hasIcon ? IconSvg() : std::string();
  if (hasIcon && (svg.empty() || !desktop::InstallIcon(kDesktopId, svg))) return false;
  const desktop::DesktopEntry entry{
      .fileId = kDesktopId,
      .name = "安全文档浏览器",
      .comment = "打开KVD安全文档",
      .exec = *open,
      .icon = icon,
      .mimeTypes = {kMimeType},
      .actions = {{"watermark", desktop::WithoutAccessKey(kWatermarkVerb), *watermark}},
  };
  // The && chain stops at the first failure, so a failed MIME package leaves the desktop entry
  // unwritten and the caches unrefreshed.
  return desktop::WriteMimePackage(kDesktopId, {{kMimeType, "KVD安全文档", {"*.kvd"}, icon}}) &&
         desktop::WriteDesktopEntry(entry) && desktop::RefreshDesktopCaches();
}

}  // namespace kvd::viewer
