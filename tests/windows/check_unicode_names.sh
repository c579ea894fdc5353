#!/usr/bin/env bash
# ppt7.exe reads decks whose names lie outside the ANSI code page: the text
# of a deck named präsentation-Ωμέγα-日本.ppt is the text of its copy under
# a plain name, in a directory named so too, read by name, as the only file
# on the command line and among others, and `info` names the file in UTF-8;
# and it writes such names: `text -o`, `pictures -o` and a batch of the
# directory, whose results and manifest carry the name; the names it lists
# have one kind of separator.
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
"$wine_run" "$prefix" "$exe" text "$work/plain.ppt" -o "$work/$name.d/$name.txt" >/dev/null
check "text -o $name.txt" "$expected" "$(cat "$work/$name.d/$name.txt" 2>/dev/null)"
"$wine_run" "$prefix" "$exe" pictures "$work/plain.ppt" -o "$work/$name-pictures" >/dev/null
plain_pictures=$("$wine_run" "$prefix" "$exe" pictures "$work/plain.ppt" -o "$work/plain-pictures" | wc -l)
check "pictures -o $name-pictures" "$plain_pictures" "$(find "$work/$name-pictures" -type f | wc -l)"
"$wine_run" "$prefix" "$exe" batch --no-progress --out "$work/$name-batch" "$work/$name.d" >/dev/null 2>&1
check "batch of $name.d" "$expected" "$(cat "$work/$name-batch/$name.txt" 2>/dev/null)"
relative=$(/usr/bin/python3 -c 'import json, sys; print(json.loads(open(sys.argv[1], encoding="utf-8").readline())["relative"])' \
  "$work/$name-batch/manifest.jsonl" 2>/dev/null)
check "the name in the batch manifest" "$name.ppt" "$relative"
# The names it lists are written with the separator they were given with,
# not a backslash after the directory typed with slashes.
listed=$("$wine_run" "$prefix" "$exe" pictures "$work/plain.ppt" -o "$work/plain-pictures" | tr -d '\r' | cut -f1)
check "pictures' names with one kind of separator" "$(printf '%s' "$listed" | tr '\\' '/')" "$listed"
check "pictures' names in the directory given" "$work/plain-pictures/slide" "$(printf '%s' "$listed" | head -1 | cut -c1-$((${#work} + 21)))"
[ "$failures" -eq 0 ] && echo "ok: $name.ppt read and written by its name"
[ "$failures" -eq 0 ]
