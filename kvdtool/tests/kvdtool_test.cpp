/*
 * Runs whole kvdtool commands through RunKvdTool against FakeConsole, which records output and
 * error lines, serves standard input from a string and answers prompts from a queue. Each test
 * gets a fresh folder holding a small web archive, a watermark and two password files.
 * PackProtected packs these into a document guarded by both passwords, and most tests then read
 * it. The parameterised suite checks each failure's exit status and error line count, and that no
 * target or temporary file is left changed.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli.h"
#include "kvd/document.h"

namespace kvdtool {
namespace {

namespace fs = std::filesystem;

class FakeConsole : public Console {
 public:
  kvd::ByteSink& Out() override { return out; }
  void ErrorLine(const std::string& line) override { errors.push_back(line); }
  std::size_t ReadIn(std::uint8_t* data, std::size_t size) override {
    // Hands out the rest of input from inputPos, then 0, the end that ReadAllInput stops on. An
    // input of 5004 bytes gives 5004 on the first call and 0 on the next.
    const std::size_t n = std::min(size, input.size() - inputPos);
    std::copy_n(input.data() + inputPos, n, data);
    inputPos += n;
    return n;
  }
  std::optional<std::string> AskSecret(const std::string&) override {
    // An empty queue means there is no terminal. console_ never gets answers, so a missing
    // password file there ends in the wrong-password status.
    if (answers.empty()) return std::nullopt;
    std::string answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::string Output() const { return {out.data().begin(), out.data().end()}; }

  kvd::VectorSink out;
  std::vector<std::string> errors;
  std::string input;
  std::size_t inputPos = 0;
  std::deque<std::string> answers;
};

class KvdToolTest : public testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test and cleared first, so each test starts from
    // exactly the files SetUp writes.
    dir_ = fs::temp_directory_path() /
           ("kvdtool-test-" +
            std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write("page.mht", kArchive);
    Write("mark.txt", "第一行\n\nsecond line\n");
    // This password ends with a line feed that must not count, while mark.pw has none; binary
    // writes keep the bytes exact.
    Write("doc.pw", "Sesame 密码\n");
    Write("mark.pw", "wmpw");
    Write("empty.mht", "");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Calls without a console share console_, so its output and errors gather across all of one
  // test's runs.
  int Run(std::vector<std::string> args) { return RunKvdTool(args, console_); }
  int Run(std::vector<std::string> args, FakeConsole& console) { return RunKvdTool(args, console); }

  void PackProtected() {
    ASSERT_EQ(Run({"pack", Path("page.mht"), Path("doc.kvd"), "--kind", "excel", "--password-file",
                   Path("doc.pw"), "--watermark-file", Path("mark.txt"),
                   "--watermark-password-file", Path("mark.pw")}),
              kExitOk);
  }

  // A minimal MHTML archive with one UTF-8 HTML part; it is packed and must come back byte for
  // byte.
  static constexpr const char* kArchive =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"b\"\r\n\r\n--b\r\n"
      "Content-Type: text/html; charset=utf-8\r\n\r\n<html><body>你好 "
      "KVD</body></html>\r\n--b--\r\n";
  fs::path dir_;
  FakeConsole console_;
};

TEST_F(KvdToolTest, PackedDocumentUnpacksAndShowsItsWatermark) {
  PackProtected();
  EXPECT_EQ(Run({"verify", Path("doc.kvd")}), kExitOk);
  EXPECT_EQ(Run({"unpack", Path("doc.kvd"), Path("out.mht"), "--password-file", Path("doc.pw")}),
            kExitOk);
  EXPECT_EQ(Read("out.mht"), kArchive);

  // The watermark is printed as UTF-8 lines, without the final line break of mark.txt.
  FakeConsole watermark;
  EXPECT_EQ(
      Run({"watermark", "--watermark-password-file", Path("mark.pw"), Path("doc.kvd")}, watermark),
      kExitOk);
  EXPECT_EQ(watermark.Output(), "第一行\n\nsecond line");

  // --raw prints the stored bytes unconverted. Here the options follow the operand, so both orders
  // are exercised.
  FakeConsole raw;
  EXPECT_EQ(
      Run({"watermark", Path("doc.kvd"), "--raw", "--watermark-password-file", Path("mark.pw")},
          raw),
      kExitOk);
  EXPECT_EQ(raw.Output(), "\xB5\xDA\xD2\xBB\xD0\xD0\n\nsecond line");  // GBK bytes
}

TEST_F(KvdToolTest, InfoShowsTheHeaderButNoSecret) {
  PackProtected();
  EXPECT_EQ(Run({"info", Path("doc.kvd")}), kExitOk);
  const std::string out = console_.Output();
  for (const char* expected :
       {"integrity: intact", "kind: 3 (Excel)", "document password: required",
        "watermark password: required", "presentation playback: not allowed"}) {
    EXPECT_NE(out.find(expected), std::string::npos) << expected;
  }
  // Neither password's text may appear in the header report.
  EXPECT_EQ(out.find("Sesame"), std::string::npos);
  EXPECT_EQ(out.find("wmpw"), std::string::npos);
}

TEST_F(KvdToolTest, PasswordsComeFromStandardInputOrTheTerminal) {
  PackProtected();
  FakeConsole piped;
  // The piped password keeps its trailing line feed, as a password file would.
  piped.input = "Sesame 密码\n";
  EXPECT_EQ(Run({"unpack", Path("doc.kvd"), "-", "--password-file", "-"}, piped), kExitOk);
  EXPECT_EQ(piped.Output(), kArchive);

  FakeConsole terminal;
  terminal.answers = {"Sesame 密码"};
  EXPECT_EQ(Run({"unpack", Path("doc.kvd"), "-"}, terminal), kExitOk);
  EXPECT_EQ(terminal.Output(), kArchive);

  FakeConsole asked;
  // --ask-password asks twice and both answers must match. The new password is then read back from
  // a file without a line break.
  asked.answers = {"new", "new"};
  EXPECT_EQ(Run({"pack", Path("page.mht"), Path("asked.kvd"), "--ask-password"}, asked), kExitOk);
  Write("new.pw", "new");
  EXPECT_EQ(
      Run({"unpack", Path("asked.kvd"), Path("asked.mht"), "--password-file", Path("new.pw")}),
      kExitOk);
}

TEST_F(KvdToolTest, RawStreamsRoundTripThroughStandardStreams) {
  FakeConsole compress;
  // 5004 bytes of mostly repeated data must shrink below 1000 bytes, and expanding to standard
  // output must give them back unchanged.
  compress.input = std::string(5000, 'x') + "tail";
  EXPECT_EQ(Run({"compress", "-", Path("x.lzss")}, compress), kExitOk);
  EXPECT_LT(fs::file_size(Path("x.lzss")), 1000u);
  FakeConsole expand;
  EXPECT_EQ(Run({"expand", Path("x.lzss"), "-"}, expand), kExitOk);
  EXPECT_EQ(expand.Output(), compress.input);
}

struct StatusCase {
  const char* name;
  std::vector<std::string> args;  // "@" stands for the test's directory
  int status;
};

// Lets test messages name the case instead of printing its bytes.
void PrintTo(const StatusCase& c, std::ostream* out) {
  *out << c.name;
}

class KvdToolStatusTest : public KvdToolTest, public testing::WithParamInterface<StatusCase> {};

TEST_P(KvdToolStatusTest, FailuresGiveTheirStatusOneLineAndNoOutputFile) {
  PackProtected();
  std::string damaged = Read("doc.kvd");
  // Flipping the low bit of byte 10 damages the packed document without changing its length.
  damaged[10] ^= 1;
  Write("damaged.kvd", damaged);
  Write("short.kvd", "too short");
  // Differs from the password in doc.pw only in the letter case of its first letter.
  Write("wrong.pw", "sesame 密码");
  // A failing command must leave this existing target as it was.
  Write("out.mht", "keep me");

  std::vector<std::string> args;
  for (std::string arg : GetParam().args) {
    // Only a leading "@" is replaced, by the path of the rest of the argument inside the test
    // folder.
    if (arg.rfind("@", 0) == 0) arg = Path(arg.substr(1));
    args.push_back(arg);
  }
  EXPECT_EQ(Run(args), GetParam().status);
  // verify reports each file on standard output; everything else fails with one line
  EXPECT_EQ(console_.errors.size(),
            GetParam().status == kExitOk || (!args.empty() && args[0] == "verify") ? 0u : 1u);
  EXPECT_EQ(Read("out.mht"), "keep me");
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_NE(entry.path().filename().string()[0], '.') << "temporary file left behind";
  }
}

// The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Statuses, KvdToolStatusTest,
    testing::Values(
        StatusCase{"NoCommand", {}, kExitUsage},
        StatusCase{"UnknownCommand", {"open", "@doc.kvd"}, kExitUsage},
        StatusCase{"UnknownOption", {"info", "@doc.kvd", "--password", "x"}, kExitUsage},
        StatusCase{"MissingOperand", {"unpack", "@doc.kvd"}, kExitUsage},
        StatusCase{"OptionWithoutValue",
                   {"unpack", "@doc.kvd", "@out.mht", "--password-file"},
                   kExitUsage},
        StatusCase{"UnknownKind", {"pack", "@page.mht", "@new.kvd", "--kind", "pdf"}, kExitUsage},
        StatusCase{"DamagedVerify", {"verify", "@doc.kvd", "@damaged.kvd"}, kExitDamaged},
        StatusCase{"DamagedUnpack", {"unpack", "@damaged.kvd", "@out.mht"}, kExitDamaged},
        StatusCase{"TooShort", {"unpack", "@short.kvd", "@out.mht"}, kExitDamaged},
        StatusCase{"Missing", {"verify", "@missing.kvd"}, kExitIoError},
        StatusCase{"MissingArchive", {"pack", "@missing.mht", "@out.mht"}, kExitIoError},
        StatusCase{"UnwritableTarget", {"expand", "@page.mht", "@no/such/dir/out"}, kExitIoError},
        StatusCase{"LetterCaseOfPassword",
                   {"unpack", "@doc.kvd", "@out.mht", "--password-file", "@wrong.pw"},
                   kExitWrongPassword},
        StatusCase{"NoPasswordNoTerminal", {"unpack", "@doc.kvd", "@out.mht"}, kExitWrongPassword},
        StatusCase{"EmptyArchive", {"pack", "@empty.mht", "@out.mht"}, kExitDamaged},
        StatusCase{"Help", {"unpack", "--help"}, kExitOk}),
    [](const testing::TestParamInfo<StatusCase>& param) { return param.param.name; });

}  // namespace
}  // namespace kvdtool
