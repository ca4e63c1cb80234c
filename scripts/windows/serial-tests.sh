#!/usr/bin/env bash
# Usage: scripts/windows/serial-tests.sh [BUILD-DIR]
# The Windows serial line's tests, without Qt: builds the port layer and its
# test program with MinGW-w64 into BUILD-DIR (default build-windows/serial),
# builds rigsim for Linux, and runs the program under Wine against rigsim
# through COM5 and COM6, mapped to rigsim's pseudo-terminals (COM7 is mapped
# to a device that does not exist). Installs what is missing (apt-get).
# Fails when a case fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
out=${1:-build-windows/serial}
mkdir -p "$out"
out=$(cd "$out" && pwd)

need=(g++-mingw-w64-x86-64-posix wine64 cmake ninja-build build-essential)
scripts/install-missing.sh "${need[@]}"

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S tests/windows -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/scripts/windows/mingw-w64.cmake" "${launcher[@]}" >/dev/null
cmake --build "$out/build"

# rigsim for Linux: the Linux build's (scripts/build.sh), built when missing.
RIGSIM=${RIGSIM:-$root/build/tools/rigsim/rigsim}
if [ ! -x "$RIGSIM" ]; then
  scripts/deps.sh run
  cmake -S . -B build "${launcher[@]}" >/dev/null
  cmake --build build -j"$(nproc)" --target rigsim
fi

. scripts/windows/wine.sh
trap rigsim_stop_all EXIT
wine_prefix "$out/wineprefix"
rigsim_start RIG --model IC-756Pro2
rigsim_start DROP --model IC-756Pro2 --drop-after 1
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM7 /t REG_SZ /d /dev/tolvane-no-such-device /f >/dev/null 2>&1
"$WINE" reg add 'HKLM\Software\Wine\Ports' /v COM6 /t REG_SZ /d "$DROP" /f >/dev/null 2>&1
wine_map_com 5 "$RIG"

start=$(date +%s%N)
status=0
(cd "$out/build" && wine_run ./tst_winline.exe COM5 COM6 COM7) || status=$?
echo "Windows serial tests under Wine: $(( ($(date +%s%N) - start) / 1000000 )) ms"
exit "$status"
