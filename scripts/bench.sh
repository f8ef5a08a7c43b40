#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the benchmarks, beside the peer encoder (zint) when it is installed.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Paint). Without any, each
# benchmark is repeated nine times in random interleaving and reported by its median, so
# that a noisy neighbour on a shared machine weighs alike on ours and on the peer's.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHEXOLAN_BUILD_BENCHMARKS=ON -DHEXOLAN_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)"
if [ "$#" -eq 0 ]; then
  set -- --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
fi
build-bench/hexolan_bench "$@"
