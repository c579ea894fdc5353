"""The ppt7 package against the ppt7 command: the same text, JSON, info and
pictures from every kind of source, every error as its exit status, and
threads reading at once."""

import io
import json
import os
import pathlib
import pydoc
import re
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import pytest

import ppt7
from ppt7 import _ppt7


@pytest.fixture(params=["sample", "lecture", "stream", "corpus"])
def deck_path(request, decks, sample):
    if request.param == "sample":
        return sample
    if request.param == "corpus":
        return request.getfixturevalue("corpus_deck")
    return decks / f"{request.param}.ppt"


def test_a_slides_master_is_the_one_the_json_names(corpus_deck):
    # The sample's 42 slides share three masters, each read once.
    with ppt7.open(str(corpus_deck)) as deck:
        whole = deck.to_dict()
        masters = {m["id"]: m for m in whole["masters"]}
        assert len(masters) == 3
        for slide in deck.slides:
            named = slide.to_dict().get("master")
            assert named is not None, slide.number
            assert slide.master == masters[named], slide.number
            assert all("master" not in o for o in slide.objects), slide.number


def test_text_json_and_info_are_those_of_the_command(deck_path, run_ppt7):
    with ppt7.open(str(deck_path), fields="placeholders") as deck:
        for command, produced in (("text", deck.text()), ("json", deck.to_json())):
            status, out, err = run_ppt7(command, "--fields", "placeholders", deck_path)
            assert status == 0, err
            assert produced.encode("utf-8") == out, command
        assert ppt7.text(deck_path, fields="placeholders") == deck.text()
        status, out, err = run_ppt7("text", "--no-master", "--fields", "placeholders", deck_path)
        assert status == 0, err
        assert deck.text(master=False).encode() == out
        assert ppt7.text(deck_path, fields="placeholders", master=False) == deck.text(master=False)
        assert "\f".join(s.own_text for s in deck.slides) == deck.text(master=False)
        status, out, err = run_ppt7("info", "--json", deck_path)
        assert status == 0, err
        info = json.loads(out)
        assert deck.info() == info
        assert [{"slide": s.number, "title": s.title, "titleSource": s.title_source}
                for s in deck.slides] == info["titles"]
        # The slides are those of the JSON, one by one.
        whole = deck.to_dict()
        assert [s.to_dict() for s in deck.slides] == whole["slides"]
        assert deck.properties == whole["properties"]
        assert deck.fonts == whole["fonts"]
        assert deck.document_properties == whole["documentProperties"]
        assert "\f".join(s.text for s in deck.slides) == deck.text()


def test_pictures_are_the_files_of_ppt7_pictures(deck_path, run_ppt7, tmp_path):
    status, _, err = run_ppt7("pictures", deck_path, "-o", tmp_path)
    assert status == 0, err
    written = {p.name: p.read_bytes() for p in tmp_path.iterdir()}
    thumbnail = written.pop("thumbnail.png", None)
    with ppt7.open(deck_path) as deck:
        pictures = list(deck.pictures())
        assert deck.thumbnail == thumbnail
    assert {p.name: p.data for p in pictures} == written
    for p in pictures:
        assert p.name.startswith(f"slide{p.slide:03d}-")


def test_to_pptx_writes_the_package_of_ppt7_pptx(deck_path, run_ppt7, tmp_path):
    import zipfile
    status, _, err = run_ppt7("pptx", "--fields", "placeholders", deck_path, "-o", tmp_path / "command.pptx")
    assert status == 0, err
    with ppt7.open(deck_path, fields="placeholders") as deck:
        deck.to_pptx(tmp_path / "path.pptx")
        into = io.BytesIO()
        deck.to_pptx(into)
    def parts(source):
        with zipfile.ZipFile(source) as package:
            return {name: package.read(name) for name in package.namelist()}
    expected = parts(tmp_path / "command.pptx")
    assert "ppt/presentation.xml" in expected
    assert parts(tmp_path / "path.pptx") == expected
    assert parts(io.BytesIO(into.getvalue())) == expected
    with pytest.raises(ppt7.OutputError):
        with ppt7.open(deck_path) as deck:
            deck.to_pptx(tmp_path / "no" / "such" / "folder" / "out.pptx")


def test_the_slide_model(decks, sample):
    with ppt7.open(decks / "lecture.ppt") as deck:
        assert deck.properties == {"title": "A lecture", "author": "The Python tests"}
        assert deck.compound
        assert len(deck) == 40
        assert [s.number for s in deck.slides] == list(range(1, 41))
        seventh = deck.slides[6]
        assert seventh.title == "Slide 7"
        assert seventh.text == "Slide 7\nPoint 7a\nPoint 7b\n"
        assert [o["type"] for o in seventh.objects] == ["shape", "text", "shape", "text"]
        assert [r["text"] for p in seventh.objects[3]["paragraphs"] for r in p["runs"]] == ["Point 7a", "Point 7b"]
    with ppt7.open(decks / "stream.ppt") as deck:
        assert not deck.compound
        assert deck.properties == {}
        assert [s.title for s in deck.slides] == ["Slide 1 alone", "Slide 2 alone", "Slide 3 alone"]
    with ppt7.open(sample) as deck:
        [picture] = deck.pictures()
        assert (picture.name, picture.type, picture.slide) == ("slide003-1.png", "png", 3)
        assert picture.data.startswith(b"\x89PNG\r\n\x1a\n")
        assert deck.fonts[0]["name"] == "Arial"


def test_a_closed_presentation_says_so(decks):
    with ppt7.open(decks / "stream.ppt") as deck:
        pass
    assert deck.closed
    for use in (deck.text, deck.to_json, lambda: deck.slides, lambda: deck.properties, lambda: list(deck.pictures())):
        with pytest.raises(ValueError, match="closed"):
            use()


def test_every_kind_of_source_reads_the_same(decks):
    path = decks / "lecture.ppt"
    data = path.read_bytes()
    expected = ppt7.open(str(path)).text()
    with open(path, "rb") as f:
        sources = {
            "str": (str(path), str(path)),
            "pathlib": (path, str(path)),
            "bytes": (data, "<bytes>"),
            "bytearray": (bytearray(data), "<bytes>"),
            "memoryview": (memoryview(data), "<bytes>"),
            "file": (f, str(path)),
            "BytesIO": (io.BytesIO(data), "<stream>"),
        }
        for kind, (source, name) in sources.items():
            deck = ppt7.open(source)
            assert deck.text() == expected, kind
            assert deck.name == name, kind
            assert deck.to_dict()["file"] == name, kind
    assert ppt7.open(data, name="lecture.ppt").to_dict()["file"] == "lecture.ppt"
    assert ppt7.text(data) == ppt7.text(io.BytesIO(data)) == expected


@pytest.mark.parametrize("source", [42, None, ["deck.ppt"]])
def test_sources_of_other_kinds_are_refused(source):
    with pytest.raises(TypeError):
        ppt7.open(source)


def test_a_text_mode_file_is_refused(decks):
    with open(decks / "lecture.ppt", encoding="latin-1") as f, pytest.raises(TypeError, match="binary"):
        ppt7.open(f)


BROKEN_COMPOUND = bytes([0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 1, 2, 3])


@pytest.fixture
def bad_files(decks, tmp_path):
    """Name: (path, the exception, what its message says)."""
    (tmp_path / "empty.ppt").write_bytes(b"")
    (tmp_path / "text.ppt").write_bytes(b"hello world!!!!!!")
    (tmp_path / "broken.ppt").write_bytes(BROKEN_COMPOUND)
    return {
        "missing": (tmp_path / "missing.ppt", ppt7.NotFound, "no such file"),
        "directory": (tmp_path, ppt7.Unreadable, "directory"),
        "empty": (tmp_path / "empty.ppt", ppt7.NotAPresentation, "not a presentation"),
        "text": (tmp_path / "text.ppt", ppt7.NotAPresentation, "not a presentation"),
        "broken": (tmp_path / "broken.ppt", ppt7.NotAPresentation, "damaged compound file"),
        "later": (decks / "later.ppt", ppt7.NoPresentationStream, "not a PowerPoint 7 presentation"),
        "damaged": (decks / "damaged.ppt", ppt7.DamagedFile, "damaged data"),
    }


def test_errors_have_the_commands_status_and_message(bad_files, run_ppt7):
    for name, (path, cls, what) in bad_files.items():
        status, out, err = run_ppt7("info", path)
        with pytest.raises(ppt7.Error) as caught:
            ppt7.open(path)
        error = caught.value
        assert type(error) is cls, name
        assert error.exit_status == status, name
        assert err == f"ppt7: {error}\n", name
        assert what in str(error), name
        assert error.file == str(path), name
        assert error.kind == cls.kind
        with pytest.raises(cls):
            ppt7.text(path)
    assert issubclass(ppt7.NoPresentationStream, ppt7.NotAPresentation)


def test_every_error_kind_of_the_toolkit_has_its_class():
    # The kinds the command tells apart by exit status, as the module hands them over.
    kinds = {"file-missing": (ppt7.NotFound, 3), "file-unreadable": (ppt7.Unreadable, 4),
             "not-a-presentation": (ppt7.NotAPresentation, 5), "no-presentation-stream": (ppt7.NoPresentationStream, 6),
             "damaged": (ppt7.DamagedFile, 7), "output": (ppt7.OutputError, 8), "filter-load": (ppt7.FilterLoadError, 9),
             "memory": (ppt7.OutOfMemory, 12), "read-error": (ppt7.ReadError, 13),
             "amplified": (ppt7.AmplificationLimit, 14)}
    for kind, (cls, status) in kinds.items():
        error = ppt7._errors._from_toolkit(kind, "ppt7: x", "x", "what", None, status)
        assert type(error) is cls and error.exit_status == status and error.kind == kind, kind
    unknown = ppt7._errors._from_toolkit("internal", "ppt7: x", "x", "what", None, 1)
    assert type(unknown) is ppt7.Error and unknown.kind == "internal"


def test_errors_from_bytes_name_the_source(bad_files):
    for name in ("empty", "text", "broken", "later", "damaged"):
        path, cls, _ = bad_files[name]
        with pytest.raises(cls) as caught:
            ppt7.open(path.read_bytes(), name="upload.ppt")
        assert str(caught.value).startswith("upload.ppt: "), name


def test_damaged_data_keeps_what_was_read(decks, run_ppt7):
    path = decks / "damaged.ppt"
    with pytest.raises(ppt7.DamagedFile) as caught:
        ppt7.open(path, fields="placeholders")
    error = caught.value
    # What was read is there, as `ppt7 json` writes it.
    status, out, err = run_ppt7("json", "--fields", "placeholders", path)
    assert status == 7
    assert err == f"ppt7: {error}\n"
    assert error.presentation.to_json().encode() == out
    assert error.presentation.slides == ()
    with pytest.raises(ppt7.DamagedFile):  # `ppt7 info` has nothing to tell of it either
        error.presentation.info()
    with pytest.raises(ppt7.DamagedFile) as caught:
        ppt7.text(path)
    status, out, _ = run_ppt7("text", path)
    assert status == 7
    assert caught.value.presentation.text().encode() == out
    salvaged = ppt7.open(path, fields="placeholders", salvage=True)
    assert isinstance(salvaged.error, ppt7.DamagedFile)
    assert salvaged.to_json() == error.presentation.to_json()


def test_a_damaged_slide_costs_that_slide(decks, run_ppt7):
    """The reading goes past the damage: every other slide is there, the lost one listed."""
    path = decks / "salvaged.ppt"
    with pytest.raises(ppt7.DamagedFile) as caught:
        ppt7.open(path, fields="placeholders")
    deck = caught.value.presentation
    assert [s.number for s in deck.slides] == [1, 2, 4, 5]
    assert [s.title for s in deck.slides] == ["Slide 1", "Slide 2", "Slide 4", "Slide 5"]
    assert [lost["slide"] for lost in deck.lost_slides] == [3]
    assert caught.value.position == deck.lost_slides[0]["position"]
    for command, produced in (("text", deck.text()), ("json", deck.to_json())):
        status, out, err = run_ppt7(command, "--fields", "placeholders", path)
        assert status == caught.value.exit_status == 7
        assert produced.encode() == out, command
        assert f"ppt7: {caught.value}\n" in err
    status, out, _ = run_ppt7("info", "--json", path)
    assert deck.info() == json.loads(out)
    salvaged = ppt7.open(path, fields="placeholders", salvage=True)
    assert salvaged.to_json() == deck.to_json() and salvaged.lost_slides == deck.lost_slides
    with pytest.raises(ppt7.DamagedFile):
        ppt7.text(path)


def test_render_draws_what_ppt7_render_draws(sample, run_ppt7, tmp_path):
    """The files of `ppt7 render`, byte for byte but for a PDF's creation time and the numbers cairo gives SVG
    surfaces and images, which count all the process has made; a choice of slides."""
    with ppt7.open(sample, fields="placeholders") as deck:
        for format in ("png", "svg", "pdf"):
            out = tmp_path / format
            status, _, err = run_ppt7("render", "--format", format, "--fields", "placeholders", "-o", out, sample)
            assert status == 0, err
            written = {p.name: p.read_bytes() for p in out.iterdir()}
            drawn = deck.render(format)
            undated = lambda data: re.sub(rb"/CreationDate \(D:\d+Z\)|(?<=surface|..image)\d+", b"", data)  # noqa: E731
            assert {n: undated(b) for n, b in drawn.items()} == {n: undated(b) for n, b in written.items()}, format
        two = deck.render("png", slides=[3, 1], width=200)
        assert sorted(two) == ["sample-001.png", "sample-003.png"]
        assert all(data.startswith(b"\x89PNG") for data in two.values())
        assert sorted(deck.render("svg", name="deck")) == ["deck-001.svg", "deck-002.svg", "deck-003.svg"]
        with pytest.raises(ValueError):
            deck.render("html")


def test_a_filter_that_cannot_be_loaded(decks, tmp_path):
    in_use = ppt7.filter_path()
    not_a_library = tmp_path / "libppt7filter.so"
    not_a_library.write_bytes(b"not a shared object")
    try:
        _ppt7.use_filter(str(not_a_library))
        with pytest.raises(ppt7.FilterLoadError) as caught:
            ppt7.open(decks / "stream.ppt")
        assert caught.value.exit_status == 9
    finally:
        _ppt7.use_filter(in_use)
    assert ppt7.open(decks / "stream.ppt").slides


def test_threads_read_at_once(decks, sample):
    """Eight threads over two decks: every result is the one a single thread gets."""
    paths = [decks / "lecture.ppt", sample, decks / "stream.ppt"] * 16
    expected = {p: ppt7.open(p, fields="placeholders").to_json() for p in set(paths)}
    start = threading.Barrier(8)

    def read(path):
        try:
            start.wait(timeout=1)
        except threading.BrokenBarrierError:
            pass
        with ppt7.open(path, fields="placeholders") as deck:
            return path, deck.to_json(), [p.data for p in deck.pictures()]

    with ThreadPoolExecutor(8) as pool:
        for path, produced, _ in pool.map(read, paths):
            assert produced == expected[path]


def test_help_and_stubs_cover_the_api():
    page = pydoc.render_doc(ppt7, renderer=pydoc.plaintext)
    for name in ppt7.__all__:
        assert getattr(ppt7, name).__doc__, name
        assert name in page, name
    # The stub of the compiled module declares everything the module has.
    stub = (pathlib.Path(_ppt7.__file__).parent / "_ppt7.pyi").read_text()
    for name in dir(_ppt7):
        if not name.startswith("__"):
            assert f"def {name}(" in stub or f"class {name}" in stub, name
    for name in dir(_ppt7.Deck):
        if not name.startswith("_"):
            assert f"def {name}(" in stub, name


def test_the_installed_package_reads_with_its_own_filter(sample, tmp_path):
    """cmake --install puts ppt7 into site-packages below the prefix, the filter beside the module."""
    build, cmake = os.environ.get("PPT7_BUILD_DIR"), os.environ.get("PPT7_CMAKE")
    if not build or not cmake:
        pytest.skip("run through ctest")
    prefix = tmp_path / "prefix"
    done = subprocess.run([cmake, "--install", build, "--prefix", str(prefix), "--component", "python"],
                          capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    [package] = prefix.glob("lib/python3*/*-packages/ppt7")
    assert (package / "lib" / "libppt7filter.so").is_file() and (package / "_ppt7.pyi").is_file()
    assert (package / "distributed" / "__main__.py").is_file()
    script = "import ppt7, sys; d = ppt7.open(sys.argv[1]); print(ppt7.filter_path()); print(d.slides[0].title)"
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PPT7_FILTER")}
    env["PYTHONPATH"] = str(package.parent)
    done = subprocess.run([sys.executable, "-c", script, str(sample)], capture_output=True, text=True, env=env,
                          cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == [str(package / "lib" / "libppt7filter.so"), "A sample deck"]


@pytest.mark.parametrize("read", [ppt7.open, ppt7.text])
def test_a_path_with_a_nul_is_refused_as_open_refuses_it(read, decks):
    """The path is not cut at the NUL (which would read the file before it)."""
    for path in (f"{decks / 'lecture.ppt'}\0/../../b.ppt", pathlib.Path("a\0b"), os.fsencode(decks) + b"\0x"):
        source = os.fsdecode(path) if isinstance(path, bytes) else path
        with pytest.raises(ValueError, match="embedded null byte"):
            read(source)
        with pytest.raises(ValueError, match="embedded null byte"):
            open(source)


class _FailingReader(io.RawIOBase):
    name = "tape.ppt"

    def readable(self):
        return True

    def readinto(self, buffer):
        raise OSError(5, "Input/output error")


def test_a_file_object_that_fails_is_a_read_error_with_its_cause():
    with pytest.raises(ppt7.ReadError) as caught:
        ppt7.open(_FailingReader())
    assert str(caught.value) == "tape.ppt: cannot read: Input/output error"
    assert caught.value.exit_status == 13 and caught.value.file == "tape.ppt"
    assert isinstance(caught.value.__cause__, OSError) and caught.value.__cause__.errno == 5
    with pytest.raises(ppt7.ReadError):
        ppt7.text(_FailingReader(), name="named")


@pytest.mark.parametrize("arguments", [
    {"dpi": -5}, {"dpi": 0}, {"dpi": float("nan")}, {"dpi": float("inf")}, {"dpi": 1e6}, {"dpi": "96"},
    {"dpi": True}, {"width": -1}, {"width": 20001}, {"width": 2.5}, {"slides": [0]}, {"slides": [-1, 1]},
    {"slides": ["1"]}, {"format": "gif"},
])
def test_render_refuses_what_the_command_refuses(sample, run_ppt7, tmp_path, arguments):
    with ppt7.open(sample) as deck, pytest.raises(ValueError):
        deck.render(**arguments)
    # The command's own options of the same values, where it has them.
    option = {"dpi": "--dpi", "width": "--width"}.get(next(iter(arguments)))
    if option is not None and not isinstance(arguments[next(iter(arguments))], (str, bool)):
        status, _, _ = run_ppt7("render", "--format", "png", option, arguments[next(iter(arguments))], "-o",
                                tmp_path / "out", sample)
        assert status == 2


def test_slides_the_deck_has_not_raise_the_commands_error(sample, run_ppt7, tmp_path):
    """Status 11 and the command's message; the slides it has are drawn all the same."""
    status, _, err = run_ppt7("render", "--format", "png", "--slides", "2,99", "-o", tmp_path / "out", sample)
    assert status == 11
    with ppt7.open(sample) as deck:
        for isolate in (False, True):
            with pytest.raises(ppt7.NoSuchSlides) as caught:
                deck.render("png", slides=[2, 99], isolate=isolate)
            assert caught.value.exit_status == 11
            assert err == f"ppt7: {caught.value}\n"
            assert sorted(caught.value.files) == ["sample-002.png"] == sorted(p.name for p in (tmp_path / "out").iterdir())
            with pytest.raises(ppt7.NoSuchSlides) as caught:
                deck.render("pdf", slides=[99], isolate=isolate)
            assert caught.value.files == {}


def test_drawing_in_a_child_process(sample, decks, monkeypatch):
    """The same files as in this process, from a path or bytes; a child that passes its time limit is
    stopped, one that dies is told, and this process goes on."""
    data = sample.read_bytes()
    with ppt7.open(sample, fields="placeholders") as deck, ppt7.open(data, fields="placeholders") as copy:
        here = deck.render("png", width=320)
        assert deck.render("png", width=320, isolate=True) == here
        assert copy.render("png", width=320, name="sample", isolate=True) == here
        monkeypatch.setenv("PPT7_TEST_CHILD_HANG", str(sample))
        with pytest.raises(ppt7.Stopped, match="stopped: drawing took longer than its time limit"):
            deck.render("png", isolate=True, timeout=1)
        monkeypatch.delenv("PPT7_TEST_CHILD_HANG")
        monkeypatch.setenv("PPT7_TEST_CHILD_ABORT", str(sample))
        with pytest.raises(ppt7.RendererDied, match=r"the process drawing it was killed by signal 6 \(SIGABRT\)"):
            deck.render("pdf", isolate=True)
        monkeypatch.delenv("PPT7_TEST_CHILD_ABORT")
        assert deck.render("png", width=320) == here


def _children_drawing(parent):
    """The pids of the drawing children of process `parent` (their command line names ppt7._isolated)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                command = f.read()
        except OSError:
            continue
        if int(fields[1]) == parent and fields[0] != "Z" and b"ppt7._isolated" in command:
            found.append(int(entry))
    return found


def _eventually(done, seconds=20):
    end = time.monotonic() + seconds
    while not done() and time.monotonic() < end:
        time.sleep(0.05)
    return done()


def test_a_drawing_child_ends_with_its_parent(sample):
    """A parent killed outright (SIGKILL) while its child hangs takes the child with it."""
    env = dict(os.environ, PPT7_TEST_CHILD_HANG=str(sample))
    script = f"import ppt7; ppt7.open({str(sample)!r}).render('png', isolate=True, timeout=0)"
    parent = subprocess.Popen([sys.executable, "-c", script], env=env)
    try:
        assert _eventually(lambda: len(_children_drawing(parent.pid)) == 1)
        [child] = _children_drawing(parent.pid)
    finally:
        parent.kill()
        parent.wait()

    def gone():
        try:
            with open(f"/proc/{child}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[0] == "Z"
        except OSError:
            return True
    assert _eventually(gone)
