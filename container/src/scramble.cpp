// Repeating-key XOR and the keys built from KeyPad and the passwords. The key is laid out
// repeatedly in a pattern whose length is a multiple of the key's, so a buffer is XORed with the
// pattern a word at a time whatever the key's length.
#include "kvd/scramble.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include "kvd/error.h"
#include "kvd/fileio.h"

namespace kvd {
namespace {

constexpr std::size_t kMinPattern = 1024;

void XorBytes(std::uint8_t* data, const std::uint8_t* pattern, std::size_t size) {
  std::size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    std::uint64_t d[4];
    std::uint64_t p[4];
    std::memcpy(d, data + i, sizeof d);
    std::memcpy(p, pattern + i, sizeof p);
    for (int k = 0; k < 4; ++k) d[k] ^= p[k];
    std::memcpy(data + i, d, sizeof d);
  }
  for (; i < size; ++i) data[i] ^= pattern[i];
}

}  // namespace

XorStream::XorStream(const Key& key) : keyLength_(key.size()) {
  if (key.empty()) throw std::invalid_argument("scrambling key is empty");
  // One extra key length, so a window of the period length fits from any key index.
  const std::size_t periods = (kMinPattern + keyLength_ - 1) / keyLength_ + 1;
  pattern_.reserve(periods * keyLength_);
  for (std::size_t i = 0; i < periods; ++i) pattern_.insert(pattern_.end(), key.begin(), key.end());
}

void XorStream::Apply(std::uint8_t* data, std::size_t size) {
  const std::size_t period = pattern_.size() - keyLength_;
  while (size > 0) {
    const std::size_t n = std::min(size, period);
    XorBytes(data, pattern_.data() + offset_, n);
    data += n;
    size -= n;
    offset_ = (offset_ + n) % keyLength_;
  }
}

void XorScramble(std::uint8_t* buffer, std::int32_t length, const Key& key) {
  if (length <= 0) return;
  XorStream(key).Apply(buffer, static_cast<std::size_t>(length));
}

void CheckPassword(std::string_view password) {
  if (password.size() > kMaxPasswordBytes) {
    throw Error(ErrorCode::kTooLong, "password longer than 255 bytes");
  }
  if (password.find('\0') != std::string_view::npos) {
    throw Error(ErrorCode::kEncoding, "password contains a zero byte");
  }
}

Key BuildKey(std::string_view slot, const KeyPad& pad) {
  CheckPassword(slot);
  Key key;
  key.reserve(slot.size() + 2 * pad.bytes.size());
  key.insert(key.end(), pad.bytes.begin(), pad.bytes.end());
  key.insert(key.end(), slot.begin(), slot.end());
  key.insert(key.end(), pad.bytes.begin(), pad.bytes.end());
  return key;
}

Key RegionKey(const std::optional<std::string>& password, const KeyPad& pad) {
  return BuildKey(password ? std::string_view(*password) : pad.view(), pad);
}

int XorScrambleFile(const char* path, const Key& key) {
  try {
    InputFile in(path);
    if (in.size() <= 0) return 0;
    AtomicFile out(path);
    XorStream stream(key);
    std::array<std::uint8_t, 64 * 1024> chunk;
    while (const std::size_t got = in.Read(chunk.data(), chunk.size())) {
      stream.Apply(chunk.data(), got);
      out.Write(ByteSpan(chunk.data(), got));
    }
    out.Commit();
    return 1;
  } catch (const Error&) {
    return 0;
  }
}

}  // namespace kvd
