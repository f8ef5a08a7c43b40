#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes src/encoding/eci_misread.inc: the characters that the C library's iconv converts
into a character set of the automatic choice but whose bytes a reader takes for another
character (or for none). Two independent tables judge iconv's bytes: Python's codecs and
zxing-cpp's own text decoding (scripts/eci_misread_reader.cpp, built here against the
installed libzxing-dev). A character either of them reads otherwise is left out of the set.

    scripts/eci_misread.py           rewrites the file
    scripts/eci_misread.py --check   fails when the committed file differs from what it makes

The sets come from the kCharsets table of src/encoding/eci_charsets.cpp (the sets the automatic
choice takes), so the two cannot drift."""
import codecs
import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "src", "encoding", "eci_misread.inc")

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]
FAILED = ctypes.c_size_t(-1).value


def charsets():
    with open(os.path.join(ROOT, "src", "encoding", "eci_charsets.cpp"), encoding="utf-8") as f:
        source = f.read()
    table = re.search(r"kCharsets\[\] = \{(.*?)\};", source, re.S).group(1)
    return [(int(eci), name) for eci, name in re.findall(r'\{(\d+), "([^"]+)"\}', table)]


def iconv_bytes(name, code_points):
    """iconv's bytes of each code point in the set `name` (None where it has none)."""
    cd = libc.iconv_open(name.encode(), b"UTF-32LE")
    if cd == FAILED:
        sys.exit(f"eci_misread: the C library cannot convert to {name}")
    out = ctypes.create_string_buffer(16)
    result = []
    for c in code_points:
        libc.iconv(cd, None, None, None, None)
        source = ctypes.create_string_buffer(c.to_bytes(4, "little"), 4)
        in_ptr, in_left = ctypes.c_char_p(ctypes.addressof(source)), ctypes.c_size_t(4)
        out_ptr, out_left = ctypes.c_char_p(ctypes.addressof(out)), ctypes.c_size_t(16)
        ok = libc.iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr),
                        ctypes.byref(out_left)) != FAILED
        ok = ok and libc.iconv(cd, None, None, ctypes.byref(out_ptr), ctypes.byref(out_left)) != FAILED
        # A character iconv drops instead of converting (no bytes) has no code, as the encoder has it.
        ok = ok and out_left.value != 16
        result.append(out.raw[:16 - out_left.value] if ok else None)
    libc.iconv_close(cd)
    return result


def holds_beyond_bmp(name):
    """True when iconv converts any code point past U+FFFF into the set `name` (to bytes:
    the tags U+E0000 to U+E007F it drops are no code)."""
    cd = libc.iconv_open(f"{name}//IGNORE".encode(), b"UTF-32LE")
    text = b"".join(c.to_bytes(4, "little") for c in range(0x10000, 0x110000))
    source = ctypes.create_string_buffer(text, len(text))
    out = ctypes.create_string_buffer(len(text))
    in_ptr, in_left = ctypes.c_char_p(ctypes.addressof(source)), ctypes.c_size_t(len(text))
    out_ptr, out_left = ctypes.c_char_p(ctypes.addressof(out)), ctypes.c_size_t(len(text))
    libc.iconv(cd, ctypes.byref(in_ptr), ctypes.byref(in_left), ctypes.byref(out_ptr), ctypes.byref(out_left))
    libc.iconv_close(cd)
    return out_left.value != len(text)


def reader_decoder(workdir):
    program = os.path.join(workdir, "eci_misread_reader")
    subprocess.run([os.environ.get("CXX", "c++"), "-std=c++20", "-O2",
                    os.path.join(ROOT, "scripts", "eci_misread_reader.cpp"), "-lZXing", "-o", program], check=True)
    return program


def misread(charset_list, program):
    """{eci: [(code point, who reads it otherwise)]} over the Basic Multilingual Plane."""
    code_points = [c for c in range(0x10000) if not 0xD800 <= c <= 0xDFFF]
    found = {}
    for eci, name in charset_list:
        if name != "UTF-8" and holds_beyond_bmp(name):
            sys.exit(f"eci_misread: {name} holds characters past U+FFFF; extend the search to them")
        held = [(c, b) for c, b in zip(code_points, iconv_bytes(name, code_points)) if b is not None]
        query = "".join(f"{eci} {b.hex()}\n" for _, b in held)
        read = subprocess.run([program], input=query, capture_output=True, text=True, check=True).stdout.split("\n")
        entries = []
        for (c, b), reader_hex in zip(held, read):
            try:
                by_codecs = b.decode(name)
            except UnicodeDecodeError:
                by_codecs = None
            who = [w for w, ok in (("codecs", by_codecs == chr(c)),
                                   ("reader", bytes.fromhex(reader_hex) == chr(c).encode())) if not ok]
            if who:
                entries.append((c, " and ".join(who)))
        found[eci] = entries
    return found


def render(charset_list, found):
    lines = ["// SPDX-License-Identifier: MIT",
             "// Generated by scripts/eci_misread.py; do not edit. Code points the C library's iconv",
             "// converts into a set of the automatic choice whose bytes Python's codecs (\"codecs\") or",
             "// zxing-cpp's text decoding (\"reader\") take for another character or for none:",
             "// {ECI, first, last} ranges in code point order within each set."]
    for eci, name in charset_list:
        entries = found[eci]
        if not entries:
            continue
        lines.append(f"// {name}: {len(entries)}")
        k = 0
        while k < len(entries):
            first, who = entries[k]
            last = first
            while k + 1 < len(entries) and entries[k + 1] == (last + 1, who):
                k += 1
                last += 1
            lines.append(f"{{{eci}, 0x{first:04X}, 0x{last:04X}}}, // {who}")
            k += 1
    return "\n".join(lines) + "\n"


def main():
    check = sys.argv[1:] == ["--check"]
    charset_list = charsets()
    with tempfile.TemporaryDirectory() as workdir:
        text = render(charset_list, misread(charset_list, reader_decoder(workdir)))
    if check:
        with open(OUTPUT, encoding="utf-8") as f:
            if f.read() != text:
                sys.exit(f"eci_misread: {os.path.relpath(OUTPUT, ROOT)} is not what scripts/eci_misread.py makes")
        print(f"eci_misread: {os.path.relpath(OUTPUT, ROOT)} is up to date")
        return
    with open(OUTPUT, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
