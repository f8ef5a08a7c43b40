# SPDX-License-Identifier: MIT
"""The module as a Python user expects it: ints for numbers, the tool's layout options and
warnings, repr, equality, pickling, the stubs, help, threads."""
import ast
import copy
import inspect
import io
import pathlib
import pickle
import threading
import warnings

import pytest
import zxingcpp
from PIL import Image

import hexolan

GS = "\x1d"
STUBS = pathlib.Path(hexolan.__file__).with_name("__init__.pyi")


def read(data: bytes, turned: int = 0, background=None):
    """The symbol in a file, turned back by `turned` degrees clockwise first; a transparent
    image laid on `background` first."""
    image = Image.open(io.BytesIO(data))
    if background is not None:
        under = Image.new("RGBA", image.size, background)
        image = Image.alpha_composite(under, image.convert("RGBA"))
    image = image.convert("L").rotate(turned, expand=True)
    result = zxingcpp.read_barcode(image, formats=zxingcpp.BarcodeFormat.MaxiCode, is_pure=True)
    assert result is not None and result.valid
    return result


def quietly(make):
    """`make()` with no warning allowed."""
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        return make()


# ---- Carrier numbers as ints ----

@pytest.mark.parametrize("note,country,service,text", [
    ("ints", 840, 1, "840" + GS + "001"),
    ("texts", "840", "001", "840" + GS + "001"),
    ("mixed", 124, "7", "124" + GS + "007"),
    ("zero", 0, 0, "000" + GS + "000"),
])
def test_country_and_service_as_ints_or_text(note, country, service, text):
    s = quietly(lambda: hexolan.Symbol("PARCEL", mode=2, zip="152382802", country=country, service=service))
    assert read(s.png()).text == "152382802" + GS + text + GS + "PARCEL", note


@pytest.mark.parametrize("note,kwargs,kind,text", [
    ("a country of 1024", dict(country=1024, service=1), hexolan.Error,
     "error 5: country \"1024\" is outside the 10-bit field (0 to 1023)"),
    ("a negative service", dict(country=840, service=-1), hexolan.Error,
     "error 5: class of service \"-1\" is not a whole number in decimal digits"),
    ("a bool is no country", dict(country=True, service=1), TypeError, "country must be an int, str or bytes, not bool"),
    ("a float is no service", dict(country=840, service=1.0), TypeError,
     "service must be an int, str or bytes, not float"),
])
def test_carrier_numbers_refused(note, kwargs, kind, text):
    with pytest.raises(kind) as e:
        hexolan.Symbol("PARCEL", mode=2, zip="152382802", **kwargs)
    if kind is hexolan.Error:
        assert e.value.number == 5, note
    if text is not None:
        assert str(e.value) == text, note


@pytest.mark.parametrize("note,data,mode,text", [
    ("no fields at all", "PARCEL", 2,
     "mode 2 needs a postal code, a country and a class of service: give zip, country and service, or start the "
     "message with the three fields, each ended by GS (character 29)"),
    ("an empty postal code in front", GS + "840" + GS + "001" + GS + "PARCEL", 2,
     'mode 2 postal code is empty: readers read it as "0"; give 1 to 9 digits'),
    ("a lower-case mode-3 postal code in front", "k1a0b1" + GS + "124" + GS + "001" + GS + "PARCEL", 3,
     "mode 3 postal codes are upper case: K1A0B1"),
    ("ten digits and the message ends", "1234567890" + GS, 2,
     'mode 2 postal code "1234567890" has 10 digits; at most 9'),
])
def test_carrier_fields_from_the_message_refused(note, data, mode, text):
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol(data, mode=mode)
    assert (e.value.number, e.value.description) == (5, text), note


def test_a_us_postal_code_of_eight_digits_warns(recwarn):
    s = hexolan.Symbol("PARCEL", mode=2, zip="15238280", country=840, service=1)
    assert [str(w.message) for w in recwarn] == ["a US postal code has 5 or 9 digits; 15238280 has 8"]
    assert read(s.png()).text == "15238280" + GS + "840" + GS + "001" + GS + "PARCEL"
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol("PARCEL", mode=2, zip="15238280", country=840, service=1, strict=True)
    assert (e.value.number, e.value.description) == (5, "a US postal code has 5 or 9 digits; 15238280 has 8")


# ---- The layout on every output ----

OUTPUTS = ["png", "bmp", "svg", "eps", "pdf"]


@pytest.mark.parametrize("fmt", OUTPUTS)
def test_every_output_takes_the_layout_options(fmt):
    s = hexolan.Symbol("LAYOUT")
    method = getattr(s, fmt)
    parameters = list(inspect.signature(method).parameters)
    for option in ["quiet_zone", "rotate", "module_mm", "fg", "bg"]:
        assert option in parameters, (fmt, option)
    assert ("dpi" in parameters) == (fmt in ("png", "bmp")), fmt


@pytest.mark.parametrize("note,layout,turned", [
    ("turned a quarter", dict(rotate=90), 90),
    ("turned three quarters", dict(rotate=270), 270),
    ("no quiet zone", dict(quiet_zone=0), 0),
    ("a wide quiet zone", dict(quiet_zone=4), 0),
    ("a wider module", dict(module_mm=0.9), 0),
    ("dark blue on cream", dict(fg="#000080", bg=(255, 250, 230)), 0),
    ("white on black", dict(fg="FFFFFF", bg="#000000"), 0),
])
def test_raster_layouts_read_back(note, layout, turned):
    s = hexolan.Symbol("Layout 7")
    for fmt in ("png", "bmp"):
        data = getattr(s, fmt)(dpi=300, **layout)
        if layout.get("fg") == "FFFFFF":
            image = Image.open(io.BytesIO(data)).convert("L")
            data = io.BytesIO()
            Image.eval(image, lambda v: 255 - v).save(data, "PNG")
            data = data.getvalue()
        assert read(data, turned).text == "Layout 7", (note, fmt)


def test_the_colours_are_the_ones_asked_for():
    s = hexolan.Symbol("COLOUR")
    image = Image.open(io.BytesIO(s.png(fg="#000080", bg=(255, 250, 230), quiet_zone=2))).convert("RGB")
    assert image.getpixel((0, 0)) == (255, 250, 230)
    assert (0, 0, 128) in {colour for _, colour in image.getcolors(1 << 16)}
    svg = s.svg(fg="#000080")
    assert "#000080" in svg and "#000000" not in svg


def test_a_transparent_png_reads_back_on_white():
    s = hexolan.Symbol("CLEAR")
    data = quietly(lambda: s.png(bg=None))
    image = Image.open(io.BytesIO(data)).convert("RGBA")
    assert image.getpixel((0, 0))[3] == 0, "the background is transparent"
    assert read(data, background=(255, 255, 255, 255)).text == "CLEAR"
    assert "#FFFFFF" not in quietly(lambda: s.svg(bg=None)).upper()


def test_vector_sizes_follow_the_module_width():
    s = hexolan.Symbol("VECTOR")
    assert 'width="28.16mm"' in s.svg()  # 32 module widths of 0.88 mm: the symbol and its quiet zone
    assert 'width="28.8mm"' in quietly(lambda: s.svg(module_mm=0.9))
    assert 'width="27mm"' in quietly(lambda: s.svg(module_mm=0.9, quiet_zone=0))


@pytest.mark.parametrize("note,call,kind,text", [
    ("a colour of four digits", lambda s: s.png(fg="#1234"), hexolan.Error,
     "error 5: fg \"#1234\" is not a colour: give \"#RRGGBB\" or (red, green, "
     "blue) of 0 to 255"),
    ("a channel beyond 255", lambda s: s.svg(bg=(0, 0, 256)), hexolan.Error,
     "error 5: bg (0, 0, 256): red, green and blue are 0 to 255 each"),
    ("two channels", lambda s: s.png(bg=(0, 0)), hexolan.Error,
     "error 5: bg (0, 0) is not a colour: give \"#RRGGBB\" or (red, green, blue) "
     "of 0 to 255"),
    ("a colour as an int", lambda s: s.png(fg=0x000080), TypeError,
     "fg must be a str \"#RRGGBB\" or a tuple (red, green, blue), not int"),
    ("a channel as a float", lambda s: s.png(fg=(0, 0, 1.5)), TypeError, "fg takes ints for red, green and blue, not float"),
    ("no contrast", lambda s: s.png(fg="#777777", bg="#888888"), hexolan.Error,
     "error 5: the bars (#777777) and the background (#888888) differ in "
     "luminance by 6.1 %; a scanner needs 40 % or more between them"),
    ("a quiet zone as text", lambda s: s.png(quiet_zone="1"), TypeError, "quiet_zone must be an int or a float, not str"),
    ("dpi for an SVG", lambda s: s.svg(dpi=300), TypeError, None),
])
def test_layout_refusals(note, call, kind, text):
    with pytest.raises(kind) as e:
        call(hexolan.Symbol("X"))
    if text is not None:
        assert str(e.value) == text, note


# ---- save() by the tool's rule ----

@pytest.mark.parametrize("note,name,kwargs,written,magic", [
    ("no extension is BMP", "label", {}, "label.bmp", b"BM"),
    ("an extension in capitals", "label.PNG", {}, "label.PNG", b"\x89PNG"),
    ("a dot in a folder's name", "v1.2/label", {}, "v1.2/label.bmp", b"BM"),
    ("a name starting with a dot", ".label", {}, ".label.bmp", b"BM"),
    ("the format asked for", "label.v2", dict(format="pdf"), "label.v2.pdf", b"%PDF"),
    ("the format the name has", "label.svg", dict(format="svg"), "label.svg", b"<?xml"),
    ("dpi for a PNG", "label.png", dict(dpi=300), "label.png", b"\x89PNG"),
])
def test_save_names_the_file_as_the_tool_does(tmp_path, note, name, kwargs, written, magic):
    (tmp_path / "v1.2").mkdir()
    result = hexolan.Symbol("SAVED").save(str(tmp_path / name), **kwargs)
    assert result == str(tmp_path / written), note
    assert (tmp_path / written).read_bytes().startswith(magic), note
    if magic in (b"BM", b"\x89PNG"):
        assert read((tmp_path / written).read_bytes()).text == "SAVED", note


@pytest.mark.parametrize("note,name,kwargs,description", [
    ("an unknown extension", "label.gif", {},
     "the extension \".gif\" is none of .png, .bmp, .svg, .eps, .pdf: end the name in one of them, give no extension "
     "for .bmp, or choose the format with format="),
    ("an unknown format", "label", dict(format="gif"), "format \"gif\" is none of png, bmp, svg, eps, pdf"),
    ("dpi for a PDF", "label.pdf", dict(dpi=300), "dpi sizes PNG and BMP; pdf is drawn at module_mm, without pixels"),
    ("dpi for an SVG by format", "label", dict(dpi=200, format="svg"),
     "dpi sizes PNG and BMP; svg is drawn at module_mm, without pixels"),
])
def test_save_refusals_write_nothing(tmp_path, note, name, kwargs, description):
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol("X").save(tmp_path / name, **kwargs)
    assert (e.value.number, e.value.description) == (5, description), note
    assert list(tmp_path.iterdir()) == [], note


def test_save_returns_the_kind_of_name_it_was_given(tmp_path):
    s = hexolan.Symbol("X")
    assert s.save(bytes(tmp_path / "a")) == bytes(tmp_path / "a.bmp")
    assert s.save(tmp_path / "b") == str(tmp_path / "b.bmp")


# ---- Warnings ----

# 94 codewords by the rule order, 93 by the shortest path; mode 4 holds 93.
TIGHT = "ab1ab1a,a 112345678a1b2c3a1b2c3a11aÀaÀaBab1aBé1a1b2c3é1aBAb12345678ÀaÀ"


@pytest.mark.parametrize("note,encoder,used,error", [
    ("the rule order where it fits", None, "rules", None),
    ("the rule order asked for", "rules", None, (9, "message needs 94 codewords; mode 4 holds 93")),
    ("the shortest path asked for", "shortest", "shortest", None),
    ("a name of no encoder", "fewest", None,
     (5, "encoder 'fewest' is not \"rules\" or \"shortest\"")),
])
def test_the_encoder_is_chosen_or_automatic(note, encoder, used, error):
    text = "HELLO" if note.startswith("the rule order where") else TIGHT
    if error:
        with pytest.raises(hexolan.Error) as e:
            hexolan.Symbol(text, encoder=encoder)
        assert (e.value.number, e.value.description) == error, note
        return
    s = hexolan.Symbol(text, encoder=encoder)
    assert s.encoder == used, note
    assert read(s.png()).text == text, note
    assert s.settings()["encoder"] == encoder

INVALID = ""  # descriptions carry no standard text


@pytest.mark.parametrize("note,data,kwargs,read_back,error", [
    ("the tilde form", "1Z~d029UPSN~~", {}, "1Z" + GS + "UPSN~", None),
    ("taken literally", "A~x", {"tilde": False}, "A~x", None),
    ("zint's escapes", "1Z\\GUPSN\\x1D~", {"escapes": "zint"}, "1Z" + GS + "UPSN" + GS + "~", None),
    ("caret escapes, as bytes", b"1Z^029UPSN^GS~", {"escapes": "caret"}, "1Z" + GS + "UPSN" + GS + "~", None),
    ("the group separator without its d", "1Z00004951~029UPSN", {}, None,
     INVALID + '"~029" at character 11 is not an escape: the group separator is ~d029; ~~ is a tilde; '
     "tilde=False takes ~ literally"),
    ("a tilde before a letter, as bytes", b"caf\xe9~x", {}, None,
     INVALID + '"~x" at character 5 is not an escape: ~dNNN is the character of code NNN (000 to 255); '
     "~~ is a tilde; tilde=False takes ~ literally"),
    ("a zint escape beyond a byte", "A\\d256", {"escapes": "zint"}, None,
     INVALID + '"\\d256" at character 2 is not an escape: \\dNNN takes three decimal digits, a code 000 to 255; '
     "\\\\ is a backslash"),
    ("a style of no escapes", "A", {"escapes": "esc"}, None,
     INVALID + "escapes takes tilde, zint or caret, not 'esc'"),
    ("a style with tilde=False", "A", {"escapes": "zint", "tilde": False}, None,
     INVALID + "escapes='zint' reads escapes, and tilde=False takes the data as it stands"),
])
def test_escapes_in_the_style_asked_for(note, data, kwargs, read_back, error):
    if error:
        with pytest.raises(hexolan.Error) as e:
            hexolan.Symbol(data, **kwargs)
        assert (e.value.number, e.value.description) == (5, error), note
        return
    s = hexolan.Symbol(data, **kwargs)
    assert read(s.png()).text == read_back, note
    assert s.codewords == hexolan.Symbol(read_back.replace("~", "~~")).codewords, note
    assert pickle.loads(pickle.dumps(s)) == s, note


@pytest.mark.parametrize("note,make,text", [
    ("mode 2 made mode 3", lambda: hexolan.Symbol("PARCEL", mode=2, zip="AB12", country=840, service=1),
     "postal code \"AB12\": 'A' (character 1) is not a digit, so the symbol is mode 3"),
    ("a US postal code of five digits", lambda: hexolan.Symbol("PARCEL", mode=2, zip="12345", country=840, service=1),
     "a US postal code of 5 digits: carriers expect 9 (ZIP+4); zip_fill=True adds 0000"),
    ("only the shortest path fits", lambda: hexolan.Symbol(TIGHT),
     "encoded by the shortest path: the rule order needs 94 codewords"),
    ("ECI in a carrier symbol",
     lambda: hexolan.Symbol("Доставка", mode=2, zip="152382802", country=840, service=1),
     "the message is carried with ECI in a mode-2 symbol: some carriers' readers expect no ECI there"),
    ("a symbol drawn too small", lambda: hexolan.Symbol("SMALL").png(module_mm=0.6),
     "at 200 dpi the symbol is 17.4 x 16.6 mm, outside the 24-27 x 22.9-25.8 mm of the symbology"),
    ("a vector drawn too large", lambda: hexolan.Symbol("LARGE").svg(module_mm=1.2),
     "drawn at this module width the symbol is 34.8 x 33.3 mm, outside the 24-27 x 22.9-25.8 mm of the symbology"),
    ("a transparent BMP", lambda: hexolan.Symbol("BMP").bmp(bg=None),
     "BMP has no transparency: the background is painted #FFFFFF (bg=None is for PNG, SVG, EPS and PDF)"),
    ("light bars on nothing", lambda: hexolan.Symbol("LIGHT").png(fg="#EEEEEE", bg=None),
     "the bars (#EEEEEE) differ from white by 14.5 % in luminance: on a transparent background the symbol shows only "
     "where it is laid on a dark colour"),
])
def test_warnings_are_the_tools_and_strict_makes_them_errors(tmp_path, note, make, text):
    with pytest.warns(hexolan.HexolanWarning) as caught:
        make()
    assert [str(w.message) for w in caught] == [text], note
    assert caught[0].filename == __file__, "the warning points at the caller's line"


@pytest.mark.parametrize("note,make,text", [
    ("mode 2 made mode 3", lambda: hexolan.Symbol("PARCEL", mode=2, zip="AB12", country=840, service=1, strict=True),
     "postal code \"AB12\": 'A' (character 1) is not a digit, so the symbol is mode 3"),
    ("only the shortest path fits", lambda: hexolan.Symbol(TIGHT, strict=True),
     "encoded by the shortest path: the rule order needs 94 codewords"),
    ("a symbol drawn too small", lambda: hexolan.Symbol("SMALL", strict=True).png(module_mm=0.6),
     "at 200 dpi the symbol is 17.4 x 16.6 mm, outside the 24-27 x 22.9-25.8 mm of the symbology"),
    ("a transparent BMP saved", lambda: hexolan.Symbol("BMP", strict=True).save("strict.bmp", bg=None),
     "BMP has no transparency: the background is painted #FFFFFF (bg=None is for PNG, SVG, EPS and PDF)"),
])
def test_strict_refuses_what_would_warn(tmp_path, monkeypatch, note, make, text):
    monkeypatch.chdir(tmp_path)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with pytest.raises(hexolan.Error) as e:
            make()
    assert (e.value.number, e.value.description) == (5, text), note
    assert list(tmp_path.iterdir()) == [], note


def test_the_warning_is_a_user_warning():
    assert issubclass(hexolan.HexolanWarning, UserWarning)
    with warnings.catch_warnings():
        warnings.simplefilter("error", hexolan.HexolanWarning)
        with pytest.raises(hexolan.HexolanWarning):
            hexolan.Symbol("PARCEL", mode=2, zip="12345", country=840, service=1)


def test_a_strict_symbol_without_warnings_reads_back():
    s = quietly(lambda: hexolan.Symbol("PARCEL", mode=2, zip="12345", country=840, service=1, zip_fill=True,
                                       strict=True))
    assert read(s.png()).text == "123450000" + GS + "840" + GS + "001" + GS + "PARCEL"


# ---- A value: repr, equality, hashing, pickling ----

@pytest.mark.parametrize("note,make,text", [
    ("defaults", lambda: hexolan.Symbol("HELLO"), "hexolan.Symbol('HELLO')"),
    ("bytes", lambda: hexolan.Symbol(b"caf\xe9", mode=5), "hexolan.Symbol(b'caf\\xe9', mode=5)"),
    ("carrier fields as given", lambda: hexolan.Symbol("P", mode=2, zip="152382802", country=840, service="001"),
     "hexolan.Symbol('P', mode=2, zip='152382802', country=840, service='001')"),
    ("structured append", lambda: hexolan.Symbol("P", codes=3, position=2, tilde=False),
     "hexolan.Symbol('P', codes=3, position=2, tilde=False)"),
])
def test_repr_rebuilds_the_symbol(note, make, text):
    s = make()
    assert repr(s) == text, note
    assert eval(text, {"hexolan": hexolan}) == s, note


def test_equal_settings_are_equal_symbols():
    a = hexolan.Symbol("P", mode=2, zip="152382802", country=840, service=1)
    b = hexolan.Symbol("P", mode=2, zip="152382802", country="840", service="1")
    assert a == b and hash(a) == hash(b)
    assert len({a, b}) == 1
    assert hexolan.Symbol("P") != hexolan.Symbol("Q")
    assert hexolan.Symbol("P") != hexolan.Symbol("P", mode=5)
    assert hexolan.Symbol("P") != hexolan.Symbol("P", strict=True)
    assert hexolan.Symbol("P") != "P"


@pytest.mark.parametrize("note,make", [
    ("plain", lambda: hexolan.Symbol("HELLO")),
    ("Unicode", lambda: hexolan.Symbol("你好世界")),
    ("carrier", lambda: hexolan.Symbol("P", mode=2, zip="152382802", country=840, service=1, carrier_header=96)),
    ("strict bytes", lambda: hexolan.Symbol(b"\xe9t\xe9", mode=5, eci=3, strict=True)),
])
def test_symbols_pickle_and_copy(note, make):
    s = make()
    for twin in (pickle.loads(pickle.dumps(s)), copy.copy(s), copy.deepcopy(s)):
        assert twin == s and twin.codewords == s.codewords and repr(twin) == repr(s), note
        assert twin.png() == s.png(), note


def test_errors_pickle_and_the_control_refuses():
    e = pickle.loads(pickle.dumps(hexolan.Error(6, "Overflow: x")))
    assert (type(e), e.number, e.description, str(e)) == (hexolan.Error, 6, "Overflow: x", "error 6: Overflow: x")
    with pytest.raises(TypeError) as raised:
        pickle.dumps(hexolan.Hexolan())
    assert str(raised.value) == "a hexolan.Hexolan holds a drawing surface and is not pickled; pickle a hexolan.Symbol"
    assert repr(hexolan.Hexolan()) == "<hexolan.Hexolan Mode=3 data='AAA'>"


# ---- Documentation and stubs ----

def public(cls):
    return [name for name, _ in inspect.getmembers(cls) if not name.startswith("_")]


@pytest.mark.parametrize("cls", [hexolan.Symbol, hexolan.Hexolan, hexolan.Error, hexolan.HexolanWarning])
def test_every_class_and_method_has_a_docstring(cls):
    assert inspect.getdoc(cls) and len(inspect.getdoc(cls)) > 40, cls
    own = [name for name in public(cls) if name in vars(cls)]
    for name in own + ["__init__"]:
        if name in vars(cls):
            assert inspect.getdoc(getattr(cls, name)), (cls, name)
    assert "save(" in pydoc_text(hexolan.Symbol) and "quiet_zone" in pydoc_text(hexolan.Symbol)


def pydoc_text(obj):
    import pydoc
    return pydoc.render_doc(obj, renderer=pydoc.plaintext)


def stub_classes():
    tree = ast.parse(STUBS.read_text())
    return {node.name: node for node in tree.body if isinstance(node, ast.ClassDef)}


def stub_members(node):
    """name -> ("attribute" | "property" | "method", parameter names after self)."""
    out = {}
    for item in node.body:
        if isinstance(item, ast.AnnAssign):
            out[item.target.id] = ("attribute", [])
        elif isinstance(item, ast.FunctionDef):
            decorators = {ast.unparse(d) for d in item.decorator_list}
            names = [a.arg for a in item.args.args + item.args.kwonlyargs]
            kind = "property" if "property" in decorators else "method"
            if "staticmethod" not in decorators:
                names = names[1:]
            out.setdefault(item.name, (kind, names))
    return out


def test_the_stubs_say_no_any():
    text = STUBS.read_text()
    assert "Any" not in {node.id for node in ast.walk(ast.parse(text)) if isinstance(node, ast.Name)}
    assert "import Any" not in text and " Any," not in text


@pytest.mark.parametrize("cls", ["Symbol", "Hexolan", "Error"])
def test_the_stubs_match_the_classes(cls):
    stubs = stub_members(stub_classes()[cls])
    runtime = getattr(hexolan, cls)
    for name in public(runtime):
        if cls == "Error" and name in ("args", "with_traceback", "add_note"):
            continue
        attribute = inspect.getattr_static(runtime, name)
        assert name in stubs, f"{cls}.{name} has no stub"
        if callable(attribute) and not isinstance(attribute, property):
            kind, names = stubs[name]
            assert kind == "method", (cls, name)
            function = attribute.__func__ if isinstance(attribute, staticmethod) else attribute
            signature = inspect.signature(function).parameters.values()
            # Arguments as *args (the control's methods) have no names to compare.
            parameters = [p.name for p in signature if p.name != "self" and p.kind != p.VAR_POSITIONAL]
            if parameters:
                assert names == parameters, (cls, name)


def test_the_stubs_hold_every_member_of_the_control():
    stubs = stub_members(stub_classes()["Hexolan"])
    lets = {name for name, kind, _ in hexolan.Hexolan.members() if kind == "let"}
    arity = {member[0]: member[3] for member in hexolan._hexolan._members if member[1] == "method"}
    for name, kind, _ in hexolan.Hexolan.members():
        assert name in stubs, name
        stub_kind, parameters = stubs[name]
        if kind == "method":
            assert stub_kind == "method" and len(parameters) == arity[name], name
        elif kind == "get":
            # A property written as well as read is an attribute; one only read is a property.
            assert stub_kind == ("attribute" if name in lets else "property"), name


def test_help_lists_the_controls_members():
    text = pydoc_text(hexolan.Hexolan)
    for name in ("paintBarcode", "saveToBMP", "PreferredWidth", "bcBackColor"):
        assert name in text, name
    assert "w, h Integer; no result" in text


# ---- Threads ----

def test_threads_make_the_same_symbols_as_one():
    texts = [f"THREAD {n} Köln" for n in range(24)]
    expected = {t: hexolan.Symbol(t).png() for t in texts}
    got, failures = {}, []

    def work(part):
        try:
            for t in part:
                got[t] = hexolan.Symbol(t).png()
        except Exception as e:  # pragma: no cover - reported below
            failures.append(e)

    threads = [threading.Thread(target=work, args=(texts[k::4],)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
    assert got == expected
    assert read(got[texts[5]]).text == texts[5]


def test_files_are_each_symbols_own_file_in_order():
    symbols = [hexolan.Symbol(f"BATCH {n} Köln") for n in range(5)] + [hexolan.Symbol("PARCEL", mode=2, zip="152382802",
                                                                                          country=840, service=1)]
    layout = dict(quiet_zone=2, rotate=90, module_mm=0.9, fg="#202020", bg=None)
    for fmt in ("png", "bmp", "svg", "eps", "pdf"):
        raster = fmt in ("png", "bmp")
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # BMP paints the background, and says so
            many = hexolan.files(symbols, fmt, **(dict(layout, dpi=300) if raster else layout))
            ones = [getattr(symbol, fmt)(**(dict(layout, dpi=300) if raster else layout)) for symbol in symbols]
        assert many == [one.encode() if isinstance(one, str) else one for one in ones], fmt
    assert read(hexolan.files(symbols, "png")[2]).text == "BATCH 2 Köln"
    assert hexolan.files([], "pdf") == []


def test_files_refusals():
    s = hexolan.Symbol("X")
    for note, call, error in [
        ("dpi for a vector", lambda: hexolan.files([s], "svg", dpi=300),
         (5, "dpi sizes PNG and BMP; svg is drawn at module_mm, without pixels")),
        ("an unknown format", lambda: hexolan.files([s], "gif"),
         (5, "format \"gif\" is none of png, bmp, svg, eps, pdf")),
    ]:
        with pytest.raises(hexolan.Error) as e:
            call()
        assert (e.value.number, e.value.description) == error, note
    with pytest.raises(TypeError, match="files\\(\\) draws Symbols, not str"):
        hexolan.files(["X"])
    # The layout's warning once for the call; a strict symbol among them refuses them all.
    with pytest.warns(hexolan.HexolanWarning) as caught:
        hexolan.files([s, s, s], "bmp", bg=None)
    assert len(caught) == 1
    with pytest.raises(hexolan.Error) as e:
        hexolan.files([s, hexolan.Symbol("Y", strict=True)], "bmp", bg=None)
    assert e.value.number == 5


def test_the_controls_members_in_any_letter_case_are_the_class_members():
    c = hexolan.Hexolan()
    assert c.preferredwidth == c.PreferredWidth > 0
    assert c.paintbarcode.__name__ == "paintBarcode"
    c.setsize(c.PreferredWidth, c.PreferredHeight)
    c.MODE = 4
    c.data = "ANY CASE"
    c.PAINTBARCODE()
    width, height, rgb = c.picture()
    result = zxingcpp.read_barcode(Image.frombytes("RGB", (width, height), rgb),
                                   formats=zxingcpp.BarcodeFormat.MaxiCode, is_pure=True)
    assert result.valid and result.text == "ANY CASE"
    with pytest.raises(AttributeError) as e:
        c.PreferredWidth = 3
    assert str(e.value) == "Hexolan has no property PreferredWidth to write"
