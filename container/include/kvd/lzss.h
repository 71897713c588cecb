// LZSS codec of the document body: a 4096-byte ring that starts with 4078 spaces and 18 zero
// bytes, matches of 3 to 18 bytes named by their absolute ring position, items grouped in eights
// under a flag byte. The encoder's binary-tree match finder fixes the output byte for byte.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "kvd/bytes.h"

namespace kvd {

constexpr unsigned kLzssRingSize = 4096;
constexpr unsigned kLzssStart = 4078;  // ring position of the first byte; 0..4077 start as spaces
constexpr unsigned kLzssMaxMatch = 18;

// Streaming encoder. Feed the whole input through Update, then call Finish once; the compressed
// stream goes to the sink as it is produced. Memory use is fixed (a few tens of kilobytes).
class LzssEncoder {
 public:
  explicit LzssEncoder(ByteSink& out);
  ~LzssEncoder();
  LzssEncoder(const LzssEncoder&) = delete;
  LzssEncoder& operator=(const LzssEncoder&) = delete;

  void Update(ByteSpan input);
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Streaming decoder. Accepts any byte sequence: a stream is never malformed, and a match item
// cut short by the end of the input is dropped. Output grows at most 9 times the input.
class LzssDecoder {
 public:
  explicit LzssDecoder(ByteSink& out);
  ~LzssDecoder();
  LzssDecoder(const LzssDecoder&) = delete;
  LzssDecoder& operator=(const LzssDecoder&) = delete;

  void Update(ByteSpan input);
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::vector<std::uint8_t> LzssCompress(ByteSpan input);
std::vector<std::uint8_t> LzssExpand(ByteSpan input);

// File to file. Return 1 on success; 0 when the source cannot be read or the target cannot be
// written. The target is replaced atomically: on failure an existing target is left as it was.
int LzssCompressFile(const char* source, const char* target);
int LzssExpandFile(const char* source, const char* target);

}  // namespace kvd
