#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs clang-tidy with .clang-tidy over every source file of src/, cli/ and c/ (the headers they
# include from include/hexolan, src, cli and c are checked with them) and fails on any finding
# (what CI runs). Installs clang-tidy when it is missing; the compile commands come from a
# configured build directory, BUILD_DIR (default build-tidy), which needs no build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --lint
build="${BUILD_DIR:-build-tidy}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DHEXOLAN_BUILD_TESTS=OFF \
  -DHEXOLAN_BUILD_EXAMPLES=OFF >/dev/null
mapfile -t files < <(git ls-files 'src/*.cpp' 'cli/*.cpp' 'c/*.cpp' ':!c/tests/*')
# Asio 1.74 finds C++20 coroutines (the service's connections) with clang only beside
# <experimental/coroutine>, which libstdc++ does not have; clang 14 has <coroutine>.
coroutines=(--extra-arg=-DBOOST_ASIO_HAS_CO_AWAIT=1)
# One file a process, as many at a time as there are cores; xargs fails when any of them does.
if printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet "${coroutines[@]}" 2>/dev/null; then
  echo "tidy: ${#files[@]} files as .clang-tidy has them"
else
  echo "tidy: findings above (.clang-tidy lists the checks and why some are left out)"
  exit 1
fi
