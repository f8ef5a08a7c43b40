#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks Hexolan as a packager and an embedding developer meet it.
# 1. A shared build with the widget, installed with `cmake --install --prefix` into a
#    temporary prefix: the tool runs from there, and programs build against it from that
#    prefix alone (CMake's find_package, pkg-config, the widget and its Qt consumer).
# 2. A static library installed the same way: pkg-config and CMake bring libdeflate in.
# 3. The Debian packages (cmake/HexolanPackages.cmake), built with Debian's build flags:
#    lintian finds nothing in any of them (with info and pedantic tags), no binary has a run
#    path that searches the current directory; installed, the tool runs and the consumers build
#    against the system alone (the C example too, with pkg-config and with CMake, its symbol
#    read back by zxing-cpp); removed and purged, nothing of them is left.
# With --keep DIR the packages are copied to DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
src="$PWD"
keep=""
if [ "${1:-}" = "--keep" ]; then keep="$2"; fi
scripts/install-deps.sh --package --qt
work="$(mktemp -d)"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
installed=()
cleanup() {
  if [ ${#installed[@]} -gt 0 ]; then $sudo dpkg --purge "${installed[@]}" >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen
common=(-DCMAKE_BUILD_TYPE=Release -DHEXOLAN_BUILD_TESTS=OFF -DHEXOLAN_BUILD_EXAMPLES=OFF)
is_png() { head -c 8 "$1" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || { echo "$1 is not a PNG"; exit 1; }; }
is_pdf() { head -c 5 "$1" | grep -q '^%PDF-' || { echo "$1 is not a PDF"; exit 1; }; }

# consumers NAME [CMAKE_PREFIX_PATH]: the find_package and pkg-config consumers and the Qt one.
consumers() {
  local name="$1" prefix="${2:-}"
  local cm=()
  [ -z "$prefix" ] || cm=(-DCMAKE_PREFIX_PATH="$prefix")
  cmake -S examples/consumer -B "$work/$name-cmake" "${cm[@]}" >/dev/null
  cmake --build "$work/$name-cmake" >/dev/null
  "$work/$name-cmake/consumer" "$work/$name-cmake.png"
  is_png "$work/$name-cmake.png"
  # shellcheck disable=SC2046
  c++ -std=c++20 examples/consumer/main.cpp $(pkg-config --cflags --libs hexolan) -o "$work/$name-pc"
  "$work/$name-pc" "$work/$name-pc.png"
  is_png "$work/$name-pc.png"
  cmake -S examples/qt_consumer -B "$work/$name-qt" "${cm[@]}" >/dev/null
  cmake --build "$work/$name-qt" >/dev/null
  "$work/$name-qt/qt_consumer" "$work/$name-qt.pdf"
  is_pdf "$work/$name-qt.pdf"
}

echo "== a shared build installed with cmake --install --prefix"
cmake -S . -B "$work/build" "${common[@]}" -DBUILD_SHARED_LIBS=ON -DHEXOLAN_BUILD_QT=ON >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
prefix="$work/prefix"
cmake --install "$work/build" --prefix "$prefix" >/dev/null
"$prefix/bin/hexolan" -d "INSTALLED" -o "$work/tool.png"
is_png "$work/tool.png"
libdir="$(dirname "$(find "$prefix" -name 'libhexolan.so' | head -1)")"
grep -q 'INTERFACE_COMPILE_DEFINITIONS "HEXOLAN_SHARED"' "$libdir/cmake/hexolan/hexolanTargets.cmake" ||
  { echo "the installed CMake targets do not define HEXOLAN_SHARED"; exit 1; }
export PKG_CONFIG_PATH="$libdir/pkgconfig"
[ "$(pkg-config --variable=includedir hexolan | xargs realpath)" = "$(realpath "$prefix/include")" ] ||
  { echo "hexolan.pc does not find its prefix from where it lies: $(pkg-config --variable=includedir hexolan)"; exit 1; }
pkg-config --cflags hexolan | grep -q -- '-DHEXOLAN_SHARED' || { echo "hexolan.pc does not define HEXOLAN_SHARED"; exit 1; }
if pkg-config --static --libs hexolan | grep -q deflate; then
  echo "hexolan.pc of a shared library asks for libdeflate: $(pkg-config --static --libs hexolan)"; exit 1
fi
# The prefix alone: pkg-config's programs find the library through LD_LIBRARY_PATH.
LD_LIBRARY_PATH="$libdir" consumers prefix "$prefix"
# The C interface from the prefix alone too: hexolan_c.pc finds its prefix as hexolan.pc does.
[ "$(pkg-config --variable=includedir hexolan_c | xargs realpath)" = "$(realpath "$prefix/include")" ] ||
  { echo "hexolan_c.pc does not find its prefix from where it lies: $(pkg-config --variable=includedir hexolan_c)"; exit 1; }
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror c/examples/label.c $(pkg-config --cflags --libs hexolan_c) -o "$work/prefix-label"
LD_LIBRARY_PATH="$libdir" "$work/prefix-label" "$work/prefix-label.png" >/dev/null
is_png "$work/prefix-label.png"
echo "== the widget built on its own against the prefix"
cmake -S qt -B "$work/qt" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/qt" -j "$jobs" >/dev/null
ctest --test-dir "$work/qt" -j "$jobs" --output-on-failure -R '^Widget\.' | tail -n 3

echo "== a static library installed the same way"
cmake -S . -B "$work/static" "${common[@]}" -DHEXOLAN_BUILD_CLI=OFF >/dev/null
cmake --build "$work/static" -j "$jobs" >/dev/null
cmake --install "$work/static" --prefix "$work/static-prefix" >/dev/null
static_libdir="$(dirname "$(find "$work/static-prefix" -name 'libhexolan.a' | head -1)")"
PKG_CONFIG_PATH="$static_libdir/pkgconfig" pkg-config --static --libs hexolan | grep -q -- '-ldeflate' ||
  { echo "hexolan.pc of a static library does not ask for libdeflate"; exit 1; }
cmake -S examples/consumer -B "$work/static-cmake" -DCMAKE_PREFIX_PATH="$work/static-prefix" >/dev/null
cmake --build "$work/static-cmake" >/dev/null
"$work/static-cmake/consumer" "$work/static-cmake.png"
is_png "$work/static-cmake.png"
unset PKG_CONFIG_PATH

echo "== the Debian packages"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$work/deb" -DCMAKE_BUILD_TYPE=None -DHEXOLAN_BUILD_TESTS=OFF -DHEXOLAN_BUILD_EXAMPLES=OFF \
  -DBUILD_SHARED_LIBS=ON -DHEXOLAN_BUILD_QT=ON -DHEXOLAN_DEBIAN_PACKAGES=ON -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build "$work/deb" -j "$jobs" >/dev/null
(cd "$work/deb" && cpack -G DEB >/dev/null)
mapfile -t debs < <(ls "$work"/deb/*.deb)
mapfile -t ddebs < <(ls "$work"/deb/*.ddeb)
arch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for deb in "${debs[@]}" "${ddebs[@]}"; do
  name="$(dpkg-deb -f "$deb" Package)"
  echo "$name $(dpkg-deb -f "$deb" Version): $(dpkg-deb -f "$deb" Depends)"
  mkdir -p "$work/unpacked/$name"
  dpkg-deb -x "$deb" "$work/unpacked/$name"
  dpkg-deb -c "$deb" | awk '{print $6}' > "$work/files.$name"
done
# One run over all of them, which lints each and checks what a package says of another (a
# -dbgsym package's doc folder is a link to its package's). Tags go to standard output;
# lintian's own notes (it runs as root here) to standard error.
lintian -I --pedantic "${debs[@]}" "${ddebs[@]}" > "$work/lintian"
if [ -s "$work/lintian" ]; then cat "$work/lintian"; echo "lintian has something to say (above)"; exit 1; fi
echo "lintian -I --pedantic: $(wc -l < "$work/lintian") lines for ${#debs[@]} packages and ${#ddebs[@]} debug symbol packages"
# The packages and the prefix install. (The build trees of a shared Qt widget still end their
# run path with an empty entry; CI checks the build trees it makes, which link it statically.)
scripts/check-runpath.sh "$work/unpacked" "$prefix"
expect() {
  local name="$1"; shift
  for f in "$@"; do
    grep -qxF "$f" "$work/files.$name" || { echo "$name lacks $f"; cat "$work/files.$name"; exit 1; }
  done
}
abi="$(sed -n 's/^project(hexolan VERSION \([0-9]*\.[0-9]*\)\..*/\1/p' CMakeLists.txt)"
expect "libhexolan$abi" "./usr/lib/$arch/libhexolan.so.$abi" "./usr/share/doc/libhexolan$abi/copyright" \
  "./usr/share/doc/libhexolan$abi/changelog.gz"
expect libhexolan-dev "./usr/lib/$arch/libhexolan.so" ./usr/include/hexolan/hexolan.hpp ./usr/include/hexolan/version.hpp \
  "./usr/lib/$arch/pkgconfig/hexolan.pc" "./usr/lib/$arch/cmake/hexolan/hexolanConfig.cmake"
expect hexolan ./usr/bin/hexolan ./usr/share/man/man1/hexolan.1.gz ./usr/share/bash-completion/completions/hexolan
expect "libhexolan-qt$abi" "./usr/lib/$arch/libhexolan_qt.so.$abi"
expect libhexolan-qt-dev ./usr/include/hexolan/qt/hexolan_widget.hpp "./usr/lib/$arch/libhexolan_qt.so" \
  "./usr/lib/$arch/cmake/hexolan/hexolan-qt.cmake" "./usr/lib/$arch/qt6/plugins/designer/libhexolan_designer.so"
expect libhexolan-c1 "./usr/lib/$arch/libhexolan_c.so.1.0.0" ./usr/share/doc/libhexolan-c1/copyright
expect libhexolan-c-dev ./usr/include/hexolan.h "./usr/lib/$arch/libhexolan_c.so" "./usr/lib/$arch/pkgconfig/hexolan_c.pc" \
  "./usr/lib/$arch/cmake/hexolan_c/hexolan_cConfig.cmake"
# The C interface carries the C++ library inside: it needs no other package of Hexolan.
if dpkg-deb -f "$work"/deb/libhexolan-c1_*.deb Depends | grep -q hexolan; then
  echo "libhexolan-c1 depends on another Hexolan package: $(dpkg-deb -f "$work"/deb/libhexolan-c1_*.deb Depends)"; exit 1
fi
if [ -n "$keep" ]; then mkdir -p "$keep" && cp "${debs[@]}" "${ddebs[@]}" "$keep/"; fi

echo "== installed, used, removed and purged"
# The reader that checks the C example's file: zxing-cpp, which no package of Hexolan carries.
c++ -std=c++20 scripts/png_reader.cpp -lZXing -lpng -o "$work/png_reader"
if dpkg-query -W -f='${Package}\n' 'libhexolan*' 'hexolan' 2>/dev/null | grep -q .; then
  echo "hexolan packages are installed already: $(dpkg-query -W -f='${Package} ' 'libhexolan*' 'hexolan' 2>/dev/null)"
  exit 1
fi
snapshot() { find /usr /etc /var/lib/dpkg/info /opt -xdev 2>/dev/null | LC_ALL=C sort; }
snapshot > "$work/before"
mapfile -t names < <(for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Package; done)
installed=("${names[@]}")
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${debs[@]}" >/dev/null
ldconfig -p | grep -q "libhexolan.so.$abi " || { echo "the loader's cache lacks libhexolan.so.$abi"; exit 1; }
cd "$work"
hexolan -d "FROM THE PACKAGE" -o "$work/deb-tool.png"
is_png "$work/deb-tool.png"
hexolan --version
cd "$src"
consumers system
# The C example against the C packages alone, with pkg-config and with CMake: both programs
# write the same file, which the reader reads back to what went in, and which is the tool's.
ldconfig -p | grep -q "libhexolan_c.so.1 " || { echo "the loader's cache lacks libhexolan_c.so.1"; exit 1; }
# shellcheck disable=SC2046
cc -std=c11 -Wall -Wextra -Werror c/examples/label.c $(pkg-config --cflags --libs hexolan_c) -o "$work/label-pc"
cmake -S c/examples -B "$work/label-cmake" >/dev/null
cmake --build "$work/label-cmake" >/dev/null
"$work/label-pc" "$work/label-pc.png" > "$work/label-pc.txt"
"$work/label-cmake/label" "$work/label-cmake.png" > "$work/label-cmake.txt"
cmp "$work/label-pc.png" "$work/label-cmake.png"
cmp "$work/label-pc.txt" <(sed "s|label-cmake.png|label-pc.png|" "$work/label-cmake.txt")
"$work/png_reader" "$work/label-pc.png" > "$work/label-read"
printf 'mode 2\n152382802\035840\035001\0351Z00004951\035UPSN\03506X610' > "$work/label-expected"
cmp "$work/label-read" "$work/label-expected" || { od -c "$work/label-read"; echo "the C example's symbol reads back otherwise"; exit 1; }
carrier=(--mode 2 --zip 152382802 --country 840 --service 001 -d $'1Z00004951\x1dUPSN\x1d06X610')
hexolan "${carrier[@]}" --dpi 300 -o "$work/label-tool.png"
cmp "$work/label-pc.png" "$work/label-tool.png"
[ "$(head -1 "$work/label-pc.txt")" = "$(hexolan "${carrier[@]}" --dump codewords)" ] ||
  { echo "the C example's codewords are not the tool's"; exit 1; }
# A program built against the C library depends on its package, as the symbols file says.
mkdir -p "$work/shlibdeps/debian/label/usr/bin" "$work/shlibdeps/debian/label/DEBIAN"
touch "$work/shlibdeps/debian/control"
cp "$work/label-pc" "$work/shlibdeps/debian/label/usr/bin/label"
(cd "$work/shlibdeps" && dpkg-shlibdeps -O debian/label/usr/bin/label) > "$work/label-depends"
grep -q "libhexolan-c1 (>= $(dpkg-query -W -f='${Version}' libhexolan-c1))" "$work/label-depends" ||
  { cat "$work/label-depends"; echo "a C program does not depend on libhexolan-c1"; exit 1; }
echo "the C example: built with pkg-config and CMake, read back, the tool's file; $(cat "$work/label-depends")"
$sudo dpkg --remove "${names[@]}" >/dev/null
$sudo dpkg --purge "${names[@]}" >/dev/null
installed=()
snapshot > "$work/after"
if ! diff "$work/before" "$work/after"; then echo "the packages left files behind (above)"; exit 1; fi
if ldconfig -p | grep -q hexolan; then echo "the loader's cache still has hexolan"; exit 1; fi
echo "packages: ${#debs[@]} built, lint-free, installed, used and purged; ${#ddebs[@]} debug symbol packages"
