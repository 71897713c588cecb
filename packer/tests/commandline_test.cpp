/*
 * Tests the command-line parser's modes, sources and batch errors, then drives FormShow through a
 * recording host. FakeHost logs every call as a string and returns the results a case sets, so
 * each case can compare the whole ordered call list and the box texts at once.
 */
#include "commandline.h"

#include <gtest/gtest.h>

#include "startup.h"
#include "testsupport.h"

namespace kvd::packer {
namespace {

using Mode = Command::Mode;

// The table fixes how combined switches resolve: "/init /V" gives the version box, "/uninit /init"
// registers, and "--help" or "--version" wins over "/V" on either side. "/o" takes the next
// argument as source and ignores the rest, while "/O" and "/v" match no switch and become sources.
TEST(ParseCommandLine, SwitchesAreWholeArgumentsInTheirOrder) {
  const struct {
    std::vector<std::string> arguments;
    Mode mode;
    std::string source;
  } cases[] = {
      {{}, Mode::kOpen, ""},
      {{"/V"}, Mode::kVersionBox, ""},
      {{"/init", "/V"}, Mode::kVersionBox, ""},
      {{"/init"}, Mode::kRegister, ""},
      {{"/uninit", "/init"}, Mode::kRegister, ""},
      {{"/uninit"}, Mode::kUnregister, ""},
      {{"/o", "/docs/plan.doc"}, Mode::kOpen, "/docs/plan.doc"},
      {{"/o", "/docs/plan.doc", "more"}, Mode::kOpen, "/docs/plan.doc"},
      {{"/o"}, Mode::kOpen, ""},
      {{"/O", "/docs/plan.doc"}, Mode::kOpen, "/O"},
      {{"/docs/plan.doc"}, Mode::kOpen, "/docs/plan.doc"},
      {{"/v"}, Mode::kOpen, "/v"},
      // Linux paths that hold a switch's text are paths, not switches.
      {{"/Volumes/V/plan.doc"}, Mode::kOpen, "/Volumes/V/plan.doc"},
      {{"/initrd/plan.doc"}, Mode::kOpen, "/initrd/plan.doc"},
      {{"/o", "/init"}, Mode::kRegister, ""},
      {{"--help", "/V"}, Mode::kHelp, ""},
      {{"/V", "--version"}, Mode::kVersion, ""},
      {{"--frobnicate"}, Mode::kUsageError, ""},
  };
  for (const auto& c : cases) {
    const Command command = ParseCommandLine(c.arguments);
    // Printing the argument list labels any failure with the case that caused it.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.mode, c.mode) << shown;
    EXPECT_EQ(command.source, c.source) << shown;
  }
}

TEST(ParseCommandLine, BatchTakesFilesAndOptionsInAnyOrder) {
  // Bare names fill source then target in order; each option takes its file either from the next
  // argument or after "=", mixed freely with the names.
  const Command command =
      ParseCommandLine({"--batch", "a.doc", "--password-file", "pw", "out.kvd",
                        "--watermark-file=wm", "--watermark-password-file", "wpw"});
  ASSERT_EQ(command.mode, Mode::kBatch);
  EXPECT_EQ(command.batch.source, "a.doc");
  EXPECT_EQ(command.batch.target, "out.kvd");
  EXPECT_EQ(command.batch.passwordFile, "pw");
  EXPECT_EQ(command.batch.watermarkPasswordFile, "wpw");
  EXPECT_EQ(command.batch.watermarkFile, "wm");

  // "--" ends option parsing, so a name starting with dashes is a source; with one name the target
  // stays empty.
  const Command dashed = ParseCommandLine({"--batch", "--", "--odd.doc"});
  ASSERT_EQ(dashed.mode, Mode::kBatch);
  EXPECT_EQ(dashed.batch.source, "--odd.doc");
  EXPECT_EQ(dashed.batch.target, "");
}

// Each error text names its cause: no source, a third bare name, an option missing its file, or an
// option the parser does not know.
TEST(ParseCommandLine, BatchUsageErrorsSayWhy) {
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--batch"}, "--batch needs the Office document to pack"},
      {{"--batch", "a", "b", "c"}, "too many file names after --batch"},
      {{"--batch", "a.doc", "--password-file"}, "--password-file needs a file name"},
      {{"--batch", "a.doc", "--password", "x"}, "unknown option --password"},
  };
  for (const auto& c : cases) {
    const Command command = ParseCommandLine(c.arguments);
    EXPECT_EQ(command.mode, Mode::kUsageError);
    EXPECT_EQ(command.error, c.error);
  }
}

// Records what the start-up asks of the program.
class FakeHost : public StartupHost {
 public:
  desktop::MessageBox& Messages() override { return messages; }
  // Defaults to 1, a success; cases set 0 to make FormShow show its failure box.
  int RegisterConvertVerb() override {
    calls.push_back("register");
    return registerResult;
  }
  void UnregisterConvertVerb() override { calls.push_back("unregister"); }
  void SetSourceText(const std::string& text) override { calls.push_back("source " + text); }
  void SetTargetText(const std::string& text) override { calls.push_back("target " + text); }
  void SetSingleDocumentMode(bool single) override {
    calls.push_back(single ? "single-document mode" : "main-window mode");
  }
  // confirm is the options dialog's answer; false must keep RunPacking from being called.
  bool ShowOptions() override {
    calls.push_back("options");
    return confirm;
  }
  void RunPacking() override { calls.push_back("run"); }

  testing::RecordedMessages messages;
  std::vector<std::string> calls;
  int registerResult = 1;
  bool confirm = true;
};

// Only mode and source are set; every other Command field keeps its default.
Command Make(Mode mode, const std::string& source = "") {
  Command command;
  command.mode = mode;
  command.source = source;
  return command;
}

// ends is FormShow's result, true when the program should quit. A source ending in .docx has no
// three-character extension, so no target is set and the window stays open.
TEST(FormShow, ServesEachWayOfRunning) {
  const struct {
    const char* name;
    Command command;
    bool confirm;
    int registerResult;
    std::vector<std::string> calls;
    std::vector<std::string> boxes;
    bool ends;
  } cases[] = {
      {"version box",
       Make(Mode::kVersionBox),
       true,
       1,
       {},
       {"KVD安全文档生成器 v1.0.0\n\n发行：KVD 安全文档项目"},
       true},
      {"registration", Make(Mode::kRegister), true, 1, {"register"}, {}, true},
      {"failed registration",
       Make(Mode::kRegister),
       true,
       0,
       {"register"},
       {"“KVD文档生成器”初始化设置失败"},
       true},
      {"removal", Make(Mode::kUnregister), true, 0, {"unregister"}, {}, true},
      {"one document, confirmed",
       Make(Mode::kOpen, "/docs/plan.doc"),
       true,
       1,
       {"source /docs/plan.doc", "target /docs/plan.kvd", "single-document mode", "options", "run"},
       {},
       true},
      {"one document, cancelled",
       Make(Mode::kOpen, "/docs/plan.doc"),
       false,
       1,
       {"source /docs/plan.doc", "target /docs/plan.kvd", "single-document mode", "options"},
       {},
       true},
      {"no target for the source",
       Make(Mode::kOpen, "/docs/plan.docx"),
       true,
       1,
       {"source /docs/plan.docx", "main-window mode"},
       {},
       false},
      {"no source", Make(Mode::kOpen), true, 1, {"main-window mode"}, {}, false},
  };
  for (const auto& c : cases) {
    // A fresh host for each case keeps calls and boxes from carrying over.
    FakeHost host;
    host.confirm = c.confirm;
    host.registerResult = c.registerResult;
    EXPECT_EQ(FormShow(c.command, host), c.ends) << c.name;
    EXPECT_EQ(host.calls, c.calls) << c.name;
    EXPECT_EQ(host.messages.Texts(), c.boxes) << c.name;
  }
}

// Captions and icons are checked here because the table above compares box texts only.
TEST(FormShow, BoxesHaveTheirCaptionsAndIcons) {
  FakeHost version;
  FormShow(Make(Mode::kVersionBox), version);
  ASSERT_EQ(version.messages.shown.size(), 1u);
  EXPECT_EQ(version.messages.shown[0].caption, "版本信息");
  EXPECT_EQ(version.messages.shown[0].icon, desktop::MessageIcon::kInformation);

  FakeHost failed;
  failed.registerResult = 0;
  FormShow(Make(Mode::kRegister), failed);
  ASSERT_EQ(failed.messages.shown.size(), 1u);
  EXPECT_EQ(failed.messages.shown[0].caption, "错误");
  EXPECT_EQ(failed.messages.shown[0].icon, desktop::MessageIcon::kError);
}

}  // namespace
}  // namespace kvd::packer
