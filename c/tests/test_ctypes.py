# SPDX-License-Identifier: MIT
"""The C interface from Python's ctypes, without the binding: the structs declared here as a
caller in another language declares them, symbols read back by zxing-cpp, errors with their
numbers and texts, and the memory the library hands over freed through it."""
import ctypes
import io
import json
import os
import threading

import pytest
import zxingcpp
from PIL import Image, ImageDraw

lib = ctypes.CDLL(os.environ["HEXOLAN_C_LIBRARY"])

NONE = -1
NUL_TERMINATED = ctypes.c_size_t(-1).value
FORMAT_PNG, FORMAT_BMP, FORMAT_SVG, FORMAT_EPS, FORMAT_PDF = range(5)
ENCODER_AUTO, ENCODER_RULES, ENCODER_SHORTEST = range(3)


class Settings(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("message", ctypes.c_char_p),
        ("message_length", ctypes.c_size_t),
        ("mode", ctypes.c_int),
        ("postal_code", ctypes.c_char_p),
        ("country", ctypes.c_char_p),
        ("service_class", ctypes.c_char_p),
        ("number_of_codes", ctypes.c_int),
        ("position_of_code", ctypes.c_int),
        ("process_tilde", ctypes.c_int),
        ("latin1", ctypes.c_int),
        ("eci", ctypes.c_int32),
        ("zip_fill", ctypes.c_int),
        ("carrier_header", ctypes.c_int),
        ("encoder", ctypes.c_int),
        ("strict", ctypes.c_int),
        ("escapes", ctypes.c_int),
    ]


class Output(ctypes.Structure):
    _fields_ = [
        ("size", ctypes.c_size_t),
        ("format", ctypes.c_int),
        ("dpi", ctypes.c_int),
        ("module_mm", ctypes.c_double),
        ("quiet_zone", ctypes.c_double),
        ("rotation", ctypes.c_int),
        ("bar_colour", ctypes.c_uint32),
        ("background_colour", ctypes.c_uint32),
        ("transparent", ctypes.c_int),
        ("verify", ctypes.c_int),
    ]


Message = ctypes.POINTER(ctypes.c_char)
Bytes = ctypes.POINTER(ctypes.c_uint8)

lib.hexolan_version.restype = ctypes.c_char_p
lib.hexolan_version.argtypes = []
lib.hexolan_interface_version.restype = ctypes.c_int
lib.hexolan_free.argtypes = [ctypes.c_void_p]
lib.hexolan_free.restype = None
lib.hexolan_settings_init.argtypes = [ctypes.POINTER(Settings)]
lib.hexolan_settings_init.restype = None
lib.hexolan_output_init.argtypes = [ctypes.POINTER(Output)]
lib.hexolan_output_init.restype = None
lib.hexolan_symbol_create.argtypes = [ctypes.POINTER(Settings), ctypes.POINTER(ctypes.c_void_p),
                                      ctypes.POINTER(Message)]
lib.hexolan_symbol_create.restype = ctypes.c_int
lib.hexolan_symbol_free.argtypes = [ctypes.c_void_p]
lib.hexolan_symbol_free.restype = None
lib.hexolan_symbol_codewords.argtypes = [ctypes.c_void_p]
lib.hexolan_symbol_codewords.restype = Bytes
lib.hexolan_symbol_modules.argtypes = [ctypes.c_void_p]
lib.hexolan_symbol_modules.restype = Bytes
lib.hexolan_symbol_mode.argtypes = [ctypes.c_void_p]
lib.hexolan_symbol_mode.restype = ctypes.c_int
lib.hexolan_symbol_encode.argtypes = [ctypes.c_void_p, ctypes.POINTER(Output), ctypes.POINTER(Bytes),
                                      ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(Message)]
lib.hexolan_symbol_encode.restype = ctypes.c_int
lib.hexolan_encode.argtypes = [ctypes.POINTER(Settings), ctypes.POINTER(Output), ctypes.POINTER(Bytes),
                               ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(Message)]
lib.hexolan_encode.restype = ctypes.c_int
lib.hexolan_save.argtypes = [ctypes.POINTER(Settings), ctypes.POINTER(Output), ctypes.c_char_p,
                             ctypes.POINTER(Message)]
lib.hexolan_save.restype = ctypes.c_int
lib.hexolan_symbol_save.argtypes = [ctypes.c_void_p, ctypes.POINTER(Output), ctypes.c_char_p, ctypes.POINTER(Message)]
lib.hexolan_symbol_save.restype = ctypes.c_int
lib.hexolan_symbol_warnings.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t)]
lib.hexolan_symbol_warnings.restype = ctypes.POINTER(ctypes.c_char_p)
lib.hexolan_output_warnings.argtypes = [ctypes.POINTER(Output), ctypes.POINTER(ctypes.POINTER(ctypes.c_char_p)),
                                        ctypes.POINTER(ctypes.c_size_t), ctypes.POINTER(Message)]
lib.hexolan_output_warnings.restype = ctypes.c_int


class HexolanError(Exception):
    def __init__(self, number, message):
        super().__init__(f"error {number}: {message}")
        self.number = number
        self.message = message


def check(status, message):
    """Raises for a failed call, taking the message over and freeing it through the library."""
    text = None
    if message:
        text = ctypes.string_at(message).decode("utf-8")
        lib.hexolan_free(message)
    if status != 0:
        raise HexolanError(status, text)
    assert text is None


def settings(message=b"", **fields):
    s = Settings()
    lib.hexolan_settings_init(ctypes.byref(s))
    s.message = message
    s.message_length = len(message)
    for name, value in fields.items():
        setattr(s, name, value)
    return s


def output(**fields):
    o = Output()
    lib.hexolan_output_init(ctypes.byref(o))
    for name, value in fields.items():
        setattr(o, name, value)
    return o


def encode(s, o=None):
    data = Bytes()
    size = ctypes.c_size_t()
    message = Message()
    status = lib.hexolan_encode(ctypes.byref(s), ctypes.byref(o or output()), ctypes.byref(data),
                                ctypes.byref(size), ctypes.byref(message))
    check(status, message)
    try:
        return ctypes.string_at(data, size.value)
    finally:
        lib.hexolan_free(data)


def read(png):
    results = zxingcpp.read_barcodes(Image.open(io.BytesIO(png)).convert("L"), formats=zxingcpp.BarcodeFormat.MaxiCode)
    assert len(results) == 1
    return results[0]


def test_version():
    assert lib.hexolan_version().decode() == os.environ["HEXOLAN_EXPECTED_VERSION"]
    assert lib.hexolan_interface_version() == 1


def test_defaults_as_the_header_gives_them():
    s = Settings()
    lib.hexolan_settings_init(ctypes.byref(s))
    assert (s.size, s.message_length, s.mode, s.number_of_codes, s.position_of_code, s.process_tilde, s.latin1,
            s.eci, s.zip_fill, s.carrier_header, s.encoder, s.strict) == (ctypes.sizeof(Settings), NUL_TERMINATED,
                                                                          4, 0, 1, 1, 0, NONE, 0, NONE,
                                                                          ENCODER_AUTO, 0)
    o = Output()
    lib.hexolan_output_init(ctypes.byref(o))
    assert (o.size, o.format, o.dpi, o.quiet_zone, o.rotation, o.bar_colour, o.background_colour,
            o.transparent, o.verify) == (ctypes.sizeof(Output), FORMAT_PNG, 200, 1.0, 0, 0x000000, 0xFFFFFF, 0, 0)


@pytest.mark.parametrize("note, fields, text, mode", [
    ("mode 4", dict(message=b"HELLO FROM CTYPES"), "HELLO FROM CTYPES", 4),
    ("mode 5", dict(message=b"ABC 123", mode=5), "ABC 123", 5),
    ("mode 2", dict(message=b"PARCEL", mode=2, postal_code=b"152382802", country=b"840", service_class=b"001"),
     "152382802\x1d840\x1d001\x1dPARCEL", 2),
    ("UTF-8 by default", dict(message="Grüße, Ωmega".encode()), "Grüße, Ωmega", 4),
    ("a Polish town", dict(message="Łódź".encode()), "Łódź", 4),
    ("a German name", dict(message="Müller".encode()), "Müller", 4),
    ("a UTF-8 address in mode 2", dict(message="Müller, Łódź".encode(), mode=2, postal_code=b"152382802",
                                       country=b"840", service_class=b"001"), "152382802\x1d840\x1d001\x1dMüller, Łódź",
     2),
    ("ISO-8859-1 bytes asked for", dict(message="café".encode("latin-1"), latin1=1), "café", 4),
    ("UTF-8 bytes taken as ISO-8859-1", dict(message="Müller".encode(), latin1=1), "MÃ¼ller", 4),
    ("NUL inside", dict(message=b"A\0B", process_tilde=0), "A\0B", 4),
    ("zint's escapes", dict(message=b"1Z\\GUPSN~", escapes=1), "1Z\x1dUPSN~", 4),
    ("shortest", dict(message=b"SHORT 0123456789", encoder=ENCODER_SHORTEST), "SHORT 0123456789", 4),
    ("structured append", dict(message=b"TWO OF THREE", number_of_codes=3, position_of_code=2), "TWO OF THREE", 4),
])
def test_symbols_read_back(note, fields, text, mode):
    message = fields.pop("message")
    s = settings(message, **fields)
    assert read(encode(s)).text == text, note
    symbol = create(s)
    try:
        assert lib.hexolan_symbol_mode(symbol) == mode, note
    finally:
        lib.hexolan_symbol_free(symbol)


def create(s):
    symbol = ctypes.c_void_p()
    message = Message()
    check(lib.hexolan_symbol_create(ctypes.byref(s), ctypes.byref(symbol), ctypes.byref(message)), message)
    return symbol


def draw(modules, width=12, margin=24):
    """The module grid drawn here, as a caller with a renderer of its own would: dots on the
    symbology's offset rows, no finder (the reader samples a pure symbol by its bounds)."""
    pitch = width * 3 ** 0.5 / 2
    picture = Image.new("L", (int(29.5 * width + 2 * margin), int(32 * pitch + width + 2 * margin)), 255)
    pen = ImageDraw.Draw(picture)
    for r in range(33):
        for c in range(30):
            if modules[r * 30 + c]:
                x = margin + c * width + width / 2 + (width / 2 if r % 2 else 0)
                y = margin + r * pitch + width / 2
                pen.ellipse((x - 0.45 * width, y - 0.45 * width, x + 0.45 * width, y + 0.45 * width), fill=0)
    return picture


@pytest.mark.parametrize("message, mode", [(b"GRID FROM CTYPES", 4), (b"GRID 5", 5)])
def test_the_module_grid_reads_back(message, mode):
    symbol = create(settings(message, mode=mode))
    try:
        codewords = bytes(lib.hexolan_symbol_codewords(symbol)[:144])
        modules = bytes(lib.hexolan_symbol_modules(symbol)[:33 * 30])
        assert codewords[0] & 0x0F == mode == lib.hexolan_symbol_mode(symbol)
        assert all(c < 64 for c in codewords)
        assert all(modules[r * 30 + 29] == 0 for r in range(1, 33, 2))
        results = zxingcpp.read_barcodes(draw(modules), formats=zxingcpp.BarcodeFormat.MaxiCode)
        assert [r.text for r in results] == [message.decode()]
    finally:
        lib.hexolan_symbol_free(symbol)


@pytest.mark.parametrize("fields, out, number, text", [
    (dict(mode=7), {}, 5, "Mode 7; Mode must be 2 to 6"),
    (dict(mode=70000), {}, 6, "70000 does not fit 16 bits"),
    (dict(encoder=9), {}, 5, "encoder 9 is none of HEXOLAN_ENCODER_AUTO (0), "
                             "HEXOLAN_ENCODER_RULES (1) and HEXOLAN_ENCODER_SHORTEST (2)"),
    ({}, dict(rotation=45), 5, "rotation 45; it must be 0, 90, 180 or 270"),
    ({}, dict(format=5), 5, "format 5 is none of HEXOLAN_FORMAT_PNG (0), _BMP "
                            "(1), _SVG (2), _EPS (3) and _PDF (4)"),
])
def test_errors(fields, out, number, text):
    with pytest.raises(HexolanError) as e:
        encode(settings(b"ERR", **fields), output(**out))
    assert (e.value.number, e.value.message) == (number, text)


def test_a_malformed_escape_is_refused():
    with pytest.raises(HexolanError) as e:
        encode(settings(b"A~x"))
    assert (e.value.number, e.value.message) == (5, "\"~x\" at character 2 is "
                                                    "not an escape: ~dNNN is the character of code NNN (000 to 255); "
                                                    "~~ is a tilde; process_tilde = 0 takes ~ literally")


def test_message_too_long():
    with pytest.raises(HexolanError) as e:
        encode(settings(b"a" * 199))
    assert (e.value.number, e.value.message) == (9, "message needs 200 codewords; mode 4 "
                                                    "holds 93")


def test_save_and_file_errors(tmp_path):
    path = tmp_path / "label.svg"
    message = Message()
    s, o = settings(b"SAVED"), output(format=FORMAT_SVG)
    check(lib.hexolan_save(ctypes.byref(s), ctypes.byref(o), str(path).encode(), ctypes.byref(message)), message)
    assert path.read_bytes() == encode(s, o)
    missing = tmp_path / "no" / "label.svg"
    with pytest.raises(HexolanError) as e:
        check(lib.hexolan_save(ctypes.byref(s), ctypes.byref(o), str(missing).encode(), ctypes.byref(message)),
              message)
    assert (e.value.number, e.value.message) == (76, f"{missing}: Path not found")


def test_threads():
    messages = [f"THREAD {i}".encode() for i in range(16)]
    alone = {m: encode(settings(m)) for m in messages}
    together = {}

    def run(m):
        together[m] = encode(settings(m))

    threads = [threading.Thread(target=run, args=(m,)) for m in messages]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert together == alone


# 94 codewords by the rule order, 93 by the shortest path; mode 4 holds 93.
TIGHT = "ab1ab1a,a 112345678a1b2c3a1b2c3a11aÀaÀaBab1aBé1a1b2c3é1aBAb12345678ÀaÀ"


def symbol_warnings(symbol):
    count = ctypes.c_size_t(99)
    texts = lib.hexolan_symbol_warnings(symbol, ctypes.byref(count))
    assert texts[count.value] is None
    return [texts[k].decode() for k in range(count.value)]


@pytest.mark.parametrize("note, fields, warnings", [
    ("nothing to say", dict(message=b"PLAIN"), []),
    ("mode 2 made mode 3", dict(message=b"PARCEL", mode=2, postal_code=b"AB12", country=b"840", service_class=b"001"),
     ["postal code \"AB12\": 'A' (character 1) is not a digit, so the symbol is mode 3"]),
    ("a US postal code of five digits",
     dict(message=b"PARCEL", mode=2, postal_code=b"12345", country=b"840", service_class=b"001"),
     ["a US postal code of 5 digits: carriers expect 9 (ZIP+4); hexolan_settings.zip_fill adds 0000"]),
    ("ECI in a carrier symbol",
     dict(message="Доставка".encode(), mode=2, postal_code=b"152382802", country=b"840", service_class=b"001"),
     ["the message is carried with ECI in a mode-2 symbol: some carriers' readers expect no ECI there"]),
    ("only the shortest path fits", dict(message=TIGHT.encode()),
     ["encoded by the shortest path: the rule order needs 94 codewords"]),
])
def test_symbol_warnings_and_strict(note, fields, warnings):
    message = fields.pop("message")
    symbol = create(settings(message, **fields))
    try:
        assert symbol_warnings(symbol) == warnings, note
    finally:
        lib.hexolan_symbol_free(symbol)
    if warnings:
        with pytest.raises(HexolanError) as e:
            create(settings(message, strict=1, **fields))
        assert (e.value.number, e.value.message) == (5, warnings[0]), note


@pytest.mark.parametrize("note, fields, warnings", [
    ("nothing to say", {}, []),
    ("a raster too small", dict(module_mm=0.6),
     ["at 200 dpi the symbol is 17.4 x 16.6 mm, outside the 24-27 x 22.9-25.8 mm of the symbology"]),
    ("a transparent BMP", dict(format=FORMAT_BMP, transparent=1),
     ["BMP has no transparency: the background is painted #FFFFFF (hexolan_output.transparent is for PNG, SVG, EPS "
      "and PDF)"]),
])
def test_output_warnings_and_strict(tmp_path, note, fields, warnings):
    o = output(**fields)
    texts = ctypes.POINTER(ctypes.c_char_p)()
    count = ctypes.c_size_t(99)
    message = Message()
    check(lib.hexolan_output_warnings(ctypes.byref(o), ctypes.byref(texts), ctypes.byref(count),
                                      ctypes.byref(message)), message)
    try:
        assert [texts[k].decode() for k in range(count.value)] == warnings, note
        assert texts[count.value] is None
    finally:
        lib.hexolan_free(texts)
    encode(settings(b"WARNED"), o)
    path = tmp_path / "strict.out"
    if warnings:
        with pytest.raises(HexolanError) as e:
            encode(settings(b"WARNED", strict=1), o)
        assert (e.value.number, e.value.message) == (5, warnings[0]), note
        assert lib.hexolan_save(ctypes.byref(settings(b"WARNED", strict=1)), ctypes.byref(o), str(path).encode(),
                                None) == 5
        assert not path.exists()


@pytest.mark.parametrize("fmt", [FORMAT_PNG, FORMAT_BMP, FORMAT_SVG, FORMAT_EPS, FORMAT_PDF])
def test_verify(tmp_path, monkeypatch, fmt):
    s = settings("Łódź".encode())
    assert encode(s, output(format=fmt, verify=1)) == encode(s, output(format=fmt))
    # Every check reads a blank picture: the verified file is refused and nothing is written.
    monkeypatch.setenv("HEXOLAN_TEST_BLANK_VERIFIED_PICTURES", "1")
    with pytest.raises(HexolanError) as e:
        encode(s, output(format=fmt, verify=1))
    assert (e.value.number, e.value.message) == (51, "the symbol drawn does not read back as made: no symbol was "
                                                     "found in the picture")
    path = tmp_path / "verified.out"
    assert lib.hexolan_save(ctypes.byref(s), ctypes.byref(output(format=fmt, verify=1)), str(path).encode(),
                            None) == 51
    assert not path.exists()
    encode(s, output(format=fmt))


# The table of fields every host answers alike (tests/data/fields.json), through the structs:
# each field as its member, numbers and flags as numbers, texts as bytes, colours as 0x00BBGGRR.
FIELD_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data", "fields.json")
FIELD_CASES = [c for c in json.load(open(FIELD_TABLE, encoding="utf-8"))["cases"] if "c" not in c.get("not_in", [])]
MEMBERS = {"mode": "mode", "zip": "postal_code", "country": "country", "service": "service_class",
           "codes": "number_of_codes", "position": "position_of_code", "eci": "eci", "zip_fill": "zip_fill",
           "carrier_header": "carrier_header", "encoder": "encoder", "escapes": "escapes"}
OUTPUT_MEMBERS = {"dpi": "dpi", "quiet_zone": "quiet_zone", "rotate": "rotation", "module_mm": "module_mm",
                  "fg": "bar_colour", "bg": "background_colour"}
FLAGS = {True: 1, "true": 1, False: 0, "false": 0}
ENCODERS = {"rules": ENCODER_RULES, "shortest": ENCODER_SHORTEST}
ESCAPES = {"tilde": 0, "zint": 1, "caret": 2}


def member_value(name, value):
    if name == "encoder":
        return ENCODERS[value]
    if name == "escapes":
        return ESCAPES[value]
    if name in ("zip", "country", "service"):
        return value.encode()
    if name in ("quiet_zone", "module_mm"):
        return float(value)
    if name in ("fg", "bg"):
        red, green, blue = (int(value[k:k + 2], 16) for k in (1, 3, 5))
        return blue << 16 | green << 8 | red
    return FLAGS[value] if value in FLAGS and name == "zip_fill" else int(value)


@pytest.mark.parametrize("case", FIELD_CASES, ids=[c["note"] for c in FIELD_CASES])
def test_a_field_has_the_answer_of_every_host(case):
    fields = case["fields"]
    s = settings(fields["data"].encode(),
                 **{MEMBERS[name]: member_value(name, value) for name, value in fields.items() if name in MEMBERS})
    o = output(**{OUTPUT_MEMBERS[name]: member_value(name, value) for name, value in fields.items()
                  if name in OUTPUT_MEMBERS and value != "none"})
    if fields.get("bg") == "none":
        o.transparent = 1
    if "refused" in case:
        with pytest.raises(HexolanError) as e:
            encode(s, o)
        assert e.value.number == case["refused"]["error"]
        assert case["refused"]["says"] in e.value.message
        return
    reads = case["reads"]
    png = encode(s, o)
    image = Image.open(io.BytesIO(png))
    if "pixels" in reads:
        assert list(image.size) == reads["pixels"]
    image = image.convert("L").rotate(reads.get("turned", 0), expand=True)
    results = zxingcpp.read_barcodes(image, formats=zxingcpp.BarcodeFormat.MaxiCode)
    assert len(results) == 1 and results[0].text == reads["text"]
    symbol = create(s)
    try:
        assert lib.hexolan_symbol_mode(symbol) == reads["mode"]
    finally:
        lib.hexolan_symbol_free(symbol)
