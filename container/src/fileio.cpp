/*
 * Wraps POSIX files. InputFile opens a regular file and reads it in order or at given offsets.
 * AtomicFile buffers writes into a hidden temporary file beside the target, and Commit replaces
 * the target by fsync, close and rename. Failures throw Error with the path and errno text, and
 * the int-returning helpers turn that Error into 0.
 */
#include "kvd/fileio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "kvd/error.h"

namespace kvd {
namespace {

constexpr std::size_t kWriteBufferSize = 1 << 16;

// Writes all of data, retrying short writes; false with errno set on failure.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string Describe(const std::filesystem::path& path, int error) {
  return "\"" + path.string() + "\": " + ErrnoText(error);
}

}  // namespace

std::string ErrnoText(int error) {
  return std::strerror(error);
}

// Milliseconds since boot, counting time suspended, cut to 32 bits: the count wraps to 0 after 4
// 294 967 296 ms, about 49.7 days.
std::uint32_t GetTickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  const std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

int WriteWholeFile(const void* buffer, std::size_t count, const char* path) {
  try {
    AtomicFile file(path);
    file.Write({static_cast<const std::uint8_t*>(buffer), count});
    file.Commit();
    return 1;
  } catch (const Error&) {
    return 0;
  }
}

// Returns 1 even when the file is shorter than count. The rest of buffer is left as it was, and
// the number of bytes read is not reported.
int ReadFileHead(void* buffer, std::size_t count, const char* path) {
  try {
    InputFile file(path);
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t total = 0;
    while (total < count) {
      const std::size_t n = file.Read(out + total, count - total);
      if (n == 0) break;
      total += n;
    }
    return 1;
  } catch (const Error&) {
    return 0;
  }
}

// An unreadable file gives 0, the same as an empty one.
std::int64_t GetFileLength(const char* path) {
  try {
    return InputFile(path).size();
  } catch (const Error&) {
    return 0;
  }
}

// mkstemp creates the file, so the returned name already exists and must be removed by its user.
int MakeTempFileName(std::string& out) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/~TFXXXXXX";
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return 0;
  ::close(fd);
  out = pattern;
  return 1;
}

InputFile::InputFile(const std::filesystem::path& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw Error(ErrorCode::kUnreadable, "cannot open " + Describe(path, errno));
  struct stat info {};
  // Only regular files are accepted. A directory is reported as EISDIR, because fstat itself
  // succeeded.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
    const int error = errno;
    ::close(fd_);
    throw Error(ErrorCode::kUnreadable,
                "cannot read " + Describe(path, S_ISDIR(info.st_mode) ? EISDIR : error));
  }
  size_ = info.st_size;
}

InputFile::~InputFile() {
  ::close(fd_);
}

// pread leaves the file offset alone. Reaching the end before size bytes throws with EIO.
void InputFile::ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size) const {
  while (size > 0) {
    const ssize_t n = ::pread(fd_, data, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      throw Error(ErrorCode::kUnreadable, "cannot read " + Describe(path_, n == 0 ? EIO : errno));
    }
    data += n;
    offset += n;
    size -= static_cast<std::size_t>(n);
  }
}

std::size_t InputFile::Read(std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd_, data, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR)
      throw Error(ErrorCode::kUnreadable, "cannot read " + Describe(path_, errno));
  }
}

AtomicFile::AtomicFile(const std::filesystem::path& target, unsigned mode) : target_(target) {
  // The temporary file goes in the target's own directory, so rename replaces the target within
  // one file system.
  const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
  std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) throw Error(ErrorCode::kWriteFailed, "cannot write " + Describe(target, errno));
  temp_ = pattern;

  // mkstemp gives 0600; a new file gets the usual mode, a replaced one keeps its own.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    mode = existing.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  ::fchmod(fd_, mode);
  buffer_.reserve(kWriteBufferSize);
}

// fd_ is still open only when there was no successful Commit. The temporary file is then removed
// and the target is untouched.
AtomicFile::~AtomicFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

void AtomicFile::Write(ByteSpan bytes) {
  written_ += static_cast<std::int64_t>(bytes.size());
  // Bytes stay in the 64 KiB buffer while they fit; otherwise the buffer is flushed first to keep
  // order. With 60 000 bytes buffered, 10 000 more flush the 60 000 and become the new buffer,
  // while 70 000 would go straight to the file.
  if (buffer_.size() + bytes.size() <= kWriteBufferSize) {
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    return;
  }
  Flush();
  if (bytes.size() >= kWriteBufferSize) {
    if (!WriteAll(fd_, bytes.data(), bytes.size())) {
      throw Error(ErrorCode::kWriteFailed, "cannot write " + Describe(target_, errno));
    }
  } else {
    buffer_.assign(bytes.begin(), bytes.end());
  }
}

void AtomicFile::Flush() {
  if (!WriteAll(fd_, buffer_.data(), buffer_.size())) {
    throw Error(ErrorCode::kWriteFailed, "cannot write " + Describe(target_, errno));
  }
  buffer_.clear();
}

void AtomicFile::Commit() {
  Flush();
  // error ends up as the errno of whichever of fsync or close failed first. fd_ is cleared before
  // any throw so the destructor does not close it again, and the temporary file is removed here on
  // failure.
  const bool synced = ::fsync(fd_) == 0;
  int error = errno;
  const bool closed = ::close(fd_) == 0;
  if (synced) error = errno;
  fd_ = -1;
  if (!synced || !closed) {
    ::unlink(temp_.c_str());
    throw Error(ErrorCode::kWriteFailed, "cannot write " + Describe(target_, error));
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    error = errno;
    ::unlink(temp_.c_str());
    throw Error(ErrorCode::kWriteFailed, "cannot write " + Describe(target_, error));
  }
}

}  // namespace kvd
