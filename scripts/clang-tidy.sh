#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of
# the filter (filter/**/*.cpp, and the filter headers they include) that the
# build compiles (the Windows platform files are left to the Windows build),
# with the compile commands of a build. Fails on any finding.
#
# Usage: scripts/clang-tidy.sh [BUILD_DIR]      (default: build/release)
# Environment: PPT7_TIDY_JOBS   parallel clang-tidy processes (default: processors)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
if [ ! -f "$build/compile_commands.json" ]; then
  echo "clang-tidy.sh: no $build/compile_commands.json (configure a preset first)" >&2
  exit 1
fi
jobs=${PPT7_TIDY_JOBS:-$(nproc)}
cd "$root"
# GCC's warning options that clang does not know are not findings.
sources=$(git ls-files 'filter/*.cpp' | grep -v '_windows\.cpp$')
printf '%s\0' $sources |
  xargs -0 -P "$jobs" -n 4 clang-tidy -p "$build" --quiet --extra-arg=-Wno-unknown-warning-option 2>/dev/null ||
  {
    echo "clang-tidy.sh: findings above" >&2
    exit 1
  }
echo "clang-tidy.sh: no findings in $(echo "$sources" | wc -l) filter sources"
