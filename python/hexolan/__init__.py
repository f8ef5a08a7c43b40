# SPDX-License-Identifier: MIT
"""MaxiCode symbols (ISO/IEC 16023): encode a message and write it as PNG, BMP, SVG, EPS or PDF.

    import hexolan
    hexolan.Symbol("HELLO WORLD").save("hello.png", dpi=300)

Texts are str (UTF-8; text beyond ISO-8859-1 is carried with ECI) or bytes (ISO-8859-1); file
names are str, bytes or os.PathLike. Failures raise hexolan.Error with the library's .number and
.description; an argument of the wrong type raises TypeError.
"""

import os

from . import _hexolan

__version__ = _hexolan.__version__
__all__ = ["Error", "Symbol", "Hexolan"]


class Error(Exception):
    """A numbered error of the library: .number and .description (the standard text first)."""

    def __init__(self, number: int, description: str):
        super().__init__(f"error {number}: {description}")
        self.number = number
        self.description = description


_hexolan._set_error_class(Error)

# The symbology's nominal module width (X), in millimetres: the default of every file.
_MODULE_MM = _hexolan._nominal_module_mm

_FORMATS = {"png": _hexolan._Format.png, "bmp": _hexolan._Format.bmp, "svg": _hexolan._Format.svg,
            "eps": _hexolan._Format.eps, "pdf": _hexolan._Format.pdf}


class Symbol:
    """One symbol, from its settings: the pure model, no host needed."""

    def __init__(self, data, mode=4, zip=None, country=None, service=None, codes=0, position=1, tilde=True,
                 eci=None, zip_fill=False, carrier_header=None):
        """`zip_fill`: a five-digit US postal code (mode 2, country 840) gets 0000 for the +4.
        `carrier_header`: the year (0 to 99, or "96") of a "[)>" RS "01" GS YY header put in
        front of a mode-2/3 message, as if typed there."""
        self._symbol = _hexolan._Symbol(data, mode, zip, country, service, codes, position, tilde, eci,
                                        bool(zip_fill), carrier_header)

    @property
    def codewords(self):
        """The 144 codewords, check codewords included."""
        return self._symbol.codewords

    @property
    def modules(self):
        """33 rows of 30 booleans: True for a dark module."""
        return self._symbol.modules

    @property
    def mode(self):
        """The mode the symbol carries (a mode-2 postal code with letters makes a mode-3 symbol)."""
        return self._symbol.mode

    def size_mm(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM):
        """(width, height) in millimetres of the PNG or BMP drawn at `dpi`, as printed."""
        return self._symbol.size_mm(_hexolan._layout(dpi, quiet_zone, rotate, module_mm))

    def _file(self, fmt, dpi, quiet_zone, rotate, module_mm):
        return self._symbol.file(_FORMATS[fmt], _hexolan._layout(dpi, quiet_zone, rotate, module_mm))

    def png(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM):
        return self._file("png", dpi, quiet_zone, rotate, module_mm)

    def bmp(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM):
        return self._file("bmp", dpi, quiet_zone, rotate, module_mm)

    def svg(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM):
        return self._file("svg", dpi, quiet_zone, rotate, module_mm).decode("utf-8")

    def eps(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM):
        return self._file("eps", dpi, quiet_zone, rotate, module_mm).decode("ascii")

    def pdf(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM):
        return self._file("pdf", dpi, quiet_zone, rotate, module_mm)

    def save(self, path, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM):
        """Writes the file whose format the name's extension says, whole or not at all. `path` is
        str, bytes or os.PathLike."""
        self._symbol.save(os.fsencode(path), _hexolan._layout(dpi, quiet_zone, rotate, module_mm))


class _Messages:
    """Where the control's messages go: kept, and handed to the host's callable if it gave one.
    Apart from the control, so that the control does not hold its own wrapper."""

    def __init__(self, on_message):
        self.last = None
        self.on_message = on_message

    def __call__(self, text):
        self.last = text
        if self.on_message is not None:
            self.on_message(text)


# Methods whose text argument is a file name: it goes to the file system as os.fsencode has it.
_FILE_NAME_METHODS = {"saveToBMP"}


def _arguments(member, args):
    if member in _FILE_NAME_METHODS:
        return [os.fsencode(a) for a in args]
    return list(args)


class Hexolan:
    """The control on the library's raster host. Its members are those of the programmable
    interface, reached by name in any letter case: properties read and written as attributes
    (c.Mode = 2, c.data), methods called (c.paintBarcode(), c.saveToBMP("label")). Texts are
    ISO-8859-1: str with only such characters, or bytes; saveToBMP's name is a file name (str,
    bytes or os.PathLike).

    The control's messages (saveToBMP reports a failure by its result and a message) are never
    printed: each goes to on_message(text) when given, and the last is kept in last_message."""

    def __init__(self, on_message=None):
        messages = _Messages(on_message)
        object.__setattr__(self, "_messages", messages)
        object.__setattr__(self, "_control", _hexolan._Control(messages))

    @property
    def last_message(self):
        """The text of the control's last message, or None."""
        return self._messages.last

    @staticmethod
    def members():
        """(name, kind, dispatch identifier) of every member, in interface order."""
        return [(name, kind, dispid) for name, kind, dispid, _ in _hexolan._members]

    @staticmethod
    def _find(name, kind):
        for member, k, _, arity in _hexolan._members:
            if k == kind and member.lower() == name.lower():
                return member, arity
        return None

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        getter = self._find(name, "get")
        if getter:
            return self._control.invoke(getter[0], "get", [])[0]
        method = self._find(name, "method")
        if method:
            member = method[0]

            def call(*args):
                return self._control.invoke(member, "method", _arguments(member, args))[0]

            call.__name__ = member
            return call
        raise AttributeError(f"Hexolan has no member {name}")

    def __setattr__(self, name, value):
        setter = self._find(name, "let")
        if not setter:
            raise AttributeError(f"Hexolan has no property {name} to write")
        self._control.invoke(setter[0], "let", [value])

    def call(self, name, *args):
        """Calls a method and returns (result, arguments after the call): by-reference
        arguments (extractPrimaryData's text, addReedSolomon's codewords) come back changed."""
        method = self._find(name, "method")
        if not method:
            raise AttributeError(f"Hexolan has no method {name}")
        return self._control.invoke(method[0], "method", _arguments(method[0], args))

    def picture(self):
        """The surface as (width, height, RGB bytes)."""
        width, height = self._control.size()
        return width, height, self._control.picture()
