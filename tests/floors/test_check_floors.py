#!/usr/bin/python3
"""scripts/check-floors.py on small filter trees built here: each kind of
include against the floors fails with a line naming it, and a tree whose
arrows all point down passes."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "check-floors.py")

# Every tree holds core/block.h and records/reader.h (which includes core/block.h) besides the case's file.
BASE = {
    "core/block.h": '#pragma once\n#include "ppt7/filter.h"\n',
    "records/reader.h": '#pragma once\n#include "core/block.h"\n',
}

CASES = [
    # name, extra files, expected exit status, text the report must hold
    ("down", {"entry/guard.cpp": '#include "records/reader.h"\n#include "core/block.h"\n#include <vector>\n'}, 0, ""),
    ("same folder", {"core/more.cpp": '#include "core/block.h"\n'}, 0, ""),
    ("up", {"core/block.cpp": '#include "core/block.h"\n#include "records/reader.h"\n'}, 1,
     "core/block.cpp:2: core includes records/reader.h: runs up from floor 1 to floor 2"),
    ("sideways", {"text/frame.cpp": '#include "drawing/shape.h"\n', "drawing/shape.h": "#pragma once\n"}, 1,
     "text includes drawing/shape.h: runs sideways"),
    ("into the host", {"slide/loop.cpp": '#include "host/reader.h"\n'}, 1, "host is on no floor"),
    ("without a folder", {"fill/fill.cpp": '#include "fill.h"\n'}, 1, 'name the folder ("fill/fill.h")'),
    ("unknown folder", {"misc/thing.cpp": "int x;\n"}, 1, "folder on no floor"),
    ("spaces in the directive", {"items/item.cpp": '  #  include "entry/guard.h"\n'}, 1, "runs up"),
]


def run_on(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in {**BASE, **files}.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as out:
                out.write(text)
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckFloors(unittest.TestCase):
    def test_cases(self):
        for name, files, status, text in CASES:
            with self.subTest(name):
                code, report = run_on(files)
                self.assertEqual(code, status, report)
                self.assertIn(text, report)

    def test_every_fault_reported(self):
        code, report = run_on({
            "core/a.cpp": '#include "entry/x.h"\n#include "slide/y.h"\n',
            "records/b.cpp": '#include "fill/z.h"\n',
        })
        self.assertEqual(code, 1)
        self.assertEqual(sum(1 for line in report.splitlines() if "runs up" in line), 3, report)

    def test_missing_folder(self):
        done = subprocess.run([sys.executable, SCRIPT, "/nonexistent/filter"], capture_output=True, text=True)
        self.assertEqual(done.returncode, 2)


if __name__ == "__main__":
    unittest.main()
