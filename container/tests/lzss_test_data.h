// Generated inputs of chosen compressibility for the LZSS tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kvd::testing {

// Selects which generator MakeTestData uses; kMixed interleaves the other four in chunks.
enum class DataKind { kRandom, kText, kRuns, kLongRepeats, kMixed };

inline std::string DataKindName(DataKind kind) {
  switch (kind) {
    case DataKind::kRandom:
      return "Random";
    case DataKind::kText:
      return "Text";
    case DataKind::kRuns:
      return "Runs";
    case DataKind::kLongRepeats:
      return "LongRepeats";
    case DataKind::kMixed:
      return "Mixed";
  }
  // Reached only for a value outside the five enumerators, such as one made by a cast.
  return "Unknown";
}

class TestRandom {
 public:
  // Seed 0 gives state 1 rather than the all-zero state, which the shift-xor steps in Next would
  // never leave; equal seeds always give equal sequences, which the tests' fixed digests rely on.
  explicit TestRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // Returns bits 16 to 47 of the 64-bit state after the three shift-xor steps.
    return static_cast<std::uint32_t>(state_ >> 16);
  }
  // Reduces Next modulo bound, so Below(16) gives 0 to 15.
  std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

inline void AppendRandom(std::vector<std::uint8_t>& out, TestRandom& rng, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out.push_back(static_cast<std::uint8_t>(rng.Next()));
}

// Appends exactly n bytes built from the 16 fixed fragments; the last fragment is cut short when
// it would pass n, and n = 0 appends nothing.
inline void AppendText(std::vector<std::uint8_t>& out, TestRandom& rng, std::size_t n) {
  static const char* const kWords[] = {"the ",
                                       "document ",
                                       "<p class=MsoNormal>",
                                       "</p>\r\n",
                                       "of ",
                                       "secure ",
                                       "<span lang=EN-US>",
                                       "</span>",
                                       "and ",
                                       "window ",
                                       "a ",
                                       "text ",
                                       "Table ",
                                       "=20",
                                       "font-size:10.5pt;",
                                       "  "};
  const std::size_t end = out.size() + n;
  while (out.size() < end) {
    // Below(16) matches the 16 entries of kWords, so every fragment can be chosen.
    const std::string word = kWords[rng.Below(16)];
    for (char c : word) {
      if (out.size() == end) break;
      out.push_back(static_cast<std::uint8_t>(c));
    }
  }
}

inline void AppendRuns(std::vector<std::uint8_t>& out, TestRandom& rng, std::size_t n) {
  const std::size_t end = out.size() + n;
  while (out.size() < end) {
    // Spaces and zero bytes are the ring's initial contents, so they exercise the start-up ring.
    static const std::uint8_t kBytes[] = {' ', 0x00, 'x', 0xFF, 'A'};
    const std::uint8_t c = kBytes[rng.Below(5)];
    // Each run is 1 to 40 copies of one byte value; the last run is clipped at end so exactly n
    // bytes are added.
    std::size_t length = 1 + rng.Below(40);
    while (length-- > 0 && out.size() < end) out.push_back(c);
  }
}

inline void AppendLongRepeats(std::vector<std::uint8_t>& out, TestRandom& rng, std::size_t n) {
  std::vector<std::uint8_t> unit;
  // The repeating unit is 1 to 300 random bytes, drawn before any output, so even n = 0 advances
  // rng.
  AppendRandom(unit, rng, 1 + rng.Below(300));
  for (std::size_t i = 0; i < n; ++i) {
    // The unit repeats cyclically: with a 3-byte unit, i = 4 takes unit[1].
    std::uint8_t c = unit[i % unit.size()];
    // About one byte in 200 is replaced by a random one, breaking long matches without removing
    // them; the replacement costs an extra draw from rng.
    if (rng.Below(200) == 0) c = static_cast<std::uint8_t>(rng.Next());
    out.push_back(c);
  }
}

// Equal kind, size and seed give equal bytes, since every choice comes from the one TestRandom
// seeded here.
inline std::vector<std::uint8_t> MakeTestData(DataKind kind, std::size_t size, std::uint64_t seed) {
  TestRandom rng(seed);
  std::vector<std::uint8_t> out;
  out.reserve(size);
  switch (kind) {
    case DataKind::kRandom:
      AppendRandom(out, rng, size);
      break;
    case DataKind::kText:
      AppendText(out, rng, size);
      break;
    case DataKind::kRuns:
      AppendRuns(out, rng, size);
      break;
    case DataKind::kLongRepeats:
      AppendLongRepeats(out, rng, size);
      break;
    case DataKind::kMixed:
      while (out.size() < size) {
        // Chunks are 1 to 3000 bytes, clipped to what remains: with size 5000 and 4200 already
        // written, a drawn 3000 becomes 800.
        const std::size_t n = std::min<std::size_t>(size - out.size(), 1 + rng.Below(3000));
        // Values 0 to 3 pick the generator; every chunk keeps drawing from the same rng, so the
        // chunk sequence is fixed by the seed.
        switch (rng.Below(4)) {
          case 0:
            AppendRandom(out, rng, n);
            break;
          case 1:
            AppendText(out, rng, n);
            break;
          case 2:
            AppendRuns(out, rng, n);
            break;
          default:
            AppendLongRepeats(out, rng, n);
            break;
        }
      }
      break;
  }
  return out;
}

}  // namespace kvd::testing
