/*
 * Tests the helpers that register document handlers with a freedesktop desktop. They turn stored
 * commands into Exec lines, quote arguments, strip access keys and look up MIME types. Other tests
 * write and remove desktop entries and MIME packages. The file-writing tests point XDG_DATA_HOME
 * at a fresh temporary directory, so every file lands there. They run the system validation and
 * database tools only when those tools are installed.
 */
#include "desktop/freedesktop.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kvd::desktop {
namespace {
namespace fs = std::filesystem;

// One stored command, the program it must start with, and the expected Exec line, or nullopt when
// the command gives none.
struct ExecCase {
  std::string command;
  std::string program;
  std::optional<std::string> exec;
};

TEST(ExecFromCommand, TurnsStoredCommandsIntoExecLines) {
  // A program path with a space is quoted whole, a '%' in the path is doubled to '%%', and the
  // quoted "%1" becomes %f. A different program, a longer name with the same prefix, or a command
  // with no argument all give nullopt.
  const ExecCase cases[] = {
      {R"(/usr/bin/KvdViewer /o "%1")", "/usr/bin/KvdViewer", "/usr/bin/KvdViewer /o %f"},
      {R"(/usr/bin/KvdViewer /v "%1")", "/usr/bin/KvdViewer", "/usr/bin/KvdViewer /v %f"},
      {R"(/opt/my apps/KvdViewer /o "%1")", "/opt/my apps/KvdViewer",
       R"("/opt/my apps/KvdViewer" /o %f)"},
      {R"(/opt/100%/KvdMaker /o "%1")", "/opt/100%/KvdMaker", "/opt/100%%/KvdMaker /o %f"},
      {R"(/usr/bin/Other /o "%1")", "/usr/bin/KvdViewer", std::nullopt},
      {R"(/usr/bin/KvdViewer2 /o "%1")", "/usr/bin/KvdViewer", std::nullopt},
      {"/usr/bin/KvdViewer", "/usr/bin/KvdViewer", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExecFromCommand(c.command, c.program), c.exec) << c.command;
  }
}

TEST(QuoteExecArgument, QuotesReservedCharactersOnly) {
  // A plain path stays unquoted. A space, double quote, backslash or '$' forces double quotes,
  // with the last three escaped by a backslash. An empty argument becomes "" so it still counts as
  // an argument.
  const std::pair<std::string, std::string> cases[] = {
      {"/usr/bin/KvdViewer", "/usr/bin/KvdViewer"},
      {"a b", R"("a b")"},
      {R"(say "hi")", R"("say \"hi\"")"},
      {R"(C:\x)", R"("C:\\x")"},
      {"$HOME", R"("\$HOME")"},
      {"", R"("")"},
  };
  for (const auto& [argument, quoted] : cases) EXPECT_EQ(QuoteExecArgument(argument), quoted);
}

TEST(WithoutAccessKey, DropsTheMarker) {
  // The "(&X)" suffix form and a leading '&' both disappear, and a doubled "&&" leaves one literal
  // '&'.
  const std::pair<std::string, std::string> cases[] = {
      {"查看水印(&V)", "查看水印"},
      {"转换为KVD安全文档(&C)", "转换为KVD安全文档"},
      {"&Open", "Open"},
      {"Save && Close", "Save & Close"},
      {"open", "open"},
  };
  for (const auto& [verb, name] : cases) EXPECT_EQ(WithoutAccessKey(verb), name);
}

// The results depend on the installed MIME database. An extension it does not know gives an empty
// string.
TEST(MimeTypeForExtension, AsksTheSystemDatabase) {
  EXPECT_EQ(MimeTypeForExtension(".doc"), "application/msword");
  EXPECT_EQ(MimeTypeForExtension(".xls"), "application/vnd.ms-excel");
  EXPECT_EQ(MimeTypeForExtension(".no-such-extension"), "");
}

class FreedesktopFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvd-desktop-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so afterwards pattern holds the path of the
    // directory it created.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dataHome_ = pattern;
    // The overwrite flag 1 replaces any XDG_DATA_HOME inherited from the environment.
    setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(dataHome_);
  }

  // Reads a whole file into a string. A file that cannot be opened yields no text, so the find
  // checks that follow fail.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path dataHome_;
};

TEST_F(FreedesktopFiles, DesktopEntryWithActionIsValid) {
  DesktopEntry entry{.fileId = "kvdtest",
                     .name = "安全文档浏览器",
                     .comment = "",
                     .exec = R"("/opt/my apps/KvdViewer" /o %f)",
                     .icon = "kvdtest",
                     .mimeTypes = {"application/x-kvd"},
                     .actions = {{"watermark", "查看水印", "/usr/bin/KvdViewer /v %f"}}};
  ASSERT_TRUE(WriteDesktopEntry(entry));
  const fs::path file = dataHome_ / "applications" / "kvdtest.desktop";
  const std::string text = Read(file);
  // The action list must end with ';', followed by a blank line and then the action's own group.
  EXPECT_NE(text.find("Exec=\"/opt/my apps/KvdViewer\" /o %f\n"), std::string::npos);
  EXPECT_NE(text.find("Actions=watermark;\n\n[Desktop Action watermark]\nName=查看水印\n"),
            std::string::npos);

  // Validation runs only when desktop-file-validate is on PATH; otherwise the test relies on the
  // text checks above.
  const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
  if (!validate.isEmpty()) {
    QProcess process;
    process.start(validate, {QString::fromStdString(file.string())});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString();
  }

  EXPECT_TRUE(RemoveDesktopEntry("kvdtest"));
  EXPECT_FALSE(fs::exists(file));
  // Removing an entry that is already gone still reports success.
  EXPECT_TRUE(RemoveDesktopEntry("kvdtest"));
}

TEST_F(FreedesktopFiles, MimePackageIsCompiledByTheDatabaseTool) {
  // The comment contains '<' and '>', which the XML package file must escape.
  ASSERT_TRUE(WriteMimePackage(
      "kvdtest", {{"application/x-kvdtest", "测试 <文档>", {"*.kvdtest"}, "kvdtest"}}));
  ASSERT_TRUE(RefreshDesktopCaches());
  // globs2 is written by update-mime-database, so its "type:pattern" line is checked only when
  // that tool exists.
  if (!QStandardPaths::findExecutable("update-mime-database").isEmpty()) {
    EXPECT_NE(Read(dataHome_ / "mime" / "globs2").find("application/x-kvdtest:*.kvdtest"),
              std::string::npos);
  }
  EXPECT_TRUE(RemoveMimePackage("kvdtest"));
  EXPECT_FALSE(fs::exists(dataHome_ / "mime" / "packages" / "kvdtest.xml"));
}

}  // namespace
}  // namespace kvd::desktop
