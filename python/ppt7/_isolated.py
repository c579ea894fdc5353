"""Drawing in a child process, for input that is not trusted.

A :class:`Child` is a fresh interpreter (``python3 -c ...``) that imports
ppt7 with the filter of this process, limits its own address space, and then
serves requests one at a time: a render of a presentation (``render``) or a
file of a distributed batch (``batch``). It first says it is ready, so that
its own start is not counted in a request's time. The parent waits for each
answer until its time limit, and kills the child when it passes it; a child
that dies takes nothing of the parent with it.

Each message, both ways, is one JSON line followed by the raw bytes its
``"sizes"`` list: the presentation's bytes in a request, the files drawn in an
answer. Only JSON and bytes cross (no pickle): what a child that untrusted
input took over could send is data, checked before use.
"""

from __future__ import annotations

import json
import os
import selectors
import signal
import subprocess
import sys
import time
from typing import Any, Dict, List, Optional, Tuple

from . import _errors, _ppt7

#: The address space a child may take by default (bytes): room for the
#: interpreter, the libraries and their threads, and the pictures of a page.
DEFAULT_MEMORY = 2 << 30

#: Seconds a child may take to start (the interpreter, the package), apart from the time limit of its requests.
START_LIMIT = 60

_PACKAGE_PARENT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


class ChildTimeout(Exception):
    """The child passed its time limit; it is killed."""


class ChildDied(Exception):
    """The child ended without an answer; ``how`` says how."""

    def __init__(self, how: str) -> None:
        super().__init__(how)
        self.how = how


def _how_it_ended(status: Optional[int]) -> str:
    if status is not None and status < 0:
        try:
            name = signal.Signals(-status).name
        except ValueError:
            name = "?"
        return f"was killed by signal {-status} ({name})"
    return f"ended with exit status {status}"


def _frame(header: Dict[str, Any], blobs: List[bytes]) -> bytes:
    header = dict(header, sizes=[len(b) for b in blobs])
    return json.dumps(header, separators=(",", ":")).encode() + b"\n" + b"".join(blobs)


class Child:
    """One child process serving requests, with a memory limit (bytes; 0: none)."""

    def __init__(self, memory: int = DEFAULT_MEMORY) -> None:
        env = dict(os.environ)
        env["PYTHONPATH"] = os.pathsep.join(p for p in (_PACKAGE_PARENT, env.get("PYTHONPATH")) if p)
        env["PPT7_FILTER"] = _ppt7.filter_path()
        self.process = subprocess.Popen(
            [sys.executable, "-c", "from ppt7._isolated import _serve; _serve()", str(int(memory)), str(os.getpid())],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, close_fds=True, start_new_session=True)
        self._buffer = b""
        self._ready = False

    def ask(self, header: Dict[str, Any], blobs: List[bytes], timeout: float) -> Tuple[Dict[str, Any], List[bytes]]:
        """Sends a request and waits for its answer (``timeout`` seconds, 0: no limit;
        the child's own start, before its first request, is not counted).
        Raises ChildTimeout (the child is killed) or ChildDied."""
        if not self._ready:
            # The interpreter and the package loaded: "ready", within a minute however loaded the machine is.
            try:
                self._answer(time.monotonic() + START_LIMIT)
            except ChildTimeout:
                raise ChildDied(f"did not start within {START_LIMIT} s") from None
            self._ready = True
        deadline = time.monotonic() + timeout if timeout > 0 else None
        try:
            self.process.stdin.write(_frame(header, blobs))
            self.process.stdin.flush()
        except (BrokenPipeError, OSError):
            raise ChildDied(_how_it_ended(self.process.wait())) from None
        return self._answer(deadline)

    def _answer(self, deadline: Optional[float]) -> Tuple[Dict[str, Any], List[bytes]]:
        out = self.process.stdout
        with selectors.DefaultSelector() as selector:
            selector.register(out, selectors.EVENT_READ)
            header_line: Optional[Dict[str, Any]] = None
            while True:
                if header_line is None and b"\n" in self._buffer:
                    line, _, self._buffer = self._buffer.partition(b"\n")
                    header_line = json.loads(line)
                    sizes = header_line.get("sizes", [])
                    if not isinstance(sizes, list) or not all(isinstance(n, int) and n >= 0 for n in sizes):
                        raise ChildDied("answered what is not understood")
                if header_line is not None and len(self._buffer) >= sum(header_line["sizes"]):
                    blobs, at = [], 0
                    for n in header_line["sizes"]:
                        blobs.append(self._buffer[at:at + n])
                        at += n
                    self._buffer = self._buffer[at:]
                    return header_line, blobs
                left = None if deadline is None else deadline - time.monotonic()
                if left is not None and left <= 0:
                    self.kill()
                    raise ChildTimeout()
                if not selector.select(left):
                    continue
                chunk = os.read(out.fileno(), 1 << 20)
                if not chunk:
                    raise ChildDied(_how_it_ended(self.process.wait()))
                self._buffer += chunk

    def kill(self) -> None:
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self._close_pipes()

    def close(self) -> None:
        """Ends the child (it ends at the end of its requests; killed if it does not soon)."""
        try:
            self.process.stdin.close()
        except OSError:
            pass
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.kill()
        self._close_pipes()

    def _close_pipes(self) -> None:
        for pipe in (self.process.stdin, self.process.stdout):
            try:
                pipe.close()
            except OSError:
                pass

    def __enter__(self) -> "Child":
        return self

    def __exit__(self, kind: object, *exc_info: object) -> None:
        # Left by an exception (a KeyboardInterrupt in ask, say): the child's work is not wanted.
        if kind is not None:
            self.kill()
        else:
            self.close()


def error_from(answer: Dict[str, Any]) -> _errors.Error:
    """The exception an answer's "error" describes (a class of ppt7 errors, or Error)."""
    described = answer["error"]
    cls = getattr(_errors, str(described.get("class")), _errors.Error)
    if not (isinstance(cls, type) and issubclass(cls, _errors.Error)):
        cls = _errors.Error
    position = described.get("position")
    error = cls(str(described.get("message", "")), file=str(described.get("file", "")),
                detail=str(described.get("detail", "")), position=position if isinstance(position, int) else None)
    if cls is _errors.Error:
        error.kind, error.exit_status = str(described.get("kind", "error")), int(described.get("exit_status", 1))
    return error


# The child's side.

def _describe(error: _errors.Error) -> Dict[str, Any]:
    return {"class": type(error).__name__, "message": str(error), "file": error.file, "detail": error.detail,
            "position": error.position, "kind": error.kind, "exit_status": error.exit_status}


def _render(header: Dict[str, Any], blobs: List[bytes]) -> Tuple[Dict[str, Any], List[bytes]]:
    import warnings

    import ppt7

    source = blobs[0] if header.get("data") else header["path"]  # a name as os.fsdecode gives it
    with warnings.catch_warnings(record=True) as told:
        warnings.simplefilter("always")
        with ppt7.open(source, name=header.get("name"), fields=header["fields"], salvage=True) as deck:
            files = deck.render(header["format"], header["slides"] or None, dpi=header["dpi"],
                                width=header["width"], name=header["stem"])
    names = list(files)
    return {"files": names, "warnings": [str(w.message) for w in told]}, [files[n] for n in names]


def _batch(header: Dict[str, Any]) -> Tuple[Dict[str, Any], List[bytes]]:
    arguments = [os.fsencode(header[k]) for k in ("input", "relative", "output")]
    line = _ppt7.batch_job(header["to"], *arguments, header["fields"], header["timeout"], header["slides"],
                           header["master"])
    return {"line": line}, []


def _end_with_parent(parent: int) -> None:
    """Has this process killed when the thread that started it ends (Linux), so
    that a child busy with a hang does not outlive a parent killed outright."""
    if sys.platform.startswith("linux"):
        import ctypes

        PR_SET_PDEATHSIG = 1
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)
    if os.getppid() != parent:  # it ended before the line above
        os._exit(1)


def _serve() -> None:
    import resource

    if len(sys.argv) > 2:
        _end_with_parent(int(sys.argv[2]))
    memory = int(sys.argv[1]) if len(sys.argv) > 1 else 0
    # AddressSanitizer (the sanitizer builds' tests) maps terabytes of shadow
    # memory up front: no limit of the address space leaves it room.
    if memory > 0 and "libasan" not in os.environ.get("LD_PRELOAD", ""):
        resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    requests = sys.stdin.buffer
    # The answers have the standard output to themselves: anything else
    # written there goes to standard error.
    answers = os.fdopen(os.dup(1), "wb")
    os.dup2(2, 1)
    import ppt7  # noqa: F401  (the package and its filter loaded before the first request's time runs)

    answers.write(_frame({"ready": True}, []))
    answers.flush()
    # The tests of a crash and of the time limit: a request about the file
    # named in $PPT7_TEST_CHILD_ABORT aborts, one about $PPT7_TEST_CHILD_HANG never ends.
    abort_on, hang_on = os.environ.get("PPT7_TEST_CHILD_ABORT"), os.environ.get("PPT7_TEST_CHILD_HANG")
    while True:
        line = requests.readline()
        if not line:
            return
        header = json.loads(line)
        blobs = [requests.read(n) for n in header.get("sizes", [])]
        about = header.get("input", header.get("name"))
        if abort_on is not None and about == abort_on:
            os.abort()
        while hang_on is not None and about == hang_on:
            time.sleep(60)
        try:
            if header["op"] == "render":
                answer, payload = _render(header, blobs)
            else:
                answer, payload = _batch(header)
        except _errors.Error as error:
            answer, payload = {"error": _describe(error)}, []
            if isinstance(error, _errors.NoSuchSlides):
                answer["files"] = list(error.files)
                payload = [error.files[n] for n in answer["files"]]
        except MemoryError:
            answer, payload = {"error": {"class": "OutOfMemory", "message": "out of memory", "kind": "memory",
                                         "exit_status": 12}}, []
        answers.write(_frame(answer, payload))
        answers.flush()
