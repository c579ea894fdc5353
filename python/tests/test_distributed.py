"""ppt7.distributed on a LocalCluster of worker processes (loopback only),
against `ppt7 batch` on the same few hundred files: good decks, damaged
ones, files of other kinds and missing ones."""

import collections
import json
import os
import random
import re
import signal
import subprocess
import sys

import pytest

distributed = pytest.importorskip("distributed")
pandas = pytest.importorskip("pandas")
from dask.config import set as dask_config  # noqa: E402

import ppt7  # noqa: E402
import ppt7.distributed  # noqa: E402

WORKERS = 3


@pytest.fixture(scope="module")
def cluster():
    cluster = ppt7.distributed.local_cluster(WORKERS)
    client = distributed.Client(cluster)
    yield cluster, client
    client.close()
    cluster.close()


@pytest.fixture(scope="module")
def inputs(tmp_path_factory, decks, sample):
    """About three hundred inputs in a fixed shuffled order; the same names in two
    folders, so that results are renamed as the batch renames them."""
    root = tmp_path_factory.mktemp("inputs")
    for folder in ("a", "b"):
        (root / folder).mkdir()
    files = []

    def link(target, name):
        path = root / name
        path.symlink_to(target)
        files.append(str(path))

    for i in range(100):
        link(decks / "lecture.ppt", f"a/deck{i:03d}.ppt")
        link(decks / "stream.ppt" if i % 2 else decks / "lecture.ppt", f"b/deck{i:03d}.ppt")
    for i in range(20):
        link(sample, f"sample{i}.ppt")
        link(decks / "damaged.ppt", f"damaged{i}.ppt")
        link(decks / "salvaged.ppt", f"salvaged{i}.ppt")
        link(decks / "later.ppt", f"later{i}.ppt")
        (root / f"notes{i}.ppt").write_text(f"not a presentation {i}\n")
        files.append(str(root / f"notes{i}.ppt"))
        files.append(str(root / f"missing{i}.ppt"))
    corpus = os.path.join(os.environ.get("PPT7_CORPUS_DIR", ""), "PPT95.ppt")
    if os.path.isfile(corpus):
        for i in range(10):
            link(corpus, f"corpus{i}.ppt")
    random.Random(7).shuffle(files)
    return files


@pytest.fixture(scope="module")
def batch_reference(tmp_path_factory, inputs, ppt7_command):
    """What `ppt7 batch` makes of the inputs, once per format."""
    made = {}

    def reference(to):
        if to not in made:
            out = tmp_path_factory.mktemp(f"batch-{to}") / "out"
            done = subprocess.run([ppt7_command, "batch", "--format", to, "--fields", "placeholders", "-j", "3",
                                   "--no-progress", "--out", str(out), *inputs], capture_output=True)
            assert done.returncode == 10, done.stderr  # some inputs fail
            made[to] = out
        return made[to]
    return reference


def manifest_lines(out):
    """The manifest's lines without their times, the folder written as OUT, sorted."""
    lines = []
    for line in (out / "manifest.jsonl").read_text().splitlines():
        record = json.loads(line)
        del record["milliseconds"]
        if record["output"]:
            record["output"] = record["output"].replace(str(out), "OUT", 1)
        lines.append(json.dumps(record))
    return sorted(lines)


def assert_same_as_batch(out, reference, inputs):
    assert sorted(os.listdir(out)) == sorted(os.listdir(reference))
    for name in os.listdir(reference):
        if name != "manifest.jsonl":
            assert (out / name).read_bytes() == (reference / name).read_bytes(), name
    assert manifest_lines(out) == manifest_lines(reference)
    files = [json.loads(line)["file"] for line in (out / "manifest.jsonl").read_text().splitlines()]
    assert collections.Counter(files) == collections.Counter(inputs)


@pytest.mark.parametrize("to", ["text", "json", "info"])
def test_extract_writes_what_ppt7_batch_writes(cluster, inputs, batch_reference, tmp_path, to):
    _, client = cluster
    out = tmp_path / "out"
    result = ppt7.distributed.extract(inputs, client, to=to, out=out, fields="placeholders")
    assert_same_as_batch(out, batch_reference(to), inputs)
    assert [r["file"] for r in result.records] == inputs
    assert result.failed == sum(r["status"] == "failed" for r in result.records) == 80
    assert result.damaged == 20
    assert {r["file"] for r in result.records if r["status"] == "damaged"} == {f for f in inputs if "salvaged" in f}
    assert all(r["lostSlides"] == [3] for r in result.records if r["status"] == "damaged")
    kinds = collections.Counter(r.get("errorKind") for r in result.records)
    assert kinds == {None: len(inputs) - 100, "damaged": 40, "no-presentation-stream": 20,
                     "not-a-presentation": 20, "file-missing": 20}
    assert result.bag.count().compute(scheduler="sync") == len(inputs)
    assert result.bag.filter(lambda r: r["status"] == "ok").count().compute(scheduler="sync") == result.converted


def test_the_info_frame(cluster, inputs, tmp_path):
    _, client = cluster
    frame = ppt7.distributed.extract(inputs, client, to="info", out=tmp_path / "out").frame
    assert len(frame) == len(inputs)
    assert list(frame["path"]) == inputs
    lecture = frame[frame["path"].str.contains("/a/deck")]
    assert set(lecture["title"]) == {"A lecture"} and set(lecture["author"]) == {"The Python tests"}
    assert set(lecture["slides"]) == {40} and set(lecture["text_frames"]) == {80}
    corpus = frame[frame["path"].str.contains("/corpus")]
    if len(corpus):
        assert set(corpus["words"]) == {1294} and set(corpus["application"]) == {"Microsoft PowerPoint 7.0"}
    failed = frame[frame["status"] == "failed"]
    assert failed["error"].notna().all() and failed["title"].isna().all()
    assert set(failed["errorKind"]) == {"damaged", "no-presentation-stream", "not-a-presentation", "file-missing"}


def test_a_worker_killed_in_the_middle_loses_no_file(cluster, inputs, batch_reference, tmp_path):
    cluster_, client = cluster
    pids = client.run(os.getpid)
    victim = sorted(pids.values())[0]
    seen = []

    def kill_after_thirty(record):
        seen.append(record)
        if len(seen) == 30:
            os.kill(victim, signal.SIGKILL)

    out = tmp_path / "out"
    result = ppt7.distributed.extract(inputs, client, to="text", out=out, chunk_size=1, fields="placeholders",
                                      on_result=kill_after_thirty)
    assert len(seen) == len(inputs)
    assert victim not in client.run(os.getpid).values()
    assert_same_as_batch(out, batch_reference("text"), inputs)
    assert not [r for r in result.records if r.get("errorKind") == "worker-lost"]
    client.wait_for_workers(WORKERS, timeout=60)


class Poison(distributed.WorkerPlugin):
    """Makes the worker process die whenever it is handed a file named poison.ppt
    (applied again to every worker that replaces a dead one)."""

    def setup(self, worker):
        import ppt7.distributed as module

        real = module._ppt7

        class Dying:
            def __getattr__(self, name):
                return getattr(real, name)

            @staticmethod
            def batch_job(to, file, *rest):
                if file.endswith(b"poison.ppt"):
                    os._exit(1)
                return real.batch_job(to, file, *rest)

        module._ppt7 = Dying()


def test_a_file_that_keeps_killing_workers_is_reported_alone(decks, tmp_path):
    """Its chunk is split, the others convert, and it is in the manifest once, as lost."""
    cloudpickle = pytest.importorskip("cloudpickle")
    cloudpickle.register_pickle_by_value(sys.modules[__name__])
    poison = tmp_path / "poison.ppt"
    poison.symlink_to(decks / "lecture.ppt")
    # One worker, the poison last: the single files run in the order they were
    # handed out, so the others are done before the poison kills the worker.
    files = [str(decks / "lecture.ppt"), str(decks / "stream.ppt"), str(decks / "later.ppt"), str(poison)]
    with dask_config({"distributed.scheduler.allowed-failures": 0}):
        with ppt7.distributed.local_cluster(1) as cluster, distributed.Client(cluster) as client:
            client.register_worker_plugin(Poison(), name="poison")
            result = ppt7.distributed.extract(files, client, to="text", out=tmp_path / "out", chunk_size=4)
    by_file = {r["file"]: r for r in result.records}
    assert [r["file"] for r in result.records] == files
    assert by_file[str(poison)]["status"] == "failed"
    assert by_file[str(poison)]["errorKind"] == "worker-lost"
    assert by_file[str(poison)]["error"] == f"{poison}: the workers reading it died"
    assert [by_file[f]["status"] for f in files[:3]] == ["ok", "ok", "failed"]
    assert sorted(os.listdir(tmp_path / "out")) == ["lecture.txt", "manifest.jsonl", "stream.txt"]


def test_read_bag_gives_what_the_api_gives(cluster, inputs, decks):
    _, client = cluster
    some = inputs[:40]
    records = ppt7.distributed.read_bag(some, "text", partition_size=5, fields="placeholders").compute()
    assert [r["file"] for r in records] == some
    for record in records:
        if record["status"] == "ok":
            assert record["text"] == ppt7.open(record["file"], fields="placeholders").text()
        else:
            with pytest.raises(ppt7.Error) as caught:
                ppt7.open(record["file"])
            assert (record["errorKind"], record["error"]) == (caught.value.kind, str(caught.value))
    [info] = ppt7.distributed.read_bag([decks / "lecture.ppt"], "info").compute()
    assert info["info"]["properties"]["title"] == "A lecture"


def test_the_command_line(cluster, decks, tmp_path):
    cluster_, _ = cluster
    good = [str(decks / "lecture.ppt"), str(decks / "stream.ppt")]
    command = [sys.executable, "-m", "ppt7.distributed", "--scheduler", cluster_.scheduler_address]
    done = subprocess.run([*command, "--out", str(tmp_path / "good"), *good], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert sorted(os.listdir(tmp_path / "good")) == ["lecture.txt", "manifest.jsonl", "stream.txt"]
    assert "2 files: 2 converted, 0 damaged, 0 failed" in done.stderr

    listed = "\n".join(good + [str(decks / "damaged.ppt")]) + "\n"
    done = subprocess.run([*command, "--to", "json", "--out", str(tmp_path / "mixed"), "-"], input=listed,
                          capture_output=True, text=True)
    assert done.returncode == 10, done.stderr
    assert f"ppt7: {decks / 'damaged.ppt'}: damaged data" in done.stderr
    records = [json.loads(line) for line in (tmp_path / "mixed" / "manifest.jsonl").read_text().splitlines()]
    assert sorted(r["status"] for r in records) == ["failed", "ok", "ok"]

    done = subprocess.run([*command, "--to", "doc", "--out", str(tmp_path / "x"), *good], capture_output=True)
    assert done.returncode == 2


def test_the_local_cluster_listens_on_the_loopback_only(cluster):
    cluster_, client = cluster
    info = client.scheduler_info()
    addresses = [info["address"], *info["workers"], *(w["nanny"] for w in info["workers"].values())]
    assert all(a.startswith("tcp://127.0.0.1:") for a in addresses), addresses
    assert cluster_.dashboard_link.startswith("http://127.0.0.1:")


def test_extract_renders_as_ppt7_batch_to_pdf(cluster, decks, sample, ppt7_command, tmp_path):
    """The renderer's formats: the same PDFs (but for their creation time) and manifest as `ppt7 batch --to pdf`."""
    _, client = cluster
    files = [str(sample), str(decks / "lecture.ppt"), str(decks / "salvaged.ppt"), str(decks / "later.ppt")]
    reference = tmp_path / "batch"
    done = subprocess.run([ppt7_command, "batch", "--to", "pdf", "--fields", "placeholders", "--no-progress",
                           "--out", str(reference), *files], capture_output=True)
    assert done.returncode == 10, done.stderr
    out = tmp_path / "out"
    ppt7.distributed.extract(files, client, to="pdf", out=out, fields="placeholders")
    assert sorted(os.listdir(out)) == sorted(os.listdir(reference)) == [
        "lecture.pdf", "manifest.jsonl", "salvaged.pdf", "sample.pdf"]
    assert manifest_lines(out) == manifest_lines(reference)
    undated = lambda path: re.sub(rb"/CreationDate \(D:\d+Z\)", b"", path.read_bytes())  # noqa: E731
    for name in ("lecture.pdf", "salvaged.pdf", "sample.pdf"):
        assert undated(out / name).startswith(b"%PDF")
        assert undated(out / name) == undated(reference / name), name


def test_slides_and_no_master_as_the_batch(cluster, decks, sample, ppt7_command, tmp_path):
    """extract's slides= and master=False, and the command line's --slides and --no-master, make what
    `ppt7 batch --slides ... --no-master` makes."""
    cluster_, client = cluster
    files = [str(sample), str(decks / "lecture.ppt")]
    for to in ("text", "pdf"):
        reference = tmp_path / f"batch-{to}"
        done = subprocess.run([ppt7_command, "batch", "--to" if to == "pdf" else "--format", to, "--slides", "2-3",
                               "--no-master", "--fields", "placeholders", "--no-progress", "--out", str(reference),
                               *files], capture_output=True)
        assert done.returncode == 0, done.stderr
        for slides in ("2-3", [3, 2]):
            out = tmp_path / f"{to}-{slides!r}"
            ppt7.distributed.extract(files, client, to=to, out=out, fields="placeholders", slides=slides, master=False)
            assert manifest_lines(out) == manifest_lines(reference)
            if to == "text":
                for name in ("sample.txt", "lecture.txt"):
                    assert (out / name).read_bytes() == (reference / name).read_bytes()
        whole = tmp_path / f"whole-{to}"
        ppt7.distributed.extract(files, client, to=to, out=whole, fields="placeholders")
        assert manifest_lines(whole) != manifest_lines(reference)
    command = [sys.executable, "-m", "ppt7.distributed", "--scheduler", cluster_.scheduler_address]
    done = subprocess.run([*command, "--slides", "2-3", "--no-master", "--fields", "placeholders", "--out",
                           str(tmp_path / "line"), *files], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    assert manifest_lines(tmp_path / "line") == manifest_lines(tmp_path / "batch-text")
    for slides in ("0", "x", [0], []):
        with pytest.raises(ValueError):
            ppt7.distributed.extract(files, client, to="text", out=tmp_path / "bad", slides=slides)
    assert subprocess.run([*command, "--slides", "x", "--out", str(tmp_path / "bad"), *files],
                          capture_output=True).returncode == 2
    with pytest.raises(ValueError, match="embedded null byte"):
        ppt7.distributed.extract([files[0] + "\0x"], client, to="text", out=tmp_path / "nul")


def test_the_frames_counts_are_whole_numbers(cluster, decks, tmp_path):
    _, client = cluster
    files = [str(decks / "lecture.ppt"), str(tmp_path / "missing.ppt")]
    frame = ppt7.distributed.extract(files, client, to="info", out=tmp_path / "out").frame
    for column in ("slides", "characters", "lost_slides", "milliseconds", "fonts", "pictures", "picture_bytes",
                   "shapes", "text_frames", "paragraphs"):
        assert pandas.api.types.is_integer_dtype(frame[column]), column
    assert frame["slides"].tolist() == [40, 0]
    assert frame["shapes"].isna().tolist() == [False, True]


def test_drawn_files_keep_to_the_time_limit_in_a_child_process(decks, sample, monkeypatch, tmp_path):
    """What a worker runs for a chunk of drawn files: each in a child process, one that hangs stopped at
    the time limit and one that crashes its child failed, nothing of theirs left, the others drawn."""
    hung, crashed = tmp_path / "hung.ppt", tmp_path / "crashed.ppt"
    hung.symlink_to(decks / "lecture.ppt")
    crashed.symlink_to(decks / "lecture.ppt")
    monkeypatch.setenv("PPT7_TEST_CHILD_HANG", str(hung))
    monkeypatch.setenv("PPT7_TEST_CHILD_ABORT", str(crashed))
    out = tmp_path / "out"
    out.mkdir()
    files = [str(sample), str(hung), str(crashed), str(decks / "lecture.ppt")]
    for to in ("png", "pdf"):
        plan = ppt7._ppt7.plan_batch([os.fsencode(f) for f in files], os.fsencode(out / to), to)
        (out / to).mkdir()
        jobs = [(i, os.fsdecode(a), os.fsdecode(b), os.fsdecode(c)) for i, (a, b, c) in enumerate(plan)]
        how = ppt7.distributed._Conversion(to, "now", 1, "", True, True, ppt7._isolated.DEFAULT_MEMORY)
        records = [json.loads(line) for _, line, _ in ppt7.distributed._convert_chunk(jobs, how)]
        assert [r["status"] for r in records] == ["ok", "stopped", "failed", "ok"], to
        assert records[1]["error"] == f"{hung}: stopped: reading took longer than its time limit"
        assert 1000 <= records[1]["milliseconds"] < 10000
        assert records[2]["errorKind"] == "worker-lost"
        assert records[2]["error"] == f"{crashed}: the process converting it was killed by signal 6 (SIGABRT)"
        suffix = ".pdf" if to == "pdf" else ""
        assert sorted(os.listdir(out / to)) == [f"lecture{suffix}", f"sample{suffix}"]
