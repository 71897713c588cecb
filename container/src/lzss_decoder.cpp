// The LZSS decoder. Output is produced into a flat buffer whose front holds the last 4096 bytes
// (at the start, the ring's initial zeros and spaces in ring order), so a match is a copy from a
// distance and never wraps. Whole groups are decoded without bounds checks when the input holds
// them; the rest goes through a byte-at-a-time state machine that carries over between pieces.
#include <algorithm>
#include <cstring>
#include <vector>

#include "kvd/lzss.h"

namespace kvd {
namespace {

constexpr std::size_t kHistory = kLzssRingSize;
constexpr std::size_t kChunk = 64 * 1024;
constexpr std::size_t kGroupOutput = 8 * kLzssMaxMatch;
constexpr std::size_t kGroupInput = 1 + 8 * 2;
constexpr std::size_t kOvershoot = 32;  // wide copies may write this far past a match's end
constexpr unsigned kNeedFlags = 1;      // flag register with only its end marker left

void Copy8(std::uint8_t* to, const std::uint8_t* from) {
  std::memcpy(to, from, 8);
}

}  // namespace

struct LzssDecoder::State {
  explicit State(ByteSink& out) : sink(out), buffer(kHistory + kChunk + kOvershoot) {
    // Buffer index kHistory - k holds ring position kLzssStart - k: 18 zero bytes (positions
    // 4078..4095), then the 4078 spaces of positions 0..4077.
    const std::size_t zeros = kLzssRingSize - kLzssStart;
    std::fill(buffer.begin(), buffer.begin() + zeros, 0);
    std::fill(buffer.begin() + zeros, buffer.begin() + kHistory, ' ');
  }

  // Distance back from the write position to the byte at the given ring position, 1..4096: the
  // write position itself still holds the byte 4096 back.
  std::size_t Distance(unsigned position) const {
    return ((written + kLzssStart - position - 1) & (kLzssRingSize - 1)) + 1;
  }

  void Literal(std::uint8_t c) {
    buffer[at++] = c;
    ++written;
  }

  void Match(unsigned low, unsigned high) {
    const unsigned position = low | ((high & 0xF0) << 4);
    const unsigned length = (high & 0x0F) + 3;
    std::uint8_t* to = buffer.data() + at;
    const std::uint8_t* from = to - Distance(position);
    if (to - from >= 8) {
      Copy8(to, from);
      Copy8(to + 8, from + 8);
      Copy8(to + 16, from + 16);
    } else {
      for (unsigned k = 0; k < length; ++k) to[k] = from[k];
    }
    at += length;
    written += length;
  }

  // Keeps room for a whole group of output, passing on what is done and keeping the history.
  void MakeRoom() {
    if (at + kGroupOutput > kHistory + kChunk) PassOn();
  }

  void PassOn() {
    if (at == kHistory) return;
    sink.Write(ByteSpan(buffer.data() + kHistory, at - kHistory));
    std::memmove(buffer.data(), buffer.data() + at - kHistory, kHistory);
    at = kHistory;
  }

  const std::uint8_t* DecodeGroups(const std::uint8_t* in, const std::uint8_t* end);
  void DecodeByte(std::uint8_t byte);

  ByteSink& sink;
  std::vector<std::uint8_t> buffer;
  std::size_t at = kHistory;  // next output byte's index in buffer
  unsigned written = 0;       // output count modulo the ring size is all that matters
  unsigned flags = kNeedFlags;
  int matchLow = -1;  // first byte of a match item whose second byte has not arrived
};

// Decodes whole groups while the input holds one; returns where it stopped.
const std::uint8_t* LzssDecoder::State::DecodeGroups(const std::uint8_t* in,
                                                     const std::uint8_t* end) {
  while (static_cast<std::size_t>(end - in) >= kGroupInput) {
    MakeRoom();
    unsigned group = *in++;
    if (group == 0xFF) {
      Copy8(buffer.data() + at, in);
      in += 8;
      at += 8;
      written += 8;
      continue;
    }
    for (int item = 0; item < 8; ++item, group >>= 1) {
      if (group & 1) {
        Literal(*in++);
      } else {
        Match(in[0], in[1]);
        in += 2;
      }
    }
  }
  return in;
}

void LzssDecoder::State::DecodeByte(std::uint8_t byte) {
  if (matchLow >= 0) {
    MakeRoom();
    Match(static_cast<unsigned>(matchLow), byte);
    matchLow = -1;
    flags >>= 1;
  } else if (flags == kNeedFlags) {
    flags = 0x100u | byte;
  } else if (flags & 1) {
    MakeRoom();
    Literal(byte);
    flags >>= 1;
  } else {
    matchLow = byte;
  }
}

LzssDecoder::LzssDecoder(ByteSink& out) : state_(std::make_unique<State>(out)) {}
LzssDecoder::~LzssDecoder() = default;

void LzssDecoder::Update(ByteSpan input) {
  State& st = *state_;
  const std::uint8_t* in = input.data();
  const std::uint8_t* end = in + input.size();
  // Finish a group begun in an earlier piece one byte at a time.
  while (in != end && (st.flags != kNeedFlags || st.matchLow >= 0)) st.DecodeByte(*in++);
  in = st.DecodeGroups(in, end);
  while (in != end) st.DecodeByte(*in++);
}

void LzssDecoder::Finish() {
  state_->PassOn();
}

std::vector<std::uint8_t> LzssExpand(ByteSpan input) {
  VectorSink sink;
  LzssDecoder decoder(sink);
  decoder.Update(input);
  decoder.Finish();
  return std::move(sink.data());
}

}  // namespace kvd
