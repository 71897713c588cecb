/*
 * Stores a viewer's web archive in a per-user directory that only the user may enter. The
 * directory is chosen from XDG_RUNTIME_DIR, TMPDIR or /tmp, created or narrowed to mode 0700, and
 * refused if someone else owns it. PrivateArchive then creates a hidden, uniquely named .mht file
 * with exclusive creation and writes through a 256 KiB buffer. The destructor deletes the file
 * unless Finish has flushed and closed it, so callers construct, Write any number of times, then
 * call Finish once.
 */
#include "archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "kvd/error.h"
#include "kvd/fileio.h"

namespace kvd::viewer {
namespace fs = std::filesystem;
namespace {

// 1 << 18 is 262144 bytes.
constexpr std::size_t kBufferSize = 1 << 18;
constexpr int kNameAttempts = 1000;

[[noreturn]] void Fail(const std::string& what, int error) {
  throw Error(ErrorCode::kWriteFailed, what + ": " + ErrnoText(error));
}

fs::path DirectoryCandidate() {
  // XDG_RUNTIME_DIR is used only when it is an absolute path. Otherwise the user id keeps users
  // apart, as in /tmp/kvdat-1000.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    return fs::path(runtime) / "kvdat";
  }
  const char* temp = std::getenv("TMPDIR");
  const fs::path base = temp && *temp == '/' ? temp : "/tmp";
  return base / ("kvdat-" + std::to_string(::geteuid()));
}

void WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // An interrupted write is retried, and a partial write moves on through the rest of the
      // data.
      if (errno == EINTR) continue;
      Fail("cannot write the archive", errno);
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

}  // namespace

fs::path PrivateArchiveDirectory() {
  const fs::path directory = DirectoryCandidate();
  // An existing directory is accepted here; its owner and mode are checked next.
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    Fail("cannot create " + directory.string(), errno);
  }
  // O_NOFOLLOW makes a symbolic link at the final name fail to open instead of being followed.
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail("cannot open " + directory.string(), errno);
  struct stat info = {};
  const bool owned = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
  // Ours alone: an older directory with wider rights is narrowed, anybody else's is refused.
  const bool isPrivate = owned && ((info.st_mode & 077) == 0 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  if (!isPrivate) {
    throw Error(ErrorCode::kWriteFailed, directory.string() + " is not a private directory");
  }
  return directory;
}

PrivateArchive::PrivateArchive() {
  const fs::path directory = PrivateArchiveDirectory();
  // Names count up from the tick value, one for each name already taken, for at most 1000 tries.
  // O_EXCL fails with EEXIST on an existing name, and any other error throws at once.
  const std::uint32_t tick = GetTickCount();
  for (int attempt = 0; attempt < kNameAttempts && fd_ < 0; ++attempt) {
    path_ = directory / ("." + std::to_string(tick + static_cast<std::uint32_t>(attempt)) + ".mht");
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0 && errno != EEXIST) Fail("cannot create " + path_.string(), errno);
  }
  // If all names were taken, this is reported as EEXIST.
  if (fd_ < 0) Fail("no free archive name in " + directory.string(), EEXIST);
  buffer_.reserve(kBufferSize);
}

PrivateArchive::~PrivateArchive() {
  if (fd_ >= 0) ::close(fd_);
  if (!finished_) RemoveArchive(path_);
}

void PrivateArchive::Write(ByteSpan bytes) {
  // The buffer is flushed first whenever the new bytes would overflow it, so bytes reach the file
  // in order. A chunk of at least the buffer size then bypasses the buffer.
  if (buffer_.size() + bytes.size() > kBufferSize) Flush();
  if (bytes.size() >= kBufferSize) {
    WriteAll(fd_, bytes.data(), bytes.size());
  } else {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  }
}

void PrivateArchive::Flush() {
  WriteAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
}

fs::path PrivateArchive::Finish() {
  Flush();
  // fd_ is cleared before closing so the destructor never closes it again. finished_ is set only
  // after a successful close, so a failed close still leaves the file to be deleted.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("cannot write the archive", errno);
  finished_ = true;
  return path_;
}

void RemoveArchive(const fs::path& path) {
  // An empty path is skipped, and a failed removal is ignored.
  if (path.empty()) return;
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace kvd::viewer
