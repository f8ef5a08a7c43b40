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
CASES = [c for c in json.loads(TABLE.read_text(encoding="utf-8"))["cases"] if "python" not in c.get("not_in", [])]
NUMBERS = {"mode", "codes", "position", "eci"}


def arguments(fields):
    """The table's texts as Symbol takes them: numbers as ints, the rest as given."""
    kwargs = {name: int(value) if name in NUMBERS else value for name, value in fields.items() if name != "data"}
    return fields["data"], kwargs


@pytest.mark.parametrize("case", CASES, ids=[c["note"] for c in CASES])
def test_a_field_has_the_answer_of_every_host(case):
    data, kwargs = arguments(case["fields"])
    if "refused" in case:
        with pytest.raises(hexolan.Error) as e:
            hexolan.Symbol(data, **kwargs)
        assert e.value.number == case["refused"]["error"]
        assert case["refused"]["says"] in e.value.description
        return
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", hexolan.HexolanWarning)  # a 5-digit US code is said, and taken
        symbol = hexolan.Symbol(data, **kwargs)
    reads = case["reads"]
    assert symbol.mode == reads["mode"]
    image = Image.open(io.BytesIO(symbol.png())).convert("L")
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
