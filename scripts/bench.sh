#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the benchmarks, beside the peer encoder (zint) when it is installed.
# Extra arguments go to Google Benchmark (e.g. --benchmark_filter=Paint). Without any, each
# benchmark is repeated nine times in random interleaving and reported by its median, so
# that a noisy neighbour on a shared machine weighs alike on ours and on the peer's.
# Where node and bwip-js are found (BWIPJS_DIR, default /tmp/bw, holding node_modules/bwip-js:
# `npm install bwip-js` there), bwip-js encodes the comparison's messages first
# (bench/bwipjs.js) and the tables have a bwip-js column.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DHEXOLAN_BUILD_BENCHMARKS=ON -DHEXOLAN_BUILD_TESTS=OFF
cmake --build build-bench -j "$(nproc)"
if [ "$#" -eq 0 ]; then
  set -- --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true
fi
bwipjs_dir="${BWIPJS_DIR:-/tmp/bw}"
if command -v node >/dev/null && [ -d "$bwipjs_dir/node_modules/bwip-js" ]; then
  requests="build-bench/bwipjs-requests.txt"
  results="build-bench/bwipjs-results.txt"
  build-bench/hexolan_bench --write-bwipjs-input="$requests"
  NODE_PATH="$bwipjs_dir/node_modules" node bench/bwipjs.js "$requests" "$results"
  set -- --bwipjs-results="$results" "$@"
else
  echo "bench: no node or no bwip-js in $bwipjs_dir/node_modules; the tables have no bwip-js column" >&2
fi
build-bench/hexolan_bench "$@"
