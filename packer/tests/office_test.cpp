// Real conversions with LibreOffice: Office files that the test makes from its own flat ODF
// fixtures are packed by the batch run and read back out of the documents.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

#include "batch.h"
#include "convert/libreoffice.h"
#include "convert/process.h"
#include "kvd/text.h"
#include "testsupport.h"

namespace kvd::packer {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class OfficeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // XDG_CACHE_HOME is pointed into the scratch folder so that the run's cache files stay inside
    // it.
    setenv("KVD_KEYPAD", "3C96", 1);
    setenv("XDG_CACHE_HOME", (dir_.path() / "cache").c_str(), 1);
  }
  // Only XDG_CACHE_HOME is restored; KVD_KEYPAD stays set for later tests.
  void TearDown() override { unsetenv("XDG_CACHE_HOME"); }

  // The fixture in an Office format, made by LibreOffice with a profile of its own.
  fs::path Make(const std::string& fixture, const std::string& format) {
    // LibreOffice names its output after the fixture's stem, with the new extension, in the
    // --outdir folder. For example, report.fodt converted to doc becomes report.doc in the scratch
    // folder.
    const fs::path made = dir_.path() / (fs::path(fixture).stem().string() + "." + format);
    ProcessRequest request;
    request.program = "soffice";
    // A user profile inside the scratch folder keeps the run away from the user's own LibreOffice
    // profile.
    request.arguments = {"-env:UserInstallation=file://" + (dir_.path() / "profile").string(),
                         "--headless",
                         "--convert-to",
                         format,
                         "--outdir",
                         dir_.path().string(),
                         std::string(KVD_PACKER_FIXTURES) + "/" + fixture};
    request.timeLimit = 120s;
    const ProcessOutcome outcome = RunProcess(request);
    // The exit status is not checked. The made file is what counts, and the tool's output is shown
    // if it is missing.
    EXPECT_TRUE(fs::exists(made)) << outcome.output;
    return made;
  }
  // Packs source with a document password and a watermark; gives the archive's parts.
  testing::ArchiveParts Pack(const fs::path& source) {
    testing::WriteFile(dir_.path() / "password", "秘密\n");
    testing::WriteFile(dir_.path() / "watermark", "机密\n");
    BatchRequest request;
    request.source = source.string();
    request.passwordFile = (dir_.path() / "password").string();
    request.watermarkFile = (dir_.path() / "watermark").string();
    std::ostringstream err;
    LibreOfficeConverter converter;
    EXPECT_EQ(RunBatch(request, converter, err), 0) << err.str();
    // TMPDIR points at temporary_, so the batch must have left nothing there.
    EXPECT_TRUE(temporary_.Empty());
    // The batch writes its document next to the source, with the extension replaced by .kvd.
    const fs::path target = fs::path(source).replace_extension(".kvd");
    // The body is expanded with the password given as its GBK bytes.
    return testing::ParseArchive(testing::WebArchiveOf(target, Utf8ToGbk("秘密")));
  }

  // dir_ is declared first, so it exists before temporary_ makes its folder inside it.
  PrivateDirectory dir_ = testing::Scratch();
  testing::TemporaryFolder temporary_{dir_.path() / "tmp"};
};

bool StartsWith(const std::string& text, const std::string& prefix) {
  // rfind from position 0 can only match at the start, so this is a prefix test.
  return text.rfind(prefix, 0) == 0;
}

// The page refers to each of its picture parts.
void ExpectPicturesInPlace(const testing::ArchiveParts& parts, std::size_t atLeast) {
  // The first part in the archive is the page.
  const std::string& page = parts.bytes.at(parts.names[0]);
  std::size_t pictures = 0;
  for (const auto& name : parts.names) {
    // Only parts whose type begins with "image/" count as pictures. Each must be referenced by an
    // exact src attribute and must not be empty.
    if (!StartsWith(parts.types.at(name), "image/")) continue;
    ++pictures;
    EXPECT_NE(page.find("src=\"" + name + "\""), std::string::npos) << name;
    EXPECT_FALSE(parts.bytes.at(name).empty()) << name;
  }
  EXPECT_GE(pictures, atLeast);
}

TEST_F(OfficeTest, AWordDocumentKeepsItsTextTableAndPicture) {
  const auto parts = Pack(Make("report.fodt", "doc"));
  ASSERT_FALSE(parts.names.empty());
  const std::string& page = parts.bytes.at(parts.names[0]);
  for (const char* text :
       {"<title>季度报告</title>", "本季度销售额增长百分之十二", "<table", "华东"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  ExpectPicturesInPlace(parts, 1);
}

TEST_F(OfficeTest, AnExcelWorkbookKeepsEveryVisibleSheet) {
  const auto parts = Pack(Make("book.fods", "xls"));
  ASSERT_FALSE(parts.names.empty());
  const std::string& page = parts.bytes.at(parts.names[0]);
  for (const char* text : {"收入", "一月", "1234", "支出", "房租支出"}) {
    EXPECT_NE(page.find(text), std::string::npos) << text;
  }
  // The workbook's hidden sheet holds this text, which must not reach the page.
  EXPECT_EQ(page.find("不应显示"), std::string::npos) << "a hidden sheet";
  ExpectPicturesInPlace(parts, 1);
}

TEST_F(OfficeTest, APresentationShowsEverySlideInOrder) {
  const auto parts = Pack(Make("deck.fodp", "ppt"));
  // The page plus one picture for each of the three slides.
  ASSERT_EQ(parts.names.size(), 4u);
  const std::string& page = parts.bytes.at(parts.names[0]);
  // Captures the slide picture's name and its alt text. The pattern allows a single digit only,
  // which is enough for three slides.
  const std::regex slide("<img src=\"(slide\\d\\.png)\"[^>]*alt=\"([^\"]*)\"");
  std::vector<std::string> order;
  for (std::sregex_iterator it(page.begin(), page.end(), slide), end; it != end; ++it) {
    order.push_back((*it)[1].str() + " " + (*it)[2].str());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"slide1.png 第一张幻灯片：项目概况",
                                             "slide2.png 第二张幻灯片：进度安排",
                                             "slide3.png 第三张幻灯片：风险分析"}));
  ExpectPicturesInPlace(parts, 3);
  // A PNG file starts with the byte 0x89 followed by "PNG".
  EXPECT_TRUE(StartsWith(parts.bytes.at("slide1.png"), "\x89PNG"));
}

TEST_F(OfficeTest, ADamagedOrMislabelledFileGetsAClearErrorAndLeavesNothing) {
  const fs::path word = Make("report.fodt", "doc");
  const std::string bytes = testing::ReadFile(word);
  // The first 900 bytes make a truncated Word file. The whole file renamed to .xls makes a
  // mislabelled one.
  testing::WriteFile(dir_.path() / "cut.doc", bytes.substr(0, 900));
  testing::WriteFile(dir_.path() / "word.xls", bytes);
  // An existing document under the name the damaged copy would produce must survive the failed
  // run.
  testing::WriteFile(dir_.path() / "cut.kvd", "an older document");
  for (const char* name : {"cut.doc", "word.xls"}) {
    BatchRequest request;
    request.source = (dir_.path() / name).string();
    std::ostringstream err;
    LibreOfficeConverter converter;
    // Exit status 1 with the message on the error stream; the TMPDIR folder must still be empty
    // after each try.
    EXPECT_EQ(RunBatch(request, converter, err), 1);
    EXPECT_NE(err.str().find("KvdMaker: LibreOffice 无法转换此文档：文档可能已加密、已损坏"),
              std::string::npos)
        << err.str();
    EXPECT_TRUE(temporary_.Empty());
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "word.kvd"));
  EXPECT_EQ(testing::ReadFile(dir_.path() / "cut.kvd"), "an older document");
}

}  // namespace
}  // namespace kvd::packer
