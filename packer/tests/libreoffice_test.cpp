// The LibreOffice converter against stand-in programs: how it starts LibreOffice, and how it
// words each way LibreOffice can fail.
#include "convert/libreoffice.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QThread>
#include <chrono>

#include "testsupport.h"

namespace kvd::packer {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Each test's scratch folder holds the fake soffice script, the work folder and the profile
// template.
class LibreOfficeTest : public ::testing::Test {
 protected:
  // A stand-in for soffice: a shell script with the given body.
  std::string Program(const std::string& body) {
    const fs::path path = dir_.path() / "soffice";
    testing::WriteFile(path, "#!/bin/sh\n" + body + "\n");
    // owner_all gives the owner read, write and execute so the script can run; group and others
    // get nothing.
    fs::permissions(path, fs::perms::owner_all);
    return path.string();
  }
  // Runs one Word conversion in a fresh work folder, by default with a 20-second limit, and
  // returns the error text or an empty string on success.
  std::string Convert(const std::string& program, std::chrono::milliseconds limit = 20s) {
    const fs::path work = dir_.path() / "work";
    fs::create_directory(work);
    testing::WriteFile(work / "document.doc", "doc");
    // The converter takes the program, the time limit and the profile template folder.
    LibreOfficeConverter converter({program, limit, dir_.path() / "template"});
    try {
      converter.ConvertWordToMht(work / "document.doc", work / "1.mht");
    } catch (const ConversionError& error) {
      EXPECT_FALSE(fs::exists(work / "1.mht"));
      // After a failure no archive and no scratch files may remain beside the source.
      EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1)
          << "only the source may stay";
      return error.what();
    }
    return "";
  }

  PrivateDirectory dir_ = testing::Scratch();
};

TEST_F(LibreOfficeTest, EachFailureIsWordedWithWhatLibreOfficeSaid) {
  const struct {
    const char* name;
    std::string body;
    std::string message;
  } cases[] = {
      {"no output",
       "echo 'Warning: failed to launch javaldx - java may not function correctly' >&2\n"
       "echo 'Error: source file could not be loaded' >&2",
       "LibreOffice 无法转换此文档：文档可能已加密、已损坏，或内容与扩展名不符\n"
       "LibreOffice: Error: source file could not be loaded"},
      {"failure status", "echo 'broken' >&2; exit 3",
       "LibreOffice 转换文档失败 (退出代码 3)\nLibreOffice: broken"},
      {"crash", "kill -SEGV $$", "LibreOffice 转换文档时意外退出"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Convert(Program(c.body)), c.message) << c.name;
  }
  // A program that cannot start is reported with its folder path; only the start of the message is
  // checked.
  EXPECT_TRUE(Convert((dir_.path() / "missing" / "soffice").string())
                  .starts_with("无法启动 LibreOffice (" + (dir_.path() / "missing").string()));
}

TEST_F(LibreOfficeTest, AHangingLibreOfficeIsStoppedWithAllItsChildren) {
  const fs::path childPid = dir_.path() / "child.pid";
  const auto started = std::chrono::steady_clock::now();
  // The script backgrounds a sleep, records its pid and waits, so stopping the script alone would
  // leave the sleep running; the limit is 1s.
  const std::string message =
      Convert(Program("sleep 300 & echo $! > '" + childPid.string() + "'\nwait"), 1s);
  // Ending well within 30 seconds shows the converter did not wait out the 300-second sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
  EXPECT_EQ(message, "LibreOffice 转换文档超过 1 秒仍未完成，转换已停止");

  const pid_t child = std::stoi(testing::ReadFile(childPid));
  bool gone = false;
  // The child counts as gone when its /proc stat reads empty or shows state Z, exited but not yet
  // reaped; it is polled up to 50 times, 100 ms apart.
  for (int i = 0; i < 50 && !gone; ++i) {
    const std::string stat = testing::ReadFile("/proc/" + std::to_string(child) + "/stat");
    gone = stat.empty() || stat.find(") Z") != std::string::npos;
    if (!gone) QThread::msleep(100);
  }
  EXPECT_TRUE(gone);
}

TEST_F(LibreOfficeTest, RunsHeadlessWithAPrivateProfileThatRunsNoMacros) {
  // Records its arguments, the profile's settings and its TMPDIR, then exports a page and a
  // picture the way Writer does.
  const fs::path record = dir_.path() / "record";
  const std::string body = "for a in \"$@\"; do echo \"$a\"; done > '" + record.string() +
                           "'\n"
                           "profile=$(echo \"$1\" | sed 's|^-env:UserInstallation=file://||')\n"
                           "cat \"$profile/user/registrymodifications.xcu\" >> '" +
                           record.string() +
                           "'\n"
                           "echo \"TMPDIR=$TMPDIR\" >> '" +
                           record.string() +
                           "'\n"
                           "stat -c '%a' \"$(dirname \"$TMPDIR\")\" >> '" +
                           record.string() +
                           "'\n"
                           "out=$(echo \"$@\" | sed 's|.*--outdir \\([^ ]*\\) .*|\\1|')\n"
                           "printf '<img src=\"document_html_1.png\">' > \"$out/document.html\"\n"
                           "printf 'PNG' > \"$out/document_html_1.png\"";
  EXPECT_EQ(Convert(Program(body)), "");
  const std::string recorded = testing::ReadFile(record);
  for (const char* expected :
       {"--headless\n", "--norestore\n", "--convert-to\nhtml:HTML (StarWriter)\n",
        "/document.doc\n", "<prop oor:name=\"DisableMacrosExecution\" oor:op=\"fuse\"><value>true",
        "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>3", "\n700\n"}) {
    EXPECT_NE(recorded.find(expected), std::string::npos) << expected << "\n" << recorded;
  }
  const std::string work = (dir_.path() / "work").string();
  // Both the profile and TMPDIR live in a .convert- folder inside the work folder.
  EXPECT_NE(recorded.find("-env:UserInstallation=file://" + work + "/.convert-"),
            std::string::npos);
  EXPECT_NE(recorded.find("TMPDIR=" + work + "/.convert-"), std::string::npos);

  // The page and picture are packed into 1.mht in this order, the picture typed image/png.
  const auto parts = testing::ParseArchive(testing::ReadFile(dir_.path() / "work" / "1.mht"));
  EXPECT_EQ(parts.names, (std::vector<std::string>{"document.html", "document_html_1.png"}));
  EXPECT_EQ(parts.bytes.at("document_html_1.png"), "PNG");
  EXPECT_EQ(parts.types.at("document_html_1.png"), "image/png");
  // The scratch folder is gone: only the source and the archive remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "work"), fs::directory_iterator()),
            2);
}

TEST_F(LibreOfficeTest, LaterProfilesStartFromTheFirstOneWithoutItsRecords) {
  // Leaves a mark and a record in its profile, reports what it found there, exports a page.
  const fs::path found = dir_.path() / "found";
  // The script lists the profile's user folder, counts macro settings, then adds a file, a folder
  // and a line to the settings.
  const std::string program = Program(
      "profile=$(echo \"$1\" | sed 's|^-env:UserInstallation=file://||')\n"
      "ls \"$profile/user\" > '" +
      found.string() +
      "'\n"
      "grep -c DisableMacrosExecution \"$profile/user/registrymodifications.xcu\" >> '" +
      found.string() +
      "'\n"
      "touch \"$profile/user/mark\"; mkdir -p \"$profile/user/pack\"\n"
      "echo recent >> \"$profile/user/registrymodifications.xcu\"\n"
      "out=$(echo \"$@\" | sed 's|.*--outdir \\([^ ]*\\) .*|\\1|')\n"
      "printf '<p>' > \"$out/document.html\"");
  ASSERT_EQ(Convert(program), "");
  // The first profile holds only the settings file, with one macro entry.
  EXPECT_EQ(testing::ReadFile(found), "registrymodifications.xcu\n1\n");
  // The template keeps the added file but neither the added folder nor the settings file.
  const fs::path kept = dir_.path() / "template" / "user";
  EXPECT_TRUE(fs::exists(kept / "mark"));
  EXPECT_FALSE(fs::exists(kept / "pack"));
  EXPECT_FALSE(fs::exists(kept / "registrymodifications.xcu"));

  // Emptying the work folder forces a new profile seeded from the template: it now holds the mark,
  // and its fresh settings still have a single macro entry.
  fs::remove_all(dir_.path() / "work");
  ASSERT_EQ(Convert(program), "");
  EXPECT_EQ(testing::ReadFile(found), "mark\nregistrymodifications.xcu\n1\n");
}

}  // namespace
}  // namespace kvd::packer
