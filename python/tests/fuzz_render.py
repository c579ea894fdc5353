#!/usr/bin/python3
"""Mutated decks drawn in this process through the Python package: what a
long-running interpreter that renders uploads meets.

Each run takes a seed deck, changes a few bytes or ranges of it, opens it
with salvage=True and draws it as PDF, SVG and PNG (small pictures). An
error of the package is expected; anything else is a finding, and so is a
crash, which ends the run: the input being drawn is kept in
OUT/current.ppt before each draw, the findings as OUT/finding-N.ppt. Use
the asan build (with its libasan preloaded) to catch memory faults.

    PYTHONPATH=build/asan/python LD_PRELOAD="$(gcc -print-file-name=libasan.so) \\
        $(gcc -print-file-name=libubsan.so)" ASAN_OPTIONS=detect_leaks=0 \\
        /usr/bin/python3 python/tests/fuzz_render.py SECONDS OUT SEED.ppt...

Prints the runs, the slowest input and the findings; the exit status is 1
when there is a finding.
"""

import os
import random
import sys
import time
import warnings

import ppt7


def mutate(data: bytes, rng: random.Random) -> bytes:
    out = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        if not out:
            break
        at = rng.randrange(len(out))
        choice = rng.random()
        if choice < 0.5:
            out[at] = rng.randrange(256)
        elif choice < 0.65:
            # A little-endian number at its most surprising.
            value = rng.choice([0, 1, 0x7F, 0x80, 0xFF, 0x7FFF, 0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF])
            out[at:at + 4] = value.to_bytes(4, "little")
        elif choice < 0.8:
            length = rng.randint(1, 64)
            start = rng.randrange(len(out))
            out[at:at] = out[start:start + length]
        else:
            del out[at:at + rng.randint(1, 64)]
    return bytes(out)


def main() -> int:
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    seconds, out, seeds = float(sys.argv[1]), sys.argv[2], sys.argv[3:]
    os.makedirs(out, exist_ok=True)
    corpus = [open(path, "rb").read() for path in seeds]
    rng = random.Random(int(os.environ.get("PPT7_FUZZ_SEED", "1")))
    warnings.simplefilter("ignore")
    start = time.monotonic()
    runs = findings = 0
    slowest = (0.0, None)
    while time.monotonic() - start < seconds:
        data = mutate(rng.choice(corpus), rng)
        with open(os.path.join(out, "current.ppt"), "wb") as f:
            f.write(data)
        began = time.monotonic()
        try:
            with ppt7.open(data, name="fuzz.ppt", fields="placeholders", salvage=True) as deck:
                deck.render("pdf", dpi=24)
                deck.render("svg", dpi=24)
                deck.render("png", width=160)
        except (ppt7.Error, ValueError):
            pass
        except Exception as e:  # a finding: not one of the package's errors
            findings += 1
            path = os.path.join(out, f"finding-{findings}.ppt")
            with open(path, "wb") as f:
                f.write(data)
            print(f"{path}: {type(e).__name__}: {e}", file=sys.stderr)
        took = time.monotonic() - began
        if took > slowest[0]:
            slowest = (took, data)
        runs += 1
    if slowest[1] is not None:
        with open(os.path.join(out, "slowest.ppt"), "wb") as f:
            f.write(slowest[1])
    os.remove(os.path.join(out, "current.ppt"))
    print(f"{runs} runs in {time.monotonic() - start:.0f} s, the slowest {slowest[0]:.2f} s "
          f"({os.path.join(out, 'slowest.ppt')}), {findings} findings")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
