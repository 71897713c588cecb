// Whole-file helpers, temporary names, the tick counter, and the file primitives the codecs and
// the document reader and writer stand on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "kvd/bytes.h"

namespace kvd {

// Replaces the file at path with count bytes of buffer, atomically. 1 written; 0 when the file
// cannot be written (an existing file is then left as it was).
int WriteWholeFile(const void* buffer, std::size_t count, const char* path);
// Reads up to count bytes from the file's start. 1 read; 0 when it cannot be opened or read.
// A shorter file fills only the front of the buffer.
int ReadFileHead(void* buffer, std::size_t count, const char* path);
// Size of an existing readable regular file; 0 when it cannot be opened or is not a regular file.
std::int64_t GetFileLength(const char* path);
// Creates a new empty file (mode 0600) named "~TF" plus a unique suffix in $TMPDIR (default /tmp)
// and writes its full path to out. Non-zero on success, 0 on failure.
int MakeTempFileName(std::string& out);

// Milliseconds since the system started, 32 bits, wrapping.
std::uint32_t GetTickCount();

// Error text of an errno value, for messages.
std::string ErrnoText(int error);

// A file opened read-only, read at explicit offsets. Throws Error(kUnreadable).
class InputFile {
 public:
  explicit InputFile(const std::filesystem::path& path);
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  std::int64_t size() const { return size_; }
  // Reads exactly size bytes at offset; throws Error(kUnreadable) when it cannot.
  void ReadAt(std::int64_t offset, std::uint8_t* data, std::size_t size) const;
  // Reads up to size bytes from the current position; 0 at the end.
  std::size_t Read(std::uint8_t* data, std::size_t size);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  std::int64_t size_ = 0;
};

// Writes a file that appears at its path only when complete. The bytes go to a temporary file in
// the same directory; Commit() flushes it and renames it over the target. Destroyed without a
// commit, it removes the temporary file and leaves the target as it was. Throws
// Error(kWriteFailed).
class AtomicFile : public ByteSink {
 public:
  // mode applies to a new file (umask is honoured); an existing target's mode is kept.
  explicit AtomicFile(const std::filesystem::path& target, unsigned mode = 0666);
  ~AtomicFile() override;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(ByteSpan bytes) override;
  std::int64_t written() const { return written_; }
  void Commit();

 private:
  void Flush();

  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  std::int64_t written_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace kvd
