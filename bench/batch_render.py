#!/usr/bin/python3
"""What `ppt7 batch --to FORMAT` costs as a whole tree of processes.

Runs `ppt7 batch --to FORMAT -jJOBS` over COPIES symbolic links to one deck
(PPT95.ppt when present, else a generated text deck) and prints, for each
format: the wall time, files per second, the processor time of every process
of the batch (user + system, from getrusage of the children), the largest
resident size of one process, and the peak resident memory of the whole tree
(the batch and its workers, summed from /proc every 20 ms).

Usage: /usr/bin/python3 bench/batch_render.py [--build DIR] [--copies N]
       [--jobs N] [--formats pdf,png] [--deck FILE]
"""
import argparse
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tree_rss_kb(top):
    """The resident kilobytes of `top` and every process below it."""
    children, rss = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            pid, ppid = int(entry), int(fields[1])
            rss[pid] = int(fields[21]) * (os.sysconf("SC_PAGE_SIZE") // 1024)
            children.setdefault(ppid, []).append(pid)
        except (OSError, IndexError, ValueError):
            continue
    total, stack = 0, [top]
    while stack:
        pid = stack.pop()
        total += rss.get(pid, 0)
        stack.extend(children.get(pid, []))
    return total


def run(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    peak = 0
    while process.poll() is None:
        peak = max(peak, tree_rss_kb(process.pid))
        time.sleep(0.02)
    errors = process.stderr.read().splitlines()
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime
    return wall, cpu, after.ru_maxrss, peak, process.returncode, errors[-3:]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build/release"))
    parser.add_argument("--copies", type=int, default=2000)
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--formats", default="pdf,png")
    parser.add_argument("--deck", default=os.path.join(ROOT, "../shared/corpus/PPT95.ppt"))
    args = parser.parse_args()
    ppt7 = os.path.join(args.build, "bin/ppt7")
    work = tempfile.mkdtemp()
    failed = False
    try:
        deck = os.path.abspath(args.deck)
        if not os.path.exists(deck):
            deck = os.path.join(work, "text-40.ppt")
            subprocess.run([os.path.join(args.build, "bin/bench_make_deck"), "text", "40", deck],
                           stdout=subprocess.DEVNULL, check=True)
        inputs = os.path.join(work, "in")
        os.mkdir(inputs)
        files = []
        for i in range(args.copies):
            files.append(os.path.join(inputs, f"copy{i:05d}.ppt"))
            os.symlink(deck, files[-1])
        print(f"ppt7 batch over {args.copies} copies of {os.path.basename(deck)}, -j{args.jobs}, "
              f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f} at the start")
        print(f"{'format':6} {'wall s':>8} {'files/s':>8} {'cpu s':>8} {'cpu ms/file':>11} "
              f"{'max RSS MB':>10} {'tree peak MB':>12} {'ok':>5}")
        for format in args.formats.split(","):
            out = os.path.join(work, "out-" + format)
            wall, cpu, maxrss, peak, status, errors = run(
                [ppt7, "batch", "--to", format, f"-j{args.jobs}", "--no-progress", "--out", out] + files)
            ok = 0
            if os.path.exists(os.path.join(out, "manifest.jsonl")):
                with open(os.path.join(out, "manifest.jsonl")) as f:
                    ok = sum(1 for line in f if json.loads(line)["status"] == "ok")
            print(f"{format:6} {wall:8.1f} {args.copies / wall:8.1f} {cpu:8.1f} {cpu * 1000 / args.copies:11.1f} "
                  f"{maxrss / 1024:10.1f} {peak / 1024:12.1f} {ok:5d}" + ("" if status == 0 else f" (exit {status})"))
            if status != 0:
                print("  " + "\n  ".join(errors))
            failed |= status != 0 or ok != args.copies
            shutil.rmtree(out, ignore_errors=True)
    finally:
        shutil.rmtree(work)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
