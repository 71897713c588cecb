/*
 * Creates a uniquely named directory with mkdtemp, which makes it with mode 0700, and removes it
 * with all its contents in the destructor; a moved-from or released object holds an empty path and
 * removes nothing.
 */
#include "privatedir.h"

#include <stdlib.h>

#include <cstdlib>
#include <system_error>

namespace kvd::packer {
namespace fs = std::filesystem;

std::optional<PrivateDirectory> PrivateDirectory::Create(const fs::path& parent,
                                                         const std::string& prefix) {
  // mkdtemp rewrites the trailing XXXXXX in place, so afterwards pattern holds the created path.
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  return PrivateDirectory(fs::path(pattern));
}

fs::path PrivateDirectory::TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp.
  return folder && *folder ? fs::path(folder) : fs::path("/tmp");
}

PrivateDirectory::PrivateDirectory(PrivateDirectory&& other) noexcept
    : path_(std::move(other.path_)) {
  // Cleared so that only the new owner removes the directory.
  other.path_.clear();
}

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  // Nothing can be reported from here; a directory that resists removal stays private (0700).
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

}  // namespace kvd::packer
