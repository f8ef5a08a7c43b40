#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Compares the C interface as built with the interface the symbols file records: the
symbols the library exports (with their version), the prototypes hexolan.h declares for them,
the structs' layouts and the constants. Any difference fails, a symbol added as much as one
removed or changed; --update rewrites the file after a deliberate change."""
import argparse
import difflib
import re
import subprocess
import sys

HEADER_NOTE = """\
# The ABI of libhexolan_c.so.1, checked by the C.Abi test (c/tests/check_abi.py).
# A symbol or constant may be added (with a new interface minor version); none may be removed
# or changed while the SONAME stays 1. After a deliberate change, rewrite this file with
#   python3 c/tests/check_abi.py --update ... (the arguments the C.Abi test runs it with).
# Layouts are those of LP64 (x86-64, AArch64).
"""


def exported(nm, library):
    out = subprocess.run([nm, "-D", "--defined-only", "--with-symbol-versions", library], check=True,
                         capture_output=True, text=True).stdout
    symbols = []
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 3:
            continue
        kind, name = parts[1], parts[2]
        base = name.split("@")[0]
        if base == "HEXOLAN_C_1":  # the version definition itself
            continue
        symbols.append((base, name, kind))
    return symbols


def prototypes(header):
    text = open(header, encoding="utf-8").read()
    text = re.sub(r"/\*.*?\*/", " ", text, flags=re.S)
    found = {}
    for m in re.finditer(r"HEXOLAN_C_API\s+([^;]*?);", text, flags=re.S):
        declaration = " ".join(m.group(1).split())
        if declaration.startswith("__") or "define" in declaration:
            continue
        name = re.search(r"(hexolan_\w+)\s*\(", declaration)
        if name:
            found[name.group(1)] = declaration
    return found


def current(args):
    lines = []
    protos = prototypes(args.header)
    for base, name, kind in sorted(exported(args.nm, args.library)):
        lines.append(f"symbol {name} {kind} {protos.get(base, '(not declared in hexolan.h)')}")
    exported_names = {base for base, _, _ in exported(args.nm, args.library)}
    for base in sorted(set(protos) - exported_names):
        lines.append(f"declared-not-exported {base} {protos[base]}")
    layout = subprocess.run([args.layout], check=True, capture_output=True, text=True).stdout
    lines.extend(layout.splitlines())
    return lines


def main():
    parser = argparse.ArgumentParser()
    for option in ("--library", "--header", "--layout", "--symbols", "--nm"):
        parser.add_argument(option, required=True)
    parser.add_argument("--update", action="store_true")
    args = parser.parse_args()
    lines = current(args)
    if args.update:
        with open(args.symbols, "w", encoding="utf-8") as f:
            f.write(HEADER_NOTE + "\n".join(lines) + "\n")
        return 0
    recorded = [l for l in open(args.symbols, encoding="utf-8").read().splitlines() if l and not l.startswith("#")]
    if recorded == lines:
        return 0
    sys.stderr.write("the C interface differs from " + args.symbols + ":\n")
    sys.stderr.writelines(l + "\n" for l in difflib.unified_diff(recorded, lines, "recorded", "built", lineterm=""))
    sys.stderr.write("a removed or changed entry breaks callers of libhexolan_c.so.1; an added one needs the file "
                     "updated (--update) with the interface's minor version raised\n")
    return 1


if __name__ == "__main__":
    sys.exit(main())
