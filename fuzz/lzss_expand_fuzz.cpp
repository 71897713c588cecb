// Fuzz target for the LZSS codec. Any byte sequence is a stream: the fast decoder must expand it
// exactly as the plain ring decoder does, whole and in pieces. The input is also compressed: the
// fast encoder must give the plain encoder's bytes, and they must expand back to the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../container/tests/lzss_reference.h"
#include "kvd/lzss.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Check(bool ok) {
  if (!ok) std::abort();
}

// Expands in three pieces cut where the input itself says, so that items and groups split
// anywhere.
Bytes ExpandInPieces(kvd::ByteSpan input) {
  kvd::VectorSink sink;
  kvd::LzssDecoder decoder(sink);
  const std::size_t first = input.empty() ? 0 : input[0] % (input.size() + 1);
  const std::size_t second = first + (input.size() - first) / 2;
  decoder.Update(input.subspan(0, first));
  decoder.Update(input.subspan(first, second - first));
  decoder.Update(input.subspan(second));
  decoder.Finish();
  return sink.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const kvd::ByteSpan input(data, size);
  const Bytes expanded = kvd::LzssExpand(input);
  Check(expanded == kvd::reference::ReferenceExpand(input));
  Check(ExpandInPieces(input) == expanded);

  const Bytes packed = kvd::LzssCompress(input);
  Check(packed == kvd::reference::ReferenceCompress(input));
  Check(kvd::LzssExpand(packed) == Bytes(input.begin(), input.end()));
  return 0;
}
