#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# PNG requests per second of `hexolan serve` against the peer bwip-js's own HTTP handler
# (bench/http/bwipjs-server.js: bwipjs.request in a Node http server), both on loopback on
# this machine, in one run, loaded by wrk: first as fast as 16 connections go, then paced at
# about half of each server's own throughput for the 99th-percentile latency. The same
# symbol (HELLO WORLD, mode 4) at about the same size (ours at 200 dpi, 222 x 214 pixels;
# the peer's at scale 2, 210 x 200). Prints a Markdown table.
#
# Needs node, wrk (installed when missing) and bwip-js: BWIPJS_DIR (default
# /tmp/bw) holding node_modules/bwip-js (`npm install bwip-js` there); this script installs it
# there when it is missing. DURATION (seconds, default 10) per run.
set -euo pipefail
cd "$(dirname "$0")/.."
duration="${DURATION:-10}"
connections=16
bwipjs_dir="${BWIPJS_DIR:-/tmp/bw}"
scripts/install-deps.sh --bench
command -v node >/dev/null || { echo "bench-http: node is missing" >&2; exit 2; }
if [ ! -d "$bwipjs_dir/node_modules/bwip-js" ]; then
  mkdir -p "$bwipjs_dir"
  npm install --silent --prefix "$bwipjs_dir" bwip-js@4 >&2
fi

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target hexolan_cli >/dev/null

scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Waits for LINE-PATTERN in FILE and prints the port at its end.
port_from() {
  local file=$1 pattern=$2
  for _ in $(seq 100); do
    if grep -q "$pattern" "$file" 2>/dev/null; then
      grep -m1 "$pattern" "$file" | sed -E 's/.*[:[:space:]]([0-9]+)\/?$/\1/'
      return
    fi
    sleep 0.05
  done
  echo "bench-http: the server did not start:" >&2
  cat "$file" >&2
  exit 1
}

build/hexolan serve --listen 127.0.0.1:0 2>"$scratch/ours.log" &
pids+=($!)
ours_port=$(port_from "$scratch/ours.log" "listening on")
NODE_PATH="$bwipjs_dir/node_modules" node bench/http/bwipjs-server.js 0 >"$scratch/peer.log" 2>&1 &
pids+=($!)
peer_port=$(port_from "$scratch/peer.log" "listening on")

ours_url="http://127.0.0.1:$ours_port/v1/symbol.png?data=HELLO%20WORLD&dpi=200"
peer_url="http://127.0.0.1:$peer_port/?bcid=maxicode&text=HELLO%20WORLD&scale=2"
# Both answer a PNG before anything is timed.
for url in "$ours_url" "$peer_url"; do
  curl -sf "$url" -o "$scratch/check.png" || { echo "bench-http: no PNG from $url" >&2; exit 1; }
  file "$scratch/check.png" | grep -q 'PNG image data' || { echo "bench-http: $url did not answer a PNG" >&2; exit 1; }
done

# Requests per second of one wrk run: load(URL, PACE_MS) prints "RPS P50 P99" (ms).
load() {
  local out
  out=$(PACE_MS=$2 wrk -t4 -c"$connections" -d"${duration}s" --latency -s bench/http/paced.lua "$1")
  if echo "$out" | grep -qE 'Non-2xx|Socket errors'; then
    echo "bench-http: errors under load:" >&2
    echo "$out" >&2
    exit 1
  fi
  local rps p50 p99
  rps=$(echo "$out" | awk '/^Requests\/sec:/ {print $2}')
  p50=$(echo "$out" | awk '$1 == "50%" {print $2}')
  p99=$(echo "$out" | awk '$1 == "99%" {print $2}')
  echo "$rps $p50 $p99"
}
# wrk's latencies ("812.00us", "1.20ms", "2.01s") in milliseconds.
ms() {
  awk -v v="$1" 'BEGIN { n = v + 0; if (v ~ /us$/) n /= 1000; else if (v ~ /[0-9]s$/ && v !~ /ms$/) n *= 1000; printf "%.2f", n }'
}
# The pace that offers about half of RPS over the connections.
half_pace() { awk -v r="$1" -v c="$connections" 'BEGIN { printf "%d", (2 * c * 1000 / r) < 1 ? 1 : (2 * c * 1000 / r) }'; }

read -r ours_rps _ _ < <(load "$ours_url" 0)
read -r peer_rps _ _ < <(load "$peer_url" 0)
read -r ours_half ours_p50 ours_p99 < <(load "$ours_url" "$(half_pace "$ours_rps")")
read -r peer_half peer_p50 peer_p99 < <(load "$peer_url" "$(half_pace "$peer_rps")")

echo "HTTP bench, $(date -u +%F), $(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo
echo "| PNG of HELLO WORLD, loopback, wrk ${duration} s | hexolan serve | bwip-js handler (Node, one process) | ratio |"
echo "|---|---:|---:|---:|"
awk -v a="$ours_rps" -v b="$peer_rps" -v c="$connections" \
  'BEGIN { printf "| requests/s at %d connections | %.0f | %.0f | %.1f× |\n", c, a, b, a / b }'
awk -v a="$ours_half" -v b="$peer_half" 'BEGIN { printf "| paced load (about half of each one'"'"'s own) | %.0f/s | %.0f/s | |\n", a, b }'
awk -v a="$(ms "$ours_p50")" -v b="$(ms "$peer_p50")" 'BEGIN { printf "| median latency there | %.2f ms | %.2f ms | |\n", a, b }'
awk -v a="$(ms "$ours_p99")" -v b="$(ms "$peer_p99")" 'BEGIN { printf "| 99th percentile latency there | %.2f ms | %.2f ms | |\n", a, b }'
