// MD5 (RFC 1321). The 64 steps are written out so that every shift and constant is an immediate
// and the round functions use the forms with the shortest dependency on the newest word.
#include "kvd/md5.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "kvd/error.h"
#include "kvd/fileio.h"

namespace kvd {
namespace {

// Chaining words a fresh hasher starts from; Final restores them when it resets the object.
constexpr std::uint32_t kInit[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// memcpy allows unaligned input, and the swap on big-endian hosts makes every host read the word
// little-endian, as MD5 requires.
std::uint32_t LoadLe32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}

// Inverse of LoadLe32: the digest is the four state words, each written low byte first.
void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, sizeof v);
}

// One step: a = b + ((a + f(b, c, d) + x + t) <<< s).
template <int S>
void StepF(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xt) {
  // Equals (b & c) | (~b & d): where a bit of b is 1 the result is (c ^ d) ^ d = c, and where it
  // is 0 the result is 0 ^ d = d.
  a += xt + (((c ^ d) & b) ^ d);
  a = std::rotl(a, S) + b;
}

// G as two disjoint terms: the one without b can be added before b is known.
template <int S>
void StepG(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xt) {
  // A bit set in c & ~d needs d = 0 and a bit set in b & d needs d = 1, so no bit is ever in both
  // terms, and adding them gives their OR with no carries.
  a += xt + (c & ~d);
  a += b & d;
  a = std::rotl(a, S) + b;
}

template <int S>
void StepH(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xt) {
  // H is the bitwise parity of b, c and d.
  a += xt + (b ^ c ^ d);
  a = std::rotl(a, S) + b;
}

template <int S>
void StepI(std::uint32_t& a, std::uint32_t b, std::uint32_t c, std::uint32_t d, std::uint32_t xt) {
  a += xt + (c ^ (b | ~d));
  a = std::rotl(a, S) + b;
}

// Hashes count consecutive 64-byte blocks. The state stays in locals across blocks and is stored
// back once; a count of zero leaves it unchanged.
void Transform(std::uint32_t state[4], const std::uint8_t* blocks, std::size_t count) {
  std::uint32_t a = state[0];
  std::uint32_t b = state[1];
  std::uint32_t c = state[2];
  std::uint32_t d = state[3];
  for (; count > 0; --count, blocks += 64) {
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = LoadLe32(blocks + 4 * i);
    // Values from the start of the block, added back after the 64 steps.
    const std::uint32_t a0 = a, b0 = b, c0 = c, d0 = d;

    // Each step updates one register, in the order a, d, c, b, with the others passed rotated;
    // each message word is added to its constant here, before the step.
    StepF<7>(a, b, c, d, x[0] + 0xd76aa478);
    StepF<12>(d, a, b, c, x[1] + 0xe8c7b756);
    StepF<17>(c, d, a, b, x[2] + 0x242070db);
    StepF<22>(b, c, d, a, x[3] + 0xc1bdceee);
    StepF<7>(a, b, c, d, x[4] + 0xf57c0faf);
    StepF<12>(d, a, b, c, x[5] + 0x4787c62a);
    StepF<17>(c, d, a, b, x[6] + 0xa8304613);
    StepF<22>(b, c, d, a, x[7] + 0xfd469501);
    StepF<7>(a, b, c, d, x[8] + 0x698098d8);
    StepF<12>(d, a, b, c, x[9] + 0x8b44f7af);
    StepF<17>(c, d, a, b, x[10] + 0xffff5bb1);
    StepF<22>(b, c, d, a, x[11] + 0x895cd7be);
    StepF<7>(a, b, c, d, x[12] + 0x6b901122);
    StepF<12>(d, a, b, c, x[13] + 0xfd987193);
    StepF<17>(c, d, a, b, x[14] + 0xa679438e);
    StepF<22>(b, c, d, a, x[15] + 0x49b40821);

    StepG<5>(a, b, c, d, x[1] + 0xf61e2562);
    StepG<9>(d, a, b, c, x[6] + 0xc040b340);
    StepG<14>(c, d, a, b, x[11] + 0x265e5a51);
    StepG<20>(b, c, d, a, x[0] + 0xe9b6c7aa);
    StepG<5>(a, b, c, d, x[5] + 0xd62f105d);
    StepG<9>(d, a, b, c, x[10] + 0x02441453);
    StepG<14>(c, d, a, b, x[15] + 0xd8a1e681);
    StepG<20>(b, c, d, a, x[4] + 0xe7d3fbc8);
    StepG<5>(a, b, c, d, x[9] + 0x21e1cde6);
    StepG<9>(d, a, b, c, x[14] + 0xc33707d6);
    StepG<14>(c, d, a, b, x[3] + 0xf4d50d87);
    StepG<20>(b, c, d, a, x[8] + 0x455a14ed);
    StepG<5>(a, b, c, d, x[13] + 0xa9e3e905);
    StepG<9>(d, a, b, c, x[2] + 0xfcefa3f8);
    StepG<14>(c, d, a, b, x[7] + 0x676f02d9);
    StepG<20>(b, c, d, a, x[12] + 0x8d2a4c8a);

    StepH<4>(a, b, c, d, x[5] + 0xfffa3942);
    StepH<11>(d, a, b, c, x[8] + 0x8771f681);
    StepH<16>(c, d, a, b, x[11] + 0x6d9d6122);
    StepH<23>(b, c, d, a, x[14] + 0xfde5380c);
    StepH<4>(a, b, c, d, x[1] + 0xa4beea44);
    StepH<11>(d, a, b, c, x[4] + 0x4bdecfa9);
    StepH<16>(c, d, a, b, x[7] + 0xf6bb4b60);
    StepH<23>(b, c, d, a, x[10] + 0xbebfbc70);
    StepH<4>(a, b, c, d, x[13] + 0x289b7ec6);
    StepH<11>(d, a, b, c, x[0] + 0xeaa127fa);
    StepH<16>(c, d, a, b, x[3] + 0xd4ef3085);
    StepH<23>(b, c, d, a, x[6] + 0x04881d05);
    StepH<4>(a, b, c, d, x[9] + 0xd9d4d039);
    StepH<11>(d, a, b, c, x[12] + 0xe6db99e5);
    StepH<16>(c, d, a, b, x[15] + 0x1fa27cf8);
    StepH<23>(b, c, d, a, x[2] + 0xc4ac5665);

    StepI<6>(a, b, c, d, x[0] + 0xf4292244);
    StepI<10>(d, a, b, c, x[7] + 0x432aff97);
    StepI<15>(c, d, a, b, x[14] + 0xab9423a7);
    StepI<21>(b, c, d, a, x[5] + 0xfc93a039);
    StepI<6>(a, b, c, d, x[12] + 0x655b59c3);
    StepI<10>(d, a, b, c, x[3] + 0x8f0ccc92);
    StepI<15>(c, d, a, b, x[10] + 0xffeff47d);
    StepI<21>(b, c, d, a, x[1] + 0x85845dd1);
    StepI<6>(a, b, c, d, x[8] + 0x6fa87e4f);
    StepI<10>(d, a, b, c, x[15] + 0xfe2ce6e0);
    StepI<15>(c, d, a, b, x[6] + 0xa3014314);
    StepI<21>(b, c, d, a, x[13] + 0x4e0811a1);
    StepI<6>(a, b, c, d, x[4] + 0xf7537e82);
    StepI<10>(d, a, b, c, x[11] + 0xbd3af235);
    StepI<15>(c, d, a, b, x[2] + 0x2ad7d2bb);
    StepI<21>(b, c, d, a, x[9] + 0xeb86d391);

    a += a0;
    b += b0;
    c += c0;
    d += d0;
  }
  state[0] = a;
  state[1] = b;
  state[2] = c;
  state[3] = d;
}

}  // namespace

// A zero length means nothing is buffered in block_.
Md5::Md5() : state_{kInit[0], kInit[1], kInit[2], kInit[3]}, length_(0), block_{} {}

// length_ counts every byte ever passed, and held = length_ % 64 is how much of block_ is filled.
// With held 60 and 10 new bytes, 4 complete the block, which is hashed, and the other 6 are copied
// to the start of block_. Empty input hashes nothing.
void Md5::Update(ByteSpan bytes) {
  const std::uint8_t* data = bytes.data();
  std::size_t size = bytes.size();
  std::size_t held = length_ % 64;
  length_ += size;
  if (held > 0) {
    const std::size_t take = std::min(size, 64 - held);
    std::memcpy(block_ + held, data, take);
    data += take;
    size -= take;
    held += take;
    // The buffer is still not full, so every input byte was taken and there is nothing left to
    // hash.
    if (held < 64) return;
    Transform(state_, block_, 1);
  }
  // Whole blocks are hashed straight from the caller's memory.
  Transform(state_, data, size / 64);
  if (size % 64 > 0) std::memcpy(block_, data + size / 64 * 64, size % 64);
}

// Pads to a multiple of 64 bytes: 0x80, then zeros, then the bit length. With 10 bytes held,
// padding is 46, so 46 + 8 bytes fill the block; with 56 held, padding is 64 and 72 bytes end the
// next block, which is why tail has 72 bytes.
Digest Md5::Final() {
  const std::uint64_t bits = length_ * 8;
  std::uint8_t tail[72] = {0x80};
  const std::size_t held = length_ % 64;
  const std::size_t padding = (held < 56 ? 56 : 120) - held;
  // The bit length goes in low byte first, right after the padding.
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  Update(ByteSpan(tail, padding + 8));

  Digest digest;
  // After the digest is read, the object is reset, so it can hash a new message.
  for (int i = 0; i < 4; ++i) StoreLe32(digest.data() + 4 * i, state_[i]);
  *this = Md5();
  return digest;
}

// Always returns 1; digest must have room for the whole Digest.
int Md5Buffer(const void* data, std::size_t length, std::uint8_t* digest) {
  Md5 md5;
  md5.Update(ByteSpan(static_cast<const std::uint8_t*>(data), length));
  const Digest result = md5.Final();
  std::memcpy(digest, result.data(), result.size());
  return 1;
}

// Returns 0 when opening or reading raises an Error, and digest is not written then. A read of
// zero bytes ends the loop.
int Md5File(const char* path, std::uint8_t* digest) {
  try {
    InputFile in(path);
    Md5 md5;
    std::array<std::uint8_t, 64 * 1024> chunk;
    while (const std::size_t got = in.Read(chunk.data(), chunk.size())) {
      md5.Update(ByteSpan(chunk.data(), got));
    }
    const Digest result = md5.Final();
    std::memcpy(digest, result.data(), result.size());
    return 1;
  } catch (const Error&) {
    return 0;
  }
}

}  // namespace kvd
