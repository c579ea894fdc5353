# Measuring whole processes, sourced by the bench scripts; each sets $work
# (a scratch directory) first.
#
#   instructions CMD...  the instructions (callgrind Ir) of CMD and every
#                        thread and child it starts; stops the script when
#                        CMD fails
#   cpu CMD...           "MS KB": the best user + system milliseconds of
#                        five runs, and the peak resident kilobytes

instructions() {
  rm -f "$work"/cg.*
  if ! valgrind --tool=callgrind --trace-children=yes --callgrind-out-file="$work/cg.%p" \
      "$@" >"$work/stdout" 2>"$work/valgrind.log"; then
    echo "$(basename "$0"): failed: $*" >&2
    tail -20 "$work/valgrind.log" >&2
    exit 1
  fi
  awk '/^summary:/ { total += $2 } END { printf "%.0f\n", total }' "$work"/cg.*
}

cpu() {
  /usr/bin/python3 - "$@" <<'PY'
import resource, subprocess, sys
best, peak = None, 0
for _ in range(5):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    ms = (after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime) * 1000
    best = ms if best is None else min(best, ms)
    peak = max(peak, after.ru_maxrss)
print(f"{best:.0f} {peak}")
PY
}
