// The LZSS encoder. Its output is fixed byte for byte by the binary-tree match finder: every ring
// position is inserted into the tree of its first byte, a node on the search path becomes the best
// match only when strictly longer than the best so far, and an 18-byte match replaces the older
// node. Speed comes from links that carry their node's next two bytes, from comparing eight bytes
// at a time, and from skipping searches whose outcome is already known; never from changing what a
// search finds.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "kvd/lzss.h"

namespace kvd {
namespace {

constexpr unsigned kRing = kLzssRingSize;
constexpr unsigned kMask = kRing - 1;
constexpr unsigned kMax = kLzssMaxMatch;
constexpr unsigned kMirror = kMax - 1;  // positions 0..16 are mirrored after the ring's end
constexpr unsigned kNil = kRing;        // empty child or parent; its parent entry is scratch
constexpr unsigned kRootBase = kRing + 1;
constexpr unsigned kSlots = kRootBase + 256;
constexpr unsigned kShortest = 3;  // a match must cover more than a literal's cost
constexpr std::size_t kOutChunk = 32 * 1024;
constexpr std::size_t kGroupMax = 1 + 8 * 2;

// Little-endian load, so that the first differing byte is the lowest set byte of a XOR.
std::uint64_t LoadLe64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// The word with its first byte most significant: compares as an integer the way the bytes
// compare in order.
std::uint64_t OrderKey(std::uint64_t littleEndian) {
  return __builtin_bswap64(littleEndian);
}

// A child link: the node's index in the low 16 bits and its string's bytes 1 and 2 above them,
// so most steps down a tree decide without reading the ring.
using Link = std::uint32_t;
constexpr Link kNilLink = kNil;

unsigned Index(Link link) {
  return link & 0xFFFF;
}

struct Match {
  unsigned position = 0;
  unsigned length = 0;
};

}  // namespace

struct LzssEncoder::State {
  explicit State(ByteSink& out) : sink(out) {
    for (unsigned i = kRootBase; i < kSlots; ++i) child[i][1] = kNilLink;
    parent.fill(kNil);
    std::fill(ring.begin(), ring.begin() + kLzssStart, ' ');
    std::fill(ring.begin() + kLzssStart, ring.end(), 0);
  }

  // Bytes 1 and 2 of the string at p, the first one most significant.
  unsigned Head(unsigned p) const { return (unsigned{ring[p + 1]} << 8) | ring[p + 2]; }
  Link LinkTo(unsigned p) const { return p | (Head(p) << 16); }
  Match Insert(unsigned r);
  void Delete(unsigned p);
  void Replace(unsigned p, unsigned r);
  void Prime();
  unsigned Emit();
  void PassOn();

  ByteSink& sink;
  // The ring and its mirror of positions 0..16, so an 18-byte string never wraps.
  std::array<std::uint8_t, kRing + kMirror> ring;
  // child[p][0] left, child[p][1] right; slots kRootBase + c hold the root of byte c's tree.
  std::array<std::array<Link, 2>, kSlots> child{};
  std::array<std::uint16_t, kRing + 1> parent;

  unsigned s = 0;
  unsigned r = kLzssStart;
  unsigned lookahead = 0;  // valid bytes at r; fills to 18, shrinks only once the input ended
  unsigned pending = 0;    // input bytes still to take before the next item is chosen
  bool primed = false;
  Match best;
  unsigned followOn = kNil;  // the node after the last full match, or none

  // Output not yet passed on; the current group is built in place at its end.
  std::array<std::uint8_t, kOutChunk + kGroupMax> output;
  std::size_t used = 0;
  std::size_t flagAt = 0;  // the current group's flag byte
  unsigned groupBit = 0;   // the current group's next item; 0: no group begun
};

Match LzssEncoder::State::Insert(unsigned r0) {
  // The 18-byte strings in a tree are distinct and do not change while there, so a search for a
  // string the tree holds ends at that one node, having changed nothing on the way. After a full
  // match at p, the string at r is most often the one at p + 1: if so, skip the search. The two
  // already share their first 17 bytes (the window moved on by one byte since, which neither
  // holds), so only the 18th needs comparing; the whole comparison would also read the byte just
  // stored, which stalls on the store.
  if (followOn != kNil && parent[followOn] != kNil &&
      ring[followOn + kMax - 1] == ring[r0 + kMax - 1]) {
    const unsigned p = followOn;
    Replace(p, r0);
    followOn = (p + 1) & kMask;
    return {p, kMax};
  }
  child[r0] = {kNilLink, kNilLink};
  const std::uint8_t* key = ring.data() + r0;
  // The key's head above a zero index: a link compares with it as its head does with the key's.
  const Link keyLink = Head(r0) << 16;
  const std::uint64_t key1 = LoadLe64(key + 1);
  const std::uint64_t key2 = LoadLe64(key + 9);
  const std::uint8_t key3 = key[17];
  const std::uint64_t order1 = OrderKey(key1);
  const std::uint64_t order2 = OrderKey(key2);

  unsigned p = kRootBase + key[0];
  unsigned right = 1;
  Match found;
  for (;;) {
    const Link link = child[p][right];
    if (Index(link) == kNil) {
      child[p][right] = LinkTo(r0);
      parent[r0] = static_cast<std::uint16_t>(p);
      followOn = kNil;
      return found;
    }
    p = Index(link);
    unsigned length;
    if ((link ^ keyLink) > 0xFFFF) {
      length = (link ^ keyLink) < 0x1000000 ? 2 : 1;
      right = keyLink > link;
    } else {
      const std::uint8_t* node = ring.data() + p;
      const std::uint64_t node1 = LoadLe64(node + 1);
      if (node1 != key1) {
        length = 1 + static_cast<unsigned>(std::countr_zero(node1 ^ key1)) / 8;
        right = order1 > OrderKey(node1);
      } else {
        const std::uint64_t node2 = LoadLe64(node + 9);
        if (node2 != key2) {
          length = 9 + static_cast<unsigned>(std::countr_zero(node2 ^ key2)) / 8;
          right = order2 > OrderKey(node2);
        } else if (node[17] != key3) {
          length = 17;
          right = key3 > node[17];
        } else {
          length = kMax;
        }
      }
    }
    const bool longer = length > found.length;
    found.position = longer ? p : found.position;
    found.length = longer ? length : found.length;
    if (length == kMax) break;
  }
  Replace(p, r0);
  followOn = (p + 1) & kMask;
  return found;
}

// r takes the place of p, an equal but older string that would leave the window first.
void LzssEncoder::State::Replace(unsigned p, unsigned r0) {
  const auto node = static_cast<std::uint16_t>(r0);
  const unsigned up = parent[p];
  parent[r0] = static_cast<std::uint16_t>(up);
  child[r0] = child[p];
  parent[Index(child[p][0])] = node;
  parent[Index(child[p][1])] = node;
  child[up][Index(child[up][1]) == p ? 1 : 0] = LinkTo(r0);
  parent[p] = kNil;
}

void LzssEncoder::State::Delete(unsigned p) {
  const unsigned up = parent[p];
  if (up == kNil) return;
  const Link left = child[p][0];
  const Link right = child[p][1];
  Link replacement;
  if (Index(left) == kNil || Index(right) == kNil) {
    replacement = Index(right) == kNil ? left : right;
  } else {
    replacement = left;
    unsigned q = Index(replacement);
    if (Index(child[q][1]) != kNil) {
      do {
        replacement = child[q][1];
        q = Index(replacement);
      } while (Index(child[q][1]) != kNil);
      const unsigned qUp = parent[q];
      child[qUp][1] = child[q][0];
      parent[Index(child[q][0])] = static_cast<std::uint16_t>(qUp);
      child[q][0] = child[p][0];
      parent[Index(child[p][0])] = static_cast<std::uint16_t>(q);
    }
    child[q][1] = child[p][1];
    parent[Index(child[p][1])] = static_cast<std::uint16_t>(q);
  }
  parent[Index(replacement)] = static_cast<std::uint16_t>(up);
  child[up][Index(child[up][1]) == p ? 1 : 0] = replacement;
  parent[p] = kNil;
}

// Inserts the 18 strings before the look-ahead, then the look-ahead itself, and chooses the first
// item.
void LzssEncoder::State::Prime() {
  primed = true;
  for (unsigned i = 1; i <= kMax; ++i) Insert(r - i);
  best = Insert(r);
  pending = Emit();
}

// Appends one item for the string at r and returns how many positions it covers.
unsigned LzssEncoder::State::Emit() {
  if (groupBit == 0) {
    flagAt = used;
    output[used++] = 0;
  }
  const unsigned length = std::min(best.length, lookahead);
  unsigned covered = 1;
  if (length < kShortest) {
    output[flagAt] = static_cast<std::uint8_t>(output[flagAt] | (1u << groupBit));
    output[used++] = ring[r];
  } else {
    output[used++] = static_cast<std::uint8_t>(best.position);
    output[used++] = static_cast<std::uint8_t>(((best.position >> 4) & 0xF0) | (length - 3));
    covered = length;
  }
  if (++groupBit == 8) {
    groupBit = 0;
    if (used >= kOutChunk) PassOn();
  }
  return covered;
}

void LzssEncoder::State::PassOn() {
  if (used > 0) sink.Write(ByteSpan(output.data(), used));
  used = 0;
}

LzssEncoder::LzssEncoder(ByteSink& out) : state_(std::make_unique<State>(out)) {}
LzssEncoder::~LzssEncoder() = default;

void LzssEncoder::Update(ByteSpan input) {
  State& st = *state_;
  std::size_t next = 0;
  if (!st.primed) {
    const std::size_t take = std::min<std::size_t>(kMax - st.lookahead, input.size());
    std::copy_n(input.begin(), take, st.ring.begin() + kLzssStart + st.lookahead);
    st.lookahead += static_cast<unsigned>(take);
    next = take;
    if (st.lookahead < kMax) return;
    st.Prime();
  }
  // Locals, since every byte stored into the ring could alias the members as far as the
  // compiler knows.
  unsigned s = st.s;
  unsigned r = st.r;
  unsigned pending = st.pending;
  for (; next < input.size(); ++next) {
    st.Delete(s);
    st.ring[s] = input[next];
    if (s < kMirror) st.ring[s + kRing] = input[next];
    s = (s + 1) & kMask;
    r = (r + 1) & kMask;
    const Match found = st.Insert(r);
    if (--pending == 0) {
      st.best = found;
      st.r = r;
      pending = st.Emit();
    }
  }
  st.s = s;
  st.r = r;
  st.pending = pending;
}

void LzssEncoder::Finish() {
  State& st = *state_;
  if (!st.primed) {
    if (st.lookahead == 0) return;
    st.Prime();
  }
  // The input has ended: the look-ahead shrinks by one per step, and no string is inserted once
  // it is empty.
  for (;;) {
    for (; st.pending > 0; --st.pending) {
      st.Delete(st.s);
      st.s = (st.s + 1) & kMask;
      st.r = (st.r + 1) & kMask;
      if (--st.lookahead > 0) st.best = st.Insert(st.r);
    }
    if (st.lookahead == 0) break;
    st.pending = st.Emit();
  }
  st.PassOn();
}

std::vector<std::uint8_t> LzssCompress(ByteSpan input) {
  VectorSink sink;
  sink.data().reserve(input.size() / 2);
  LzssEncoder encoder(sink);
  encoder.Update(input);
  encoder.Finish();
  return std::move(sink.data());
}

}  // namespace kvd
