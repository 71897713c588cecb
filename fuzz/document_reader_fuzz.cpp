// Feeds arbitrary bytes to the document reader as a file: every step must either succeed or throw
// kvd::Error, never read out of bounds or allocate from an unchecked length.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "kvd/document.h"
#include "kvd/error.h"

namespace {

std::string WriteInput(const std::uint8_t* data, std::size_t size) {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/kvdfuzzXXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = WriteInput(data, size);
  try {
    kvd::DocumentReader reader(path, kvd::KeyPad{});
    // The seal is not required: a forged document can carry a valid MD5, so every later step must
    // be safe on its own.
    try {
      reader.VerifySeal();
    } catch (const kvd::Error&) {
    }
    reader.ReadHeader();
    const std::optional<std::string> password = std::string("pw");
    try {
      reader.ReadWatermark(password);
    } catch (const kvd::Error&) {
    }
    kvd::CountingSink sink;
    reader.ExpandBody(password, sink);
  } catch (const kvd::Error&) {
  }
  ::unlink(path.c_str());
  return 0;
}
