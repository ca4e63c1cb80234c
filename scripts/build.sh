#!/usr/bin/env bash
# Usage: scripts/build.sh BUILD_DIR [extra cmake arguments]
# Configures and builds Tolvane into BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
