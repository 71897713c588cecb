/*
 * Picks the start-up action from the parsed mode: a version box, adding or removing the convert
 * verb, or, when the source yields a target name, one options dialog and packing only if it is
 * confirmed. Any other case leaves the main window open.
 */
#include "startup.h"

#include "targetname.h"

namespace kvd::packer {

bool FormShow(const Command& command, StartupHost& host) {
  switch (command.mode) {
    case Command::Mode::kVersionBox:
      host.Messages().Show(
          std::string("KVD安全文档生成器 v") + KVD_VERSION + "\n\n发行：KVD 安全文档项目",
          "版本信息", desktop::MessageIcon::kInformation);
      return true;
    case Command::Mode::kRegister:
      // A result of zero or below counts as failure and gets the error box; the program still
      // ends.
      if (host.RegisterConvertVerb() <= 0) {
        host.Messages().Show("“KVD文档生成器”初始化设置失败", desktop::kErrorCaption,
                             desktop::MessageIcon::kError);
      }
      return true;
    case Command::Mode::kUnregister:
      host.UnregisterConvertVerb();
      return true;
    default:
      break;
  }
  if (!command.source.empty()) {
    host.SetSourceText(command.source);
    // No target means the source text stays filled in but the window opens in main-window mode.
    if (const auto target = DeriveTargetName(command.source)) {
      host.SetTargetText(*target);
      host.SetSingleDocumentMode(true);
      if (host.ShowOptions()) host.RunPacking();
      return true;
    }
  }
  host.SetSingleDocumentMode(false);
  return false;
}

}  // namespace kvd::packer
