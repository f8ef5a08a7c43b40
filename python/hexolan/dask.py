# SPDX-License-Identifier: MIT
"""Batches of symbols written by the workers of a Dask cluster: one file per record.

    from distributed import Client
    import hexolan.dask

    client = Client("tcp://scheduler:8786")
    records = [{"data": "PARCEL 1", "name": "p1"}, {"data": "PARCEL 2", "mode": 5}]
    summary = hexolan.dask.write(records, "/shared/labels", client=client, format="png", dpi=300)
    summary.files      # the files written, in the order of the records
    summary.failures   # (record index, error number, description) of each record not written

Every worker imports hexolan itself: the package is installed on each machine, and the
directory is one they all reach (on a real cluster a shared file system).
"""

import os
import sys

try:
    import dask
    import dask.bag
    import distributed
except ImportError as error:
    raise ImportError(
        "hexolan.dask needs Dask and its distributed scheduler: on Debian install python3-dask and "
        "python3-distributed (with pip: dask distributed)") from error

import hexolan
from hexolan import _hexolan

__all__ = ["write", "Summary"]

# What a record or write()'s options may set: the keyword arguments of hexolan.Symbol
# (strict is write()'s own) and those of Symbol.save but its format, and a record's `name`.
_SYMBOL_SETTINGS = tuple(name for name, _ in hexolan._SETTINGS if name != "strict")
_LAYOUT_SETTINGS = ("dpi", "quiet_zone", "rotate", "module_mm", "fg", "bg")
_OPTIONS = frozenset(_SYMBOL_SETTINGS + _LAYOUT_SETTINGS)
_COLUMNS = _OPTIONS | {"data", "name"}


class Summary:
    """What write() did: `files`, the names of the files written, in the order of their
    records; `failures`, (record index, error number, description) for each record that was
    not written, in record order; `warnings`, (record index, text) for what the tool would
    print as a warning about a record that was still written. `written` is len(files)."""

    def __init__(self, files, failures, warnings):
        self.files = files
        self.failures = failures
        self.warnings = warnings

    @property
    def written(self):
        return len(self.files)

    def __repr__(self):
        return f"<hexolan.dask.Summary {self.written} written, {len(self.failures)} failed>"


def _failure(index, number, detail):
    """A failure as a hexolan.Error has it: its number and what went wrong."""
    return (index, number, detail)


def _failure_of(index, error):
    """The failure of a record that raised `error`: a hexolan.Error with its own number; an
    argument of the wrong type the type mismatch (13), one of the right type that cannot be
    used an invalid argument (5)."""
    if isinstance(error, hexolan.Error):
        return (index, error.number, error.description)
    if isinstance(error, TypeError):
        return _failure(index, 13, str(error))
    if isinstance(error, ValueError):
        return _failure(index, 5, str(error))
    if isinstance(error, MemoryError):
        return _failure(index, 7, str(error) or "no memory for the record")
    return _failure(index, 51, f"{type(error).__name__}: {error}")


def _frame_row(row):
    """A row of a DataFrame as a record: its empty cells left out, as a table has no other
    way to leave a setting out, and its numbers as Python numbers (an int column with empty
    cells is float: 2.0 is 2)."""
    import pandas

    record = {}
    for key, value in row.items():
        if pandas.api.types.is_scalar(value) and pandas.isna(value):
            continue
        if hasattr(value, "item") and type(value).__module__ == "numpy":
            value = value.item()
        if isinstance(value, float) and value.is_integer():
            value = int(value)
        record[key] = value
    return record


def _name_of(record):
    """The `name` of a record as the bytes of a file name, or None when it has none."""
    if not isinstance(record, dict):
        raise TypeError(f"a record is a dict, not {type(record).__name__}")
    name = record.get("name")
    if name is None:
        return None
    if not isinstance(name, (str, bytes, os.PathLike)):
        raise TypeError(f"name must be str, bytes or os.PathLike, not {type(name).__name__}")
    return os.fsencode(name)


def _names(partition, frame):
    """For each record of a partition, its name (bytes or None), or the error that refuses it."""
    out = []
    for record in partition:
        try:
            out.append((_name_of(_frame_row(record) if frame else record), None))
        except Exception as error:  # the record fails; the others go on
            out.append((None, error))
    return out


def _write(partition, offset, files, directory, frame, format, strict, options):
    """Writes the records of one partition, the first of them record number `offset`; `files`
    holds the file name each is written to, or None for a record refused already. Returns
    (files written, failures, warnings)."""
    written, failures, warnings = [], [], []
    try:
        os.makedirs(directory, exist_ok=True)
    except OSError:
        pass  # writing each file says why not, with the library's file error
    for k, (record, file) in enumerate(zip(partition, files)):
        if file is None:
            continue
        index = offset + k
        try:
            if frame:
                record = _frame_row(record)
            settings = dict(options)
            for key, value in record.items():
                if key not in _COLUMNS:
                    raise hexolan.Error(5, f'unknown field "{key}"')
                settings[key] = value
            if "data" not in settings:
                raise hexolan.Error(5, "the record has no data")
            settings.pop("name", None)
            sink = []
            symbol = hexolan._symbol_warning_into(
                sink, settings.pop("data"), strict=strict,
                **{key: settings.pop(key) for key in _SYMBOL_SETTINGS if key in settings})
            # The directory may be shared: a link there is refused, never written through.
            path = symbol._save(os.path.join(directory, file), False, format=format, **settings)
            written.append((index, path))
            warnings.extend((index, text) for text in sink)
        except Exception as error:  # the record fails; the others go on
            failures.append(_failure_of(index, error))
    return written, failures, warnings


def _bag_of(records, npartitions, client):
    """The records as a dask.bag.Bag, and whether they are the rows of a DataFrame."""
    frame = False
    if "dask.dataframe" in sys.modules and isinstance(records, sys.modules["dask.dataframe"].DataFrame):
        records = records.to_bag(format="dict")
        frame = True
    if isinstance(records, dask.bag.Bag):
        if npartitions is not None:
            records = records.repartition(npartitions)
        return records, frame
    records = list(records)
    if npartitions is None:
        # A few partitions for each thread of the cluster, so that fast workers take more.
        threads = sum(client.nthreads().values()) if client is not None else os.cpu_count() or 1
        npartitions = max(1, min(len(records), 4 * threads))
    return dask.bag.from_sequence(records, npartitions=max(1, min(npartitions, len(records) or 1))), frame


def _default_client():
    try:
        return distributed.default_client()
    except ValueError:
        return None


def write(records, directory, *, npartitions=None, client=None, format=None, strict=False, **options):
    """Writes one symbol file per record into `directory` on the workers of a Dask cluster,
    and returns a Summary of the files written and the records that failed.

    `records` is an iterable of dicts, or a dask.bag.Bag of them, or a dask.dataframe.DataFrame
    whose rows are records (an empty cell leaves its setting out). A record's keys are the
    columns of the tool's batches and the keyword arguments of hexolan.Symbol and
    Symbol.save, with their meaning there: data, mode, zip, country, service, codes,
    position, eci, encoder, zip_fill, carrier_header, tilde, escapes, dpi, module_mm,
    quiet_zone, rotate, fg and bg; and `name`. `options` are any of these but name and data for every
    record, which a record's own keys override.

    The files are named as the tool's batches name them: the record's `name` (a plain file
    name, no folders), else its number from 1 in six digits ("000001" for the record at index
    0), the extension of `format` ("png", "bmp", "svg", "eps" or "pdf") added unless the name
    has it; without a format the name's extension chooses, and a name without one is BMP.
    A name with a control character (U+0000 to U+001F, U+007F, U+0080 to U+009F) fails its
    record (error 5). Two records with one file, compared as a file system that ignores
    letter case or normalises names compares them (Unicode simple case folding in NFC), are
    one too many: the first in the order of the records is written, the later fails (error
    5). A symbolic link in `directory` as a record's file fails the record (error 5): nothing
    is written through it. Each file is written whole or not
    at all (a hidden temporary beside it, renamed into place).

    A record that fails is listed in Summary.failures as (index, error number, description)
    and never stops the others: a hexolan.Error with its own number, a value of the wrong
    type 13, an unknown key or a record without data 5. `strict`: what would be a warning
    (Summary.warnings) fails the record with error 5, as Symbol's strict.

    The records are handed out in `npartitions` partitions (a Bag or DataFrame keeps its own
    unless it is given; a list gets a few for each thread of the cluster). `client` is the
    distributed.Client to run on: by default the current one, or without one Dask's own
    scheduler on this machine. Every worker imports hexolan, so the package is installed on
    each; `directory` (made when it is missing) must be reachable from every worker under the
    same name: on a real cluster, a shared file system. The files are encoded and drawn
    without the interpreter's lock, so the threads of a worker write in parallel."""
    directory = os.fsdecode(directory)
    for key in options:
        if key not in _OPTIONS:
            raise TypeError(f"write() got an unexpected keyword argument {key!r}")
    _hexolan._batch_file(None, 1, format)  # refuses a format that is none of the five now
    client = client if client is not None else _default_client()
    bag, frame = _bag_of(records, npartitions, client)
    parts = bag.to_delayed()
    # The partitions are kept where they were made, so that the names and the files come from
    # the same records, read once.
    parts = client.persist(parts) if client is not None else list(dask.persist(*parts))
    compute = client.compute if client is not None else None

    def run(tasks):
        if compute is not None:
            return client.gather(compute(tasks))
        return list(dask.compute(*tasks))

    names = run([dask.delayed(_names)(p, frame) for p in parts])

    # The files, claimed in the order of the records: the first of two with one file has it.
    failures = []
    files, claimed, index = [], {}, 0
    for part in names:
        part_files = []
        for name, error in part:
            file = None
            if error is not None:
                failures.append(_failure_of(index, error))
            else:
                try:
                    shown, file = _hexolan._batch_file(name, index + 1, format)
                    key = _hexolan._batch_file_key(file)
                    if key in claimed:
                        shown = os.fsdecode(shown)
                        failures.append(_failure(index, 5, f'name "{shown}" is taken by record {claimed[key]}'))
                        file = None
                    else:
                        claimed[key] = index
                except hexolan.Error as e:
                    failures.append(_failure_of(index, e))
            part_files.append(None if file is None else os.fsdecode(file))
            index += 1
        files.append(part_files)

    offsets, offset = [], 0
    for part in names:
        offsets.append(offset)
        offset += len(part)
    results = run([
        dask.delayed(_write)(p, start, part_files, directory, frame, format, strict, options)
        for p, start, part_files in zip(parts, offsets, files)
    ])
    written, warnings = [], []
    for part_written, part_failures, part_warnings in results:
        written += part_written
        failures += part_failures
        warnings += part_warnings
    failures.sort(key=lambda f: f[0])
    return Summary([path for _, path in sorted(written, key=lambda w: w[0])], failures, warnings)
