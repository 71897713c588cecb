// The private archive: the decrypted web archive that the browser displays. It lives only in a
// directory that belongs to the user alone (mode 0700), under the runtime directory that logout
// and reboot empty, is created exclusively with mode 0600 and has a hidden name ending in ".mht".
#pragma once

#include <filesystem>
#include <vector>

#include "kvd/bytes.h"

namespace kvd::viewer {

// $XDG_RUNTIME_DIR/kvdat, or without a runtime directory kvdat-<uid> in $TMPDIR (default /tmp).
// Created when missing; refused unless it is a real directory owned by the user. Throws
// Error(kWriteFailed).
std::filesystem::path PrivateArchiveDirectory();

// A new archive file, written in pieces. Until Finish returns, destroying it removes the file.
class PrivateArchive : public ByteSink {
 public:
  // Throws Error(kWriteFailed).
  PrivateArchive();
  ~PrivateArchive() override;
  PrivateArchive(const PrivateArchive&) = delete;
  PrivateArchive& operator=(const PrivateArchive&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void Write(ByteSpan bytes) override;
  // Writes what is buffered and closes the file, which from now on belongs to the caller.
  std::filesystem::path Finish();

 private:
  void Flush();

  std::filesystem::path path_;
  int fd_ = -1;
  bool finished_ = false;
  std::vector<std::uint8_t> buffer_;
};

// Removes an archive; an empty path or a missing file is no error.
void RemoveArchive(const std::filesystem::path& path);

}  // namespace kvd::viewer
