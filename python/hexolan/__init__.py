# SPDX-License-Identifier: MIT
"""MaxiCode symbols (ISO/IEC 16023): encode a message and write it as PNG, BMP, SVG, EPS or PDF.

    import hexolan
    hexolan.Symbol("HELLO WORLD").save("hello.png", dpi=300)

Texts are str (UTF-8; text beyond ISO-8859-1 is carried with ECI) or bytes (ISO-8859-1); file
names are str, bytes or os.PathLike. Failures raise hexolan.Error with the library's .number and
.description; an argument of the wrong type raises TypeError. What the settings or a file's
layout make that a user should hear about (a mode-2 postal code with letters made mode 3, a
symbol outside the size tolerance, ECI in a carrier symbol) is a hexolan.HexolanWarning, or an
error with strict=True.

Symbols are encoded and drawn without the interpreter's lock, so threads make them in
parallel.
"""

import builtins
import os

from . import _hexolan

__version__ = _hexolan.__version__
__all__ = ["Error", "HexolanWarning", "Symbol", "Hexolan", "files"]


class Error(Exception):
    """A numbered error of the library: .number and .description, what went wrong ("message
    needs 200 codewords; mode 4 holds 93"; a file error's standard text, "Path not found").

    The numbers are stable: 5 an invalid argument, 6 a number beyond its range, 9 a message
    too long for the symbol, 13 a value of the wrong type, 51 a symbol drawn that does not read
    back (Symbol.verify), 52 to 76 file errors."""

    def __init__(self, number: int, description: str):
        super().__init__(f"error {number}: {description}")
        self.number = number
        self.description = description

    def __reduce__(self):
        return (type(self), (self.number, self.description))


class HexolanWarning(UserWarning):
    """What the library tells a user about settings or a layout that still make a symbol: the
    same texts as the tool's "warning:" lines. Symbol(..., strict=True) makes them errors."""


_hexolan._set_classes(Error, HexolanWarning)


def __getattr__(name):
    """hexolan.dask, imported when it is first used: importing hexolan imports no Dask."""
    if name == "dask":
        import importlib

        return importlib.import_module(".dask", __name__)
    raise AttributeError(f"module {__name__!r} has no attribute {name!r}")

# The symbology's nominal module width (X), in millimetres: the default of every file.
_MODULE_MM = _hexolan._nominal_module_mm

_PNG, _BMP, _SVG, _EPS, _PDF = (_hexolan._Format.png, _hexolan._Format.bmp, _hexolan._Format.svg,
                                _hexolan._Format.eps, _hexolan._Format.pdf)

# The constructor's parameters in order, with their defaults: the settings a Symbol is made of.
_SETTINGS = (("mode", 4), ("zip", None), ("country", None), ("service", None), ("codes", 0), ("position", 1),
             ("tilde", True), ("eci", None), ("zip_fill", False), ("carrier_header", None), ("encoder", None),
             ("strict", False), ("escapes", "tilde"))


def _symbol_of(data, settings):
    """A Symbol from its settings, as pickle restores one."""
    return Symbol(data, **settings)


class Symbol:
    """One MaxiCode symbol, made from its settings when it is created; it holds nothing else
    and is never changed. Needs no host.

        s = hexolan.Symbol("PARCEL", mode=2, zip="152382802", country=840, service=1)
        s.save("label.png", dpi=300)   # the format from the extension, as the tool has it
        s.svg(module_mm=0.9, bg=None)  # a transparent SVG of 0.9 mm modules

    Every output takes the layout the tool has: quiet_zone (module widths on every side,
    default 1), rotate (0, 90, 180 or 270, clockwise), module_mm (the module width in mm),
    fg and bg ("#RRGGBB" or (red, green, blue); bg=None for a transparent background) and,
    for the rasters PNG and BMP only, dpi.

    Symbols with the same settings are equal and hash alike; they pickle and copy by their
    settings."""

    def __init__(self, data, mode=4, zip=None, country=None, service=None, codes=0, position=1, tilde=True,
                 eci=None, zip_fill=False, carrier_header=None, encoder=None, strict=False, escapes="tilde"):
        """Encodes `data` (str or bytes) in `mode` 2 to 6.

        Modes 2 and 3 carry a postal code (`zip`), a `country` and a class of `service`
        (ints, or their digits as text); without a zip they come from the front of the
        message. `codes` and `position`: this symbol is number `position` of a structured
        append set of `codes` (2 to 8). `tilde`: "~d029" is the character 29 and "~~" a "~";
        any other "~" raises hexolan.Error 5 naming its position (tilde=False: "~" is literal).
        `escapes`: how escapes are typed in `data`: "tilde" (as above), "zint" (zint's --esc:
        "\\G" the group separator, "\\x1D", "\\d029", "\\\\" a backslash) or "caret" (BWIPP's
        parse: "^029", "^GS"); in these "~" is literal, and a malformed escape raises Error 5.
        `eci`: the ECI the whole message is carried in (26 for UTF-8).
        `zip_fill`: a five-digit US postal code (mode 2, country 840) gets 0000 for the +4.
        `carrier_header`: the year (0 to 99, or "96") of a "[)>" RS "01" GS YY header put in
        front of a mode-2/3 message, as if typed there.
        `encoder`: "rules" (the symbology's rule order) or "shortest" (the fewest codewords);
        None: the rule order for text ISO-8859-1 holds, and the shortest path where only it
        fits the mode (a HexolanWarning says so) or for text that needs ECI.
        `strict`: what would be a HexolanWarning, here or when a file is drawn, raises
        hexolan.Error 5 instead.
        `tilde`, `zip_fill` and `strict` take True or False, 1 or 0, or the texts the tool
        takes ("1", "0", "true", "false"); any other value is refused. `codes` 0 is no set;
        a set of 1, or a `position` other than 1 without a set, is refused."""
        # Kept as given, for repr, settings() and pickling; short, as it runs with the lock.
        self._given = (data, mode, zip, country, service, codes, position, tilde, eci, zip_fill, carrier_header,
                       encoder, strict, escapes)
        self._symbol = _hexolan._Symbol(*self._given, None)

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

    @property
    def encoder(self):
        """The encoder that made the message's codewords: "rules" or "shortest"."""
        return self._symbol.encoder

    @property
    def data(self):
        """The message as it was given (str or bytes)."""
        return self._given[0]

    def settings(self):
        """The keyword arguments the symbol was made with, defaults included."""
        return {name: value for (name, _), value in builtins.zip(_SETTINGS, self._given[1:])}

    def __repr__(self):
        """hexolan.Symbol(...) with the data and the settings that are not the defaults."""
        settings = self.settings()
        given = [repr(self.data)]
        given += [f"{name}={settings[name]!r}" for name, default in _SETTINGS if settings[name] != default]
        return f"hexolan.Symbol({', '.join(given)})"

    def __eq__(self, other):
        """Symbols are equal when they are made of the same settings (country=840 is
        country="840")."""
        if not isinstance(other, Symbol):
            return NotImplemented
        return self._symbol == other._symbol

    def __hash__(self):
        """The hash of the codewords, alike for equal symbols."""
        return hash(tuple(self._symbol.codewords))

    def __reduce__(self):
        """Pickled as the data and settings it is made again from."""
        return (_symbol_of, (self.data, self.settings()))

    def size_mm(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM):
        """(width, height) in millimetres of the PNG or BMP drawn at `dpi`, as printed: its
        whole pixels at that resolution, quiet zone included."""
        layout = _hexolan._layout(dpi, quiet_zone, rotate, module_mm, "#000000", "#FFFFFF")
        return self._symbol.size_mm(layout)

    def verify(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, format="png", fg="#000000",
               bg="#FFFFFF"):
        """Reads the symbol back from the picture a file of `format` at this layout shows, and
        returns None when the picture holds exactly this symbol: its mode, carrier fields,
        structured-append position and message as the settings make them and, after
        correction, its 144 codewords. Raises hexolan.Error 51 naming what differs otherwise.
        PNG and BMP are checked on the raster the file holds (at `dpi`); SVG, EPS and PDF, which
        have no dpi, through the raster drawn of the same symbol and layout at 6 pixels a module.
        The picture is in the file's colours as a scanner sees them: a transparent background
        (bg=None; BMP paints it) is the white of the label under it, so light bars on it do not
        read, and bars and a ground that differ by less than 40 % in luminance are refused
        (error 51; error 5 first where drawing the file refuses the colours). Light bars on a
        dark background read."""
        self._symbol.verify(format, _hexolan._layout(dpi, quiet_zone, rotate, module_mm, fg, bg))

    def png(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, fg="#000000", bg="#FFFFFF", verify=False):
        """The PNG file's bytes, `dpi` dots per inch (stored in the file). With verify=True the
        picture is read back first (see verify())."""
        return self._symbol.file(_PNG, _hexolan._layout(dpi, quiet_zone, rotate, module_mm, fg, bg), verify)

    def bmp(self, dpi=200, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, fg="#000000", bg="#FFFFFF", verify=False):
        """The BMP file's bytes, `dpi` dots per inch. BMP has no transparency: with bg=None the
        background is painted white and a HexolanWarning says so. verify=True: see png()."""
        return self._symbol.file(_BMP, _hexolan._layout(dpi, quiet_zone, rotate, module_mm, fg, bg), verify)

    def svg(self, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, fg="#000000", bg="#FFFFFF", verify=False):
        """The SVG document as text, drawn at exactly `module_mm` (a vector has no dpi).
        verify=True: see png()."""
        layout = _hexolan._layout(200, quiet_zone, rotate, module_mm, fg, bg)
        return self._symbol.file(_SVG, layout, verify).decode("utf-8")

    def eps(self, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, fg="#000000", bg="#FFFFFF", verify=False):
        """The EPS document as text, drawn at exactly `module_mm` (a vector has no dpi).
        verify=True: see png()."""
        layout = _hexolan._layout(200, quiet_zone, rotate, module_mm, fg, bg)
        return self._symbol.file(_EPS, layout, verify).decode("ascii")

    def pdf(self, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, fg="#000000", bg="#FFFFFF", verify=False):
        """The PDF file's bytes, drawn at exactly `module_mm` (a vector has no dpi).
        verify=True: see png()."""
        return self._symbol.file(_PDF, _hexolan._layout(200, quiet_zone, rotate, module_mm, fg, bg), verify)

    def save(self, path, dpi=None, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, fg="#000000", bg="#FFFFFF",
             format=None, verify=False):
        """Writes the file, whole or not at all, and returns the name it was written to.

        The format is `format` ("png", "bmp", "svg", "eps" or "pdf") when given, else that of
        the name's extension (.png, .bmp, .svg, .eps, .pdf in any letter case), else BMP, as
        the tool has it: save("label") writes label.bmp, and any other extension is refused
        (hexolan.Error 5). `path` is str, bytes or os.PathLike; the name returned is of the same
        kind as str or bytes. `dpi` (default 200) is for PNG and BMP: a vector refuses it.
        verify=True reads the symbol back first (see verify()): one that does not read back
        raises hexolan.Error 51 and no file is written."""
        return self._save(path, True, dpi, quiet_zone, rotate, module_mm, fg, bg, format, verify)

    def _save(self, path, follow_links, dpi=None, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, fg="#000000",
              bg="#FFFFFF", format=None, verify=False):
        """save(), and with follow_links False a symbolic link as `path` is refused (hexolan.Error
        5) rather than written through: for a batch's directory, which others may write to."""
        name = os.fsencode(path)
        layout = _hexolan._layout(200 if dpi is None else dpi, quiet_zone, rotate, module_mm, fg, bg)
        written = self._symbol.save(name, format, layout, dpi is not None, verify, follow_links)
        return written if isinstance(path, bytes) else os.fsdecode(written)


def files(symbols, format="png", dpi=None, quiet_zone=1, rotate=0, module_mm=_MODULE_MM, fg="#000000", bg="#FFFFFF"):
    """The files of many symbols in one format and layout: a list of bytes, in order.

        pngs = hexolan.files([hexolan.Symbol(m) for m in messages], "png", dpi=300)

    The same files as each Symbol's method gives (SVG and EPS as bytes of UTF-8 and ASCII),
    drawn in one call that holds the interpreter's lock once for all of them rather than
    once for each: threads that each draw a share of a batch this way run in parallel even
    when the symbols are small and quick to draw. `format` is "png", "bmp", "svg", "eps" or
    "pdf"; `dpi` (default 200) is for PNG and BMP: a vector refuses it. A warning about the
    layout is issued once; if any symbol is strict, it raises hexolan.Error 5 instead."""
    natives = []
    for s in symbols:
        if not isinstance(s, Symbol):
            raise TypeError(f"files() draws Symbols, not {type(s).__name__}")
        natives.append(s._symbol)
    layout = _hexolan._layout(200 if dpi is None else dpi, quiet_zone, rotate, module_mm, fg, bg)
    return _hexolan._files(natives, format, layout, dpi is not None)


def _symbol_warning_into(sink, data, **settings):
    """Symbol(data, **settings) whose warnings, when it is made and when it draws a file, are
    appended to the list `sink` as texts instead of being issued (with strict=True they are
    errors all the same). The warnings module's filters are one for all threads: a host that
    makes symbols on many threads at once keeps each symbol's warnings apart so."""
    given = dict(_SETTINGS)
    for name in settings:
        if name not in given:
            raise TypeError(f"Symbol() got an unexpected keyword argument {name!r}")
    given.update(settings)
    symbol = Symbol.__new__(Symbol)
    symbol._given = (data, *given.values())
    symbol._symbol = _hexolan._Symbol(*symbol._given, sink)
    return symbol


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
    bytes or os.PathLike). Colours (bcBarColor, bcBackColor) are ints 0x00BBGGRR.

        c = hexolan.Hexolan()
        c.data = "HELLO"
        c.setSize(c.PreferredWidth, c.PreferredHeight)
        c.paintBarcode()
        width, height, rgb = c.picture()

    Hexolan.members() lists every member; help(hexolan.Hexolan) shows each with its
    parameters. The control's messages (saveToBMP reports a failure by its result and a
    message) are never printed: each goes to on_message(text) when given, and the last is kept
    in last_message."""

    def __init__(self, on_message=None):
        """A control with its creation defaults; `on_message(text)` hears its messages."""
        messages = _Messages(on_message)
        object.__setattr__(self, "_messages", messages)
        object.__setattr__(self, "_control", _hexolan._Control(messages))

    def __repr__(self):
        return f"<hexolan.Hexolan Mode={self.Mode} data={self.data!r}>"

    def __reduce__(self):
        raise TypeError("a hexolan.Hexolan holds a drawing surface and is not pickled; pickle a hexolan.Symbol")

    @property
    def last_message(self):
        """The text of the control's last message, or None."""
        return self._messages.last

    @staticmethod
    def members():
        """(name, kind, dispatch identifier) of every member, in interface order; kind is
        "get", "let" or "method"."""
        return [(name, kind, dispid) for name, kind, dispid, _, _ in _hexolan._members]

    @staticmethod
    def _find(name, kind):
        for member, k, _, arity, _ in _hexolan._members:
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
            return getattr(self, method[0])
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
        """The surface as (width, height, RGB bytes), row by row from the top."""
        width, height = self._control.size()
        return width, height, self._control.picture()


def _property(name, parameters):
    def get(self):
        return self._control.invoke(name, "get", [])[0]

    return property(get, None, None, f"The control's {name} ({parameters}); assign to write it where it can be.")


def _method(name, parameters):
    def call(self, *args):
        return self._control.invoke(name, "method", _arguments(name, args))[0]

    call.__name__ = call.__qualname__ = name
    call.__doc__ = f"The control's method {name}: {parameters}. Hexolan.call({name!r}, ...) also returns " \
                   "the arguments after the call."
    return call


def _add_members():
    """Each member of the interface as a property or a method of Hexolan under its own name,
    so that help() lists it; other letter cases go through __getattr__."""
    lets = {name for name, kind, _, _, _ in _hexolan._members if kind == "let"}
    for name, kind, _, _, parameters in _hexolan._members:
        if kind == "get":
            writes = "read and written" if name in lets else "read only"
            setattr(Hexolan, name, _property(name, f"{parameters}; {writes}"))
        elif kind == "method":
            setattr(Hexolan, name, _method(name, parameters))


_add_members()
