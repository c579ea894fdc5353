#!/usr/bin/env bash
# Runs the C host of examples/windows on a deck and checks that it read every
# slide to the end break and, when given, that the first slide's text begins
# with the expected line.
#   check_slide_text.sh WINE-RUN PREFIX SLIDE_TEXT.EXE DECK SLIDES [FIRST-LINE]
# Exits 77 (skipped) when the deck is absent.
set -uo pipefail
wine_run=$1 prefix=$2 exe=$3 deck=$4 slides=$5 first=${6:-}
[ -f "$deck" ] || { echo "$deck is absent"; exit 77; }
out=$("$wine_run" "$prefix" "$exe" "$deck" | tr -d '\r')
status=$?
[ "$status" -eq 0 ] || { echo "FAIL: exit status $status"; echo "$out" | tail -5; exit 1; }
last=$(echo "$out" | tail -1)
[ "$last" = "--- $slides slides, to the end" ] || { echo "FAIL: last line '$last', not $slides slides to the end"; exit 1; }
if [ -n "$first" ]; then
  line=$(echo "$out" | sed -n 2p)
  [ "$line" = "$first" ] || { echo "FAIL: first text line '$line', not '$first'"; exit 1; }
fi
echo "ok: $slides slides to the end"
