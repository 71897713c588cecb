/*
 * Drives PackingRun through a fake window, recorded message boxes and a fake converter. The tests
 * check the status lines, messages, window state, the document written and what stays in TMPDIR.
 * The fake converter notes which application was asked and reads the copy it was given. It also
 * records the mode of the copy's folder and then runs replaceable work that writes, omits or
 * breaks the archive.
 */
#include "packingrun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>

#include "kvd/document.h"
#include "kvd/error.h"
#include "kvd/text.h"
#include "testsupport.h"

namespace kvd::packer {
namespace {
namespace fs = std::filesystem;
using testing::ReadFile;
using testing::WriteFile;

// The web archive the fake converter writes by default. It must come back unchanged from the
// finished document.
const std::string kPage = "MIME-Version: 1.0\r\n\r\n<html><body>季度报告</body></html>\r\n";

// Records everything the run does to the window. Focus is kept as the field name the tests
// compare.
class FakeWindow : public PackingWindow {
 public:
  std::string SourceText() const override { return source; }
  std::string TargetText() const override { return target; }
  void SetTargetText(const std::string& text) override { target = text; }
  void FocusSource() override { focus = "leDocFile"; }
  void FocusTarget() override { focus = "leTargetFile"; }
  void SetOkEnabled(bool enabled) override { okEnabled = enabled; }
  void SetRunning(bool on) override { running = on; }
  void ShowStatus(const std::string& text) override { statuses.push_back(text); }
  void CloseWindow() override { closed = true; }

  std::string source;
  std::string target;
  std::string focus;
  // The flag starts true so that a test can see whether the run left OK turned off.
  bool okEnabled = true;
  bool running = false;
  bool closed = false;
  std::vector<std::string> statuses;
};

// Writes the page as the web archive, unless a test gives it other work.
class FakeConverter : public OfficeConverter {
 public:
  void ConvertWordToMht(const fs::path& source, const fs::path& target) override {
    Convert("Word", source, target);
  }
  void ConvertExcelToMht(const fs::path& source, const fs::path& target) override {
    Convert("Excel", source, target);
  }
  void ConvertPowerPointToMht(const fs::path& source, const fs::path& target) override {
    Convert("PowerPoint", source, target);
  }

  // Tests replace this to write nothing, write an empty file, or throw.
  std::function<void(const fs::path& target)> work = [](const fs::path& target) {
    WriteFile(target, kPage);
  };
  std::vector<std::string> calls;
  std::string copiedBytes;
  unsigned folderMode = 0;

 private:
  // Runs for all three applications. It records the copy's file name, which the tests expect to be
  // document plus the source's extension, and the copy's bytes.
  void Convert(const std::string& application, const fs::path& source, const fs::path& target) {
    calls.push_back(application + " " + source.filename().string());
    copiedBytes = ReadFile(source);
    // info is zero-filled, so a failed stat leaves folderMode at 0.
    struct stat info {};
    ::stat(source.parent_path().c_str(), &info);
    // Only permission and special bits are kept. For example, a private folder gives 0700.
    folderMode = info.st_mode & 07777;
    // The copy and the archive must share one folder.
    EXPECT_EQ(source.parent_path(), target.parent_path());
    work(target);
  }
};

class PackingRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KVD_KEYPAD", "3C96", 1);
    WriteFile(Path("report.doc"), "the Word file");
    window_.source = Path("report.doc");
    window_.target = Path("report.kvd");
  }

  std::string Path(const std::string& name) const { return (dir_.path() / name).string(); }
  // Default options: no passwords, no watermark.
  bool Run(const SecurityOptions& options = {}) { return run_.Run(options); }
  // Nothing of the run may stay in the temporary folder.
  bool NothingLeftBehind() const { return temporary_.Empty(); }
  // Every box shown must have been an error box. The texts come back in the order they were shown.
  std::vector<std::string> Errors() const {
    for (const auto& box : messages_.shown) {
      EXPECT_EQ(box.caption, "错误");
      EXPECT_EQ(box.icon, desktop::MessageIcon::kError);
    }
    return messages_.Texts();
  }

  PrivateDirectory dir_ = testing::Scratch();
  testing::TemporaryFolder temporary_{dir_.path() / "tmp"};
  FakeWindow window_;
  testing::RecordedMessages messages_;
  FakeConverter converter_;
  // run_ is declared last and is built from the window, messages and converter declared before it.
  PackingRun run_{window_, messages_, converter_};
};

TEST_F(PackingRunTest, PacksTheArchiveWithTheOptions) {
  SecurityOptions options;
  options.docPasswordRequired = true;
  options.docPassword = "秘密";
  // Empty lines before the first text are dropped and later ones are kept, giving "abc\n\nde".
  options.watermarkLines = {"", "abc", "", "de"};
  ASSERT_TRUE(Run(options));

  // The same text ends the status lines and fills the one information box.
  const std::string done = "KVD安全文档 \"" + Path("report.kvd") + "\" 制作完成";
  EXPECT_EQ(window_.statuses,
            (std::vector<std::string>{"正在转换文档格式 ...", "正在压缩文档 ...", done}));
  ASSERT_EQ(messages_.shown.size(), 1u);
  EXPECT_EQ(messages_.shown[0], (testing::Shown{done, "完成", desktop::MessageIcon::kInformation}));
  EXPECT_TRUE(window_.okEnabled);
  EXPECT_TRUE(window_.closed);
  EXPECT_FALSE(window_.running);

  // The converter saw a copy named document.doc holding the source's bytes, in a folder only the
  // owner may use.
  EXPECT_EQ(converter_.calls, std::vector<std::string>{"Word document.doc"});
  EXPECT_EQ(converter_.copiedBytes, "the Word file");
  EXPECT_EQ(converter_.folderMode, 0700u);
  EXPECT_TRUE(NothingLeftBehind());

  EXPECT_EQ(testing::WebArchiveOf(Path("report.kvd"), Utf8ToGbk("秘密")), kPage);
  DocumentReader reader(Path("report.kvd"), KeyPad{});
  reader.VerifySeal();
  EXPECT_EQ(reader.ReadHeader().DocKind, kDocWord);
  EXPECT_FALSE(reader.WatermarkPasswordRequired());
  // No watermark password was set, so the watermark reads without one.
  EXPECT_EQ(reader.ReadWatermark(std::nullopt), "abc\n\nde");
}

// The copy keeps the source extension's case, as in document.XLS. The completed target name is
// written back into the window.
TEST_F(PackingRunTest, CompletesTheTargetNameAndPicksTheConverterByExtension) {
  WriteFile(Path("Plan.XLS"), "x");
  WriteFile(Path("deck.ppt"), "x");
  const struct {
    std::string source;
    std::string target;
    std::string completed;
    std::string call;
  } cases[] = {
      {"Plan.XLS", "plan", "plan.kvd", "Excel document.XLS"},
      {"deck.ppt", "DECK.KVD", "DECK.KVD", "PowerPoint document.ppt"},
      {"report.doc", "a.kvdx", "a.kvdx.kvd", "Word document.doc"},
  };
  for (const auto& c : cases) {
    converter_.calls.clear();
    window_.source = Path(c.source);
    window_.target = Path(c.target);
    EXPECT_TRUE(Run()) << c.source;
    EXPECT_EQ(window_.target, Path(c.completed));
    EXPECT_TRUE(fs::exists(Path(c.completed)));
    EXPECT_EQ(converter_.calls, std::vector<std::string>{c.call});
  }
}

// The source name is checked first, even when both names are empty. No status line is shown and OK
// stays enabled.
TEST_F(PackingRunTest, EmptyNamesAreAskedFor) {
  const struct {
    std::string source;
    std::string target;
    std::string message;
    std::string focus;
  } cases[] = {
      {"", "x.kvd", "请输入 MS Office 文档文件名", "leDocFile"},
      {"", "", "请输入 MS Office 文档文件名", "leDocFile"},
      {"x.doc", "", "请输入 KVD 安全文档文件名", "leTargetFile"},
  };
  for (const auto& c : cases) {
    messages_.shown.clear();
    // The window is reset so that focus from the previous case cannot match by accident.
    window_ = FakeWindow{};
    window_.source = c.source;
    window_.target = c.target;
    EXPECT_FALSE(Run());
    EXPECT_EQ(Errors(), std::vector<std::string>{c.message});
    EXPECT_TRUE(window_.statuses.empty());
    EXPECT_EQ(window_.focus, c.focus);
    EXPECT_TRUE(window_.okEnabled);
  }
  EXPECT_TRUE(converter_.calls.empty());
}

// Each failure shows exactly one error, which also ends the status lines. The converter is called
// only when the source got past the copy and format checks. OK stays enabled, the window stays
// open, no target exists and TMPDIR is empty.
TEST_F(PackingRunTest, EachFailureIsReportedAndLeavesNothingBehind) {
  fs::create_directory(Path("folder.doc"));
  WriteFile(Path("notes.txt"), "text");
  WriteFile(Path("readme"), "text");
  // With the scratch folder in front, this path is longer than the 259-byte limit the message
  // names.
  const std::string longName = std::string(250, 'n') + ".doc";
  const std::string writeMessage =
      "无法写入文件 \"" + Path("missing/report.kvd") + "\", 错误代码: ";
  const std::string readMessage = "无法读取文件 \"" + Path("report.kvd") + "\", 错误代码: ";
  const auto writeNothing = [](const fs::path&) {};
  const auto writeEmpty = [](const fs::path& target) { WriteFile(target, ""); };
  const struct {
    const char* name;
    std::string source;
    std::string target;
    std::function<void(const fs::path&)> work;
    std::string message;  // the start of the message for those that end in an error code
    bool converted;
  } cases[] = {
      {"no dot in the source", Path("readme"), Path("r.kvd"), nullptr, "文档格式错误", false},
      {"a dot only in a folder's name", Path("folder.doc/../readme"), Path("r.kvd"), nullptr,
       "文档格式错误", false},
      {"missing source", Path("missing.doc"), Path("r.kvd"), nullptr, "创建文档副本失败", false},
      {"source is a folder", Path("folder.doc"), Path("r.kvd"), nullptr, "创建文档副本失败", false},
      {"not an Office extension", Path("notes.txt"), Path("r.kvd"), nullptr, "文档格式错误", false},
      {"no archive made", Path("report.doc"), Path("r.kvd"), writeNothing, "转换文档格式失败",
       true},
      {"empty archive", Path("report.doc"), Path("report.kvd"), writeEmpty, readMessage, true},
      {"target folder missing", Path("report.doc"), Path("missing/report.kvd"), nullptr,
       writeMessage, true},
      {"source path too long", Path(longName), Path("r.kvd"), nullptr,
       "文件名过长，最多 259 字节: \"" + Path(longName) + "\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    messages_.shown.clear();
    converter_.calls.clear();
    window_.statuses.clear();
    window_.source = c.source;
    window_.target = c.target;
    // A case without its own work falls back to the default writer of a fresh FakeConverter.
    converter_.work = c.work ? c.work : FakeConverter().work;
    EXPECT_FALSE(Run());
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with(c.message)) << errors[0];
    ASSERT_FALSE(window_.statuses.empty());
    EXPECT_EQ(window_.statuses.back(), errors[0]);
    EXPECT_EQ(converter_.calls.empty(), !c.converted);
    EXPECT_TRUE(window_.okEnabled);
    EXPECT_FALSE(window_.closed);
    EXPECT_FALSE(fs::exists(c.target));
    EXPECT_TRUE(NothingLeftBehind());
  }
}

// The status lines show the copy stage began before the format was refused.
TEST_F(PackingRunTest, NotAnOfficeFileIsRefusedAfterTheCopyIsMade) {
  WriteFile(Path("notes.txt"), "text");
  window_.source = Path("notes.txt");
  EXPECT_FALSE(Run());
  EXPECT_EQ(window_.statuses, (std::vector<std::string>{"正在转换文档格式 ...", "文档格式错误"}));
}

// A 256-byte watermark password is refused before any copy or conversion, and OK stays enabled.
TEST_F(PackingRunTest, SettingsTheDocumentCannotHoldAreRefusedBeforeAnythingIsDone) {
  SecurityOptions options;
  options.watermarkPasswordRequired = true;
  options.watermarkPassword = std::string(256, 'w');
  EXPECT_FALSE(Run(options));
  EXPECT_EQ(Errors(), std::vector<std::string>{"水印保护密码过长，最多 255 字节"});
  EXPECT_TRUE(converter_.calls.empty());
  EXPECT_TRUE(window_.okEnabled);
}

// The empty archive fails the run after conversion, yet the old document at the target keeps its
// bytes.
TEST_F(PackingRunTest, AFailureNeverHarmsAnExistingDocument) {
  WriteFile(Path("report.kvd"), "the good old document");
  converter_.work = [](const fs::path& target) { WriteFile(target, ""); };
  EXPECT_FALSE(Run());
  EXPECT_EQ(ReadFile(Path("report.kvd")), "the good old document");
  EXPECT_TRUE(NothingLeftBehind());
}

// The exception leaves Run without a message box. OK stays disabled, the running state is cleared
// on both the window and the run, and the old document and TMPDIR are untouched.
TEST_F(PackingRunTest, AConverterErrorLeavesTheRunWithOkOffAndNothingBehind) {
  WriteFile(Path("report.kvd"), "the good old document");
  converter_.work = [](const fs::path& target) {
    WriteFile(target, "half");
    throw ConversionError("LibreOffice 无法转换此文档");
  };
  EXPECT_THROW(Run(), ConversionError);
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_EQ(window_.statuses, std::vector<std::string>{"正在转换文档格式 ..."});
  EXPECT_FALSE(window_.okEnabled);
  EXPECT_FALSE(window_.running);
  EXPECT_FALSE(run_.running());
  EXPECT_EQ(ReadFile(Path("report.kvd")), "the good old document");
  EXPECT_TRUE(NothingLeftBehind());
}

// A Run started from inside the conversion returns false and converts nothing. The window shows
// the run as busy meanwhile.
TEST_F(PackingRunTest, NoSecondRunStartsWhileOneIsUnderWay) {
  bool nestedResult = true;
  bool runningDuringConversion = false;
  converter_.work = [&](const fs::path& target) {
    runningDuringConversion = window_.running;
    nestedResult = run_.Run({});
    WriteFile(target, kPage);
  };
  EXPECT_TRUE(Run());
  EXPECT_TRUE(runningDuringConversion);
  EXPECT_FALSE(nestedResult);
  EXPECT_EQ(converter_.calls.size(), 1u);
  EXPECT_FALSE(window_.running);
}

}  // namespace
}  // namespace kvd::packer
