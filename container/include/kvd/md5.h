// MD5 (RFC 1321), built as the RFC's three steps: start, feed byte runs, finish.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kvd/bytes.h"

namespace kvd {

using Digest = std::array<std::uint8_t, 16>;

class Md5 {
 public:
  Md5();
  void Update(ByteSpan bytes);
  // Finishing gives the digest and clears the context for a new run.
  Digest Final();

 private:
  std::uint32_t state_[4];
  std::uint64_t length_;
  std::uint8_t block_[64];
};

// Always returns 1 and writes 16 bytes to digest.
int Md5Buffer(const void* data, std::size_t length, std::uint8_t* digest);
// Returns 0 (digest untouched) when the file cannot be opened or read, else 1.
int Md5File(const char* path, std::uint8_t* digest);

}  // namespace kvd
