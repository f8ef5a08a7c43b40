#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Scale-out of `hexolan serve`: three identical instances behind HAProxy on loopback, each
# checked on /healthz. A load runs through the balancer; in its middle one instance is sent
# SIGTERM, finishes what it holds and exits 0, and the balancer's health check takes it out.
# Fails unless every request of the load was answered 200 (the balancer retries a request on a
# connection the stopped instance closed, so none is lost; at most the requests in flight on
# it, one a connection, are allowed to fail), the stopped instance exited 0, and the two left
# serve the requests that follow.
#
# Installs haproxy, wrk and curl when they are missing. BUILD_DIR (default build)
# holds the tool, built by scripts/test.sh or here.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
connections=16
scripts/install-deps.sh --service
if [ ! -x "$build/hexolan" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$(nproc)" --target hexolan_cli >/dev/null
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The port a server printed on its "listening on http://ADDR:PORT" line.
port_of() {
  for _ in $(seq 200); do
    if grep -q "listening on" "$1" 2>/dev/null; then
      grep -m1 "listening on" "$1" | sed -E 's/.*:([0-9]+)\/?$/\1/'
      return
    fi
    sleep 0.05
  done
  echo "scale: an instance did not start:" >&2
  cat "$1" >&2
  exit 1
}

ports=()
for k in 1 2 3; do
  "$build/hexolan" serve --listen 127.0.0.1:0 2>"$scratch/instance$k.log" &
  pids+=($!)
  ports+=("$(port_of "$scratch/instance$k.log")")
done
stopped_pid=${pids[1]}

front=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$scratch/haproxy.cfg" <<CFG
global
    maxconn 512
defaults
    mode http
    timeout connect 1s
    timeout client 10s
    timeout server 10s
    retries 3
    option redispatch 1
    retry-on all-retryable-errors
frontend symbols
    bind 127.0.0.1:$front
    default_backend instances
backend instances
    balance roundrobin
    option httpchk
    http-check send meth GET uri /healthz
    http-check expect status 200
    default-server check inter 200ms fall 1 rise 2
    server one 127.0.0.1:${ports[0]}
    server two 127.0.0.1:${ports[1]}
    server three 127.0.0.1:${ports[2]}
CFG
haproxy -c -q -f "$scratch/haproxy.cfg"
haproxy -db -f "$scratch/haproxy.cfg" >"$scratch/haproxy.log" 2>&1 &
pids+=($!)
url="http://127.0.0.1:$front/v1/symbol.png?data=SCALE%20OUT&dpi=200"
for _ in $(seq 100); do
  curl -sf -o /dev/null "$url" && break
  sleep 0.05
done

wrk -t4 -c"$connections" -d6s "$url" >"$scratch/wrk.txt" &
load=$!
sleep 3
kill -TERM "$stopped_pid"
status=0
wait "$stopped_pid" || status=$?
wait "$load"

requests=$(awk '/requests in/ {print $1}' "$scratch/wrk.txt")
non2xx=$(awk '/Non-2xx or 3xx responses:/ {print $NF}' "$scratch/wrk.txt")
socket=$(awk '/Socket errors:/ {gsub(",", ""); print $4 + $6 + $8 + $10}' "$scratch/wrk.txt")
failed=$(( ${non2xx:-0} + ${socket:-0} ))
echo "scale: $requests requests through 3 instances, one stopped by SIGTERM in the middle (exit $status): $failed failed"

after=0
for _ in $(seq 30); do
  code=$(curl -s -o /dev/null -w '%{http_code}' "$url")
  [ "$code" = 200 ] && after=$((after + 1))
done
echo "scale: after the stop, $after of 30 requests answered 200 by the two left"

ok=true
[ "$status" -eq 0 ] || { echo "scale: the stopped instance exited $status, not 0" >&2; ok=false; }
[ "$failed" -le "$connections" ] || { echo "scale: more requests failed than were in flight" >&2; ok=false; }
[ "$after" -eq 30 ] || { echo "scale: the instances left did not answer every request" >&2; ok=false; }
[ "${requests:-0}" -gt 0 ] || { echo "scale: the load made no requests" >&2; ok=false; }
if ! $ok; then
  cat "$scratch/wrk.txt" "$scratch/haproxy.log" "$scratch/instance2.log" >&2
  exit 1
fi
