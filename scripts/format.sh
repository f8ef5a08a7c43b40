#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Formats every C and C++ file with .clang-format, or with --check fails when any file is not
# formatted (what CI runs). Installs clang-format (scripts/install-deps.sh --lint) when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --lint
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.hpp' '*.c' '*.h')
if [ "${1:-}" = "--check" ]; then
  clang-format --style=file --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files as .clang-format has them"
else
  clang-format --style=file -i "${files[@]}"
fi
