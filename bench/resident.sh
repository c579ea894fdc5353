#!/usr/bin/env bash
# Peak resident memory of whole `ppt7 text` processes on generated decks of
# 10 to 10,000 slides (GNU time's maximum resident set size), to show that the
# command's memory does not follow the size of the presentation: each deck as
# a compound file (read through libgsf) and as the bare presentation stream.
#
# Usage: bench/resident.sh [BUILD_DIR]   (default: build/release)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/release}" && pwd)
for tool in /usr/bin/time "$build/bin/ppt7" "$build/bin/bench_make_deck"; do
  if [ ! -x "$tool" ]; then
    echo "resident.sh: $tool is missing (build the release preset; apt-get install time)" >&2
    exit 1
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
peak() { /usr/bin/time -f '%M' "$build/bin/ppt7" text "$1" 2>&1 >/dev/null | tail -1; }
printf '%-8s %7s %12s %22s %20s\n' deck slides "file bytes" "compound: peak RSS KB" "stream: peak RSS KB"
for kind in text shape picture; do
  for slides in 10 100 1000 10000; do
    "$build/bin/bench_make_deck" "$kind" "$slides" "$work/deck.ppt" >/dev/null
    "$build/bin/bench_make_deck" "$kind" "$slides" "$work/deck.stream" --stream >/dev/null
    printf '%-8s %7d %12d %22d %20d\n' "$kind" "$slides" "$(stat -c %s "$work/deck.ppt")" \
      "$(peak "$work/deck.ppt")" "$(peak "$work/deck.stream")"
  done
done
