"""Convert collections of presentations on a Dask distributed cluster.

    >>> from dask.distributed import Client
    >>> import ppt7.distributed
    >>> client = Client("tcp://scheduler:8786")
    >>> result = ppt7.distributed.extract(paths, client, to="info", out="/shared/out")
    >>> result.frame            # pandas: path, status, slides, title, author, ...
    >>> result.bag              # the manifest records as a Dask bag

:func:`extract` writes what ``ppt7 batch`` writes: one result file per input
(named as the command names them) and ``manifest.jsonl``, one line per input,
so that the two are interchangeable. Files travel in small chunks, one task
each; a chunk whose worker dies is run again elsewhere (Dask reschedules it),
and a chunk that keeps killing workers is split into single files, so every
input ends in the manifest once: converted, failed for its own reason, or
failed with ``errorKind`` "worker-lost".

The inputs and the output folder must be at the same paths on every worker
and on the client (a shared file system). :func:`read_bag` needs no output
folder: it returns the text, JSON or info of each file as a lazy Dask bag.
"""

from __future__ import annotations

import json
import math
import os
import shutil
import time
import uuid
from typing import Any, Callable, Dict, Iterable, List, Optional, Tuple, Union

from .. import _isolated, _ppt7
from .._errors import OutputError

__all__ = ["extract", "read_bag", "local_cluster", "Extraction", "FORMATS", "EXTRACT_FORMATS"]

#: The formats of read_bag (results NAME.txt, NAME.json, NAME.info.json).
FORMATS: Tuple[str, ...] = ("text", "json", "info")
#: The formats of extract: those, and the renderer's (NAME.pdf; NAME/ of SVG,
#: PNG or HTML files), as ``ppt7 batch --to``.
EXTRACT_FORMATS: Tuple[str, ...] = FORMATS + ("pdf", "svg", "png", "html")

PathType = Union[str, "os.PathLike[str]"]

#: Tasks of a single file whose workers died, before it is written as lost.
SINGLE_FILE_ATTEMPTS = 2


Job = Tuple[int, str, str, str]  # index, input, its relative path, output


class _Conversion:
    """How every file of an extract is converted: the batch's options, and
    whether in a child process (``isolate``) with its memory limit."""

    def __init__(self, to: str, fields: str, timeout: float, slides: str, master: bool, isolate: bool,
                 memory: int) -> None:
        self.to, self.fields, self.timeout, self.slides, self.master = to, fields, timeout, slides, master
        self.isolate, self.memory = isolate, memory


def _unfinished_line(job: Job, status: str, kind: str, why: str, milliseconds: int = 0) -> str:
    """The manifest line of a file that could not be converted to its end."""
    _, file, relative, _ = job
    record = {"file": file, "relative": relative, "output": None, "status": status, "slides": 0, "characters": 0,
              "lostSlides": [], "missingBytes": 0, "warnings": [], "milliseconds": milliseconds,
              "error": f"{file}: {why}", "errorKind": kind}
    return json.dumps(record, ensure_ascii=False, separators=(",", ":")) + "\n"


def _convert_isolated(jobs: List[Job], how: _Conversion) -> List[str]:
    """The jobs converted one after the other in a child process, killed at
    the time limit (a second after the one reading honours itself) and
    replaced when it dies or is killed."""
    lines: List[str] = []
    child: Optional[_isolated.Child] = None
    try:
        for job in jobs:
            _, file, relative, output = job
            if child is None:
                child = _isolated.Child(how.memory)
            request = {"op": "batch", "to": how.to, "input": file, "relative": relative, "output": output,
                       "fields": how.fields, "timeout": how.timeout, "slides": how.slides, "master": how.master}
            started = time.monotonic()
            try:
                answer, _ = child.ask(request, [], how.timeout + 1 if how.timeout > 0 else 0)
                line = answer.get("line")
                if not isinstance(line, str):
                    raise _isolated.ChildDied("answered what is not understood")
                lines.append(line)
                continue
            except _isolated.ChildTimeout:
                line = _unfinished_line(job, "stopped", "stopped", "stopped: reading took longer than its time limit",
                                        int((time.monotonic() - started) * 1000))
            except _isolated.ChildDied as died:
                line = _unfinished_line(job, "failed", "worker-lost", f"the process converting it {died.how}",
                                        int((time.monotonic() - started) * 1000))
            child.kill()
            child = None
            _remove_partial_files([output])
            lines.append(line)
    finally:
        if child is not None:
            child.close()
    return lines


def _convert_chunk(jobs: List[Job], how: _Conversion) -> List[Tuple[int, str, Optional[str]]]:
    """On a worker: converts each job as ``ppt7 batch`` does.
    Returns (index, manifest line, info JSON or None) for each."""
    if how.isolate:
        lines = _convert_isolated(jobs, how)
    else:
        lines = [_ppt7.batch_job(how.to, os.fsencode(file), os.fsencode(relative), os.fsencode(output), how.fields,
                                 how.timeout, how.slides, how.master)
                 for _, file, relative, output in jobs]
    results = []
    for (index, _, _, output), line in zip(jobs, lines):
        info = None
        if how.to == "info" and json.loads(line)["output"] is not None:
            with open(output, encoding="utf-8") as f:
                info = f.read()
        results.append((index, line, info))
    return results


def _lost_line(job: Job, error: BaseException) -> str:
    """The manifest line of a file whose task could not be run to its end."""
    name = type(error).__name__
    kind = "worker-lost" if name == "KilledWorker" else "internal"
    why = "the workers reading it died" if kind == "worker-lost" else f"the task failed: {name}: {error}"
    return _unfinished_line(job, "failed", kind, why)


class Extraction:
    """The outcome of :func:`extract`.

    Attributes:
        records: one dict per input, in the order of the inputs: the fields of
            its manifest line (file, output, status, slides, characters,
            milliseconds, error, errorKind, position).
        manifest: the path of ``manifest.jsonl``.
        to: the format.
    """

    def __init__(self, to: str, manifest: str, records: List[Dict[str, Any]],
                 infos: List[Optional[Dict[str, Any]]]) -> None:
        self.to = to
        self.manifest = manifest
        self.records = records
        self._infos = infos

    @property
    def converted(self) -> int:
        """The number of files converted whole (status "ok")."""
        return sum(r["status"] == "ok" for r in self.records)

    @property
    def damaged(self) -> int:
        """The number of damaged files written with what could be read (status "damaged")."""
        return sum(r["status"] == "damaged" for r in self.records)

    @property
    def failed(self) -> int:
        """The number of files not converted (status "failed" or "stopped")."""
        return len(self.records) - self.converted - self.damaged

    def __len__(self) -> int:
        return len(self.records)

    @property
    def bag(self):
        """The records as a Dask bag (``dask.bag.Bag``)."""
        import dask.bag

        return dask.bag.from_sequence(self.records, npartitions=max(1, min(len(self.records), 64)))

    @property
    def frame(self):
        """A pandas DataFrame, one row per input: path, status, slides, characters,
        milliseconds, error, errorKind; for ``to="info"`` also container, fonts,
        pictures, picture_bytes, shapes, text_frames, paragraphs, the text properties
        (title, author, subject, ...) and the other properties of the file's property
        sets that are single values (words, created, lastSaved, application, ...)."""
        import pandas

        rows = []
        whole = ["slides", "characters", "lost_slides", "milliseconds"]
        if self.to == "info":
            whole += ["fonts", "pictures", "picture_bytes", "shapes", "text_frames", "paragraphs"]
        for record, info in zip(self.records, self._infos):
            row = {"path": record["file"], "relative": record["relative"], "status": record["status"],
                   "slides": record["slides"], "characters": record["characters"],
                   "lost_slides": len(record["lostSlides"]), "milliseconds": record["milliseconds"],
                   "error": record["error"], "errorKind": record.get("errorKind")}
            if self.to == "info":
                info = info or {}
                row.update({"container": info.get("container"),
                            "fonts": len(info["fonts"]) if "fonts" in info else None,
                            "pictures": info.get("pictures", {}).get("count"),
                            "picture_bytes": info.get("pictures", {}).get("bytes"),
                            "shapes": info.get("shapes", {}).get("count"),
                            "text_frames": info.get("textFrames", {}).get("count"),
                            "paragraphs": info.get("textFrames", {}).get("paragraphs")})
                row.update(info.get("properties", {}))
                for properties in info.get("documentProperties", {}).values():
                    for key, value in properties.items():
                        if not isinstance(value, (dict, list)):
                            row.setdefault(key, value)
            rows.append(row)
        frame = pandas.DataFrame(rows)
        # Counts are whole numbers, and stay so where a file failed (pandas' Int64 holds a missing value).
        for column in whole:
            if column in frame:
                frame[column] = frame[column].astype("Int64")
        return frame

    def __repr__(self) -> str:
        return (f"<ppt7.distributed.Extraction {self.to}: {self.converted} converted, {self.damaged} damaged, "
                f"{self.failed} failed>")


#: The environment a worker process needs to read at full speed. Dask starts
#: workers with MALLOC_TRIM_THRESHOLD_=65536, which also fixes glibc's mmap
#: threshold at 128 KiB: every compound file, read whole into memory, is then
#: mapped and unmapped again, page by page (2.5 times the system time). A
#: mmap threshold of 32 MiB keeps those buffers in the heap, trimmed as Dask
#: wants it.
WORKER_ENVIRONMENT: Dict[str, str] = {"MALLOC_MMAP_THRESHOLD_": "33554432"}


def local_cluster(workers: int, **options: Any):
    """A ``distributed.LocalCluster`` of ``workers`` processes of one thread each, every
    socket of it (the scheduler's, the workers', their dashboards) on the loopback
    interface only, its workers started with :data:`WORKER_ENVIRONMENT`."""
    import dask
    from distributed import LocalCluster

    settings = dict(n_workers=workers, threads_per_worker=1, processes=True, host="127.0.0.1",
                    dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0")
    settings.update(options)
    environment = {**dask.config.get("distributed.nanny.pre-spawn-environ"), **WORKER_ENVIRONMENT}
    with dask.config.set({"distributed.nanny.pre-spawn-environ": environment}):
        return LocalCluster(**settings)


def _default_chunk_size(client: Any, count: int) -> int:
    # About eight tasks a worker thread, at most 32 files a task.
    threads = sum(w.get("nthreads", 1) for w in client.scheduler_info().get("workers", {}).values()) or 1
    return max(1, min(32, math.ceil(count / (threads * 8))))


def _remove_partial_files(outputs: List[str]) -> None:
    """Removes the temporary files and folders (".NAME.partial-XXXXXX") that a
    worker dying while it wrote NAME leaves behind."""
    names: Dict[str, set] = {}
    for output in outputs:
        directory, name = os.path.split(output)
        names.setdefault(directory, set()).add(name[:200])
    for directory, planned in names.items():
        try:
            entries = os.listdir(directory)
        except OSError:
            continue
        for entry in entries:
            base, mark, _ = entry.rpartition(".partial-")
            if mark and base.startswith(".") and base[1:] in planned:
                path = os.path.join(directory, entry)
                try:
                    if os.path.isdir(path) and not os.path.islink(path):
                        shutil.rmtree(path)
                    else:
                        os.remove(path)
                except OSError:
                    pass


def _remove_empty_folders(out: str, records: List[Dict[str, Any]]) -> None:
    """Removes the folders made for files that were not written, when nothing is left in them."""
    for record in records:
        if record["output"] is not None:
            continue
        folder = os.path.dirname(record["relative"])
        while folder:
            try:
                os.rmdir(os.path.join(out, folder))
            except OSError:
                break
            folder = os.path.dirname(folder)


class _Tasks:
    """The tasks of one extract: chunks of files handed to the cluster, and their
    results as they arrive. A chunk whose task fails (its worker died, mostly) is
    split into single files; a single file is tried once more (its worker may
    have died of another file), then given the line of a lost file."""

    def __init__(self, client: Any, how: _Conversion) -> None:
        self.client, self.how = client, how
        self.name = f"ppt7-{how.to}-{uuid.uuid4().hex[:12]}"
        self.count = 0
        self.chunks: Dict[Any, List[Job]] = {}
        self.failures: Dict[int, int] = {}  # failed tasks of single files, by input

    def submit(self, chunk: List[Job]) -> Any:
        self.count += 1
        future = self.client.submit(_convert_chunk, chunk, self.how, key=f"{self.name}-{self.count}", pure=False)
        self.chunks[future] = chunk
        return future

    def run(self, chunks: List[List[Job]]) -> Iterable[Tuple[int, str, Optional[str]]]:
        from distributed import as_completed

        queue = as_completed([self.submit(chunk) for chunk in chunks])
        for future in queue:
            chunk = self.chunks.pop(future)
            try:
                results = future.result()
            except Exception as error:  # the task's, not a file's: a lost worker, a worker without ppt7
                index = chunk[0][0]
                if len(chunk) == 1:
                    self.failures[index] = self.failures.get(index, 0) + 1
                if len(chunk) > 1 or self.failures[index] < SINGLE_FILE_ATTEMPTS:
                    for job in chunk:
                        queue.add(self.submit([job]))
                    continue
                results = [(index, _lost_line(chunk[0], error), None)]
            finally:
                future.release()
            yield from results


def extract(paths: Iterable[PathType], client: Any = None, to: str = "text", out: Optional[PathType] = None, *,
            chunk_size: Optional[int] = None, fields: str = "now", timeout: float = 60,
            slides: Union[None, str, Iterable[int]] = None, master: bool = True, isolate: Optional[bool] = None,
            memory: int = _isolated.DEFAULT_MEMORY,
            on_result: Optional[Callable[[Dict[str, Any]], None]] = None) -> Extraction:
    """Converts files on a Dask cluster into ``out``, as ``ppt7 batch --format TO --out OUT`` does.

    Args:
        paths: the input files, and folders whose decks (*.ppt, *.pps, *.pot) are
            read through, their results in the same tree below ``out``.
        client: a ``dask.distributed.Client`` (default: the current one).
        to: "text", "json", "info", or a format of the renderer: "pdf", "svg",
            "png", "html".
        out: the output folder (made when missing), seen at the same path by
            every worker and by the client.
        chunk_size: files per task (default: about eight tasks per worker
            thread, at most 32 files each).
        fields: "now" or "placeholders", as :func:`ppt7.open`.
        timeout: seconds a file may take (0: no limit); a file that takes longer
            is "stopped", as in ``ppt7 batch --timeout``.
        slides: the slides to convert, as ``ppt7 batch --slides`` takes them
            ("1-3,7", "5-") or as numbers (default: all).
        master: False leaves out what the masters draw, as ``--no-master``.
        isolate: convert each file in a child process of the worker, killed
            when it passes ``timeout`` and limited to ``memory`` bytes of
            address space, so that a file that crashes or hangs the renderer
            costs that file only (its status "failed", errorKind "worker-lost",
            or "stopped"). Default: for the drawn formats (pdf, svg, png,
            html), whose drawing only a child process can stop at the time
            limit; the others stop at it themselves.
        memory: the address space of each child process, in bytes (0: no limit).
        on_result: called on the client with each record as it arrives.

    Returns:
        An :class:`Extraction`, after every file is done and the manifest written.

    Raises:
        ValueError: an unknown format, a malformed slide list, a name with a
        NUL character. OutputError: the folder or the manifest cannot be written.
    """
    if to not in EXTRACT_FORMATS:
        raise ValueError(f"to must be one of {', '.join(EXTRACT_FORMATS)}, not {to!r}")
    if slides is not None and not isinstance(slides, str):
        numbers = list(slides)
        if not numbers or any(isinstance(n, bool) or not isinstance(n, int) or n < 1 for n in numbers):
            raise ValueError(f"slides must be a list as --slides takes it or slide numbers from 1, not {numbers!r}")
        slides = ",".join(str(n) for n in sorted(set(numbers)))
    slides = slides or ""
    if slides:
        _ppt7.check_slides(slides)
    how = _Conversion(to, fields, timeout, slides, master, to not in FORMATS if isolate is None else isolate, memory)
    if out is None:
        raise ValueError("extract needs an output folder (out=DIR)")
    if client is None:
        from distributed import get_client

        client = get_client()
    files = [os.fspath(p) for p in paths]
    out = os.fspath(out)
    if any(("\0" if isinstance(f, str) else b"\0") in f for f in files + [out]):
        raise ValueError("embedded null byte")  # as open() says it
    try:
        os.makedirs(out, exist_ok=True)
    except OSError as e:
        raise OutputError(f"{out}: cannot create the output directory: {e.strerror}", file=out) from e
    # The inputs (directories read through) and the names of the results are the batch's own.
    plan = _ppt7.plan_batch([os.fsencode(f) for f in files], os.fsencode(out), to)
    jobs = [(i, os.fsdecode(input), os.fsdecode(relative), os.fsdecode(output))
            for i, (input, relative, output) in enumerate(plan)]
    outputs = [output for *_, output in jobs]
    size = chunk_size or _default_chunk_size(client, len(jobs))

    manifest = os.path.join(out, "manifest.jsonl")
    partial = os.path.join(out, f".manifest.jsonl.partial-{uuid.uuid4().hex[:12]}")
    lines: List[Optional[str]] = [None] * len(jobs)
    infos: List[Optional[Dict[str, Any]]] = [None] * len(jobs)
    try:
        sink = open(partial, "w", encoding="utf-8")
    except OSError as e:
        raise OutputError(f"{manifest}: cannot create the manifest: {e.strerror}", file=manifest) from e
    with sink:
        chunks = [jobs[i:i + size] for i in range(0, len(jobs), size)]
        for index, line, info in _Tasks(client, how).run(chunks):
            if lines[index] is not None:  # never twice in the manifest
                continue
            lines[index] = line
            infos[index] = json.loads(info) if info is not None else None
            sink.write(line)
            sink.flush()
            if on_result is not None:
                on_result(json.loads(line))
    os.replace(partial, manifest)
    _remove_partial_files(outputs)
    records = [json.loads(line) for line in lines if line is not None]
    _remove_empty_folders(out, records)
    return Extraction(to, manifest, records, infos)


def _read_partition(files: List[str], to: str, fields: str) -> List[Dict[str, Any]]:
    from .. import Error, open as open_deck

    records = []
    for file in files:
        record: Dict[str, Any] = {"file": file}
        try:
            with open_deck(file, fields=fields) as deck:
                record.update(status="ok", slides=len(deck.slides), error=None)
                record[to] = deck.text() if to == "text" else deck.to_dict() if to == "json" else deck.info()
        except Error as e:
            record.update(status="failed", slides=0, error=str(e), errorKind=e.kind, **{to: None})
        records.append(record)
    return records


def read_bag(paths: Iterable[PathType], to: str = "text", *, partition_size: int = 16, fields: str = "now"):
    """The text, JSON (parsed) or info of each file as a lazy Dask bag, nothing written.

    Each element is a dict: file, status ("ok" or "failed"), slides, error,
    errorKind (when failed) and ``to`` itself ("text": the text as ``ppt7
    text`` writes it; "json": the parsed JSON of ``ppt7 json``; "info": that
    of ``ppt7 info --json``). Compute it on any Dask scheduler."""
    if to not in FORMATS:
        raise ValueError(f"to must be one of {', '.join(FORMATS)}, not {to!r}")
    import dask.bag

    files = [os.fspath(p) for p in paths]
    bag = dask.bag.from_sequence(files, partition_size=max(1, partition_size))
    return bag.map_partitions(_read_partition, to, fields)
