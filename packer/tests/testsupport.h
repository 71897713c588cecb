// Helpers of the packer's tests: a scratch folder, whole-file reads and writes, recorded
// message boxes, and the web archive read back out of a document.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/messagebox.h"
#include "privatedir.h"

namespace kvd::packer::testing {

inline PrivateDirectory Scratch() {
  return std::move(*PrivateDirectory::Create(PrivateDirectory::TemporaryFolder(), "kvdmaker-t-"));
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Points TMPDIR at a new folder for the object's life, so that a test sees all a run leaves there.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::filesystem::path& path) : path_(path) {
    std::filesystem::create_directory(path_);
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~TemporaryFolder() { unsetenv("TMPDIR"); }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  bool Empty() const { return std::filesystem::is_empty(path_); }

 private:
  std::filesystem::path path_;
};

struct Shown {
  std::string text;
  std::string caption;
  desktop::MessageIcon icon;
  bool operator==(const Shown&) const = default;
};

class RecordedMessages : public desktop::MessageBox {
 public:
  void Show(const std::string& text, const std::string& caption,
            desktop::MessageIcon icon) override {
    shown.push_back({text, caption, icon});
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& box : shown) texts.push_back(box.text);
    return texts;
  }
  std::vector<Shown> shown;
};

// The decoded parts of a web archive by their file names, the page first in order.
struct ArchiveParts {
  std::vector<std::string> names;
  std::map<std::string, std::string> bytes;
  std::map<std::string, std::string> types;
};
ArchiveParts ParseArchive(const std::string& mhtml);

// The web archive inside a document at path.
std::string WebArchiveOf(const std::filesystem::path& document,
                         const std::optional<std::string>& password);

}  // namespace kvd::packer::testing
