/*
 * Tests ParseCommandLine's mapping from argument lists to StartRequest, and RunStartup with a fake
 * host that records dialogs, opened documents, registrations, terminations and message boxes. One
 * Host object serves both as the startup host and as the message box.
 */
#include "commandline.h"

#include <gtest/gtest.h>

namespace kvd::viewer {
namespace {

// One expected parse: the action, whether watermark mode is on, and the document path if any.
struct ParseCase {
  std::vector<std::string> arguments;
  StartAction action;
  bool watermark;
  std::optional<std::string> path;
};

TEST(ParseCommandLine, SwitchesAreWholeArguments) {
  // The rows show that /V wins over /init, that /init wins over /o and drops the path, and that
  // switches are case-sensitive, so /O gives no path. A path counts only after /o or /v, and an
  // empty one is kept as "". Prefixes such as /Volumes, /var or /initrd are paths, not switches.
  // /v anywhere turns watermark mode on, --help and --version win over /V, and an unknown option
  // or --password-file without a value is a usage error.
  const ParseCase cases[] = {
      {{"/V"}, StartAction::kVersionBox, false, std::nullopt},
      {{"/init", "/V"}, StartAction::kVersionBox, false, std::nullopt},
      {{"/init", "/o", "a.kvd"}, StartAction::kRegister, false, std::nullopt},
      {{"/o", "/home/a b/x.kvd"}, StartAction::kOpen, false, "/home/a b/x.kvd"},
      {{"/v", "/home/x.kvd"}, StartAction::kOpen, true, "/home/x.kvd"},
      {{"/v"}, StartAction::kOpen, true, std::nullopt},
      {{"/O", "/home/x.kvd"}, StartAction::kOpen, false, std::nullopt},
      {{"/o", "/home/x.kvd", "/v"}, StartAction::kOpen, true, "/home/x.kvd"},
      {{"/o", "/var/docs/a.kvd"}, StartAction::kOpen, false, "/var/docs/a.kvd"},
      {{"/o", "/Volumes/a.kvd"}, StartAction::kOpen, false, "/Volumes/a.kvd"},
      {{"/o", "/initrd/a.kvd"}, StartAction::kOpen, false, "/initrd/a.kvd"},
      {{"/o"}, StartAction::kOpen, false, std::nullopt},
      {{"/o", ""}, StartAction::kOpen, false, ""},
      {{}, StartAction::kOpen, false, std::nullopt},
      {{"/home/x.kvd"}, StartAction::kOpen, false, std::nullopt},
      {{"/V", "--help"}, StartAction::kHelp, false, std::nullopt},
      {{"--version", "/V"}, StartAction::kGnuVersion, false, std::nullopt},
      {{"--bogus"}, StartAction::kUsageError, false, std::nullopt},
      {{"--password-file"}, StartAction::kUsageError, false, std::nullopt},
  };
  for (const auto& c : cases) {
    std::string line;
    // The brackets keep empty arguments visible in the trace, for example "[/o][]".
    for (const auto& argument : c.arguments) line += "[" + argument + "]";
    SCOPED_TRACE(line);
    const StartRequest request = ParseCommandLine(c.arguments);
    EXPECT_EQ(request.action, c.action);
    EXPECT_EQ(request.watermark, c.watermark);
    EXPECT_EQ(request.path, c.path);
  }
}

TEST(ParseCommandLine, OptionValuesAreNoSwitches) {
  // The "/V" after --password-file is taken as that option's value, so no version box is
  // requested.
  const StartRequest request =
      ParseCommandLine({"--password-file", "/V", "--timing", "/o", "/home/x.kvd"});
  EXPECT_EQ(request.action, StartAction::kOpen);
  EXPECT_EQ(request.passwordFile, "/V");
  EXPECT_TRUE(request.timing);
  EXPECT_EQ(request.path, "/home/x.kvd");
}

// One object implements both interfaces, so every call from RunStartup lands in the same counters.
struct Host : StartupHost, desktop::MessageBox {
  std::optional<std::string> ChooseDocument() override {
    ++dialogs;
    return chosen;
  }
  void OpenDocument(const std::string& path, bool watermark) override {
    opened = path;
    watermarkMode = watermark;
  }
  int RegisterFileType() override {
    ++registrations;
    return registerResult;
  }
  void Terminate() override { ++terminations; }
  void Show(const std::string& text, const std::string& caption,
            desktop::MessageIcon icon) override {
    boxes.push_back({text, caption, icon});
  }

  struct Box {
    std::string text, caption;
    desktop::MessageIcon icon;
    bool operator==(const Box&) const = default;
  };
  std::optional<std::string> chosen;
  int registerResult = 1;
  int dialogs = 0, registrations = 0, terminations = 0;
  std::optional<std::string> opened;
  bool watermarkMode = false;
  std::vector<Box> boxes;
};

TEST(RunStartup, VersionBoxThenEnd) {
  Host host;
  // /V wins over /init here too: the version box appears and no registration runs.
  RunStartup(ParseCommandLine({"/V", "/init"}), host, host);
  ASSERT_EQ(host.boxes.size(), 1u);
  EXPECT_EQ(host.boxes[0].caption, "版本信息");
  EXPECT_EQ(host.boxes[0].icon, desktop::MessageIcon::kInformation);
  // Only the first line of the version text is checked.
  EXPECT_TRUE(host.boxes[0].text.starts_with("KVD安全文档浏览器 v1.0.0\n\n"));
  EXPECT_EQ(host.registrations, 0);
  EXPECT_EQ(host.terminations, 1);
  EXPECT_FALSE(host.opened);
}

TEST(RunStartup, RegistrationSummaryOnlyOnFailure) {
  // 1 is a successful registration, which stays silent, and 0 is a failure, which shows one error
  // box; both end the program once.
  for (int result : {1, 0}) {
    Host host;
    host.registerResult = result;
    RunStartup(ParseCommandLine({"/init"}), host, host);
    EXPECT_EQ(host.registrations, 1);
    EXPECT_EQ(host.terminations, 1);
    EXPECT_FALSE(host.opened);
    if (result == 1) {
      EXPECT_TRUE(host.boxes.empty());
    } else {
      EXPECT_EQ(host.boxes, (std::vector<Host::Box>{{"KVD文档阅读器初始化设置失败", "错误",
                                                     desktop::MessageIcon::kError}}));
    }
  }
}

TEST(RunStartup, DocumentFromTheCommandLineOrTheDialog) {
  struct Case {
    std::vector<std::string> arguments;
    std::optional<std::string> chosen;
    int dialogs;
    std::optional<std::string> opened;
    bool watermark;
  };
  // A path from the command line opens without the dialog. A missing, empty or unparsed path asks
  // the dialog once, and /v keeps watermark mode for the chosen file. A cancelled dialog opens
  // nothing.
  const Case cases[] = {
      {{"/o", "/d/x.kvd"}, std::nullopt, 0, "/d/x.kvd", false},
      {{"/v", "/d/x.kvd"}, std::nullopt, 0, "/d/x.kvd", true},
      {{"/v"}, "/d/chosen.kvd", 1, "/d/chosen.kvd", true},
      {{"/O", "/d/x.kvd"}, "/d/chosen.kvd", 1, "/d/chosen.kvd", false},
      {{"/o", ""}, "/d/chosen.kvd", 1, "/d/chosen.kvd", false},
      {{}, std::nullopt, 1, std::nullopt, false},
  };
  for (const auto& c : cases) {
    Host host;
    host.chosen = c.chosen;
    RunStartup(ParseCommandLine(c.arguments), host, host);
    EXPECT_EQ(host.dialogs, c.dialogs);
    EXPECT_EQ(host.opened, c.opened);
    EXPECT_EQ(host.watermarkMode, c.watermark);
    // After an open the program keeps running, so only a run with nothing opened terminates,
    // exactly once.
    EXPECT_EQ(host.terminations, c.opened ? 0 : 1);
    EXPECT_TRUE(host.boxes.empty());
  }
}

}  // namespace
}  // namespace kvd::viewer
