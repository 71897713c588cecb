#!/usr/bin/env bash
# Sets up a fresh machine, builds everything with warnings as errors and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default
ctest --preset default -j"$(nproc)"
