#!/usr/bin/env bash
# Usage: scripts/build.sh BUILD_DIR [extra cmake arguments]
# Configures and builds Tolvane into BUILD_DIR, optimised with debug
# information (RelWithDebInfo) unless the arguments name a build type.
# Says nothing when nothing needs building; otherwise prints what it
# compiles, and the whole output of a build that fails.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
type=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
for a in "$@"; do
  case $a in
    -DCMAKE_BUILD_TYPE=*) type=() ;;
  esac
done
# A directory configured before with a build type keeps it.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$dir/CMakeCache.txt"; then
  type=()
fi
cmake -S . -B "$dir" "${type[@]}" "$@" >/dev/null
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake --build "$dir" -j"$(nproc)" >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
# The lines of a build that did something: what was compiled and linked,
# and any warning; not the line per target that was up to date already.
grep -v -e '\] Built target ' -e 'Automatic MOC for target' -e 'Automatic RCC for target' \
  -e '^gmake\[[0-9]*\]: ' -e "^make\[[0-9]*\]: " "$log" || true
