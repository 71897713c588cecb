#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a while (default 30 seconds), starting
# from the kept inputs. New crash inputs are written to build/fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
targets=(lzss_expand_fuzz document_reader_fuzz)
scripts/setup.sh
cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j"$(nproc)" --target "${targets[@]}"
mkdir -p build/fuzz/crashes
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  mkdir -p "$work"
  echo "fuzzing $target for ${seconds}s"
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=1024 \
    -artifact_prefix=build/fuzz/crashes/ -print_final_stats=1 "$work" "fuzz/corpus/$target" \
    2>&1 | tail -n 12
done
