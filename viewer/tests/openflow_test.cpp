/*
 * Runs OpenSecureDocument end to end on packed documents, with Recorder standing in for every port
 * and recording each call it receives. Each test points XDG_RUNTIME_DIR at a "run" directory
 * inside its own temporary directory, and archives are expected under "kvdat" there. Failures must
 * show exactly one message and send an end request with failed set. Cancellations end with no
 * message and an end request with failed clear. Successful reads leave a private .mht archive, and
 * in every case the source document keeps its bytes.
 */
#include "openflow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>

#include "archive.h"
#include "kvd/error.h"
#include "kvd/text.h"
#include "test_documents.h"

namespace kvd::viewer {
namespace {
namespace fs = std::filesystem;
using testing::TempDir;

// Stands in for the message box, the two dialogs, the browser and the application.
struct Recorder : desktop::MessageBox, PasswordPrompt, WatermarkView, DocumentView {
  // Every message must carry the error caption and error icon. A message with any other caption or
  // icon fails the test that triggered it.
  void Show(const std::string& text, const std::string& caption,
            desktop::MessageIcon icon) override {
    EXPECT_EQ(caption, "错误");
    EXPECT_EQ(icon, desktop::MessageIcon::kError);
    messages.push_back(text);
  }
  // Answers are used in order. Once the queue is empty, each further prompt returns nullopt, which
  // the flow treats as a cancel, and prompts still counts it.
  std::optional<std::string> AskPassword() override {
    ++prompts;
    if (answers.empty()) return std::nullopt;
    auto answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowWatermark(const std::string& text) override { watermark = text; }
  void Navigate(const fs::path& archive, std::int32_t kind) override {
    navigated = archive;
    docKind = kind;
  }

  OpenOutcome Open(const fs::path& path, bool watermarkMode) {
    // The same Recorder serves as all four ports. The lambda stores the failed flag of the end
    // request. The default KeyPad matches the one PackDocument packs with.
    OpenFlowPorts ports{*this, *this, *this, *this, [this](bool failed) { terminated = failed; }};
    return OpenSecureDocument(path.string(), watermarkMode, KeyPad{}, ports);
  }

  std::vector<std::string> messages;
  std::deque<std::optional<std::string>> answers;
  int prompts = 0;
  std::optional<std::string> watermark;
  std::optional<fs::path> navigated;
  std::int32_t docKind = 0;
  // Stays nullopt when no end request is made, so tests can tell "ended, not failed" from "not
  // ended at all".
  std::optional<bool> terminated;  // the failed flag of the end request
};

class OpenFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    runtime_ = dir_.path() / "run";
    fs::create_directory(runtime_);
    // The final 1 overwrites any existing value, so archives land under this test's directory.
    // TearDown unsets the variable again.
    setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

  fs::path Pack(const std::string& name, const DocumentOptions& options,
                const std::string& webArchive = testing::PlainWebArchive()) {
    const fs::path target = dir_.path() / name;
    testing::PackDocument(webArchive, target, options);
    return target;
  }

  // Files in the private archive directory.
  std::vector<fs::path> Archives() const {
    std::vector<fs::path> files;
    // The directory is created only when an archive is written. A missing directory therefore
    // counts as no archives.
    if (fs::exists(runtime_ / "kvdat")) {
      for (const auto& entry : fs::directory_iterator(runtime_ / "kvdat")) {
        files.push_back(entry.path());
      }
    }
    return files;
  }

  TempDir dir_;
  fs::path runtime_;
};

DocumentOptions Protected(std::optional<std::string> doc, std::optional<std::string> watermark,
                          std::string text = "第一行\n第二行") {
  // The document holds GBK; the dialog gives UTF-8.
  const auto gbk = [](const std::optional<std::string>& password) {
    // nullopt stays nullopt and means the part has no password. An empty string is still a
    // required password, as the "required empty password" case shows.
    return password ? std::optional(Utf8ToGbk(*password)) : std::nullopt;
  };
  DocumentOptions options;
  options.docPassword = gbk(doc);
  options.watermarkPassword = gbk(watermark);
  // The watermark is stored as GBK, while the expected watermark in the tests is UTF-8, so the
  // flow must convert it back before showing it.
  options.watermark = Utf8ToGbk(text);
  options.docKind = kDocWord;
  return options;
}

struct FailureCase {
  const char* name;
  std::function<fs::path(const fs::path& valid, const fs::path& dir)> fixture;
  bool watermarkMode;
  std::deque<std::optional<std::string>> answers;
  // An empty message marks the cancel path: the outcome is kCancelled and the end request has
  // failed cleared.
  std::string message;  // empty: ends silently
};

fs::path Damaged(const fs::path& valid, const fs::path& dir, const char* name,
                 const std::function<void(std::vector<std::uint8_t>&)>& damage) {
  // Works on a copy written under a new name, so the shared valid document stays intact for the
  // cases that follow.
  auto bytes = testing::ReadBytes(valid);
  damage(bytes);
  const fs::path path = dir / name;
  testing::WriteBytes(path, bytes);
  return path;
}

fs::path Valid(const fs::path& valid, const fs::path&) {
  return valid;
}

TEST_F(OpenFlow, EveryFailureShowsItsMessageAndEndsTheProgram) {
  // Document password "Secret 1", watermark password "水印", both required.
  const fs::path valid = Pack("valid.kvd", Protected("Secret 1", "水印"));
  // All cases share one valid document that needs both passwords.
  const FailureCase cases[] = {
      {"name without .kvd",
       [](const fs::path& v, const fs::path& d) {
         // The copy is intact and readable, yet it is refused with the format message because its
         // name lacks .kvd.
         fs::copy_file(v, d / "valid.dat");
         return d / "valid.dat";
       },
       false,
       {},
       "文档格式错误"},
      {"missing file",
       [](const fs::path&, const fs::path& d) { return d / "missing.kvd"; },
       false,
       {},
       "读取文档失败"},
      {"24 bytes",
       [](const fs::path& v, const fs::path& d) {
         // A 24-byte file gets the read-failure message, while the 25-byte case below reaches the
         // integrity check, so the boundary between the two messages lies between these lengths.
         return Damaged(v, d, "short.kvd", [](auto& b) { b.resize(24); });
       },
       false,
       {},
       "读取文档失败"},
      {"25 bytes",
       [](const fs::path& v, const fs::path& d) {
         return Damaged(v, d, "tiny.kvd", [](auto& b) { b.resize(25); });
       },
       false,
       {},
       "完整性校验失败，文档已损坏"},
      {"changed body byte",
       [](const fs::path& v, const fs::path& d) {
         // A single flipped bit in the body must be caught by the seal.
         return Damaged(v, d, "body.kvd", [](auto& b) { b[3] ^= 0x01; });
       },
       false,
       {},
       "完整性校验失败，文档已损坏"},
      {"changed header byte",
       [](const fs::path& v, const fs::path& d) {
         // Runs in watermark mode, so integrity is checked even when only the watermark is wanted.
         return Damaged(v, d, "header.kvd", [](auto& b) { b[b.size() - 60] ^= 0x80; });
       },
       true,
       {},
       "完整性校验失败，文档已损坏"},
      {"magic in the wrong byte order",
       [](const fs::path& v, const fs::path& d) {
         // No reseal is done, so the changed bytes break the seal.
         return Damaged(v, d, "magic.kvd", [](auto& b) {
           const std::uint8_t reversed[] = {0x55, 0xAA, 0x5A, 0x5A};
           std::copy(reversed, reversed + 4, b.end() - 24);
         });
       },
       false,
       {},
       "完整性校验失败，文档已损坏"},
      {"sealed header whose lengths do not add up",
       [](const fs::path& v, const fs::path& d) {
         // SetBodyLength reseals, so the seal holds and only the length check can reject this
         // file. A body length of 1 << 30 cannot fit in the file.
         return Damaged(v, d, "lengths.kvd", [](auto& b) { testing::SetBodyLength(b, 1 << 30); });
       },
       false,
       {},
       "完整性校验失败，文档已损坏"},
      {"sealed header with a negative body length",
       [](const fs::path& v, const fs::path& d) {
         // Uses watermark mode, so the lengths are checked before any watermark is shown.
         return Damaged(v, d, "negative.kvd", [](auto& b) { testing::SetBodyLength(b, -5); });
       },
       true,
       {},
       "完整性校验失败，文档已损坏"},
      {"wrong document password", Valid, false, {"secret 2"}, "密码校验错误"},
      {"password differing in letter case", Valid, false, {"secret 1"}, "密码校验错误"},
      {"password with a trailing space", Valid, false, {"Secret 1 "}, "密码校验错误"},
      {"password GBK cannot hold", Valid, false, {"Secret 1\U0001F600"}, "密码校验错误"},
      {"password over 255 bytes", Valid, false, {std::string(300, 'x')}, "密码校验错误"},
      {"document password given for the watermark", Valid, true, {"Secret 1"}, "密码校验错误"},
      {"document password cancelled", Valid, false, {std::nullopt}, ""},
      {"watermark password cancelled", Valid, true, {std::nullopt}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = c.fixture(valid, dir_.path());
    // A missing file yields an empty vector, and the comparison after the open is skipped when no
    // file exists.
    const auto before = fs::exists(path) ? testing::ReadBytes(path) : std::vector<std::uint8_t>();
    Recorder flow;
    flow.answers = c.answers;

    const OpenOutcome outcome = flow.Open(path, c.watermarkMode);

    if (c.message.empty()) {
      EXPECT_EQ(outcome, OpenOutcome::kCancelled);
      EXPECT_TRUE(flow.messages.empty());
      EXPECT_EQ(flow.terminated, false);
    } else {
      EXPECT_EQ(outcome, OpenOutcome::kFailed);
      EXPECT_EQ(flow.messages, std::vector<std::string>{c.message});
      EXPECT_EQ(flow.terminated, true);
    }
    // Whatever went wrong, nothing may be shown and no archive may be left behind.
    EXPECT_FALSE(flow.navigated);
    EXPECT_FALSE(flow.watermark);
    EXPECT_TRUE(Archives().empty());
    if (fs::exists(path)) {
      EXPECT_EQ(testing::ReadBytes(path), before);
    }
  }
}

TEST_F(OpenFlow, UnprotectedDocumentIsExpandedIntoAPrivateArchive) {
  DocumentOptions options;
  options.docKind = kDocPowerPoint;
  // The mixed-case ".KvD" shows that the name check ignores letter case.
  const fs::path path = Pack("Report.KvD", options);
  const auto before = testing::ReadBytes(path);
  Recorder flow;

  EXPECT_EQ(flow.Open(path, false), OpenOutcome::kDisplayed);

  // A document without passwords opens without a prompt and sends no end request.
  EXPECT_EQ(flow.prompts, 0);
  EXPECT_TRUE(flow.messages.empty());
  EXPECT_FALSE(flow.terminated);
  ASSERT_TRUE(flow.navigated);
  EXPECT_EQ(flow.docKind, kDocPowerPoint);
  const fs::path archive = *flow.navigated;
  EXPECT_EQ(archive.parent_path(), runtime_ / "kvdat");
  // The archive is a hidden .mht file of mode 0600 inside a directory of mode 0700, and only the
  // permission bits are compared.
  EXPECT_EQ(archive.filename().string().front(), '.');
  EXPECT_EQ(archive.extension(), ".mht");
  struct stat info = {};
  ASSERT_EQ(::stat(archive.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(archive.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const std::string expected = testing::PlainWebArchive();
  // The plain archive must come out byte for byte, so the location filter leaves it untouched.
  EXPECT_EQ(testing::ReadBytes(archive),
            std::vector<std::uint8_t>(expected.begin(), expected.end()));
  EXPECT_EQ(testing::ReadBytes(path), before);
  // A displayed archive stays on disk for the view, so the test removes it itself.
  RemoveArchive(archive);
}

TEST_F(OpenFlow, PasswordsAreAskedOnlyForTheChosenPart) {
  struct Case {
    const char* name;
    DocumentOptions options;
    bool watermarkMode;
    std::deque<std::optional<std::string>> answers;
    int prompts;
    std::optional<std::string> watermark;
  };
  // Reading asks only for the document password, and the watermark view asks only for the
  // watermark password. A part without a password is opened with no prompt at all.
  const Case cases[] = {
      {"document password, reading",
       Protected("Secret 1", std::nullopt),
       false,
       {"Secret 1"},
       1,
       std::nullopt},
      {"required empty password", Protected("", std::nullopt), false, {""}, 1, std::nullopt},
      {"document password, watermark view",
       Protected("Secret 1", std::nullopt),
       true,
       {},
       0,
       "第一行\n第二行"},
      {"watermark password", Protected(std::nullopt, "水印"), true, {"水印"}, 1, "第一行\n第二行"},
      {"watermark password, reading", Protected(std::nullopt, "水印"), false, {}, 0, std::nullopt},
      {"empty watermark", Protected(std::nullopt, std::nullopt, ""), true, {}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = Pack("protected.kvd", c.options);
    Recorder flow;
    flow.answers = c.answers;

    const OpenOutcome outcome = flow.Open(path, c.watermarkMode);

    EXPECT_TRUE(flow.messages.empty());
    EXPECT_EQ(flow.prompts, c.prompts);
    EXPECT_EQ(flow.watermark, c.watermark);
    if (c.watermarkMode) {
      EXPECT_EQ(outcome, OpenOutcome::kWatermarkShown);
      // The watermark view sends an end request with failed cleared and writes no archive.
      EXPECT_EQ(flow.terminated, false);
      EXPECT_TRUE(Archives().empty());
    } else {
      EXPECT_EQ(outcome, OpenOutcome::kDisplayed);
      ASSERT_TRUE(flow.navigated);
      RemoveArchive(*flow.navigated);
    }
  }
}

TEST_F(OpenFlow, KvdInAFolderNamePassesTheNameTest) {
  fs::create_directory(dir_.path() / "docs.kvd");
  // The name test passes here although content.bin has no .kvd extension, because its folder is
  // named docs.kvd.
  const fs::path path = Pack("docs.kvd/content.bin", DocumentOptions{});
  Recorder flow;
  EXPECT_EQ(flow.Open(path, false), OpenOutcome::kDisplayed);
  ASSERT_TRUE(flow.navigated);
  RemoveArchive(*flow.navigated);
}

TEST_F(OpenFlow, OfficeLocationsAreMovedInTheArchive) {
  const fs::path path = Pack("office.kvd", DocumentOptions{}, testing::OfficeWebArchive());
  Recorder flow;
  ASSERT_EQ(flow.Open(path, false), OpenOutcome::kDisplayed);
  const auto bytes = testing::ReadBytes(*flow.navigated);
  const std::string text(bytes.begin(), bytes.end());
  // No "file:" may remain anywhere in the archive, including the picture part's location.
  EXPECT_EQ(text.find("file:"), std::string::npos);
  EXPECT_NE(text.find("Content-Location: http://kvd-archive.invalid/C:/8F2A1B3C/report.htm\r\n"),
            std::string::npos);
  RemoveArchive(*flow.navigated);
}

TEST_F(OpenFlow, ArchiveDirectoryOfSomebodyElseIsRefused) {
  // Only root can hand the directory to another owner with chown.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
  fs::create_directory(runtime_ / "kvdat");
  ASSERT_EQ(::chown((runtime_ / "kvdat").c_str(), 12345, 12345), 0);
  const fs::path path = Pack("plain.kvd", DocumentOptions{});
  Recorder flow;
  // An existing archive directory owned by another user stops the open with the read-failure
  // message.
  EXPECT_EQ(flow.Open(path, false), OpenOutcome::kFailed);
  EXPECT_EQ(flow.messages, std::vector<std::string>{"读取文档失败"});
}

TEST_F(OpenFlow, ArchiveDirectoryThroughALinkIsRefused) {
  fs::create_directory(dir_.path() / "elsewhere");
  fs::create_directory_symlink(dir_.path() / "elsewhere", runtime_ / "kvdat");
  // The check happens when the directory is looked up, so a symlink in place of kvdat throws Error
  // before any document is read.
  EXPECT_THROW(PrivateArchiveDirectory(), Error);
}

}  // namespace
}  // namespace kvd::viewer
