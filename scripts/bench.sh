#!/usr/bin/env bash
# Builds and runs the benchmarks, beside the peer encoder (zint) when it is installed.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Paint).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHEXOLAN_BUILD_BENCHMARKS=ON -DHEXOLAN_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)"
build-bench/hexolan_bench "$@"
