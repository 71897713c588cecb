#include "convertverb.h"

#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "desktop/freedesktop.h"
#include "kvd/registry.h"

namespace kvd::packer {
namespace {

constexpr std::array<std::string_view, 3> kExtensions = {".doc", ".xls", ".ppt"};
const std::string kClasses = "SOFTWARE\\Classes\\";
const std::string kVerb = "转换为KVD安全文档(&C)";
const std::string kDesktopFileId = "kvdmaker-convert";
const std::string kIconName = "kvdmaker";

// The file type of an extension: the store's own entry if it has the key, else what the MIME
// database says. Nothing when neither knows one.
std::optional<std::string> ReadProgId(const ConvertVerbContext& context,
                                      std::string_view extension) {
  std::string progId;
  const int read = RegReadValue(kClasses + std::string(extension), "", progId, 1023);
  if (read > 0) return progId;
  if (read == 0) return std::nullopt;
  progId = context.mimeTypeForExtension(extension);
  if (progId.empty()) return std::nullopt;
  return progId;
}

std::string VerbKey(const std::string& progId) {
  return kClasses + progId + "\\shell\\" + kVerb;
}

// The desktop entry offers the command for every file type whose command key holds this
// program's command; without any, the entry goes.
bool SyncDesktopEntry(const ConvertVerbContext& context) {
  desktop::DesktopEntry entry;
  for (const auto extension : kExtensions) {
    const auto progId = ReadProgId(context, extension);
    std::string command;
    if (!progId || RegReadValue(VerbKey(*progId) + "\\command", "", command, 1023) <= 0) continue;
    const auto exec = desktop::ExecFromCommand(command, context.programPath);
    if (!exec) continue;
    entry.exec = *exec;
    entry.mimeTypes.push_back(*progId);
  }
  bool synced = true;
  // The command is offered beside the types' own programs and must not take over their double
  // click: the defaults from before the entry existed are kept.
  std::vector<std::pair<std::string, std::string>> defaults;
  if (entry.mimeTypes.empty()) {
    synced = desktop::RemoveDesktopEntry(kDesktopFileId);
  } else {
    for (const std::string& type : entry.mimeTypes) {
      const std::string current = desktop::DefaultApplication(type);
      if (!current.empty() && current != kDesktopFileId + ".desktop") {
        defaults.emplace_back(type, current);
      }
    }
    entry.fileId = kDesktopFileId;
    entry.name = desktop::WithoutAccessKey(kVerb);
    entry.comment = "把 MS Office 文档转换为 KVD 安全文档";
    entry.icon = kIconName;
    entry.noDisplay = true;
    synced = desktop::InstallIcon(kIconName, context.iconSvg) && desktop::WriteDesktopEntry(entry);
  }
  synced = desktop::RefreshDesktopCaches() && synced;
  for (const auto& [type, application] : defaults) {
    synced = desktop::SetDefaultApplication(type, application) && synced;
  }
  return synced;
}

}  // namespace

int RegisterConvertVerb(const ConvertVerbContext& context) {
  int result = 1;
  const std::string command = context.programPath + " /o \"%1\"";
  for (const auto extension : kExtensions) {
    const auto progId = ReadProgId(context, extension);
    if (!progId) {
      context.messages.Show("无法读取注册表，设置文件关联失败", desktop::kErrorCaption,
                            desktop::MessageIcon::kError);
      result = 0;
      continue;
    }
    if (RegWriteString(VerbKey(*progId) + "\\command", "", command) <= 0) {
      context.messages.Show("无法写入注册表，设置文件关联失败", desktop::kErrorCaption,
                            desktop::MessageIcon::kError);
      result = 0;
    }
  }
  if (!SyncDesktopEntry(context)) {
    context.messages.Show(desktop::kMsgDesktopFilesFailed, desktop::kErrorCaption,
                          desktop::MessageIcon::kError);
    result = 0;
  }
  return result;
}

int UnregisterConvertVerb(const ConvertVerbContext& context) {
  int result = 1;
  for (const auto extension : kExtensions) {
    const auto progId = ReadProgId(context, extension);
    if (!progId) {
      result = 0;
      continue;
    }
    if (RegDeleteSubkey(VerbKey(*progId), "command") <= 0) result = 0;
    if (RegDeleteSubkey(kClasses + *progId + "\\shell", kVerb) <= 0) result = 0;
  }
  if (!SyncDesktopEntry(context)) result = 0;
  return result;
}

}  // namespace kvd::packer
