#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for SECONDS (default 60) from its committed corpus. New inputs go to a scratch
# directory, so the committed corpora stay small; a finding stops with its reproducer.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
scripts/install-deps.sh --fuzz
CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXOLAN_BUILD_FUZZERS=ON \
  -DHEXOLAN_BUILD_TESTS=OFF -DHEXOLAN_BUILD_EXAMPLES=OFF -DHEXOLAN_BUILD_C=OFF
cmake --build build-fuzz -j "$(nproc)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
for target in encode tilde primary paint settings batch batch_files unicode output decode image serve; do
  mkdir -p "$scratch/$target"
  echo "fuzz_$target: $seconds s"
  build-fuzz/fuzz/fuzz_$target -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$scratch/$target-" "$scratch/$target" "fuzz/corpus/$target" 2>&1 |
    grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Test unit written" || true
  if ls "$scratch/$target-"* >/dev/null 2>&1; then
    echo "fuzz_$target found a failing input:" && ls "$scratch/$target-"*
    exit 1
  fi
done
