#!/usr/bin/python3
"""Figures of the Python package (run with Debian's /usr/bin/python3):

  threads      decks per second of ppt7.open(...).text() on 1, 2, 4, 8 threads
               (the filter reads with the interpreter's lock released), beside
               ppt7 batch -j 1, 2, 4, 8 on the same files
  overhead     time a file of the API (open + text, in one process) against
               the command (ppt7 batch -j1, and one ppt7 text process a file)
  distributed  files per second of ppt7.distributed.extract on a LocalCluster
               of N processes against ppt7 batch -j N, on COPIES copies
  instructions instructions a file (valgrind's callgrind, 101 files less 1) of
               ppt7.text, ppt7.open().text() and a batch job of the API, against
               ppt7 text and ppt7 batch -j1: independent of the machine's load

Usage: bench/python.py [threads|overhead|distributed|instructions|all] [--file F] [--copies N] [--jobs N ...] [--build DIR]
(defaults: ../shared/corpus/PPT95.ppt, else the Python tests' lecture deck; 2000 copies; jobs 1, 4 and one per
processor; build/release). The copies are symbolic links, read from the page cache after the first time;
each figure is the best of three runs.
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def best_of(runs, work):
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        work()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best


def threads(ppt7, file, command, work_dir, count=400):
    print(f"threads: ppt7.open(f).text() on N threads, and ppt7 batch -j N, over {count} reads of {file.name}")
    links = make_copies(file, work_dir / "threads", count)
    base = batch_base = None
    for n in (1, 2, 4, 8):
        def work():
            with ThreadPoolExecutor(n) as pool:
                list(pool.map(lambda f: ppt7.open(f).text(), links))
        t = best_of(3, work)
        b = best_of(3, lambda: run_batch(command, links, work_dir / "out-threads", n))
        base, batch_base = base or t, batch_base or b
        print(f"  N={n}  {count / t:6.0f} decks/s, speed-up {base / t:4.1f}    "
              f"batch {count / b:6.0f} files/s, speed-up {batch_base / b:4.1f}")


def overhead(ppt7, file, command, work_dir, count=500):
    print(f"overhead: a file of {file.name}, in ms")
    api = best_of(3, lambda: [ppt7.open(file).text() for _ in range(count)]) / count
    links = make_copies(file, work_dir / "overhead", count)
    batch = best_of(3, lambda: run_batch(command, links, work_dir / "out-batch", 1)) / count
    runs = 100
    process = best_of(3, lambda: [subprocess.run([command, "text", str(file)], stdout=subprocess.DEVNULL, check=True)
                                  for _ in range(runs)]) / runs
    print(f"  ppt7.open(f).text(), one process      {api * 1e3:7.3f}")
    print(f"  ppt7 batch -j1, a file                {batch * 1e3:7.3f}")
    print(f"  ppt7 text f, a process a file         {process * 1e3:7.3f}")


def make_copies(file, folder, count):
    folder.mkdir(parents=True, exist_ok=True)
    links = []
    for i in range(count):
        link = folder / f"copy{i:05d}.ppt"
        if not link.exists():
            link.symlink_to(file)
        links.append(str(link))
    return links


def run_batch(command, links, out, jobs):
    subprocess.run([command, "batch", f"-j{jobs}", "--no-progress", "--out", str(out), *links],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)


def cpu_seconds(pids):
    import psutil

    total = 0.0
    for pid in pids:
        times = psutil.Process(pid).cpu_times()
        total += times.user + times.system
    return total


def distributed_rate(ppt7, file, command, work_dir, copies, jobs_list):
    import resource

    import ppt7.distributed
    from distributed import Client

    links = make_copies(file, work_dir / "copies", copies)
    print(f"distributed: {copies} copies of {file.name} to text: files/s (wall clock, best of three), "
          "and processor ms a file (all processes, the last run)")
    print("  N     ppt7 batch -j N          extract, LocalCluster of N processes")
    for jobs in jobs_list:
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        batch = best_of(3, lambda: run_batch(command, links, work_dir / "out-batch", jobs))
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        batch_cpu = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) / 3
        with ppt7.distributed.local_cluster(jobs) as cluster, Client(cluster) as client:
            client.run(lambda: __import__("ppt7").open(file).text())  # each worker loads the filter first
            import psutil

            workers = list(client.run(os.getpid).values())
            pids = {os.getpid(), *workers, *(psutil.Process(p).ppid() for p in workers)}  # the nannies are here
            dask = best_of(2, lambda: ppt7.distributed.extract(links, client, to="text", out=work_dir / "out-dask"))
            start = cpu_seconds(pids)
            dask = min(dask, best_of(1, lambda: ppt7.distributed.extract(links, client, to="text",
                                                                          out=work_dir / "out-dask")))
            dask_cpu = cpu_seconds(pids) - start
        print(f"  {jobs:<4d}  {copies / batch:8.0f} {batch_cpu / copies * 1e3:6.2f} ms   "
              f"{copies / dask:8.0f} {dask_cpu / copies * 1e3:6.2f} ms")


def callgrind(command):
    done = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *command],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
    return int(done.stderr.rsplit("Collected : ", 1)[1].split()[0])


def instructions(build, file, command, work_dir):
    links = make_copies(file, work_dir / "instructions", 101)
    loops = {
        "ppt7.text(f)": "ppt7.text(f)",
        "ppt7.open(f).text()": "ppt7.open(f).text()",
        "a job of ppt7.distributed": "ppt7.distributed._convert_chunk([(0, f, out + '/x.txt')], 'text', 'now')",
    }
    print(f"instructions: millions a file of {file.name} (101 files less 1)")
    for label, call in loops.items():
        script = (f"import sys; sys.path.insert(0, {str(build / 'python')!r}); import ppt7, ppt7.distributed\n"
                  f"out = {str(work_dir)!r}\nfor f in sys.argv[1:]: {call}")
        one = callgrind([sys.executable, "-c", script, links[0]])
        many = callgrind([sys.executable, "-c", script, *links])
        print(f"  {label:28s} {(many - one) / 100 / 1e6:6.2f}")
    for label, args in (("ppt7 text f...", ["text"]), ("ppt7 batch -j1", ["batch", "-j1", "--no-progress", "--out",
                                                                               str(work_dir / "out-i")])):
        one = callgrind([command, *args, links[0]])
        many = callgrind([command, *args, *links])
        print(f"  {label:28s} {(many - one) / 100 / 1e6:6.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", nargs="?", default="all", choices=["threads", "overhead", "distributed", "instructions", "all"])
    parser.add_argument("--file", type=Path)
    parser.add_argument("--copies", type=int, default=2000)
    parser.add_argument("--jobs", type=int, nargs="+", default=sorted({1, 4, os.cpu_count() or 1}))
    parser.add_argument("--build", type=Path, default=ROOT / "build" / "release")
    args = parser.parse_args()
    sys.path.insert(0, str(args.build / "python"))
    import ppt7

    file = args.file or ROOT.parent / "shared" / "corpus" / "PPT95.ppt"
    if not file.is_file():
        file = args.build / "python" / "tests" / "decks" / "lecture.ppt"
    file = file.resolve()
    command = str(args.build / "bin" / "ppt7")
    with tempfile.TemporaryDirectory() as work:
        work_dir = Path(work)
        if args.what in ("threads", "all"):
            threads(ppt7, file, command, work_dir)
        if args.what in ("overhead", "all"):
            overhead(ppt7, file, command, work_dir)
        if args.what in ("instructions", "all"):
            instructions(args.build, file, command, work_dir)
        if args.what in ("distributed", "all"):
            distributed_rate(ppt7, file, command, work_dir, args.copies, args.jobs)


if __name__ == "__main__":
    main()
