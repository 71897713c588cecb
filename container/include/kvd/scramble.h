// The repeating-key XOR that hides every variable region of a document, and the keys built from
// the KeyPad setting and the passwords.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kvd/bytes.h"
#include "kvd/keypad.h"

namespace kvd {

// A key: at least one byte, no zero byte, at most 259 bytes.
using Key = std::vector<std::uint8_t>;

constexpr std::size_t kMaxPasswordBytes = 255;

// XORs byte i of the buffer with key[i mod key.size()]. Nothing happens for length <= 0. Its own
// inverse.
void XorScramble(std::uint8_t* buffer, std::int32_t length, const Key& key);

// The same transform over a stream cut into pieces: the key index carries on from one Apply to
// the next.
class XorStream {
 public:
  explicit XorStream(const Key& key);
  void Apply(std::uint8_t* data, std::size_t size);

 private:
  std::vector<std::uint8_t> pattern_;  // the key repeated to a multiple of its length
  std::size_t keyLength_;
  std::size_t offset_ = 0;  // position within one key period
};

// KeyPad, the slot, KeyPad. Throws Error(kTooLong) for a slot over 255 bytes and
// Error(kEncoding) for a slot holding a zero byte.
Key BuildKey(std::string_view slot, const KeyPad& pad);
// The key of a region: BuildKey(password) when one is required, else BuildKey(KeyPad).
Key RegionKey(const std::optional<std::string>& password, const KeyPad& pad);
// Throws the errors of BuildKey for a password that cannot form a key.
void CheckPassword(std::string_view password);

// Scrambles a whole file in place (atomically). 0 when the file is empty or cannot be read or
// written, else 1.
int XorScrambleFile(const char* path, const Key& key);

}  // namespace kvd
