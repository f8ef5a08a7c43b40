#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks Hexolan as a packager and an embedding developer meet it: a shared build installed
# into a temporary prefix, whose tool runs from there and against which two small programs
# build and run (one with CMake's find_package, one with pkg-config), and the Qt widget
# builds and passes its tests; then the Debian package, whose file list is checked. With
# --keep DIR the .deb is copied to DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
keep=""
if [ "${1:-}" = "--keep" ]; then keep="$2"; fi
scripts/install-deps.sh --package --qt
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs="$(nproc)"
common=(-DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DHEXOLAN_BUILD_TESTS=OFF -DHEXOLAN_BUILD_EXAMPLES=OFF)

echo "== install into a temporary prefix"
cmake -S . -B "$work/build" "${common[@]}" -DCMAKE_INSTALL_PREFIX="$work/prefix" >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
cmake --install "$work/build" >/dev/null
"$work/prefix/bin/hexolan" -d "INSTALLED" -o "$work/tool.png"
libdir="$(dirname "$(find "$work/prefix" -name 'libhexolan.so' | head -1)")"

echo "== the export macro of a shared library reaches what builds against it"
grep -q 'INTERFACE_COMPILE_DEFINITIONS "HEXOLAN_SHARED"' "$libdir/cmake/hexolan/hexolanTargets.cmake" ||
  { echo "the installed CMake targets do not define HEXOLAN_SHARED"; exit 1; }
grep -q '^Cflags: .* -DHEXOLAN_SHARED$' "$libdir/pkgconfig/hexolan.pc" ||
  { echo "hexolan.pc does not define HEXOLAN_SHARED"; exit 1; }

echo "== a consumer with find_package"
cmake -S examples/consumer -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/cmake-consumer" >/dev/null
"$work/cmake-consumer/consumer" "$work/cmake.png"

echo "== a consumer with pkg-config"
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046
c++ -std=c++20 examples/consumer/main.cpp $(pkg-config --cflags --libs hexolan) -Wl,-rpath,"$libdir" \
  -o "$work/pc-consumer"
"$work/pc-consumer" "$work/pc.png"
for png in tool cmake pc; do
  head -c 8 "$work/$png.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || { echo "$png.png is not a PNG"; exit 1; }
done

echo "== the Qt widget against the installed library"
cmake -S qt -B "$work/qt" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/qt" -j "$jobs" >/dev/null
QT_QPA_PLATFORM=offscreen ctest --test-dir "$work/qt" -j "$jobs" --output-on-failure -R '^Widget\.' | tail -n 3

echo "== the Debian package"
cmake -S . -B "$work/deb" "${common[@]}" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$work/deb" -j "$jobs" >/dev/null
(cd "$work/deb" && cpack -G DEB >/dev/null)
deb="$(ls "$work"/deb/hexolan_*.deb)"
dpkg-deb -c "$deb" | awk '{print $6}' > "$work/files"
arch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for f in ./usr/bin/hexolan "./usr/lib/$arch/libhexolan.so.0.2.0" "./usr/lib/$arch/libhexolan.so.0.2" \
  ./usr/include/hexolan/hexolan.hpp ./usr/include/hexolan/version.hpp "./usr/lib/$arch/pkgconfig/hexolan.pc" \
  "./usr/lib/$arch/cmake/hexolan/hexolanConfig.cmake" ./usr/share/man/man1/hexolan.1 \
  ./usr/share/bash-completion/completions/hexolan ./usr/share/doc/hexolan/copyright; do
  grep -qxF "$f" "$work/files" || { echo "the package lacks $f"; cat "$work/files"; exit 1; }
done
dpkg-deb -f "$deb" Package Version Depends
echo "package: $(basename "$deb"), $(wc -l < "$work/files") entries"
if [ -n "$keep" ]; then mkdir -p "$keep" && cp "$deb" "$keep/"; fi
