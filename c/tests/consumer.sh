#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The C interface as an installed package meets its users: the components c and c-dev of the
# build installed into a temporary prefix and then moved elsewhere, the example built against
# them from the new place alone with pkg-config (as C99, pedantic) and with CMake's
# find_package, and both run.
# Usage: consumer.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1" source="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for component in c c-dev; do
  cmake --install "$build" --component "$component" --prefix "$work/installed" >/dev/null
done
# Nothing may name the prefix it was installed into.
mv "$work/installed" "$work/prefix"
libdir="$(dirname "$(find "$work/prefix" -name 'libhexolan_c.so' | head -1)")"
[ -L "$libdir/libhexolan_c.so" ] || { echo "no namelink libhexolan_c.so"; exit 1; }
[ "$(readlink "$libdir/libhexolan_c.so.1")" = "libhexolan_c.so.1.0.0" ] || { echo "libhexolan_c.so.1 is not the library"; exit 1; }

# The .pc file finds its prefix from where it lies.
export PKG_CONFIG_PATH="$libdir/pkgconfig"
for variable in includedir libdir; do
  expected="$work/prefix/include"
  [ "$variable" = libdir ] && expected="$libdir"
  found="$(pkg-config --variable="$variable" hexolan_c)"
  [ "$(realpath -m "$found")" = "$(realpath -m "$expected")" ] ||
    { echo "hexolan_c.pc's $variable is $found, not the moved $expected"; exit 1; }
done
flags="$(pkg-config --cflags --libs hexolan_c)"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Werror -pedantic "$source/c/examples/label.c" $flags \
  -Wl,-rpath,"$libdir" -o "$work/pc-label"
"$work/pc-label" "$work/pc.png" > "$work/pc.txt"

cmake -S "$source/c/examples" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_RPATH="$libdir" >/dev/null
cmake --build "$work/cmake" >/dev/null
"$work/cmake/label" "$work/cmake.png" > "$work/cmake.txt"

for png in pc cmake; do
  head -c 8 "$work/$png.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" || { echo "$png.png is not a PNG"; exit 1; }
done
cmp "$work/pc.png" "$work/cmake.png"
# The first codeword of a mode-2 symbol has 2 in its low four bits.
first="$(cut -d' ' -f1 "$work/pc.txt" | head -1)"
[ $((first & 15)) -eq 2 ] || { echo "codeword 0 is $first"; exit 1; }
grep -q "^mode 2, written to $work/pc.png with Hexolan " "$work/pc.txt" || { cat "$work/pc.txt"; exit 1; }
echo "consumers: pkg-config and find_package, the same file"
