/*
 * Tests the plain file helpers. Length and head reads report missing or unusual files as 0.
 * Whole-file and AtomicFile writes replace a target only on success and keep its mode, and
 * MakeTempFileName creates new private files. Each test works in its own scratch directory and
 * counts the entries there to show that no temporary file is left behind.
 */
#include "kvd/fileio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "kvd/error.h"
#include "scratch_dir.h"

namespace kvd {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return scratch_.File(name); }
  std::string Read(const char* name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  kvd::testing::ScratchDir scratch_;
  const fs::path dir_ = fs::path(scratch_.File("")).parent_path();
};

TEST_F(FileIoTest, LengthIsZeroForMissingEmptyOrNonRegularFiles) {
  std::ofstream(Path("empty"));
  std::ofstream(Path("five")) << "12345";
  EXPECT_EQ(GetFileLength(Path("missing").c_str()), 0);
  EXPECT_EQ(GetFileLength(Path("empty").c_str()), 0);
  // A directory reports length 0, the same as a missing file.
  EXPECT_EQ(GetFileLength(dir_.c_str()), 0);
  EXPECT_EQ(GetFileLength(Path("five").c_str()), 5);
}

TEST_F(FileIoTest, ReadFileHeadFillsOnlyWhatTheFileHolds) {
  std::ofstream(Path("abc")) << "abc";
  char buffer[6] = "#####";
  // The file holds only 3 of the 5 bytes asked for. The call still returns 1 and writes just those
  // 3, leaving the fourth '#' and the terminator in place.
  EXPECT_EQ(ReadFileHead(buffer, 5, Path("abc").c_str()), 1);
  EXPECT_STREQ(buffer, "abc##");
  EXPECT_EQ(ReadFileHead(buffer, 5, Path("missing").c_str()), 0);
}

TEST_F(FileIoTest, WriteWholeFileReplacesAtomicallyAndKeepsTheMode) {
  EXPECT_EQ(WriteWholeFile("x", 1, Path("no/such/dir/file").c_str()), 0);

  std::ofstream(Path("kept")) << "old contents";
  fs::permissions(Path("kept"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The contents are replaced while the owner and group bits set above stay, and the single
  // directory entry shows the temporary file was renamed or removed.
  EXPECT_EQ(WriteWholeFile("new", 3, Path("kept").c_str()), 1);
  EXPECT_EQ(Read("kept"), "new");
  EXPECT_EQ(fs::status(Path("kept")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(FileIoTest, AtomicFileWithoutCommitLeavesTheTargetAsItWas) {
  std::ofstream(Path("doc")) << "good";
  {
    // The data is written but never committed, so leaving the scope discards it.
    AtomicFile file(Path("doc"));
    file.Write({reinterpret_cast<const std::uint8_t*>("partial"), 7});
  }
  EXPECT_EQ(Read("doc"), "good");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
  EXPECT_THROW(AtomicFile(Path("no/such/dir/file")), Error);
}

TEST_F(FileIoTest, TempNamesAreNewPrivateEmptyFiles) {
  ::setenv("TMPDIR", dir_.c_str(), 1);
  std::string first, second;
  ASSERT_NE(MakeTempFileName(first), 0);
  ASSERT_NE(MakeTempFileName(second), 0);
  ::unsetenv("TMPDIR");
  EXPECT_NE(first, second);
  for (const auto& name : {first, second}) {
    EXPECT_EQ(fs::path(name).parent_path(), dir_);
    EXPECT_EQ(fs::path(name).filename().string().rfind("~TF", 0), 0u) << name;
    EXPECT_EQ(fs::file_size(name), 0u);
    // Only the owner may read and write the new file.
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
}

}  // namespace
}  // namespace kvd
