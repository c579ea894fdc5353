"""The exceptions of ppt7: one hierarchy under :class:`ppt7.Error`.

Each kind of failure is its own class, and each carries the exit status the
``ppt7`` command gives the same failure (``exit_status``), so that a script
may treat the two alike.
"""

from __future__ import annotations

from typing import Optional


class Error(Exception):
    """A presentation that cannot be read, or a result that cannot be written.

    Attributes:
        kind: a short stable name ("file-missing", "damaged", ...), the one
            the batch manifest writes as ``errorKind``.
        file: the file the error is about ("" when none).
        detail: the message without the file name in front.
        position: for damaged data, the byte of the presentation stream
            where reading stopped; else None.
        exit_status: the ``ppt7`` command's exit status for this failure.
    """

    kind = "error"
    exit_status = 1
    #: For an error met while reading (DamagedFile, ReadError): what was read
    #: before it, a :class:`ppt7.Presentation`; else None.
    presentation = None

    def __init__(self, message: str, *, file: str = "", detail: Optional[str] = None,
                 position: Optional[int] = None) -> None:
        super().__init__(message)
        self.file = file
        self.detail = message if detail is None else detail
        self.position = position


class NotFound(Error):
    """There is no such file (the command's exit status 3)."""

    kind = "file-missing"
    exit_status = 3


class Unreadable(Error):
    """The file exists but cannot be read: a directory, no permission (status 4)."""

    kind = "file-unreadable"
    exit_status = 4


class NotAPresentation(Error):
    """Neither a compound file nor a presentation stream (status 5)."""

    kind = "not-a-presentation"
    exit_status = 5


class NoPresentationStream(NotAPresentation):
    """A compound file without a PowerPoint 7 presentation stream (status 6).

    Office files of other kinds, and presentations of later PowerPoints, end
    here; it is a kind of :class:`NotAPresentation`.
    """

    kind = "no-presentation-stream"
    exit_status = 6


class DamagedFile(Error):
    """Damaged data (status 7): slides lost to it, the end of the stream cut off, or
    the reading stopped by it.

    ``position`` says where (the first lost slide's damage, or where reading
    stopped). ``presentation`` holds what was read, as ``ppt7 json`` still
    writes it: every slide but the lost ones when the reading went past the
    damage, the slides before it when the damage stopped it;
    ``ppt7.open(..., salvage=True)`` returns it instead of raising.
    """

    kind = "damaged"
    exit_status = 7


class ReadError(Error):
    """The file failed a read or a seek while it was read (status 13); ``presentation``
    holds what was read before."""

    kind = "read-error"
    exit_status = 13


class AmplificationLimit(Error):
    """The reading made far more output than its input holds (status 14): a
    master's objects drawn on thousands of slides, say. ``presentation`` holds
    what was read before the limit stopped it."""

    kind = "amplified"
    exit_status = 14


class OutOfMemory(Error):
    """The filter could not have the memory it needs (status 12)."""

    kind = "memory"
    exit_status = 12


class OutputError(Error):
    """An output file or folder cannot be written (status 8)."""

    kind = "output"
    exit_status = 8


class FilterLoadError(Error):
    """The filter library cannot be found or loaded (status 9)."""

    kind = "filter-load"
    exit_status = 9


class NoSuchSlides(Error):
    """The slides asked for include some the presentation has not (status 11, as
    ``--slides``). ``files`` holds what was drawn of the others ({name: bytes})."""

    kind = "no-such-slides"
    exit_status = 11
    files: dict = {}


class Stopped(Error):
    """Drawing in a child process (``isolate=True``) took longer than its time
    limit and was stopped, as ``ppt7 batch --timeout`` stops a file."""

    kind = "stopped"
    exit_status = 10


class RendererDied(Error):
    """The child process drawing the slides (``isolate=True``) died: a crash, or
    its memory limit met where the allocation could not fail cleanly."""

    kind = "worker-lost"
    exit_status = 1


_BY_KIND = {cls.kind: cls for cls in (NotFound, Unreadable, NotAPresentation, NoPresentationStream, DamagedFile,
                                      ReadError, AmplificationLimit, OutOfMemory, OutputError, FilterLoadError,
                                      NoSuchSlides, Stopped, RendererDied)}


def _from_toolkit(kind: str, message: str, file: str, detail: str, position: Optional[int],
                  exit_status: int) -> Error:
    """The exception for an error of the toolkit (called by the module)."""
    cls = _BY_KIND.get(kind, Error)
    error = cls(message, file=file, detail=detail, position=position)
    if cls is Error:
        error.kind, error.exit_status = kind, exit_status
    return error
