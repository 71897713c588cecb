// The LZSS encoder. Its output is fixed byte for byte by the binary-tree match finder: every ring
// position is inserted into the tree of its first byte, a node on the search path becomes the best
// match only when strictly longer than the best so far, and an 18-byte match replaces the older
// node. Speed comes from never changing what a search finds, only how fast it gets there: a search
// step decides without jumps (a search path turns left or right at random, so jumps mispredict),
// two searches into different trees run interleaved so that their chains of dependent loads
// overlap, and a search whose outcome is already known is skipped.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Eight bytes with the first most significant, so that words compare as the bytes do in order.
std::uint64_t LoadBe64(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
  return v;
}

// b when c holds, else a, without a jump.
unsigned Select(bool c, unsigned a, unsigned b) {
  return a ^ ((a ^ b) & (0u - static_cast<unsigned>(c)));
}

#if defined(__SSE2__)
__m128i Load128(const std::uint8_t* p) {
  __m128i v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
#endif

struct Match {
  unsigned position = 0;
  unsigned length = 0;
};

// One search down a tree for the string at a ring position. It only reads the tree; the string
// is linked in once the search has ended, below `node` or in its place on a full match.
struct Search {
  std::uint64_t high;  // bytes 1..8 of the string, big-endian
  std::uint64_t low;   // bytes 9..16
  std::uint8_t last;   // byte 17
#if defined(__SSE2__)
  __m128i middle;  // bytes 1..16 as they are, for counting equal bytes
#endif
  unsigned node;       // the node visited last, at first the tree's root slot
  unsigned side = 1;  // the side of it that the search went on to
  unsigned next;      // the node to visit next, or kNil when the search has ended
  bool full = false;
  int equal = -1;  // bytes after the first that the best match shares with the string
  unsigned position = 0;
};

}  // namespace

struct LzssEncoder::State {
  explicit State(ByteSink& out) : sink(out) {
    for (unsigned i = kRootBase; i < kSlots; ++i) child[i][1] = kNil;
    child[kNil] = {kNil, kNil};  // read, and rewritten unchanged, when a deleted node is a leaf
    parent.fill(kNil);
    std::fill(ring.begin(), ring.begin() + kLzssStart, ' ');
    std::fill(ring.begin() + kLzssStart, ring.end(), 0);
  }

  void Take(std::uint8_t c);
  bool CanPair() const;
  Match Insert(unsigned r0);
  bool InsertFollowOn(unsigned r0, Match& found);
  Match InsertBySearch(unsigned r0);
  void InsertPairBySearch(unsigned r0, Match& first, Match& second);
  Search Start(unsigned r0) const;
  void Step(Search& w) const;
  void StepLast(Search& w, unsigned q) const;
  unsigned EqualBytes(const Search& w, const std::uint8_t* node) const;
  void Follow(Search& w, unsigned q) const;
  static void KeepLonger(Search& w, int equal, unsigned q);
  Match Link(const Search& w, unsigned r0);
  void Delete(unsigned p);
  void Replace(unsigned p, unsigned r);
  void Prime();
  void Choose(unsigned at, const Match& found);
  unsigned Emit(unsigned at, const Match& found);
  void PassOn();

  ByteSink& sink;
  // The ring and its mirror of positions 0..16, so an 18-byte string never wraps.
  std::array<std::uint8_t, kRing + kMirror> ring;
  // child[p][0] left, child[p][1] right; slots kRootBase + c hold the root of byte c's tree.
  std::array<std::array<std::uint16_t, 2>, kSlots> child{};
  std::array<std::uint16_t, kRing + 1> parent;

  unsigned s = 0;
  unsigned r = kLzssStart;
  unsigned lookahead = 0;  // valid bytes at r; fills to 18, shrinks only once the input ended
  unsigned pending = 0;    // positions still to insert before the next item is chosen
  bool primed = false;
  unsigned followOn = kNil;  // the node after the last full match, or none

  // Output not yet passed on; the current group is built in place at its end.
  std::array<std::uint8_t, kOutChunk + kGroupMax> output;
  std::size_t used = 0;
  std::size_t flagAt = 0;  // the current group's flag byte
  unsigned groupBit = 0;   // the current group's next item; 0: no group begun
};

// Deletes the oldest string, stores the input byte in its place and moves the window on.
void LzssEncoder::State::Take(std::uint8_t c) {
  if (parent[s] != kNil) Delete(s);
  ring[s] = c;
  if (s < kMirror) ring[s + kRing] = c;
  s = (s + 1) & kMask;
  r = (r + 1) & kMask;
}

// Whether the strings at r and r + 1 can be searched for together, r + 1 before r is linked in:
// they belong to different trees, and the deletion due before the second insertion leaves the
// first one's tree alone. The byte stored for r + 1 lies beyond every string the first search
// reads, and the second search forgoes the follow-on shortcut, which changes no result.
bool LzssEncoder::State::CanPair() const {
  return ring[r] != ring[r + 1] && (parent[s] == kNil || ring[s] != ring[r]);
}

Match LzssEncoder::State::Insert(unsigned r0) {
  Match found;
  if (InsertFollowOn(r0, found)) return found;
  return InsertBySearch(r0);
}

// The 18-byte strings in a tree are distinct and do not change while there, so a search for a
// string the tree holds ends at that one node, having changed nothing on the way. After a full
// match at p, the string at r is most often the one at p + 1: if so, skip the search. All 18
// bytes are compared: the window may have moved over either string since the match, and near the
// end of the input the look-ahead holds stale bytes.
bool LzssEncoder::State::InsertFollowOn(unsigned r0, Match& found) {
  if (followOn == kNil || parent[followOn] == kNil ||
      std::memcmp(&ring[followOn], &ring[r0], kMax) != 0) {
    return false;
  }
  const unsigned p = followOn;
  Replace(p, r0);
  followOn = (p + 1) & kMask;
  found = {p, kMax};
  return true;
}

Match LzssEncoder::State::InsertBySearch(unsigned r0) {
  Search w = Start(r0);
  while (w.next != kNil) Step(w);
  return Link(w, r0);
}

// Searches for the strings at r0 and r0 + 1, which lie in different trees, a step of each in
// turn.
void LzssEncoder::State::InsertPairBySearch(unsigned r0, Match& first, Match& second) {
  const unsigned r1 = (r0 + 1) & kMask;
  Search a = Start(r0);
  Search b = Start(r1);
  for (;;) {
    if (a.next == kNil) break;
    Step(a);
    if (b.next == kNil) break;
    Step(b);
  }
  while (a.next != kNil) Step(a);
  while (b.next != kNil) Step(b);
  first = Link(a, r0);
  second = Link(b, r1);
}

Search LzssEncoder::State::Start(unsigned r0) const {
  const std::uint8_t* key = ring.data() + r0;
  Search w;
  w.high = LoadBe64(key + 1);
  w.low = LoadBe64(key + 9);
  w.last = key[kMax - 1];
#if defined(__SSE2__)
  w.middle = Load128(key + 1);
#endif
  w.node = kRootBase + key[0];
  w.next = child[w.node][1];
  return w;
}

// Visits w.next: its match length, and the child to go on to.
inline void LzssEncoder::State::Step(Search& w) const {
  const unsigned q = w.next;
  const unsigned equal = EqualBytes(w, ring.data() + q);
  if (equal == 16) [[unlikely]] return StepLast(w, q);
  Follow(w, q);
  KeepLonger(w, static_cast<int>(equal), q);
}

// Bytes 1..16 agree: byte 17 decides.
void LzssEncoder::State::StepLast(Search& w, unsigned q) const {
  const std::uint8_t last = ring[q + kMax - 1];
  w.node = q;
  w.side = w.last > last;
  w.next = child[q][w.side];
  KeepLonger(w, last == w.last ? 17 : 16, q);
  if (last == w.last) {
    w.full = true;
    w.next = kNil;
  }
}

// How many of bytes 1..16 of the node's string lead with the same bytes as the key's.
unsigned LzssEncoder::State::EqualBytes(const Search& w, const std::uint8_t* node) const {
#if defined(__SSE2__)
  const __m128i bytes = Load128(node + 1);
  const auto same = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, w.middle)));
  return static_cast<unsigned>(__builtin_ctz(same ^ 0x1FFFF));  // bit 16 set: never zero
#else
  const std::uint64_t high = LoadBe64(node + 1) ^ w.high;
  if (high != 0) return static_cast<unsigned>(std::countl_zero(high)) / 8;
  return 8 + static_cast<unsigned>(std::countl_zero(LoadBe64(node + 9) ^ w.low)) / 8;
#endif
}

// Goes on to the right child of q when the key's bytes 1..16 order after the node's, else to the
// left one. On x86-64 with a conditional move: compilers turn the choice into a jump, which
// mispredicts half the time.
void LzssEncoder::State::Follow(Search& w, unsigned q) const {
  const std::uint8_t* node = ring.data() + q;
  w.node = q;
#if defined(__x86_64__) && defined(__GNUC__)
  std::uint32_t kids;  // both children, the left one in the low half
  std::memcpy(&kids, child[q].data(), sizeof kids);
  unsigned next = kids & 0xFFFF;
  std::uint64_t high = LoadBe64(node + 1);
  std::uint8_t side;
  asm("cmp %[keyLow], %[low]\n\t"
      "sbb %[keyHigh], %[high]\n\t"  // borrows when the node's bytes are the smaller
      "cmovc %[right], %[next]\n\t"
      "setc %[side]"
      : [next] "+r"(next), [high] "+r"(high), [side] "=r"(side)
      : [low] "r"(LoadBe64(node + 9)), [keyLow] "rm"(w.low), [keyHigh] "rm"(w.high),
        [right] "r"(kids >> 16)
      : "cc");
  w.side = side;
  w.next = next;
#else
  const std::uint64_t high = LoadBe64(node + 1);
  w.side = high != w.high ? w.high > high : w.low > LoadBe64(node + 9);
  w.next = child[q][w.side];
#endif
}

// Makes q the best match if it is strictly longer; a conditional move on x86-64, as above.
void LzssEncoder::State::KeepLonger(Search& w, int equal, unsigned q) {
#if defined(__x86_64__) && defined(__GNUC__)
  int best = w.equal;
  unsigned position = w.position;
  asm("cmp %[best], %[equal]\n\t"
      "cmovg %[equal], %[best]\n\t"
      "cmovg %[q], %[position]"
      : [best] "+r"(best), [position] "+r"(position)
      : [equal] "r"(equal), [q] "r"(q)
      : "cc");
  w.equal = best;
  w.position = position;
#else
  if (equal > w.equal) {
    w.equal = equal;
    w.position = q;
  }
#endif
}

// Links the string at r0 in where the search ended and returns its best match. Inline, so that
// finished searches need not be stored first.
inline Match LzssEncoder::State::Link(const Search& w, unsigned r0) {
  const unsigned p = w.node;
  if (w.full) {
    Replace(p, r0);
    followOn = (p + 1) & kMask;
  } else {
    child[r0] = {kNil, kNil};
    child[p][w.side] = static_cast<std::uint16_t>(r0);
    parent[r0] = static_cast<std::uint16_t>(p);
    followOn = kNil;
  }
  return {w.position, static_cast<unsigned>(w.equal) + 1};
}

// r takes the place of p, an equal but older string that would leave the window first.
void LzssEncoder::State::Replace(unsigned p, unsigned r0) {
  const auto node = static_cast<std::uint16_t>(r0);
  const unsigned up = parent[p];
  parent[r0] = static_cast<std::uint16_t>(up);
  child[r0] = child[p];
  parent[child[p][0]] = node;
  parent[child[p][1]] = node;
  child[up][child[up][1] == p ? 1 : 0] = node;
  parent[p] = kNil;
}

void LzssEncoder::State::Delete(unsigned p) {
  const unsigned up = parent[p];
  if (up == kNil) return;  // never inserted, or replaced by an equal string
  const unsigned left = child[p][0];
  const unsigned right = child[p][1];
  unsigned q;
  if ((left != kNil) & (right != kNil) & (child[left][1] != kNil)) {
    // The predecessor, the rightmost node of the left subtree, takes p's place.
    q = child[left][1];
    while (child[q][1] != kNil) q = child[q][1];
    const unsigned qUp = parent[q];
    child[qUp][1] = child[q][0];
    parent[child[q][0]] = static_cast<std::uint16_t>(qUp);
    child[q][0] = static_cast<std::uint16_t>(left);
    parent[left] = static_cast<std::uint16_t>(q);
    child[q][1] = static_cast<std::uint16_t>(right);
    parent[right] = static_cast<std::uint16_t>(q);
  } else {
    // The only child takes p's place, or the left one if it has no right child: then p's right
    // subtree becomes its right subtree. Without jumps, since these cases come about equally
    // often.
    q = Select(left == kNil, left, right);
    const unsigned qRight = Select((q == left) & (right != kNil), child[q][1], right);
    child[q][1] = static_cast<std::uint16_t>(qRight);
    parent[qRight] = static_cast<std::uint16_t>(q);
  }
  parent[q] = static_cast<std::uint16_t>(up);
  child[up][child[up][1] == p ? 1 : 0] = static_cast<std::uint16_t>(q);
  parent[p] = kNil;
}

// Inserts the 18 strings before the look-ahead, then the look-ahead itself, and chooses the first
// item.
void LzssEncoder::State::Prime() {
  primed = true;
  for (unsigned i = 1; i <= kMax; ++i) Insert(r - i);
  pending = Emit(r, Insert(r));
}

// Counts off one inserted position; once the last item is covered, the match found at `at`
// becomes the next item.
void LzssEncoder::State::Choose(unsigned at, const Match& found) {
  if (--pending == 0) pending = Emit(at, found);
}

// Appends one item for the string at `at` and returns how many positions it covers.
unsigned LzssEncoder::State::Emit(unsigned at, const Match& found) {
  if (groupBit == 0) {
    flagAt = used;
    output[used++] = 0;
  }
  const unsigned length = std::min(found.length, lookahead);
  unsigned covered = 1;
  if (length < kShortest) {
    output[flagAt] = static_cast<std::uint8_t>(output[flagAt] | (1u << groupBit));
    output[used++] = ring[at];
  } else {
    output[used++] = static_cast<std::uint8_t>(found.position);
    output[used++] = static_cast<std::uint8_t>(((found.position >> 4) & 0xF0) | (length - 3));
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
  while (next < input.size()) {
    st.Take(input[next++]);
    const unsigned r0 = st.r;
    Match first;
    if (st.InsertFollowOn(r0, first)) {
      st.Choose(r0, first);
    } else if (next < input.size() && st.CanPair()) {
      st.Take(input[next++]);
      Match second;
      st.InsertPairBySearch(r0, first, second);
      st.Choose(r0, first);
      st.Choose(st.r, second);
    } else {
      st.Choose(r0, st.InsertBySearch(r0));
    }
  }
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
    Match found;
    for (; st.pending > 0; --st.pending) {
      st.Delete(st.s);
      st.s = (st.s + 1) & kMask;
      st.r = (st.r + 1) & kMask;
      if (--st.lookahead > 0) found = st.Insert(st.r);
    }
    if (st.lookahead == 0) break;
    st.pending = st.Emit(st.r, found);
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
