#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# scripts/check-runpath.sh DIR...: every ELF file under the DIRs (build trees, unpacked
# packages) may carry a RUNPATH or RPATH only of entries that start with $ORIGIN or are
# absolute paths. An empty entry, or a relative one, makes the dynamic loader search the
# current directory (or one below it) for libraries.
set -euo pipefail
bad=0
checked=0
for dir in "$@"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' f; do
    [ "$(head -c 4 "$f" | od -An -tx1 | tr -d ' \n')" = "7f454c46" ] || continue
    checked=$((checked + 1))
    while IFS= read -r path; do
      IFS=':' read -r -a entries <<< "$path:"
      for e in "${entries[@]}"; do
        case "$e" in
          '$ORIGIN'* | /*) ;;
          *) echo "$f: run path [$path] has the entry '$e'"; bad=1; break ;;
        esac
      done
    done < <(readelf -d "$f" 2>/dev/null | sed -n 's/.*(\(RUNPATH\|RPATH\)).*path: \[\(.*\)\]$/\2/p')
  done < <(find "$dir" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
done
echo "run paths: $checked ELF files checked"
exit "$bad"
