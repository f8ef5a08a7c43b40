# SPDX-License-Identifier: MIT
"""Batches on a Dask cluster of two worker processes: every file read back with a real reader,
every failure listed with its number, the files named as the tool's batches name them."""
import io
import os

import pytest
import zxingcpp
from PIL import Image

import hexolan

GS = "\x1d"


def read(path, turned=0):
    """The text of the symbol in the file, turned back by `turned` degrees clockwise first."""
    image = Image.open(io.BytesIO(path.read_bytes())).convert("L").rotate(turned, expand=True)
    result = zxingcpp.read_barcode(image, formats=zxingcpp.BarcodeFormat.MaxiCode, is_pure=True)
    assert result is not None and result.valid, path.name
    return result.text


distributed = pytest.importorskip("distributed", reason="hexolan.dask needs Dask's distributed scheduler "
                                  "(Debian: python3-distributed)")
import dask.bag  # noqa: E402  (after the skip: dask comes with distributed)

import hexolan.dask  # noqa: E402


@pytest.fixture(scope="module")
def client():
    """One cluster of two worker processes for the module: starting one takes seconds."""
    with distributed.LocalCluster(n_workers=2, processes=True, threads_per_worker=1, dashboard_address=None,
                                  ) as cluster, distributed.Client(cluster) as c:
        yield c


def batch(format=None):
    """A few hundred records, some of them failing: (records, {index: text read back},
    {index: file name}, failures), the names as write(..., format=format) gives them."""

    def file(name):
        return f"{name}.{format or 'bmp'}"

    records, texts, names, failures = [], {}, {}, []

    def add(record, text=None, name=None, failure=None):
        index = len(records)
        records.append(record)
        if failure:
            failures.append((index, *failure))
        else:
            texts[index] = text
            names[index] = name if name else file(f"{index + 1:06d}")

    for k in range(300):
        kind = k % 10
        if kind == 0:
            add({"data": f"PARCEL {k}", "mode": 2, "zip": f"{152382800 + k:09d}", "country": 840, "service": "001"},
                f"{152382800 + k:09d}{GS}840{GS}001{GS}PARCEL {k}")
        elif kind == 1:
            add({"data": f"Paket {k}", "mode": 3, "zip": f"AB{k:04d}", "country": "276", "service": 7,
                 "name": f"label-{k}"}, f"AB{k:04d}{GS}276{GS}007{GS}Paket {k}", file(f"label-{k}"))
        elif kind == 2:
            add({"data": f"Доставка {k}: Москва"}, f"Доставка {k}: Москва")
        elif kind == 3:
            add({"data": f"SECURE {k}", "mode": 5, "name": f"secure-{k}.bmp"}, f"SECURE {k}",
                f"secure-{k}.bmp" if format in (None, "bmp") else f"secure-{k}.bmp.{format}")
        elif kind == 4:
            add({"data": f"Part {k}", "codes": 3, "position": 1 + k % 3, "rotate": 90 * (k % 4), "dpi": 300},
                f"Part {k}")
        elif kind == 5 and k % 20 == 5:
            add({"data": "X", "mode": 7}, failure=(5, "Mode 7; Mode must be 2 to 6"))
        elif kind == 5:
            add({"data": "9" * 200, "mode": 6},
                failure=(9, "message needs 134 codewords; mode 6 holds 93"))
        elif kind == 6 and k % 20 == 6:
            add({"data": "Y", "name": "../escape"},
                failure=(5, 'name "../escape" must be a plain file name'))
        elif kind == 6 and format:
            add({"data": "Y", "name": f"y{k}.gif"}, "Y", f"y{k}.gif.{format}")  # any name takes the format
        elif kind == 6:
            add({"data": "Y", "name": f"y{k}.gif"}, failure=(
                5, f'name "y{k}.gif": the extension ".gif" is none of .png, .bmp, .svg, .eps, .pdf: end the name in '
                "one of them, give no extension for .bmp, or choose the format with format="))
        elif kind == 7:
            # A name the batch has given already, in other letters: the first record keeps it.
            add({"data": "Z", "name": f"LABEL-{k - 6}"}, failure=(
                5, f'name "LABEL-{k - 6}" is taken by record {k - 6}'))
        elif kind == 8 and k % 20 == 8:
            add({"data": 42}, failure=(13, "data must be str or bytes, not int"))
        elif kind == 8:
            add({"data": "W", "colour": "red"}, failure=(5, 'unknown field "colour"'))
        else:
            add({"mode": 4}, failure=(5, "the record has no data"))
    return records, texts, names, failures


def test_a_batch_is_written_by_the_workers_and_reads_back(client, tmp_path):
    records, texts, names, failures = batch()
    out = tmp_path / "labels"
    out.mkdir()
    # A file the batch replaces, whole.
    (out / "label-1.bmp").write_bytes(b"not a symbol")
    summary = hexolan.dask.write(records, out, client=client, npartitions=7)
    assert summary.failures == failures
    assert summary.files == [str(out / names[i]) for i in sorted(names)]
    assert summary.written == len(texts)
    # Nothing else is left in the directory: no temporary, no file of a failed record.
    assert sorted(os.listdir(out)) == sorted(names.values())
    for index, text in texts.items():
        assert read(out / names[index], records[index].get("rotate", 0)) == text, index
    assert (out / "000005.bmp").read_bytes() == hexolan.Symbol("Part 4", codes=3, position=2).bmp(dpi=300, rotate=0)


def test_names_and_failures_are_the_same_for_any_partitioning(client, tmp_path):
    records, texts, names, failures = batch("png")
    bag = dask.bag.from_sequence(records[:60], npartitions=5)
    summary = hexolan.dask.write(bag, tmp_path, client=client, format="png")
    expected = [f for f in failures if f[0] < 60]
    assert summary.failures == expected
    assert summary.files == [str(tmp_path / names[i]) for i in sorted(names) if i < 60]
    for index in range(60):
        if index in names:
            assert read(tmp_path / names[index], records[index].get("rotate", 0)) == texts[index], index


def test_warnings_are_listed_and_strict_makes_them_errors(client, tmp_path):
    records = [{"data": "A", "mode": 2, "zip": "12345", "country": 840, "service": 1},
               {"data": "B"},
               {"data": "C", "mode": 2, "zip": "12345", "country": 840, "service": 1, "zip_fill": True}]
    warning = "a US postal code of 5 digits: carriers expect 9 (ZIP+4); zip_fill=True adds 0000"
    summary = hexolan.dask.write(records, tmp_path / "lax", client=client)
    assert summary.written == 3 and summary.failures == []
    assert summary.warnings == [(0, warning)]
    assert read(tmp_path / "lax" / "000001.bmp") == f"12345{GS}840{GS}001{GS}A"
    assert read(tmp_path / "lax" / "000003.bmp") == f"123450000{GS}840{GS}001{GS}C"
    summary = hexolan.dask.write(records, tmp_path / "strict", client=client, strict=True)
    assert summary.failures == [(0, 5, warning)]
    assert summary.warnings == []
    assert sorted(os.listdir(tmp_path / "strict")) == ["000002.bmp", "000003.bmp"]


def test_options_are_every_records_and_a_record_overrides_them(client, tmp_path):
    records = [{"data": "DEFAULT"}, {"data": "OWN", "mode": 5, "name": "own.svg"}, {"data": "LIGHT", "fg": "#404040"}]
    summary = hexolan.dask.write(records, tmp_path, client=client, mode=6, dpi=300, fg=(0, 0, 128))
    # dpi sizes rasters only: the SVG record fails as Symbol.save would refuse it.
    assert summary.failures == [
        (1, 5, "dpi sizes PNG and BMP; svg is drawn at module_mm, without pixels")]
    assert read(tmp_path / "000001.bmp") == "DEFAULT"
    assert read(tmp_path / "000003.bmp") == "LIGHT"
    # The files are those the binding makes of the same settings.
    assert (tmp_path / "000001.bmp").read_bytes() == hexolan.Symbol("DEFAULT", mode=6).bmp(dpi=300, fg=(0, 0, 128))
    assert (tmp_path / "000003.bmp").read_bytes() == hexolan.Symbol("LIGHT", mode=6).bmp(dpi=300, fg="#404040")
    summary = hexolan.dask.write(records[1:2], tmp_path / "v", client=client, mode=6)
    assert summary.failures == [] and summary.files == [str(tmp_path / "v" / "own.svg")]
    assert (tmp_path / "v" / "own.svg").read_text() == hexolan.Symbol("OWN", mode=5).svg()


def test_arguments_are_checked_before_any_work():
    with pytest.raises(TypeError, match="unexpected keyword argument 'colour'"):
        hexolan.dask.write([{"data": "A"}], "/nonexistent", colour="red")
    with pytest.raises(TypeError, match="unexpected keyword argument 'name'"):
        hexolan.dask.write([{"data": "A"}], "/nonexistent", name="all")
    with pytest.raises(hexolan.Error) as e:
        hexolan.dask.write([{"data": "A"}], "/nonexistent", format="gif")
    assert e.value.number == 5
    assert e.value.description == 'format "gif" is none of png, bmp, svg, eps, pdf'


def test_a_directory_that_cannot_be_made_fails_each_record_with_its_file_error(client, tmp_path):
    (tmp_path / "file").write_bytes(b"")
    summary = hexolan.dask.write([{"data": "A"}, {"data": "B"}], tmp_path / "file" / "out", client=client)
    assert [(i, n) for i, n, _ in summary.failures] == [(0, 76), (1, 76)]
    assert summary.failures[0][2].endswith("Path not found")


def test_the_rows_of_a_dataframe_are_records(client, tmp_path):
    pandas = pytest.importorskip("pandas", reason="Dask's DataFrame needs pandas (Debian: python3-pandas)")
    import dask.dataframe

    frame = pandas.DataFrame({"data": ["ONE", "TWO", "THREE", "FOUR"], "mode": [None, 5, None, 6],
                              "name": ["one", None, "three", None]})
    summary = hexolan.dask.write(dask.dataframe.from_pandas(frame, npartitions=2), tmp_path, client=client)
    assert summary.failures == []
    assert summary.files == [str(tmp_path / f) for f in ["one.bmp", "000002.bmp", "three.bmp", "000004.bmp"]]
    assert [read(tmp_path / f) for f in ["one.bmp", "000002.bmp", "three.bmp", "000004.bmp"]] == \
        ["ONE", "TWO", "THREE", "FOUR"]


@pytest.mark.parametrize("first, second, one", [
    ("\u00c4", "\u00e4.bmp", True),            # a letter beyond ASCII in either case
    ("caf\u00e9", "CAFE\u0301", True),         # NFC and NFD
    ("\u212b", "\u00e5", True),                # the Angstrom sign is the letter
    ("\u00df", "ss", False),                   # only full folding makes them one
    ("\u00e9", "e", False),
])
def test_names_one_file_system_takes_for_one_file_collide(client, tmp_path, first, second, one):
    summary = hexolan.dask.write([{"data": "FIRST", "name": first}, {"data": "SECOND", "name": second}], tmp_path,
                                 client=client)
    if one:
        assert summary.failures == [(1, 5, f'name "{second}" is taken by record 0')]
        assert os.listdir(tmp_path) == [f"{first}.bmp"]  # the name as given
    else:
        assert summary.failures == []
        assert sorted(os.listdir(tmp_path)) == sorted([f"{first}.bmp", second if second.endswith(".bmp")
                                                       else f"{second}.bmp"])
    assert read(tmp_path / f"{first}.bmp") == "FIRST"


def test_names_with_control_characters_are_refused(client, tmp_path):
    records = [{"data": "A", "name": "tab\there"}, {"data": "B", "name": "del\x7f"},
               {"data": "C", "name": "csi\x9b1m"}, {"data": "D", "name": "nbsp\u00a0"}]
    summary = hexolan.dask.write(records, tmp_path, client=client)
    assert summary.failures == [
        (0, 5, "the name has the control character U+0009 at byte 4: a plain file name has none"),
        (1, 5, "the name has the control character U+007F at byte 4: a plain file name has none"),
        (2, 5, "the name has the control character U+009B at byte 4: a plain file name has none"),
    ]
    assert os.listdir(tmp_path) == ["nbsp\u00a0.bmp"]


def test_no_file_is_written_through_a_symbolic_link_in_the_directory(client, tmp_path):
    out = tmp_path / "shared"
    out.mkdir()
    outside = tmp_path / "outside.bmp"
    outside.write_bytes(b"KEEP")
    (out / "taken.bmp").symlink_to(outside)
    (out / "dangling.png").symlink_to(tmp_path / "made.png")  # leads to no file yet
    records = [{"data": "A", "name": "taken"}, {"data": "B", "name": "dangling.png"}, {"data": "C", "name": "plain"}]
    summary = hexolan.dask.write(records, out, client=client, npartitions=3)
    assert summary.failures == [
        (0, 5, f"{out / 'taken.bmp'} is a symbolic link, and a link is not written through here"),
        (1, 5, f"{out / 'dangling.png'} is a symbolic link, and a link is not written through here"),
    ]
    assert summary.files == [str(out / "plain.bmp")]
    assert outside.read_bytes() == b"KEEP"
    assert not (tmp_path / "made.png").exists()
    assert (out / "taken.bmp").is_symlink() and (out / "dangling.png").is_symlink()
    assert read(out / "plain.bmp") == "C"
    # Symbol.save on its own still writes through a link, as a single file does.
    assert hexolan.Symbol("ONE").save(out / "taken.bmp") == str(out / "taken.bmp")
    assert read(outside) == "ONE"
