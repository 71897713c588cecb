// Test oracle: the LZSS codec written the plain way, one byte and one tree step at a time, with
// ints for every table entry. The fast codec must produce exactly the same bytes. Also used by the
// codec benchmark (as the straightforward baseline) and the decoder fuzz target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kvd::reference {

class LzssReferenceEncoder {
 public:
  // Runs binary-tree LZSS over a 4096-byte ring with matches of 3 to 18 bytes. Each ring position
  // is inserted into a tree rooted by its first byte. The output is groups made of a flag byte and
  // up to eight items.
  std::vector<std::uint8_t> Compress(std::span<const std::uint8_t> input) {
    std::vector<std::uint8_t> out;
    std::size_t next = 0;
    auto read = [&](int& c) {
      if (next == input.size()) return false;
      c = input[next++];
      return true;
    };

    // The 256 tree roots sit from kRingSize + 1 onward and start empty, and every ring position
    // starts outside the trees.
    for (int i = kRingSize + 1; i <= kRingSize + 256; ++i) right_[i] = kNil;
    for (int i = 0; i < kRingSize; ++i) parent_[i] = kNil;
    int s = 0;
    // Encoding starts at 4078 with spaces before that point and zeros after it, the same ring
    // ReferenceExpand starts with.
    int r = kRingSize - kMaxMatch;
    for (int i = 0; i < r; ++i) ring_[i] = ' ';
    for (int i = r; i < kRingSize + kMaxMatch - 1; ++i) ring_[i] = 0;

    int len = 0;
    int c = 0;
    while (len < kMaxMatch && read(c)) ring_[r + len++] = static_cast<std::uint8_t>(c);
    if (len == 0) return out;
    // Inserting the 18 all-space strings just before r lets the first input bytes match the
    // initial spaces.
    for (int i = 1; i <= kMaxMatch; ++i) InsertNode(r - i);
    InsertNode(r);

    // A flag byte plus at most eight two-byte matches makes 17 bytes.
    std::uint8_t group[17] = {0};
    int groupSize = 1;
    std::uint8_t mask = 1;
    do {
      // Near the end of the input the look-ahead can be shorter than the match found, so the match
      // is cut to fit.
      if (matchLength_ > len) matchLength_ = len;
      if (matchLength_ <= kThreshold) {
        matchLength_ = 1;
        group[0] |= mask;
        group[groupSize++] = ring_[r];
      } else {
        // Worked: position 4078 (0xFEE) with length 18 gives 0xEE, then 0xFF, which is the
        // position's high nibble above length minus 3.
        group[groupSize++] = static_cast<std::uint8_t>(matchPosition_);
        group[groupSize++] =
            static_cast<std::uint8_t>(((matchPosition_ >> 4) & 0xF0) | (matchLength_ - 3));
      }
      mask = static_cast<std::uint8_t>(mask << 1);
      if (mask == 0) {
        out.insert(out.end(), group, group + groupSize);
        group[0] = 0;
        groupSize = 1;
        mask = 1;
      }
      const int lastMatchLength = matchLength_;
      int i = 0;
      for (; i < lastMatchLength && read(c); ++i) {
        DeleteNode(s);
        ring_[s] = static_cast<std::uint8_t>(c);
        // The first 17 bytes are copied past the ring's end, so the comparisons at p + i, with i
        // up to 17, never need to wrap.
        if (s < kMaxMatch - 1) ring_[s + kRingSize] = static_cast<std::uint8_t>(c);
        s = (s + 1) & (kRingSize - 1);
        r = (r + 1) & (kRingSize - 1);
        InsertNode(r);
      }
      // Once the input runs out, the window keeps sliding while the look-ahead shrinks, and a
      // position is inserted only while bytes remain.
      while (i++ < lastMatchLength) {
        DeleteNode(s);
        s = (s + 1) & (kRingSize - 1);
        r = (r + 1) & (kRingSize - 1);
        if (--len) InsertNode(r);
      }
    } while (len > 0);
    if (groupSize > 1) out.insert(out.end(), group, group + groupSize);
    return out;
  }

 private:
  static constexpr int kRingSize = 4096;
  static constexpr int kMaxMatch = 18;
  static constexpr int kThreshold = 2;
  static constexpr int kNil = kRingSize;

  void InsertNode(int r) {
    // cmp starts positive so the first step leaves the root by its right side, the only side a
    // root uses.
    int cmp = 1;
    const std::uint8_t* key = &ring_[r];
    int p = kRingSize + 1 + key[0];
    right_[r] = left_[r] = kNil;
    matchLength_ = 0;
    for (;;) {
      if (cmp >= 0) {
        if (right_[p] != kNil) {
          p = right_[p];
        } else {
          right_[p] = r;
          parent_[r] = p;
          return;
        }
      } else {
        if (left_[p] != kNil) {
          p = left_[p];
        } else {
          left_[p] = r;
          parent_[r] = p;
          return;
        }
      }
      int i = 1;
      for (; i < kMaxMatch; ++i) {
        cmp = key[i] - ring_[p + i];
        if (cmp != 0) break;
      }
      if (i > matchLength_) {
        matchPosition_ = p;
        matchLength_ = i;
        // A full 18-byte match means the strings are equal, so r takes p's place in the tree below
        // and p leaves it.
        if (matchLength_ >= kMaxMatch) break;
      }
    }
    parent_[r] = parent_[p];
    left_[r] = left_[p];
    right_[r] = right_[p];
    parent_[left_[p]] = r;
    parent_[right_[p]] = r;
    if (right_[parent_[p]] == p) {
      right_[parent_[p]] = r;
    } else {
      left_[parent_[p]] = r;
    }
    parent_[p] = kNil;
  }

  void DeleteNode(int p) {
    if (parent_[p] == kNil) return;
    int q = 0;
    if (right_[p] == kNil) {
      q = left_[p];
    } else if (left_[p] == kNil) {
      q = right_[p];
    } else {
      // With two children, the node is replaced by its in-order predecessor, the rightmost node of
      // its left subtree.
      q = left_[p];
      if (right_[q] != kNil) {
        do {
          q = right_[q];
        } while (right_[q] != kNil);
        right_[parent_[q]] = left_[q];
        parent_[left_[q]] = parent_[q];
        left_[q] = left_[p];
        parent_[left_[p]] = q;
      }
      right_[q] = right_[p];
      parent_[right_[p]] = q;
    }
    parent_[q] = parent_[p];
    if (right_[parent_[p]] == p) {
      right_[parent_[p]] = q;
    } else {
      left_[parent_[p]] = q;
    }
    parent_[p] = kNil;
  }

  std::array<std::uint8_t, kRingSize + kMaxMatch - 1> ring_{};
  // One slot past the nodes is kNil, so writes such as parent_[left_[p]] on an absent child land
  // there.
  std::array<int, kRingSize + 1> left_{};
  // right_ also holds the 256 tree roots after the kNil slot.
  std::array<int, kRingSize + 257> right_{};
  std::array<int, kRingSize + 1> parent_{};
  int matchPosition_ = 0;
  int matchLength_ = 0;
};

inline std::vector<std::uint8_t> ReferenceCompress(std::span<const std::uint8_t> input) {
  return LzssReferenceEncoder{}.Compress(input);
}

// The ring decoder, byte by byte.
inline std::vector<std::uint8_t> ReferenceExpand(std::span<const std::uint8_t> input) {
  std::array<std::uint8_t, 4096> ring{};
  for (int i = 0; i < 4078; ++i) ring[i] = ' ';
  int r = 4078;
  std::vector<std::uint8_t> out;
  std::size_t next = 0;
  const std::size_t end = input.size();
  while (next < end) {
    const unsigned flags = input[next++];
    // Flag bits are read from lowest to highest, and a set bit means a literal. A truncated item
    // ends the output with what has been decoded so far.
    for (int bit = 0; bit < 8; ++bit) {
      if (flags & (1u << bit)) {
        if (next >= end) return out;
        const std::uint8_t c = input[next++];
        out.push_back(c);
        ring[r] = c;
        r = (r + 1) & 4095;
      } else {
        if (end - next < 2) return out;
        const int low = input[next++];
        const int high = input[next++];
        // Worked: low 0xEE and high 0xF3 give position 0xFEE = 4078 and length 3 + 3 = 6.
        const int position = low | ((high & 0xF0) << 4);
        const int length = (high & 0x0F) + 3;
        // Copying one byte at a time lets a match that overlaps the store position repeat bytes it
        // has just written.
        for (int k = 0; k < length; ++k) {
          const std::uint8_t c = ring[(position + k) & 4095];
          out.push_back(c);
          ring[r] = c;
          r = (r + 1) & 4095;
        }
      }
    }
  }
  return out;
}

}  // namespace kvd::reference
