# SPDX-License-Identifier: MIT
"""The binding as a Python user meets it: symbols read back with a real reader."""
import io
import os

import pytest
import zxingcpp
from PIL import Image

import hexolan

GS = "\x1d"


def read(data: bytes, turned: int = 0):
    """The symbol in a file, turned back by `turned` degrees clockwise first."""
    image = Image.open(io.BytesIO(data)).convert("L").rotate(turned, expand=True)
    result = zxingcpp.read_barcode(image, formats=zxingcpp.BarcodeFormat.MaxiCode, is_pure=True)
    assert result is not None and result.valid
    return result


def test_a_symbol_has_its_codewords_modules_and_mode():
    s = hexolan.Symbol("HELLO WORLD")
    assert len(s.codewords) == 144 and s.codewords[0] == 4
    assert len(s.modules) == 33 and all(len(row) == 30 for row in s.modules)
    assert s.mode == 4
    assert hexolan.Symbol("PARCEL", mode=2, zip="AB12", country="840", service="001").mode == 3


@pytest.mark.parametrize("fmt", ["png", "bmp"])
@pytest.mark.parametrize("dpi,rotate", [(200, 0), (300, 0), (600, 0), (200, 180)])
def test_rasters_read_back(fmt, dpi, rotate):
    s = hexolan.Symbol("Label 42: Köln", mode=4)
    data = getattr(s, fmt)(dpi=dpi, rotate=rotate)
    assert read(data, rotate).text == "Label 42: Köln"
    assert Image.open(io.BytesIO(data)).info.get("dpi", (dpi, dpi))[0] == pytest.approx(dpi, abs=0.5)


def test_carrier_fields_and_structured_append_read_back():
    s = hexolan.Symbol("PARCEL", mode=2, zip="152382802", country="840", service="001", codes=3, position=2)
    r = read(s.png())
    assert r.text == "152382802" + GS + "840" + GS + "001" + GS + "PARCEL"
    assert s.mode == 2


def test_text_beyond_latin1_is_carried_with_eci():
    for text in ["Доставка: Москва", "你好世界", "Price 12,50 €"]:
        assert read(hexolan.Symbol(text).png()).text == text
    assert read(hexolan.Symbol("café", eci=26).png()).text == "café"
    # bytes are ISO-8859-1 as they are
    assert read(hexolan.Symbol(b"caf\xe9").png()).text == "café"


def test_vectors_and_save(tmp_path):
    s = hexolan.Symbol("VECTOR")
    assert s.svg().startswith("<?xml") and 'width="28.16mm"' in s.svg()
    assert s.eps().startswith("%!PS-Adobe")
    assert s.pdf().startswith(b"%PDF-")
    path = tmp_path / "label.png"
    s.save(path, dpi=300)
    assert read(path.read_bytes()).text == "VECTOR"
    with pytest.raises(hexolan.Error) as e:
        s.save(tmp_path / "label.gif")
    assert e.value.number == 5


def test_errors_carry_number_and_description():
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol("X", mode=7)
    assert e.value.number == 5
    assert e.value.description == "Mode 7; Mode must be 2 to 6"
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol("X" * 200)
    assert e.value.number == 9
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol("Ж", eci=4)
    assert e.value.number == 5


def test_the_control_is_reached_through_its_interface(tmp_path):
    members = hexolan.Hexolan.members()
    assert len(members) == 57
    assert members[0] == ("ProcessTilde", "get", 0x68030011)
    assert members[-1] == ("setSize", "method", 0x6003002D)
    c = hexolan.Hexolan()
    assert c.Mode == 3 and c.data == "AAA" and c.ZipCode == "B1050"
    c.mode = 4  # names in any letter case
    c.data = "FROM PYTHON"
    c.bcBackColor = 0xFFFFFF
    c.setSize(c.PreferredWidth, c.PreferredHeight)
    c.paintBarcode()
    width, height, rgb = c.picture()
    result = zxingcpp.read_barcode(Image.frombytes("RGB", (width, height), rgb),
                                   formats=zxingcpp.BarcodeFormat.MaxiCode, is_pure=True)
    assert result.valid and result.text == "FROM PYTHON"
    assert c.saveToBMP(str(tmp_path / "label")) == 0
    assert read((tmp_path / "label.bmp").read_bytes()).text == "FROM PYTHON"
    rest, args = c.call("extractPrimaryData", "152382802" + GS + "840" + GS + "001" + GS + "REST")
    assert rest == "REST" and args == ["REST"]
    with pytest.raises(hexolan.Error) as e:
        c.Mode = [1, 2]
    assert e.value.number == 13
    with pytest.raises(AttributeError):
        c.Colour = 1


NUL = "the file name has a NUL character at position 4; no file can be named so"


def written(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*"))


@pytest.mark.parametrize("note,write,number,description", [
    ("Symbol.save, NUL in a str", lambda: hexolan.Symbol("X").save("w/a\x00b.png"), 5, NUL),
    ("Symbol.save, NUL in bytes", lambda: hexolan.Symbol("X").save(b"w/a\x00b.png"), 5, NUL),
    ("saveToBMP, NUL", lambda: hexolan.Hexolan().saveToBMP("nul\x00x"), 5, NUL),
    ("saveToBMP, empty name", lambda: hexolan.Hexolan().saveToBMP(""), 5,
     "saveToBMP needs a file name; an empty one would write a file called .bmp"),
])
def test_names_with_a_nul_or_no_name_write_nothing(tmp_path, monkeypatch, note, write, number, description):
    monkeypatch.chdir(tmp_path)
    (tmp_path / "w").mkdir()
    try:
        result = write()
    except hexolan.Error as e:  # Symbol.save raises
        assert (e.number, e.description) == (number, description), note
    else:  # saveToBMP returns the number and leaves the message
        assert result == number, note
    assert written(tmp_path) == ["w"], note


def test_save_to_bmp_reports_through_its_result_and_message(tmp_path):
    c = hexolan.Hexolan()
    assert c.last_message is None
    assert c.saveToBMP("") == 5
    assert c.last_message == ("Error 5 Desc Invalid procedure call or argument: saveToBMP needs a file name; an empty "
                              "one would write a file called .bmp ,  source Hexolan")


@pytest.mark.parametrize("note,make,number,description", [
    ("codes beyond 16 bits", lambda: hexolan.Symbol("X", codes=65538, position=1), 6,
     "codes 65538 does not fit 16 bits"),
    ("position beyond 16 bits", lambda: hexolan.Symbol("X", codes=2, position=65537), 6,
     "position 65537 does not fit 16 bits"),
    ("codes of 2^18 + 1", lambda: hexolan.Symbol("X", codes=262145), 6, "codes 262145 does not fit 16 bits"),
    ("mode beyond 64 bits", lambda: hexolan.Symbol("X", mode=2**70), 6,
     "mode 1180591620717411303424 does not fit 64 bits"),
    ("eci of 2^40", lambda: hexolan.Symbol("X", eci=2**40), 6, "eci 1099511627776 does not fit 32 bits"),
    ("dpi of 2^40", lambda: hexolan.Symbol("X").png(dpi=2**40), 5,
     "dpi 1099511627776; it must be 1 to 32767"),
    ("a codeword of 2^30", lambda: hexolan.Hexolan().call("addReedSolomon", [1 << 30] * 144), 6,
     "element 0 is 1073741824, which does not fit a byte (0 to 255)"),
    ("a codeword beyond 32 bits", lambda: hexolan.Hexolan().call("addReedSolomon", [1 << 40] * 144), 6,
     "an element 1099511627776 does not fit 32 bits"),
    ("bcBarColor -1", lambda: setattr(hexolan.Hexolan(), "bcBarColor", -1), 6,
     "bcBarColor -1 is not a colour 0x00BBGGRR (0 to 16777215)"),
    ("setSize(-1, -1)", lambda: hexolan.Hexolan().setSize(-1, -1), 5,
     "setSize(-1, -1): a width and a height are 0 or more"),
    ("encode9Digits of letters", lambda: hexolan.Hexolan().encode9Digits("abcdefghi"), 5,
     "encode9Digits takes nine decimal digits, not \"abcdefghi\""),
    ("a Resolution beyond 32 bits", lambda: setattr(hexolan.Hexolan(), "Resolution", 2**33), 6,
     "a number 8589934592 does not fit 32 bits"),
])
def test_integers_out_of_range_are_refused_never_wrapped(note, make, number, description):
    with pytest.raises(hexolan.Error) as e:
        make()
    assert (e.value.number, e.value.description) == (number, description), note


def test_a_surface_with_no_pixels_is_not_saved(tmp_path):
    c = hexolan.Hexolan()
    c.setSize(0, 0)
    assert c.saveToBMP(str(tmp_path / "zero")) == 5
    assert c.last_message == ("Error 5 Desc Invalid procedure call or argument: the surface is 0 x 0 pixels, which no "
                              "bitmap can hold; size it with setSize first ,  source Hexolan")
    assert written(tmp_path) == []


def test_the_control_prints_nothing_and_tells_its_host(tmp_path, capfd):
    told = []
    c = hexolan.Hexolan(on_message=told.append)
    assert c.saveToBMP("/nonexistent/x") == 76
    out, err = capfd.readouterr()
    assert (out, err) == ("", "")
    assert told == ["Error 76 Desc Path not found ,  source Hexolan"]
    assert c.last_message == told[0]
    quiet = hexolan.Hexolan()
    assert quiet.saveToBMP("/nonexistent/x") == 76
    assert capfd.readouterr() == ("", "")
    assert quiet.last_message == "Error 76 Desc Path not found ,  source Hexolan"


@pytest.mark.parametrize("note,make,kind,text", [
    ("a lone surrogate", lambda: hexolan.Symbol("a\ud800"), UnicodeEncodeError,
     "'utf-8' codec can't encode character '\\ud800' in position 1: surrogates not allowed"),
    ("a lone surrogate in a carrier field",
     lambda: hexolan.Symbol("x", mode=2, zip="1\udc80", country="840", service="001"), UnicodeEncodeError,
     "'utf-8' codec can't encode character '\\udc80' in position 1: surrogates not allowed"),
    ("eci as text", lambda: hexolan.Symbol("a", eci="26"), TypeError, "eci must be an int, not str"),
    ("eci as a float", lambda: hexolan.Symbol("a", eci=26.0), TypeError, "eci must be an int, not float"),
    ("codes as text", lambda: hexolan.Symbol("a", codes="2"), TypeError, "codes must be an int, not str"),
    ("data as a number", lambda: hexolan.Symbol(42), TypeError, "data must be str or bytes, not int"),
    ("a file name as a number", lambda: hexolan.Symbol("a").save(3), TypeError,
     "expected str, bytes or os.PathLike object, not int"),
])
def test_arguments_of_the_wrong_type_raise_python_errors(note, make, kind, text):
    with pytest.raises(kind) as e:
        make()
    assert str(e.value) == text, note


@pytest.mark.parametrize("name", ["str", "bytes", "pathlike"])
def test_file_names_are_str_bytes_or_pathlike(tmp_path, name):
    target = tmp_path / "Köln.png"
    path = {"str": str(target), "bytes": os.fsencode(target), "pathlike": target}[name]
    hexolan.Symbol("NAMED").save(path)
    assert read(target.read_bytes()).text == "NAMED"
    c = hexolan.Hexolan()
    c.setSize(c.PreferredWidth, c.PreferredHeight)
    bitmap = tmp_path / "Köln"
    assert c.saveToBMP({"str": str(bitmap), "bytes": os.fsencode(bitmap), "pathlike": bitmap}[name]) == 0
    assert (tmp_path / "Köln.bmp").is_file(), "the name is the file system's, not ISO-8859-1"


@pytest.mark.parametrize("note,fields,description", [
    ("zip alone", dict(zip="152382802"),
     "zip needs country and service as well: mode 2 carries a postal code, a country and a class of service"),
    ("zip and country", dict(zip="152382802", country="840"),
     "zip needs service as well: mode 2 carries a postal code, a country and a class of service"),
    ("country alone", dict(country="840"),
     "country needs zip: without a postal code the carrier fields are taken from the front of the message"),
])
def test_carrier_fields_come_together_as_the_tool_has_them(note, fields, description):
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol("x", mode=2, **fields)
    assert (e.value.number, e.value.description) == (5, description), note


@pytest.mark.parametrize("note,kwargs,text", [
    ("a five-digit US postal code, filled", dict(zip="12345", zip_fill=True), "123450000" + GS + "840"),
    ("as typed without the fill", dict(zip="12345"), "12345" + GS + "840"),
    ("the transportation header as a number", dict(zip="152382802", carrier_header=96),
     "[)>\x1e01" + GS + "96152382802" + GS + "840"),
    ("the same as two digits", dict(zip="152382802", carrier_header="07"),
     "[)>\x1e01" + GS + "07152382802" + GS + "840"),
])
def test_carrier_conventions_read_back(note, kwargs, text):
    s = hexolan.Symbol("PARCEL", mode=2, country="840", service="001", **kwargs)
    assert read(s.png()).text == text + GS + "001" + GS + "PARCEL", note


@pytest.mark.parametrize("note,kwargs,description", [
    ("a postal code cut to six", dict(mode=3, zip="K1A 0B1", country="124", service="1"),
     "mode 3 holds 6 characters; \"K1A 0B1\" has 7 \u2014 without the blank: K1A0B1"),
    ("a header year of three digits", dict(mode=2, zip="152382802", country="840", service="1", carrier_header=100),
     "carrier header 100 is not a year of two digits, 0 to 99"),
    ("a header year of one digit as text", dict(mode=2, zip="152382802", country="840", service="1",
                                                carrier_header="9"),
     "carrier_header \"9\" is not a year of two digits, 00 to 99"),
])
def test_carrier_refusals(note, kwargs, description):
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol("PARCEL", **kwargs)
    assert e.value.number == 5 and e.value.description.endswith(description), note


def test_the_printed_size_of_a_raster():
    s = hexolan.Symbol("X")
    for dpi in (200, 300, 600):
        width, height = s.size_mm(dpi=dpi)
        image = Image.open(io.BytesIO(s.png(dpi=dpi)))
        assert width == pytest.approx(image.width * 25.4 / dpi)
        assert height == pytest.approx(image.height * 25.4 / dpi)
        # Within a pixel of the vector's page.
        assert abs(width - 32 * 0.88) <= 25.4 / dpi


# How a refusal of --verify begins.
_NOT_READ = "the symbol drawn does not read back as made: "


@pytest.mark.parametrize("fmt", ["png", "bmp", "svg", "eps", "pdf"])
def test_verify_reads_the_symbol_back(fmt):
    s = hexolan.Symbol("PARCEL", mode=2, zip="152382802", country=840, service=1, codes=2, position=2)
    assert s.verify(dpi=300, rotate=90, format=fmt) is None


def test_verify_refuses_what_does_not_read_back_and_writes_nothing(tmp_path, monkeypatch):
    # Every raster the library draws reads back; the library checks a blank picture in place of
    # the one drawn while this variable is 1, which is how the refusal is reached.
    s = hexolan.Symbol("HELLO")
    small = dict(dpi=164, module_mm=0.85)
    monkeypatch.setenv("HEXOLAN_TEST_BLANK_VERIFIED_PICTURES", "1")
    for call in (lambda: s.verify(**small), lambda: s.png(**small, verify=True),
                 lambda: s.bmp(**small, verify=True), lambda: s.save(tmp_path / "small.png", **small, verify=True),
                 lambda: s.save(tmp_path / "small.svg", module_mm=0.85, verify=True)):
        with pytest.raises(hexolan.Error) as e:
            call()
        assert e.value.number == 51
        assert e.value.description == _NOT_READ + "no symbol was found in the picture", e.value.description
    assert not (tmp_path / "small.png").exists()
    assert not (tmp_path / "small.svg").exists()
    # Unchecked, the same file is written.
    assert s.png(**small)
    monkeypatch.delenv("HEXOLAN_TEST_BLANK_VERIFIED_PICTURES")
    # What is drawn reads: small modules at a low resolution, and a vector through its raster.
    assert read(s.png(**small, verify=True)).text == "HELLO"
    s.save(tmp_path / "small.svg", module_mm=0.85, verify=True)
    assert (tmp_path / "small.svg").exists()
    path = s.save(tmp_path / "good.png", dpi=300, verify=True)
    assert read(open(path, "rb").read()).text == "HELLO"
    assert read(s.png(dpi=300, verify=True)).text == "HELLO"
    with pytest.raises(hexolan.Error) as e:
        s.verify(format="gif")
    assert e.value.number == 5


@pytest.mark.parametrize("fg,contrast", [("#FFFFFF", "0.0"), ("#FFFF99", "4.9")])
def test_verify_reads_the_colours_the_file_shows(tmp_path, fg, contrast):
    # Light bars under a transparent background show on the white of the label: nothing reads.
    s = hexolan.Symbol("HELLO")
    clear = dict(fg=fg, bg=None)
    for call in (lambda: s.verify(**clear), lambda: s.verify(**clear, format="svg"),
                 lambda: s.png(**clear, verify=True), lambda: s.svg(**clear, verify=True),
                 lambda: s.pdf(**clear, verify=True), lambda: s.save(tmp_path / "clear.png", **clear, verify=True),
                 lambda: s.save(tmp_path / "clear.eps", **clear, verify=True)):
        with pytest.raises(hexolan.Error) as e:
            call()
        assert e.value.number == 51
        assert e.value.description == _NOT_READ + (
            f"the bars ({fg}) and the white a transparent background shows differ in luminance by {contrast} %; "
            "a scanner needs 40 % or more between them"), e.value.description
    assert not (tmp_path / "clear.png").exists()
    assert not (tmp_path / "clear.eps").exists()
    # Unchecked, the file is drawn, and reads as nothing.
    with pytest.warns(hexolan.HexolanWarning):
        unchecked = s.png(**clear)
    image = Image.open(io.BytesIO(unchecked)).convert("RGBA")
    over_white = Image.alpha_composite(Image.new("RGBA", image.size, "white"), image).convert("L")
    found = zxingcpp.read_barcode(over_white, formats=zxingcpp.BarcodeFormat.MaxiCode)
    assert found is None or not found.valid
    # The colours the file shows are what is checked: these read.
    assert s.verify(fg="#000080", bg="#FFFFCC") is None
    assert s.verify(fg="#000000", bg=None, format="pdf") is None
    assert s.verify(fg="#FFFFFF", bg="#000000") is None  # light on dark, which the reader takes
    assert read(s.png(fg="#000080", bg="#FFFFCC", verify=True)).text == "HELLO"
    assert read(s.png(fg="#000000", bg=None, verify=True)).text == "HELLO"
    # Colours no file is drawn in are refused as drawing refuses them.
    with pytest.raises(hexolan.Error) as e:
        s.verify(fg="#FFFF99", bg="#FFFFFF")
    assert e.value.number == 5
