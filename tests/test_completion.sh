#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tests/test_completion.sh COMPLETION: sources the bash completion and checks what it offers
# (COMPREPLY) for the words typed so far, in a folder that holds names with blanks.
set -uo pipefail
completion="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/my folder/inner dir"
touch "$work/my folder/a b.png" "$work/plain.txt"
cd "$work" || exit 1
# shellcheck source=/dev/null
source "$completion"

failed=0
# expect NOTE WANT... -- WORD...: completes the last WORD of `hexolan WORD...`; WANT is the
# whole COMPREPLY, one entry per argument, in any order (readline sorts them).
expect() {
    local note="$1"
    shift
    local want=()
    while [ "$1" != "--" ]; do want+=("$1"); shift; done
    shift
    COMP_WORDS=(hexolan "$@")
    COMP_CWORD=$(($# ))
    COMPREPLY=()
    _hexolan
    local got
    got="$(printf '[%s]\n' "${COMPREPLY[@]}" | LC_ALL=C sort | tr -d '\n')"
    local exp
    exp="$(printf '[%s]\n' "${want[@]}" | LC_ALL=C sort | tr -d '\n')"
    if [ "${#COMPREPLY[@]}" -ne "${#want[@]}" ] || [ "$got" != "$exp" ]; then
        echo "FAIL $note: got ${#COMPREPLY[@]} ${got}, want ${#want[@]} ${exp}"
        failed=$((failed + 1))
    fi
}
expect "a folder with a blank is one word" "my folder" -- -o my
expect "inside it, a file and a folder with blanks" "my folder/a b.png" "my folder/inner dir" -- --batch "my folder/"
expect "a file with a blank, typed in part" "my folder/a b.png" -- --data-file "my folder/a"
expect "a plain file name" "plain.txt" -- --settings pl
expect "the service is a first word" "serve" -- se
expect "its options after it" "--max-age" "--max-batch-bytes" "--max-batch-pixels" "--max-body-bytes" \
    "--max-connections-per-peer" "--max-connections" "--max-header-bytes" "--max-request-line" \
    "--max-requests-per-connection" -- serve --max-
expect "no file names for its numbers" -- serve --workers ""
expect "serve is only the first word" -- -d serve se
expect "formats" "png" "pdf" -- --format p
expect "options" "--data" "--data-file" -- --da
expect "no file names where a value is typed" -- -d my
expect "the read command" "read" -- re
expect "pictures to read, a name with a blank one word" "my folder/a b.png" -- read "my folder/a"
expect "read's own options" "--json" -- read plain.txt --j

# Readline puts the slash after a folder and quotes the blanks when the completion is
# declared with -o filenames.
spec="$(complete -p hexolan)"
case "$spec" in
    *"-o filenames"*) ;;
    *) echo "FAIL the completion is not declared with -o filenames: $spec"; failed=$((failed + 1)) ;;
esac

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "completion: all cases pass"
