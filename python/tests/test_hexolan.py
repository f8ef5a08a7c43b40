# SPDX-License-Identifier: MIT
"""The binding as a Python user meets it: symbols read back with a real reader."""
import io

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
    assert e.value.description == "Invalid procedure call or argument: Mode 7; Mode must be 2 to 6"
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
