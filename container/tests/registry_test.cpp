/*
 * Tests the registry store functions against a store located by the KVD_REGISTRY_ROOT variable,
 * which each test points at a per-process temporary directory. Results follow one scale: 1 for
 * success, 0 for a missing value or a refused request on an existing key, and -1 for a missing key
 * or a store that cannot be reached or read.
 */
#include "kvd/registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kvd {
namespace {

namespace fs = std::filesystem;

class RegistryTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrent test binaries apart; removing first clears anything an
    // earlier run left behind.
    root_ = fs::temp_directory_path() / ("kvd-registry-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    ::setenv("KVD_REGISTRY_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KVD_REGISTRY_ROOT");
    fs::remove_all(root_);
  }
  fs::path root_;
};

TEST_F(RegistryTest, ReadResultsTellMissingKeyFromMissingValue) {
  std::string value = "untouched";
  // -1 because the key does not exist yet, unlike the 0 results below where the key exists.
  EXPECT_EQ(RegReadValue("SOFTWARE\\Classes\\.kvd", "", value), -1);
  ASSERT_EQ(RegWriteString("SOFTWARE\\Classes\\.kvd", "", "velto document"), 1);
  EXPECT_EQ(RegReadValue("SOFTWARE\\Classes\\.kvd", "", value), 1);
  EXPECT_EQ(value, "velto document");
  EXPECT_EQ(RegReadValue("SOFTWARE\\Classes\\.kvd", "other", value), 0);
  // A limit of 5 is smaller than the 14-byte stored value, so the read fails with 0.
  EXPECT_EQ(RegReadValue("SOFTWARE\\Classes\\.kvd", "", value, 5), 0);  // longer than the buffer
  EXPECT_EQ(RegReadValue("SOFTWARE\\Classes", "", value), 0);           // created as a parent
}

TEST_F(RegistryTest, WritesCreateParentsAndKeepAwkwardTextIntact) {
  const std::string key =
      "SOFTWARE\\Classes\\application/msword\\shell\\转换为KVD安全文档(&C)\\command";
  const std::string command = "/opt/kvd bin/KvdMaker /o \"%1\"\nsecond=line 100%";
  ASSERT_EQ(RegWriteString(key, "", command), 1);
  ASSERT_EQ(RegWriteString(key, "a=b", "named"), 1);
  std::string value;
  EXPECT_EQ(RegReadValue(key, "", value), 1);
  EXPECT_EQ(value, command);
  EXPECT_EQ(RegReadValue(key, "a=b", value), 1);
  EXPECT_EQ(value, "named");
  // Only direct children are listed, and the slash stays part of one key name rather than acting
  // as a separator.
  EXPECT_EQ(RegListSubkeys("SOFTWARE\\Classes"), std::vector<std::string>{"application/msword"});
  EXPECT_EQ(RegListSubkeys("SOFTWARE\\Classes\\application/msword\\shell"),
            std::vector<std::string>{"转换为KVD安全文档(&C)"});
}

TEST_F(RegistryTest, DeleteGoesInnermostFirstAndCreatesAMissingParent) {
  const std::string shell = "SOFTWARE\\Classes\\Word.Document.8\\shell";
  ASSERT_EQ(RegWriteString(shell + "\\verb\\command", "", "cmd"), 1);
  // A key that still has subkeys cannot be deleted, so removal has to go innermost first.
  EXPECT_EQ(RegDeleteSubkey(shell, "verb"), 0);  // still has "command"
  EXPECT_EQ(RegDeleteSubkey(shell + "\\verb", "command"), 1);
  EXPECT_EQ(RegDeleteSubkey(shell, "verb"), 1);
  EXPECT_TRUE(RegListSubkeys(shell).empty());

  // Removing what was never there: the parent appears, the delete fails, and the next step
  // removes the parent again.
  EXPECT_EQ(RegDeleteSubkey(shell + "\\never", "command"), 0);
  EXPECT_EQ(RegListSubkeys(shell), std::vector<std::string>{"never"});
  EXPECT_EQ(RegDeleteSubkey(shell, "never"), 1);
  EXPECT_TRUE(RegListSubkeys(shell).empty());
}

TEST_F(RegistryTest, AStoreThatCannotBeReachedGivesMinusOne) {
  fs::create_directories(root_.parent_path());
  // A regular file occupies the store's directory path, so nothing under it can be created.
  std::ofstream(root_.string()) << "a file where the store's directory should be";
  std::string value;
  EXPECT_EQ(RegWriteString("A", "", "x"), -1);
  EXPECT_EQ(RegReadValue("A", "", value), -1);
  EXPECT_EQ(RegDeleteSubkey("A", "B"), -1);
}

TEST_F(RegistryTest, ADamagedStoreIsNeitherReadNorOverwritten) {
  fs::create_directories(root_);
  // A value line before any key header makes the store unreadable; the write must fail without
  // rewriting the file.
  std::ofstream(root_ / "store") << "value line outside any key\n";
  EXPECT_EQ(RegWriteString("A", "", "x"), -1);
  std::ifstream in(root_ / "store");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "value line outside any key");
}

}  // namespace
}  // namespace kvd
