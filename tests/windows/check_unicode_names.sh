#!/usr/bin/env bash
# ppt7.exe reads decks whose names lie outside the ANSI code page: the text
# of a deck named präsentation-Ωμέγα-日本.ppt is the text of its copy under
# a plain name, in a directory named so too, read by name, as the only file
# on the command line and among others, and `info` names the file in UTF-8.
#   check_unicode_names.sh WINE-RUN PREFIX PPT7.EXE DECK
set -uo pipefail
wine_run=$1 prefix=$2 exe=$3 deck=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name="präsentation-Ωμέγα-日本"
mkdir "$work/$name.d"
cp "$deck" "$work/plain.ppt"
cp "$deck" "$work/$name.d/$name.ppt"
failures=0
check() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1"
    diff <(printf '%s\n' "$2") <(printf '%s\n' "$3") | head -5
    failures=$((failures + 1))
  fi
}
expected=$("$wine_run" "$prefix" "$exe" text "$work/plain.ppt")
[ -n "$expected" ] || { echo "FAIL: no text from the plain copy"; exit 1; }
actual=$("$wine_run" "$prefix" "$exe" text "$work/$name.d/$name.ppt")
check "text of $name.ppt" "$expected" "$actual"
both=$("$wine_run" "$prefix" "$exe" text "$work/plain.ppt" "$work/$name.d/$name.ppt")
twice=$("$wine_run" "$prefix" "$exe" text "$work/plain.ppt" "$work/plain.ppt")
check "text of a plain name and $name.ppt" "$twice" "$both"
file=$("$wine_run" "$prefix" "$exe" info "$work/$name.d/$name.ppt" | tr -d '\r' | sed -n 's/^File: *//p')
check "the name info gives" "$work/$name.d/$name.ppt" "$file"
json=$("$wine_run" "$prefix" "$exe" json "$work/$name.d/$name.ppt" |
  /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["file"])')
check "the name in the JSON" "$work/$name.d/$name.ppt" "$json"
[ "$failures" -eq 0 ] && echo "ok: $name.ppt read by its name"
[ "$failures" -eq 0 ]
