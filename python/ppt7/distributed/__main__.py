"""python3 -m ppt7.distributed: ``ppt7 batch`` over a Dask cluster.

    python3 -m ppt7.distributed --scheduler tcp://host:8786 --out DIR [--to text|json|info] FILES...
    python3 -m ppt7.distributed --local 8 --out DIR FILES...      (a cluster of 8 processes here)
    ... [--slides LIST] [--no-master] [--isolate | --no-isolate] [--memory MB]

FILES "-" alone reads the list from standard input, one name a line. The
exit status is that of ``ppt7 batch``: 0 when every file converted, 10 when
at least one failed (see the manifest), 8 when the output cannot be
written, 2 for a bad command line.
"""

from __future__ import annotations

import argparse
import sys
from typing import List, Optional

from . import EXTRACT_FORMATS, extract, local_cluster
from .. import _ppt7
from .._errors import OutputError


def _arguments(argv: Optional[List[str]]) -> argparse.Namespace:
    parser = argparse.ArgumentParser(
        prog="python3 -m ppt7.distributed",
        description="Convert presentations on a Dask cluster into a folder, with the manifest of ppt7 batch.",
        epilog="Exit status: 0 every file converted, 10 at least one failed or damaged (see the manifest), 8 the output "
               "cannot be written, 2 a bad command line.")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--scheduler", metavar="ADDR", help="the Dask scheduler (tcp://host:8786)")
    where.add_argument("--local", metavar="N", type=int,
                       help="start a cluster of N worker processes here (on the loopback interface)")
    parser.add_argument("--out", required=True, metavar="DIR", help="the output folder, shared with the workers")
    parser.add_argument("--to", default="text", choices=list(EXTRACT_FORMATS), help="the format (default: text)")
    parser.add_argument("--chunk-size", type=int, metavar="N", help="files per task")
    parser.add_argument("--fields", default="now", choices=["now", "placeholders"],
                        help="what date and time fields become (default: now)")
    parser.add_argument("--timeout", type=float, default=60, metavar="SECONDS",
                        help="seconds a file may take, 0 for no limit (default: 60)")
    parser.add_argument("--slides", metavar="LIST", help='the slides to convert, as ppt7 batch takes them ("1-3,7")')
    parser.add_argument("--no-master", action="store_true",
                        help="leave out what the masters draw, as ppt7 batch --no-master")
    isolation = parser.add_mutually_exclusive_group()
    isolation.add_argument("--isolate", dest="isolate", action="store_true", default=None,
                           help="convert each file in a child process of its worker (the default for pdf, svg, png "
                                "and html)")
    isolation.add_argument("--no-isolate", dest="isolate", action="store_false",
                           help="convert in the workers themselves")
    parser.add_argument("--memory", type=int, metavar="MB",
                        help="the address space of each child process in megabytes (default: 2048; 0: no limit)")
    parser.add_argument("files", nargs="+", metavar="FILE",
                        help='the presentations, or folders of them ("-": a list on standard input)')
    args = parser.parse_args(argv)
    if args.local is not None and args.local < 1:
        parser.error("--local needs at least one process")
    if args.chunk_size is not None and args.chunk_size < 1:
        parser.error("--chunk-size needs at least one file")
    if args.memory is not None and args.memory < 0:
        parser.error("--memory cannot be negative")
    if args.slides is not None:
        try:
            _ppt7.check_slides(args.slides)
        except ValueError as e:
            parser.error(f"--slides: {e}")
    return args


def main(argv: Optional[List[str]] = None) -> int:
    args = _arguments(argv)
    files = args.files
    if files == ["-"]:
        files = [line.rstrip("\r\n") for line in sys.stdin if line.rstrip("\r\n")]

    from distributed import Client

    if args.local is not None:
        cluster = local_cluster(args.local)
        client = Client(cluster)
    else:
        cluster = None
        client = Client(args.scheduler)
    try:
        options = {} if args.memory is None else {"memory": args.memory << 20}
        result = extract(files, client, to=args.to, out=args.out, chunk_size=args.chunk_size, fields=args.fields,
                         timeout=args.timeout, slides=args.slides, master=not args.no_master, isolate=args.isolate,
                         **options,
                         on_result=lambda r: r["status"] == "ok" or print(f"ppt7: {r['error']}", file=sys.stderr))
    except OutputError as e:
        print(f"ppt7: {e}", file=sys.stderr)
        return 8
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    count = len(result)
    print(f"ppt7: {count} file{'' if count == 1 else 's'}: {result.converted} converted, {result.damaged} damaged, "
          f"{result.failed} failed (manifest: {result.manifest})", file=sys.stderr)
    return 10 if result.failed or result.damaged else 0


if __name__ == "__main__":
    sys.exit(main())
