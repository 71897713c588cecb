// File-to-file forms of the LZSS codec: the source is streamed through the coder into a target
// that replaces the old one only when complete.
#include <array>

#include "kvd/error.h"
#include "kvd/fileio.h"
#include "kvd/lzss.h"

namespace kvd {
namespace {

template <typename Coder>
int CodeFile(const char* source, const char* target) {
  try {
    InputFile in(source);
    AtomicFile out(target);
    Coder coder(out);
    std::array<std::uint8_t, 64 * 1024> chunk;
    while (const std::size_t got = in.Read(chunk.data(), chunk.size())) {
      coder.Update(ByteSpan(chunk.data(), got));
    }
    coder.Finish();
    out.Commit();
    return 1;
  } catch (const Error&) {
    return 0;
  }
}

}  // namespace

int LzssCompressFile(const char* source, const char* target) {
  return CodeFile<LzssEncoder>(source, target);
}

int LzssExpandFile(const char* source, const char* target) {
  return CodeFile<LzssDecoder>(source, target);
}

}  // namespace kvd
