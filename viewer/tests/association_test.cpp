/*
 * Tests RegisterKvdFileType against a fresh temporary tree: the four registry values, the desktop
 * entry, the MIME package and the icon under the XDG data home, a repeated run that changes
 * nothing, and the messages for failed writes. SetUp points the registry root and both XDG
 * variables at their own subdirectories, and TearDown removes the variables again.
 */
#include "association.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "kvd/registry.h"
#include "test_documents.h"

namespace kvd::viewer {
namespace {
namespace fs = std::filesystem;

// The space in the path checks quoting: the desktop entry's Exec lines quote the program, and the
// registry commands do not.
const std::string kProgram = "/opt/kvd apps/KvdViewer";

// Fails any box that lacks the error caption or icon, and records each text so tests can compare
// the full list.
struct Messages : desktop::MessageBox {
  void Show(const std::string& text, const std::string& caption,
            desktop::MessageIcon icon) override {
    EXPECT_EQ(caption, "错误");
    EXPECT_EQ(icon, desktop::MessageIcon::kError);
    shown.push_back(text);
  }
  std::vector<std::string> shown;
};

class Association : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"KVD_REGISTRY_ROOT", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const fs::path dir = dir_.path() / name;
      fs::create_directory(dir);
      // The last argument 1 overwrites any value that the environment already had.
      setenv(name, dir.c_str(), 1);
    }
  }
  void TearDown() override {
    for (const char* name : {"KVD_REGISTRY_ROOT", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      unsetenv(name);
    }
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path DataHome() const { return dir_.path() / "XDG_DATA_HOME"; }

  // Concatenates the path and content of every regular file except ".lock" files, so two snapshots
  // differ when any file was added or changed.
  std::string Snapshot() const {
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      if (entry.is_regular_file() && entry.path().filename() != ".lock") {
        all += entry.path().string() + "\n" + Read(entry.path());
      }
    }
    return all;
  }

  testing::TempDir dir_;
};

// Listed in write order, because the failing-write test compares each attempted write with the
// entry at the same index.
const std::pair<std::string, std::string> kExpectedValues[] = {
    {"SOFTWARE\\Classes\\.kvd", "velto document"},
    {"SOFTWARE\\Classes\\velto document\\DefaultIcon", kProgram + ",0"},
    {"SOFTWARE\\Classes\\velto document\\shell\\open\\command", kProgram + " /o \"%1\""},
    {"SOFTWARE\\Classes\\velto document\\shell\\查看水印(&V)\\command", kProgram + " /v \"%1\""},
};

TEST_F(Association, WritesTheFourValuesAndTheDesktopFiles) {
  Messages messages;
  ASSERT_EQ(RegisterKvdFileType(messages, kProgram, RegWriteString), 1);
  EXPECT_TRUE(messages.shown.empty());
  for (const auto& [key, expected] : kExpectedValues) {
    std::string value;
    EXPECT_EQ(RegReadValue(key, "", value), 1) << key;
    EXPECT_EQ(value, expected);
  }
  std::string ignored;
  // The parent keys exist without a default value, so reading one gives 0.
  EXPECT_EQ(RegReadValue("SOFTWARE\\Classes\\velto document", "", ignored), 0);
  EXPECT_EQ(RegReadValue("SOFTWARE\\Classes\\velto document\\shell", "", ignored), 0);

  const std::string entry = Read(DataHome() / "applications" / "kvdviewer.desktop");
  // %f hands the program a single local file path.
  EXPECT_NE(entry.find("Exec=\"/opt/kvd apps/KvdViewer\" /o %f\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=application/x-kvd;\n"), std::string::npos);
  EXPECT_NE(entry.find("Icon=kvdviewer\n"), std::string::npos);
  EXPECT_NE(entry.find("[Desktop Action watermark]\nName=查看水印\n"
                       "Exec=\"/opt/kvd apps/KvdViewer\" /v %f\n"),
            std::string::npos);
  EXPECT_NE(
      Read(DataHome() / "mime" / "packages" / "kvdviewer.xml").find("<glob pattern=\"*.kvd\"/>"),
      std::string::npos);
  EXPECT_NE(
      Read(DataHome() / "icons" / "hicolor" / "scalable" / "apps" / "kvdviewer.svg").find("<svg"),
      std::string::npos);
}

TEST_F(Association, DesktopNamesTheViewerForKvdFiles) {
  if (QStandardPaths::findExecutable("xdg-mime").isEmpty() ||
      QStandardPaths::findExecutable("update-desktop-database").isEmpty()) {
    GTEST_SKIP() << "needs xdg-utils and desktop-file-utils";
  }
  Messages messages;
  ASSERT_EQ(RegisterKvdFileType(messages, kProgram, RegWriteString), 1);
  QProcess query;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // With the desktop session variables removed, the query does not depend on the session that runs
  // the test.
  environment.remove("XDG_CURRENT_DESKTOP");
  environment.remove("DESKTOP_SESSION");
  query.setProcessEnvironment(environment);
  query.start("xdg-mime", {"query", "default", "application/x-kvd"});
  ASSERT_TRUE(query.waitForFinished());
  EXPECT_EQ(query.readAllStandardOutput().trimmed().toStdString(), "kvdviewer.desktop");
  // globs2 is produced from the installed MIME package, so this line shows that the MIME database
  // was updated.
  EXPECT_NE(Read(DataHome() / "mime" / "globs2").find("application/x-kvd:*.kvd"),
            std::string::npos);
}

TEST_F(Association, RegisteringTwiceChangesNothingAndSaysNothing) {
  Messages messages;
  ASSERT_EQ(RegisterKvdFileType(messages, kProgram, RegWriteString), 1);
  const std::string first = Snapshot();
  ASSERT_EQ(RegisterKvdFileType(messages, kProgram, RegWriteString), 1);
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_EQ(Snapshot(), first);
}

TEST_F(Association, UnwritableDesktopFilesAreAFailure) {
  const fs::path blocked = dir_.path() / "not-a-directory";
  // A regular file stands where the data home directory should be, so no directory can be created
  // below it.
  testing::WriteBytes(blocked, {'x'});
  setenv("XDG_DATA_HOME", blocked.c_str(), 1);
  Messages messages;
  EXPECT_EQ(RegisterKvdFileType(messages, kProgram, RegWriteString), 0);
  // Exactly one message comes back, the one for the desktop files.
  EXPECT_EQ(messages.shown, std::vector<std::string>{"无法写入桌面文件，设置文件关联失败"});
}

TEST_F(Association, EachFailedWriteHasItsMessageAndTheOthersStillRun) {
  // Each set holds the zero-based indices of the writes that fail: only the second, all four, or
  // only the last.
  const std::vector<std::set<std::size_t>> failing = {{1}, {0, 1, 2, 3}, {3}};
  for (const auto& failed : failing) {
    std::vector<std::string> attempted;
    const RegistryWriter writer = [&](const std::string& key, const std::string&,
                                      const std::string& text) {
      attempted.push_back(key + "=" + text);
      // After the push, size minus one is the index of the current write, and -1 marks it as
      // failed.
      return failed.count(attempted.size() - 1) ? -1 : 1;
    };
    Messages messages;
    EXPECT_EQ(RegisterKvdFileType(messages, kProgram, writer), 0);
    EXPECT_EQ(messages.shown,
              std::vector<std::string>(failed.size(), "无法写入注册表，设置文件关联失败"));
    ASSERT_EQ(attempted.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(attempted[i], kExpectedValues[i].first + "=" + kExpectedValues[i].second);
    }
  }
}

}  // namespace
}  // namespace kvd::viewer
