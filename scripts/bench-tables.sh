#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prints the tables of docs/speed.md of codewords against the peers and of ECI capacity (Markdown),
# from one run of the comparison and capacity benchmarks (scripts/bench.sh builds and runs them;
# the rest of its output is dropped).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bench.sh --benchmark_filter='^(PeerCodewords|EciCapacity)' 2>/dev/null | sed -n '/^### /,$p'
