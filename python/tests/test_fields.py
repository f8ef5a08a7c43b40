# SPDX-License-Identifier: MIT
"""The table of fields every host answers alike (tests/data/fields.json), through hexolan.Symbol:
each value made into a symbol that reads back as the table says, or refused with its error."""
import io
import json
import pathlib
import warnings

import pytest
import zxingcpp
from PIL import Image

import hexolan

TABLE = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "fields.json"
DOCUMENT = json.loads(TABLE.read_text(encoding="utf-8"))
CASES = [c for c in DOCUMENT["cases"] if "python" not in c.get("not_in", [])]
DRAWING = set(DOCUMENT["drawing"]) - {"strict"}  # strict is the Symbol's, the rest the file's
NUMBERS = {"mode", "codes", "position", "eci", "dpi", "rotate"}
REALS = {"quiet_zone", "module_mm"}


def argument(name, value):
    """A text of the table as Symbol and its files take it: numbers as ints or floats."""
    if name in NUMBERS:
        return int(value)
    if name in REALS:
        return float(value)
    if name == "bg" and value == "none":
        return None
    return value


def made(fields):
    """The PNG of the fields: the symbol's through Symbol, the drawing's through png()."""
    symbol = {name: argument(name, v) for name, v in fields.items() if name != "data" and name not in DRAWING}
    drawing = {name: argument(name, v) for name, v in fields.items() if name in DRAWING}
    s = hexolan.Symbol(fields["data"], **symbol)
    return s, s.png(**drawing)


@pytest.mark.parametrize("case", CASES, ids=[c["note"] for c in CASES])
def test_a_field_has_the_answer_of_every_host(case):
    if "refused" in case:
        with pytest.raises(hexolan.Error) as e:
            made(case["fields"])
        assert e.value.number == case["refused"]["error"]
        assert case["refused"]["says"] in e.value.description
        return
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", hexolan.HexolanWarning)  # a 5-digit US code is said, and taken
        symbol, png = made(case["fields"])
    reads = case["reads"]
    assert symbol.mode == reads["mode"]
    image = Image.open(io.BytesIO(png))
    if "pixels" in reads:
        assert list(image.size) == reads["pixels"]
    image = image.convert("L").rotate(reads.get("turned", 0), expand=True)
    result = zxingcpp.read_barcode(image, formats=zxingcpp.BarcodeFormat.MaxiCode, is_pure=True)
    assert result is not None and result.valid
    assert result.text == reads["text"]


@pytest.mark.parametrize("name", ["tilde", "zip_fill", "strict"])
@pytest.mark.parametrize("value", ["no", "False", "", 2, -1])
def test_a_flag_is_not_taken_for_its_truth(name, value):
    with pytest.raises(hexolan.Error) as e:
        hexolan.Symbol("HELLO", **{name: value})
    assert e.value.number == 5
    assert f"{name} takes 1, 0, true or false" in e.value.description


def test_a_flag_of_another_type_is_a_type_error():
    with pytest.raises(TypeError):
        hexolan.Symbol("HELLO", zip_fill=None)
