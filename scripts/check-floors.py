#!/usr/bin/python3
"""The floors of the filter: a folder of filter/ includes only folders below it.

Usage: scripts/check-floors.py [FILTER_DIR]     (default: filter/ of this tree)

Every quoted include of a source or header in FILTER_DIR/<folder>/ must name
the public header (ppt7/...), a file of its own folder, or a file of a folder
on a lower floor. An include that runs up, one that goes sideways to another
folder of the same floor, one into a folder that is on no floor (the host, for
one) and a folder of FILTER_DIR missing from the table all fail. Prints one
line per fault and exits 1 when there is any; ARCHITECTURE.md explains the
floors.
"""
import os
import re
import sys

# Bottom first. Folders on one floor do not include each other.
FLOORS = [
    ["platform"],               # memory layer, module handle
    ["core"],                   # instance block, host calls, abort, character sets, byte window, index lists
    ["records"],                # record reader and atom decoders
    ["items"],                  # output items shared by drawing and text, colours and palette
    ["fill"],                   # fills and pictures
    ["drawing", "text"],        # the subsystems: shapes and outlines, text frames
    ["open", "section", "slide"],  # the walks: open, section start, read
    ["entry"],                  # the exported entry points
]
PUBLIC_PREFIX = "ppt7/"
SOURCE_SUFFIXES = (".h", ".cpp")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def floor_of():
    table = {}
    for level, folders in enumerate(FLOORS):
        for folder in folders:
            table[folder] = level
    return table


def check(filter_dir):
    floors = floor_of()
    faults = []
    for folder in sorted(os.listdir(filter_dir)):
        path = os.path.join(filter_dir, folder)
        if not os.path.isdir(path):
            continue
        if folder not in floors:
            faults.append(f"{path}: folder on no floor (add it to FLOORS in scripts/check-floors.py)")
            continue
        for root, _, files in os.walk(path):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    faults += check_file(os.path.join(root, name), folder, floors)
    return faults


def check_file(path, folder, floors):
    faults = []
    here = floors[folder]
    with open(path, encoding="utf-8") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1)
            if target.startswith(PUBLIC_PREFIX):
                continue
            where = f"{path}:{number}: {folder} includes {target}"
            if "/" not in target:
                faults.append(f"{where}: name the folder (\"{folder}/{target}\")")
                continue
            other = target.split("/", 1)[0]
            if other == folder:
                continue
            if other not in floors:
                faults.append(f"{where}: {other} is on no floor of the filter")
            elif floors[other] > here:
                faults.append(f"{where}: runs up from floor {here} to floor {floors[other]}")
            elif floors[other] == here:
                faults.append(f"{where}: runs sideways to another folder of floor {here}")
    return faults


def main(argv):
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "filter")
    filter_dir = argv[1] if len(argv) > 1 else default
    if not os.path.isdir(filter_dir):
        print(f"check-floors: {filter_dir} is not a folder", file=sys.stderr)
        return 2
    faults = check(filter_dir)
    for fault in faults:
        print(fault)
    if faults:
        print(f"check-floors: {len(faults)} include(s) against the floors", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
