// A private directory (mode 0700) for intermediate files that may hold a document's content.
// It goes, with everything in it, when the object goes, on every path out of its scope.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kvd::packer {

class PrivateDirectory {
 public:
  // Creates a new directory "<parent>/<prefix>XXXXXX" (mkdtemp). Nothing when it cannot.
  static std::optional<PrivateDirectory> Create(const std::filesystem::path& parent,
                                                const std::string& prefix);
  // $TMPDIR, else /tmp.
  static std::filesystem::path TemporaryFolder();

  PrivateDirectory(PrivateDirectory&& other) noexcept;
  PrivateDirectory& operator=(PrivateDirectory&&) = delete;
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  ~PrivateDirectory();

  const std::filesystem::path& path() const { return path_; }
  // Gives the directory up: it stays when the object goes (it was moved elsewhere).
  void Release() { path_.clear(); }

 private:
  explicit PrivateDirectory(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
};

}  // namespace kvd::packer
