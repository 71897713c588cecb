/*
 * Tests adding and removing the convert verb against a private registry store and private XDG
 * folders: the verb's command goes under each Office type's shell key, a desktop entry offers it
 * to the file manager, and removal undoes both. The fixture points four environment variables at
 * fresh subfolders of a scratch directory and answers MIME lookups from a fixed map, so a test
 * never reaches the user's real settings.
 */
#include "convertverb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>

#include "desktop/freedesktop.h"
#include "kvd/registry.h"
#include "testsupport.h"

namespace kvd::packer {
namespace {
namespace fs = std::filesystem;

const std::string kProgram = "/opt/kvd apps/KvdMaker";
const std::string kVerbKey = "\\shell\\转换为KVD安全文档(&C)";

class ConvertVerbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each variable gets its own empty folder before anything registers; setenv's last argument,
    // 1, overwrites a value already set.
    for (const char* name : kEnvironment) {
      fs::create_directory(dir_.path() / name);
      setenv(name, (dir_.path() / name).c_str(), 1);
    }
  }
  void TearDown() override {
    // The folders go away with dir_, so the variables are unset rather than left pointing at them.
    for (const char* name : kEnvironment) unsetenv(name);
  }
  static constexpr const char* kEnvironment[] = {"KVD_REGISTRY_ROOT", "XDG_DATA_HOME",
                                                 "XDG_CONFIG_HOME", "XDG_DATA_DIRS"};

  ConvertVerbContext Context() {
    return {messages_,
            [this](std::string_view extension) {
              // An extension missing from the map gives an empty type, which registration reports
              // as a failed read.
              const auto found = mimeTypes_.find(std::string(extension));
              return found == mimeTypes_.end() ? std::string() : found->second;
            },
            kProgram, "<svg/>"};
  }
  static std::optional<std::string> Command(const std::string& progId) {
    std::string value;
    // A read result of zero or less is taken as "no command registered".
    if (RegReadValue("SOFTWARE\\Classes\\" + progId + kVerbKey + "\\command", "", value) <= 0) {
      return std::nullopt;
    }
    return value;
  }
  fs::path DesktopEntry() const {
    return dir_.path() / "XDG_DATA_HOME" / "applications" / "kvdmaker-convert.desktop";
  }

  PrivateDirectory dir_ = testing::Scratch();
  testing::RecordedMessages messages_;
  std::map<std::string, std::string> mimeTypes_ = {
      {".doc", "application/msword"},
      {".xls", "application/vnd.ms-excel"},
      {".ppt", "application/vnd.ms-powerpoint"},
  };
};

// The command joins the programs offered for Word files; the one that opened them on a double
// click before still does.
TEST_F(ConvertVerbTest, KeepsTheDefaultApplicationOfEachType) {
  // A system-wide application and MIME cache make writer.desktop the default for Word files first,
  // so the test can see that registering leaves that default in place.
  const fs::path system = dir_.path() / "XDG_DATA_DIRS" / "applications";
  fs::create_directories(system);
  std::ofstream(system / "writer.desktop")
      << "[Desktop Entry]\nType=Application\nName=Writer\nExec=true %f\n"
         "MimeType=application/msword;\n";
  std::ofstream(system / "mimeinfo.cache") << "[MIME Cache]\napplication/msword=writer.desktop;\n";
  ASSERT_EQ(desktop::DefaultApplication("application/msword"), "writer.desktop");

  EXPECT_EQ(RegisterConvertVerb(Context()), 1);
  EXPECT_TRUE(fs::exists(DesktopEntry()));
  EXPECT_EQ(desktop::DefaultApplication("application/msword"), "writer.desktop");
}

TEST_F(ConvertVerbTest, RegistersTheCommandUnderEachTypeAndOffersItOnTheDesktop) {
  // The second round writes the same command and still leaves exactly one verb subkey under each
  // type.
  for (int run = 0; run < 2; ++run) {  // a second registration succeeds the same way
    EXPECT_EQ(RegisterConvertVerb(Context()), 1);
    EXPECT_TRUE(messages_.shown.empty());
    for (const char* type :
         {"application/msword", "application/vnd.ms-excel", "application/vnd.ms-powerpoint"}) {
      // The store's command quotes only %1, while the desktop Exec line quotes the program path,
      // which holds a space, and leaves %f bare.
      EXPECT_EQ(Command(type), "/opt/kvd apps/KvdMaker /o \"%1\"") << type;
      EXPECT_EQ(RegListSubkeys(std::string("SOFTWARE\\Classes\\") + type + "\\shell"),
                std::vector<std::string>{"转换为KVD安全文档(&C)"});
    }
  }
  const std::string entry = testing::ReadFile(DesktopEntry());
  EXPECT_NE(entry.find("Name=转换为KVD安全文档\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Exec=\"/opt/kvd apps/KvdMaker\" /o %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=application/msword;application/vnd.ms-excel;"
                       "application/vnd.ms-powerpoint;\n"),
            std::string::npos)
      << entry;

  // Removal after registering returns 1, deletes command, shell subkey and desktop entry, and
  // shows no box.
  EXPECT_EQ(UnregisterConvertVerb(Context()), 1);
  for (const char* type : {"application/msword", "application/vnd.ms-excel"}) {
    EXPECT_EQ(Command(type), std::nullopt);
    EXPECT_TRUE(RegListSubkeys(std::string("SOFTWARE\\Classes\\") + type + "\\shell").empty());
  }
  EXPECT_FALSE(fs::exists(DesktopEntry()));
  EXPECT_TRUE(messages_.shown.empty());
}

TEST_F(ConvertVerbTest, AnExtensionWithoutATypeIsReportedAndTheOthersAreStillRegistered) {
  // Without a type for .xls, registration returns 0 and shows one read-failure box, yet still
  // registers the other two types and lists only them in the desktop entry.
  mimeTypes_.erase(".xls");
  EXPECT_EQ(RegisterConvertVerb(Context()), 0);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"无法读取注册表，设置文件关联失败"});
  EXPECT_EQ(messages_.shown[0].caption, "错误");
  EXPECT_TRUE(Command("application/msword"));
  EXPECT_TRUE(Command("application/vnd.ms-powerpoint"));
  const std::string entry = testing::ReadFile(DesktopEntry());
  EXPECT_NE(entry.find("MimeType=application/msword;application/vnd.ms-powerpoint;\n"),
            std::string::npos)
      << entry;
}

TEST_F(ConvertVerbTest, TheStoresOwnTypeOfAnExtensionComesFirst) {
  // A default value under the extension's own key in the store is used before the MIME lookup, so
  // the verb goes under Word.Document.8.
  ASSERT_EQ(RegWriteString("SOFTWARE\\Classes\\.doc", "", "Word.Document.8"), 1);
  ASSERT_EQ(RegisterConvertVerb(Context()), 1);
  EXPECT_TRUE(Command("Word.Document.8"));
  EXPECT_FALSE(Command("application/msword"));

  // A key without a type is a failed read, not a reason to ask the MIME database.
  ASSERT_EQ(RegWriteString("SOFTWARE\\Classes\\.ppt", "other", "x"), 1);
  EXPECT_EQ(RegisterConvertVerb(Context()), 0);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"无法读取注册表，设置文件关联失败"});
}

TEST_F(ConvertVerbTest, RemovingWhatWasNeverRegisteredFailsQuietlyAndLeavesNoVerbKeys) {
  // Removing with nothing registered returns 0 silently and creates no shell keys or desktop entry
  // along the way.
  EXPECT_EQ(UnregisterConvertVerb(Context()), 0);
  EXPECT_TRUE(messages_.shown.empty());
  for (const char* type :
       {"application/msword", "application/vnd.ms-excel", "application/vnd.ms-powerpoint"}) {
    EXPECT_TRUE(RegListSubkeys(std::string("SOFTWARE\\Classes\\") + type + "\\shell").empty());
  }
  EXPECT_FALSE(fs::exists(DesktopEntry()));
}

TEST_F(ConvertVerbTest, WithoutAWritableStoreEveryWriteIsReported) {
  const fs::path root = dir_.path() / "KVD_REGISTRY_ROOT";
  // A plain file where the store's folder should be makes every store write fail; the three boxes
  // match the three extensions in the lookup.
  fs::remove(root);
  testing::WriteFile(root, "a file where the store's folder should be");
  EXPECT_EQ(RegisterConvertVerb(Context()), 0);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>(3, "无法写入注册表，设置文件关联失败"));
}

}  // namespace
}  // namespace kvd::packer
