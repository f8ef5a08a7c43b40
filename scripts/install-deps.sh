#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that building, testing (and, with --bench or --fuzz,
# benchmarking, fuzzing, the format and static checks; with --browser, the web page's test in
# a headless Chromium) need. Installs only what is missing.
set -euo pipefail

packages=(cmake make g++ libgtest-dev libgmock-dev libzxing-dev libcli11-dev nlohmann-json3-dev libboost-dev libdeflate-dev
  libpng-dev libjpeg-dev libtiff-dev libzint-dev file librsvg2-bin ghostscript python3 python3-pytest python3-zxing-cpp python3-pil unzip)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(libbenchmark-dev zint wrk curl) ;;
    --service) packages+=(haproxy wrk curl python3) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    --package) packages+=(pkg-config dpkg-dev file lintian binutils) ;;
    --lint) packages+=(clang-format clang-tidy) ;;
    --qt) packages+=(qt6-base-dev qt6-tools-dev qt6-tools-dev-tools libqt6opengl6-dev libqt6uitools6 libxkbcommon-dev
                     libgl-dev xvfb xauth) ;;
    --python) packages+=(python3-dev python3-pybind11 pybind11-dev python3-pytest python3-zxing-cpp python3-pil
                         python3-venv python3-pip python3-distributed) ;;
    --browser) packages+=(chromium chromium-driver python3-selenium python3-zxing-cpp python3-pil) ;;
    *) echo "usage: $0 [--bench] [--fuzz] [--package] [--lint] [--python] [--qt] [--service] [--browser]" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
