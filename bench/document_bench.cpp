// Writing and reading whole documents: the packer's own work (compress, scramble, seal) and the
// viewer's (seal check, unscramble, expand), on web-archive-like inputs of 16 MB and 64 MB. The
// read reports how much its peak resident memory grew, which stays flat when the input grows.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench_data.h"
#include "kvd/document.h"
#include "kvd/fileio.h"

namespace {

namespace fs = std::filesystem;

const fs::path& WorkDir() {
  static const fs::path dir = [] {
    fs::path path = fs::temp_directory_path() / "kvd-document-bench";
    fs::create_directories(path);
    return path;
  }();
  return dir;
}

kvd::DocumentOptions Options() {
  kvd::DocumentOptions options;
  options.docPassword = "bench password";
  options.watermark = "watermark line\nsecond line";
  options.docKind = kvd::kDocWord;
  return options;
}

// The archive of the given size in MB, and the document made from it, as files.
fs::path ArchiveFile(int megabytes) {
  const fs::path path = WorkDir() / ("archive-" + std::to_string(megabytes) + ".mht");
  if (!fs::exists(path)) {
    const auto data = kvd::bench::MakeWebArchiveLikeData(std::size_t(megabytes) << 20, 7);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
  }
  return path;
}

fs::path DocumentFile(int megabytes) {
  const fs::path path = WorkDir() / ("document-" + std::to_string(megabytes) + ".kvd");
  if (!fs::exists(path)) kvd::WriteDocument(ArchiveFile(megabytes), path, Options(), {}, 0);
  return path;
}

// VmRSS or VmHWM of this process, in KiB.
long StatusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

void ReadDocument(const fs::path& path, kvd::ByteSink& out) {
  kvd::DocumentReader reader(path, {});
  reader.VerifySeal();
  reader.ReadHeader();
  reader.ExpandBody(std::string("bench password"), out);
}

void BM_WriteDocument(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  const fs::path archive = ArchiveFile(megabytes);
  const fs::path target = WorkDir() / "written.kvd";
  for (auto _ : state) kvd::WriteDocument(archive, target, Options(), {}, 0);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(archive)));
}

void BM_ReadDocument(benchmark::State& state) {
  const int megabytes = static_cast<int>(state.range(0));
  const fs::path document = DocumentFile(megabytes);
  long growth = 0;
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak at the current size
    const long before = StatusKiB("VmRSS");
    kvd::CountingSink out;
    ReadDocument(document, out);
    benchmark::DoNotOptimize(out.size());
    growth = std::max(growth, StatusKiB("VmHWM") - before);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fs::file_size(ArchiveFile(megabytes))));
  state.counters["peak_rss_growth_KiB"] = static_cast<double>(growth);
}

BENCHMARK(BM_WriteDocument)->Arg(16)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ReadDocument)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
