"""Read PowerPoint 7 (PowerPoint 95) presentations.

    >>> import ppt7
    >>> with ppt7.open("deck.ppt") as deck:
    ...     print(deck.properties.get("title"))
    ...     for slide in deck.slides:
    ...         print(slide.number, slide.title)
    ...     text = deck.text()            # the same text as `ppt7 text deck.ppt`
    ...     document = deck.to_dict()     # the same JSON as `ppt7 json deck.ppt`
    >>> ppt7.text("deck.ppt")             # the text alone, read as the command reads it

:func:`open` reads the whole presentation at once, through the filter
library that ships in this package, with the interpreter's lock released:
threads read presentations in parallel. It takes a path, ``bytes`` or a
binary file object. Failures are exceptions under :class:`Error`, one class
for each exit status of the ``ppt7`` command.

For whole collections, :mod:`ppt7.distributed` converts files on a Dask
cluster and writes what ``ppt7 batch`` writes.
"""

from __future__ import annotations

import io
import json
import math
import os
import warnings
from typing import Any, BinaryIO, Dict, Iterable, Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

from . import _isolated, _ppt7
from ._errors import (AmplificationLimit, DamagedFile, Error, FilterLoadError, NoPresentationStream,
                      NoSuchSlides, NotAPresentation, NotFound, OutOfMemory, OutputError, ReadError, RendererDied,
                      Stopped, Unreadable)

__all__ = [
    "open", "text", "Presentation", "Slide", "Picture", "filter_path",
    "Error", "NotFound", "Unreadable", "NotAPresentation", "NoPresentationStream", "DamagedFile", "ReadError",
    "AmplificationLimit", "OutOfMemory", "OutputError", "FilterLoadError", "NoSuchSlides", "Stopped",
    "RendererDied",
]
__version__ = "0.1.0"

# The filter in lib/ beside the module, unless $PPT7_FILTER names another.
_FILTER_HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lib", "libppt7filter.so")
if not os.environ.get("PPT7_FILTER") and os.path.exists(_FILTER_HERE):
    _ppt7.use_filter(_FILTER_HERE)

Source = Union[str, "os.PathLike[str]", bytes, bytearray, memoryview, BinaryIO]


class Picture(NamedTuple):
    """A picture of the presentation, as ``ppt7 pictures`` writes it.

    ``name`` is the file name ``ppt7 pictures`` gives it ("slide003-1.png"),
    ``type`` the type told from its bytes ("png", "wmf", "jpeg", "dib", ...,
    or "unknown"), ``data`` the bytes of that file, ``slide`` the number of
    the first slide showing it.
    """

    name: str
    type: str
    data: bytes
    slide: int


class Slide:
    """One slide: its ``number``, ``text``, ``title`` and drawn ``objects``."""

    __slots__ = ("_deck", "_index", "number", "_json")

    def __init__(self, deck: "_ppt7.Deck", index: int, number: int) -> None:
        self._deck = deck
        self._index = index
        self.number = number  #: the slide's number in the deck, from 1
        self._json: Optional[Dict[str, Any]] = None

    @property
    def text(self) -> str:
        """The slide's text: one paragraph a line, tabs as tabs, as ``ppt7 text`` writes it
        (with the texts it shows from its master)."""
        return self._deck.slide_text(self._index)

    @property
    def own_text(self) -> str:
        """The slide's text without the texts drawn from its master (its date, slide-number and
        footer placeholders, its text boxes): as ``ppt7 text --no-master`` writes it."""
        return self._deck.slide_text(self._index, False)

    def to_dict(self) -> Dict[str, Any]:
        """The slide as the JSON of ``ppt7 json`` has it (an element of its "slides")."""
        if self._json is None:
            self._json = json.loads(self._deck.slide_json(self._index))
        return self._json

    @property
    def objects(self) -> List[Dict[str, Any]]:
        """The slide's own shapes, pictures and text frames in drawing order, as in the JSON
        (docs/json.md); those of its master are in ``master``."""
        return self.to_dict()["objects"]

    @property
    def master(self) -> Optional[Dict[str, Any]]:
        """The master whose objects are drawn under the slide, as an element of the JSON's
        "masters" (``{"id": …, "objects": […]}``; its slide-number field as the slide's
        ``masterFields`` has it), or None when the slide shows none."""
        found: Optional[Dict[str, Any]] = json.loads(self._deck.master_json(self._index))
        return found

    @property
    def title(self) -> str:
        """The slide's title, as ``ppt7 info``, the JSON, the viewer and the PDF outline give it:
        the text of its own title placeholder (its lines joined by spaces), else the first line
        of its first text, else ``"Slide N"``."""
        return self._deck.slide_title(self._index)

    @property
    def title_source(self) -> str:
        """Where :attr:`title` comes from: ``"placeholder"``, ``"first-text"`` or ``"number"``."""
        return self.to_dict()["titleSource"]

    def __repr__(self) -> str:
        return f"<ppt7.Slide {self.number}: {self.title!r}>"


class Presentation:
    """A presentation read whole. A context manager: ``with ppt7.open(p) as deck:``.

    Attributes:
        name: the path as given, or the name given to bytes and file objects.
        compound: True for a compound (OLE) file, False for a bare presentation stream.
        error: None, or for a deck opened with ``salvage=True`` the
            :class:`DamagedFile` (or :class:`ReadError`) of what it met.
        lost_slides: the slides given up for damaged data, each {"slide",
            "position", "message"}, as the JSON's "lostSlides".
        missing_bytes: bytes cut off the end of the presentation stream.
        warnings: what opening the file warned of (as the command's "warning:" lines).
    """

    def __init__(self, deck: "_ppt7.Deck", source: Optional["_Source"] = None) -> None:
        self._deck: Optional[_ppt7.Deck] = deck
        self._source = source  # what it was read from, for drawing in a child process
        self.name: str = deck.name
        self.compound: bool = deck.compound
        self.error: Optional[Error] = deck.error
        damage = json.loads(deck.damage_json())
        self.lost_slides: List[Dict[str, Any]] = damage["lostSlides"]
        self.missing_bytes: int = damage["missingBytes"]
        self.warnings: List[str] = deck.warnings
        self._slides = tuple(Slide(deck, i, n) for i, n in enumerate(deck.slide_numbers))

    def _open_deck(self) -> "_ppt7.Deck":
        if self._deck is None:
            raise ValueError(f"{self.name}: the presentation is closed")
        return self._deck

    @property
    def properties(self) -> Dict[str, str]:
        """The document properties ("title", "author", "subject", ...), as the JSON has them."""
        return self._open_deck().properties

    @property
    def document_properties(self) -> Dict[str, Any]:
        """Every property of the file's property sets ("summaryInformation": title, created,
        words, ...; "documentSummaryInformation": slides, notes, parts, ...), as the
        JSON's "documentProperties" has them; empty for a bare presentation stream."""
        return json.loads(self._open_deck().document_properties_json())

    @property
    def slides(self) -> Sequence[Slide]:
        """The slides read, in order."""
        self._open_deck()
        return self._slides

    @property
    def fonts(self) -> List[Dict[str, str]]:
        """The fonts used, in the order of first use: {"name": ..., "charSet": ...}."""
        return json.loads(self._open_deck().fonts_json())

    def text(self, *, master: bool = True) -> str:
        """The text of every slide, a form feed between slides: ``ppt7 text``, byte for byte;
        with ``master=False``, without the texts drawn from the masters (``ppt7 text --no-master``)."""
        return self._open_deck().text(master)

    def to_json(self) -> str:
        """The whole presentation as ``ppt7 json`` writes it, byte for byte (docs/json.md).

        A salvaged deck ends with the "error" that stopped the reading, as
        ``ppt7 json`` writes it on standard output."""
        return self._open_deck().json()

    def to_dict(self) -> Dict[str, Any]:
        """:meth:`to_json`, parsed."""
        return json.loads(self.to_json())

    def info(self) -> Dict[str, Any]:
        """What ``ppt7 info --json`` tells: properties, counts of slides, fonts, pictures, shapes."""
        return json.loads(self._open_deck().info_json())

    def render(self, format: str = "pdf", slides: Optional[Iterable[int]] = None, *, dpi: float = 96,
               width: int = 0, name: Optional[str] = None, isolate: bool = False, timeout: float = 60,
               memory: int = _isolated.DEFAULT_MEMORY) -> Dict[str, bytes]:
        """The slides drawn as ``ppt7 render`` draws them: {file name: bytes}.

        Args:
            format: "pdf" (one file, a page a slide), "svg" or "png" (a file a slide).
            slides: the numbers of the slides to draw (default: all).
            dpi: pixels per inch of PNG, and of the metafile pictures in PDF and
                SVG: from 1 to 1200, as ``ppt7 render --dpi``.
            width: the width of each PNG in pixels instead (0: by ``dpi``; else 1 to 20000).
            name: the files' name, NAME.pdf or NAME-003.png (default: the
                presentation's file name without its extension, else "slides").
            isolate: draw in a child process (for input that is not trusted): a
                crash or a hang there costs this call only.
            timeout: with ``isolate``, the seconds the drawing may take (0: no limit).
            memory: with ``isolate``, the bytes of address space the child may take (0: no limit).

        What could not be drawn as it should is told as a :class:`RuntimeWarning`.
        Raises ValueError for a format, dpi, width or slide number out of range;
        NoSuchSlides when ``slides`` names slides the presentation has not (its
        ``files`` holds the others, drawn); FilterLoadError when the renderer
        cannot be loaded; with ``isolate``, Stopped past the time limit,
        RendererDied when the child dies, OutOfMemory at the memory limit.
        """
        deck = self._open_deck()
        if format not in ("pdf", "svg", "png"):
            raise ValueError(f"format must be pdf, svg or png, not {format!r}")
        if isinstance(dpi, bool) or not isinstance(dpi, (int, float)) or not math.isfinite(dpi) \
                or not 1 <= dpi <= 1200:
            raise ValueError(f"dpi must be a number from 1 to 1200, not {dpi!r}")
        if isinstance(width, bool) or not isinstance(width, int) or not (width == 0 or 1 <= width <= 20000):
            raise ValueError(f"width must be 0 or a whole number from 1 to 20000, not {width!r}")
        numbers: List[int] = []
        if slides is not None:
            for number in slides:
                if isinstance(number, bool) or not isinstance(number, int) or number < 1:
                    raise ValueError(f"slide numbers start at 1, not {number!r}")
                numbers.append(number)
            numbers = sorted(set(numbers))
        if name is None:
            stem = os.path.splitext(os.path.basename(self.name))[0]
            name = stem if stem and not stem.startswith("<") else "slides"
        # As the command: the slides the deck has are drawn, those it has not are an error.
        count = len(self._slides) + len(self.lost_slides)
        beyond = [n for n in numbers if n > count] if not deck.stopped else []
        drawn = [n for n in numbers if n not in beyond]
        if numbers and not drawn:
            files: Dict[str, bytes] = {}
        elif isolate:
            files = self._render_isolated(format, drawn, dpi, width, name, timeout, memory)
        else:
            files, told = deck.render(format, drawn, dpi, width, name)
            for message in told:
                warnings.warn(f"{self.name}: {message}", RuntimeWarning, stacklevel=2)
        if beyond:
            listed = ", ".join(str(n) for n in beyond)
            message = (f"{self.name}: no slide{'s' if len(beyond) > 1 else ''} {listed}: the presentation has {count} "
                       f"slide{'' if count == 1 else 's'}")
            error = NoSuchSlides(message, file=self.name, detail=message[len(self.name) + 2:])
            error.files = files
            raise error
        return files

    def _render_isolated(self, format: str, slides: List[int], dpi: float, width: int, name: str, timeout: float,
                         memory: int) -> Dict[str, bytes]:
        if self._source is None:
            raise ValueError(f"{self.name}: isolate=True needs a presentation read by ppt7.open")
        kind, what, fields = self._source
        header = {"op": "render", "format": format, "slides": slides, "dpi": dpi, "width": width, "stem": name,
                  "fields": fields, "name": self.name, "data": kind == "data"}
        if kind == "path":
            header["path"] = os.fsdecode(what)
        with _isolated.Child(memory) as child:
            try:
                answer, blobs = child.ask(header, [what] if kind == "data" else [], timeout)
            except _isolated.ChildTimeout:
                raise Stopped(f"{self.name}: stopped: drawing took longer than its time limit ({timeout:g} s)",
                              file=self.name) from None
            except _isolated.ChildDied as died:
                raise RendererDied(f"{self.name}: the process drawing it {died.how}", file=self.name) from None
        names = answer.get("files", [])
        if not isinstance(names, list) or len(names) != len(blobs) or not all(isinstance(n, str) for n in names):
            raise RendererDied(f"{self.name}: the process drawing it answered what is not understood", file=self.name)
        files = dict(zip(names, blobs))
        if "error" in answer:
            error = _isolated.error_from(answer)
            if isinstance(error, NoSuchSlides):
                error.files = files
            raise error
        for message in answer.get("warnings", []):
            warnings.warn(str(message), RuntimeWarning, stacklevel=3)
        return files

    def to_pptx(self, path_or_file: Union[str, "os.PathLike[str]", BinaryIO]) -> None:
        """Writes the slides read as an Office Open XML presentation, as ``ppt7 pptx``
        writes it: to a path (replaced only by a whole package), or to a binary file
        object open for writing.

        Raises OutputError when the package cannot be written."""
        deck = self._open_deck()
        if isinstance(path_or_file, (str, os.PathLike)):
            deck.write_pptx(os.fspath(path_or_file))
            return
        # libzip writes to a path: a private temporary one, then the bytes to the file.
        import tempfile
        with tempfile.TemporaryDirectory(prefix="ppt7-pptx-") as folder:
            path = os.path.join(folder, "presentation.pptx")
            deck.write_pptx(path)
            with io.open(path, "rb") as package:
                while True:
                    block = package.read(1 << 20)
                    if not block:
                        break
                    path_or_file.write(block)

    def pictures(self) -> Iterator[Picture]:
        """Every picture once, named and typed as ``ppt7 pictures`` writes them; the bytes
        are read as each is reached."""
        deck = self._open_deck()
        for entry in deck.pictures():
            yield Picture(entry.name, entry.type, deck.picture_file(entry), entry.slide)

    @property
    def thumbnail(self) -> Optional[bytes]:
        """PowerPoint's own picture of the first slide, which it saved with the deck (160 x 120
        pixels), as the bytes of a PNG file (``thumbnail.png`` of ``ppt7 pictures``); None when
        the deck has none."""
        return self._open_deck().thumbnail()

    def close(self) -> None:
        """Frees the presentation (also done at the end of a ``with`` block)."""
        self._deck = None

    @property
    def closed(self) -> bool:
        return self._deck is None

    def __enter__(self) -> "Presentation":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __len__(self) -> int:
        return len(self.slides)

    def __repr__(self) -> str:
        state = "closed" if self._deck is None else f"{len(self._slides)} slides"
        return f"<ppt7.Presentation {self.name!r}: {state}>"


# What a presentation was read from: ("path", the path's bytes, fields) or ("data", its bytes, fields).
_Source = Tuple[str, bytes, str]


def _read(source: Source, name: Optional[str], fields: str, text_only: bool) -> Tuple["_ppt7.Deck", _Source]:
    if isinstance(source, (str, os.PathLike)):
        path = os.fsencode(source)
        if b"\0" in path:
            raise ValueError("embedded null byte")  # as open() says it
        return _ppt7.read_file(path, fields, text_only), ("path", path, fields)
    if isinstance(source, (bytes, bytearray, memoryview)):
        data = bytes(source)
        default = "<bytes>"
    elif hasattr(source, "read"):
        default = getattr(source, "name", None)
        if not isinstance(default, str):
            default = "<stream>"
        shown = name if name is not None else default
        try:
            data = source.read()
        except OSError as e:
            raise ReadError(f"{shown}: cannot read: {e.strerror or e}", file=shown,
                            detail=f"cannot read: {e.strerror or e}") from e
        if not isinstance(data, (bytes, bytearray)):
            raise TypeError("ppt7 needs a file opened in binary mode ('rb')")
        data = bytes(data)
    else:
        raise TypeError(f"ppt7 reads a path, bytes or a binary file object, not {type(source).__name__}")
    return _ppt7.read_bytes(data, name if name is not None else default, fields, text_only), ("data", data, fields)


def open(source: Source, *, name: Optional[str] = None, fields: str = "now",
         salvage: bool = False) -> Presentation:
    """Reads a presentation: a path, ``bytes`` (or a bytearray, memoryview) or a binary file object.

    Args:
        source: what to read. A file object is read to its end first.
        name: the name used in messages and in the JSON's "file" for bytes and
            file objects (default: the file object's ``name``, else "<bytes>").
        fields: what date and time fields become in the text: "now" (today's
            date and time, as the command writes them) or "placeholders"
            ("<date>", "<time>").
        salvage: on damaged data (or a file that fails while it is read),
            return what was read (its ``error`` set, and ``lost_slides``)
            instead of raising :class:`DamagedFile` (or :class:`ReadError`).

    Raises:
        NotFound, Unreadable, NotAPresentation, NoPresentationStream,
        DamagedFile, ReadError, OutOfMemory, FilterLoadError: see each; all
        are :class:`Error`.
        TypeError: the source is of another kind. ValueError: a path with a NUL
        character (as ``open`` refuses it).
    """
    presentation = Presentation(*_read(source, name, fields, False))
    if presentation.error is not None and not salvage:
        error = presentation.error
        error.presentation = presentation
        raise error
    return presentation


def text(source: Source, *, name: Optional[str] = None, fields: str = "now", master: bool = True) -> str:
    """The text of a presentation, as ``ppt7 text`` writes it, read the way the command
    reads it for text alone (about half the work of :func:`open`).

    Takes the same sources and raises the same errors as :func:`open`; the
    :class:`DamagedFile` it raises holds the text read before the damage in
    ``error.presentation.text()``. ``master=False`` leaves out the texts drawn
    from the masters (``ppt7 text --no-master``).
    """
    deck, _ = _read(source, name, fields, True)
    error = deck.error
    if error is not None:
        error.presentation = Presentation(deck)
        raise error
    return deck.text(master)


def filter_path() -> str:
    """The path of the filter library in use (loading it when not yet loaded)."""
    return _ppt7.filter_path()

for _cls in (Error, NotFound, Unreadable, NotAPresentation, NoPresentationStream, DamagedFile, ReadError,
             AmplificationLimit, OutOfMemory, OutputError, FilterLoadError, NoSuchSlides, Stopped, RendererDied):
    _cls.__module__ = __name__
del _cls
