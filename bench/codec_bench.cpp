// Throughput of the codecs on a 16 MB web-archive-like input: LZSS compress and expand (beside the
// plain reference codec), MD5 and the XOR scrambling. The whole-buffer runs code into one output
// vector kept from run to run, so that they time the codec rather than the first touch of fresh
// pages. The streaming runs feed the coder 64 KiB pieces, drop its output, and report its peak
// heap use.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "../container/tests/lzss_reference.h"
#include "bench_data.h"
#include "kvd/lzss.h"
#include "kvd/md5.h"
#include "kvd/scramble.h"

namespace {

std::size_t g_liveHeap = 0;
std::size_t g_peakHeap = 0;

}  // namespace

// Heap accounting for the peak-memory figures; the benchmark is single-threaded.
void* operator new(std::size_t size) {
  void* p = std::malloc(std::max<std::size_t>(size, 1));
  if (p == nullptr) throw std::bad_alloc();
  g_liveHeap += malloc_usable_size(p);
  g_peakHeap = std::max(g_peakHeap, g_liveHeap);
  return p;
}
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_liveHeap -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kInputSize = 16 << 20;
constexpr std::size_t kPiece = 64 << 10;

const Bytes& Input() {
  static const Bytes input = kvd::bench::MakeWebArchiveLikeData(kInputSize, 1);
  return input;
}

const Bytes& Packed() {
  static const Bytes packed = kvd::LzssCompress(Input());
  return packed;
}

// Appends to a vector that keeps its capacity between runs.
class ReusedSink : public kvd::ByteSink {
 public:
  void Write(kvd::ByteSpan bytes) override {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
  }
  void Clear() { data_.clear(); }

 private:
  Bytes data_;
};

template <typename Coder>
void WholeBufferRun(benchmark::State& state, const Bytes& input) {
  ReusedSink sink;
  for (auto _ : state) {
    sink.Clear();
    Coder coder(sink);
    coder.Update(input);
    coder.Finish();
  }
}

void SetThroughput(benchmark::State& state, std::size_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerIteration));
}

void BM_LzssCompress(benchmark::State& state) {
  WholeBufferRun<kvd::LzssEncoder>(state, Input());
  SetThroughput(state, Input().size());
  state.counters["ratio"] = static_cast<double>(Packed().size()) / Input().size();
}

void BM_LzssCompressReference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kvd::reference::ReferenceCompress(Input()));
  SetThroughput(state, Input().size());
}

void BM_LzssExpand(benchmark::State& state) {
  WholeBufferRun<kvd::LzssDecoder>(state, Packed());
  SetThroughput(state, Input().size());
}

void BM_LzssExpandReference(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kvd::reference::ReferenceExpand(Packed()));
  SetThroughput(state, Input().size());
}

// Runs a streaming coder over the input in pieces and reports its peak heap use.
template <typename Coder>
void StreamingRun(benchmark::State& state, const Bytes& input) {
  std::size_t peak = 0;
  for (auto _ : state) {
    const std::size_t before = g_liveHeap;
    g_peakHeap = before;
    kvd::CountingSink sink;
    Coder coder(sink);
    for (std::size_t at = 0; at < input.size(); at += kPiece) {
      coder.Update(kvd::ByteSpan(input).subspan(at, std::min(kPiece, input.size() - at)));
    }
    coder.Finish();
    benchmark::DoNotOptimize(sink.size());
    peak = std::max(peak, g_peakHeap - before);
  }
  state.counters["peak_heap_KiB"] = static_cast<double>(peak) / 1024;
}

void BM_LzssCompressStreaming(benchmark::State& state) {
  StreamingRun<kvd::LzssEncoder>(state, Input());
  SetThroughput(state, Input().size());
}

void BM_LzssExpandStreaming(benchmark::State& state) {
  StreamingRun<kvd::LzssDecoder>(state, Packed());
  SetThroughput(state, Input().size());
}

void BM_Md5(benchmark::State& state) {
  kvd::Digest digest;
  for (auto _ : state) kvd::Md5Buffer(Input().data(), Input().size(), digest.data());
  benchmark::DoNotOptimize(digest);
  SetThroughput(state, Input().size());
}

void BM_XorScramble(benchmark::State& state) {
  kvd::Key key(static_cast<std::size_t>(state.range(0)));
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x3C + i);
  Bytes data = Input();
  for (auto _ : state) {
    kvd::XorScramble(data.data(), static_cast<std::int32_t>(data.size()), key);
    benchmark::ClobberMemory();
  }
  SetThroughput(state, data.size());
}

BENCHMARK(BM_LzssCompress)->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssCompressReference)->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssCompressStreaming)->MinTime(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssExpand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssExpandReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LzssExpandStreaming)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XorScramble)->Arg(2)->Arg(6)->Arg(7)->Arg(64)->Arg(259)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
