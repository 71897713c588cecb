#include "convert/profile.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include "convert/converter.h"
#include "privatedir.h"

namespace kvd::packer {
namespace fs = std::filesystem;
namespace {

// No macro runs, whatever the document asks, and no picture is fetched from elsewhere while the
// document loads.
constexpr std::string_view kSettings = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
</oor:items>
)";

// Where LibreOffice records what it did (recent files among it), and its backups of that.
const fs::path kSettingsFile = fs::path("user") / "registrymodifications.xcu";
const fs::path kBackups = fs::path("user") / "pack";

}  // namespace

fs::path ProfileTemplate::DefaultFolder() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && *cache == '/') return fs::path(cache) / "kvd" / "libreoffice-profile";
  const char* home = std::getenv("HOME");
  return fs::path(home ? home : "/") / ".cache" / "kvd" / "libreoffice-profile";
}

void ProfileTemplate::Prepare(const fs::path& profile) const {
  std::error_code error;
  if (!folder_.empty() && fs::is_directory(folder_, error)) {
    fs::copy(folder_, profile, fs::copy_options::recursive, error);
    if (error) fs::remove_all(profile, error);  // a fresh profile then
  }
  fs::create_directories(profile / "user", error);
  std::ofstream out(profile / kSettingsFile, std::ios::binary | std::ios::trunc);
  out << kSettings;
  out.close();
  if (!out) throw ConversionError("无法为 LibreOffice 建立配置目录");
}

void ProfileTemplate::Keep(const fs::path& profile) const {
  std::error_code error;
  if (folder_.empty() || fs::exists(folder_, error)) return;
  fs::create_directories(folder_.parent_path(), error);
  auto copy = PrivateDirectory::Create(folder_.parent_path(), ".profile-");
  if (!copy) return;
  fs::copy(profile, copy->path(), fs::copy_options::recursive, error);
  if (error) return;
  fs::remove(copy->path() / kSettingsFile, error);
  fs::remove_all(copy->path() / kBackups, error);
  // Whoever renames first keeps the template; the others' copies go with their PrivateDirectory.
  if (::rename(copy->path().c_str(), folder_.c_str()) == 0) copy->Release();
}

}  // namespace kvd::packer
