#!/usr/bin/env bash
# Usage: scripts/windows.sh
# Tolvane for Windows, built on Debian: installs what is missing (apt-get),
# builds Qt for Windows once into its cache (scripts/windows/build-qt.sh; about
# 45 minutes on two idle cores, then reused), builds tolvane.exe and
# tolvane-cli.exe with MinGW-w64, gathers them with the Qt libraries and
# plugins they need in build-windows/Tolvane, makes the installer
# build-windows/tolvane-VERSION-setup.exe and the zip
# build-windows/tolvane-VERSION-windows.zip, and runs the Windows tests under
# Wine: the serial line's (scripts/windows/serial-tests.sh) and the programs'
# (scripts/windows/smoke-tests.sh). Fails when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build-windows
mkdir -p "$out"
start=$(date +%s)

need=(g++-mingw-w64-x86-64-posix wine64 nsis zip cmake ninja-build xvfb xauth xdotool)
scripts/install-missing.sh "${need[@]}"
# The Linux Qt: its moc and uic serve the cross build; and rigsim for the tests.
scripts/deps.sh run

echo "== Qt for Windows =="
scripts/windows/build-qt.sh
qt=$(scripts/windows/build-qt.sh --cached)

echo "== tolvane.exe and tolvane-cli.exe =="
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$out/app" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" "${launcher[@]}" \
  -DSQLite3_INCLUDE_DIR="$qt/sqlite/include" -DSQLite3_LIBRARY="$qt/sqlite/lib/libsqlite3.a" >/dev/null
cmake --build "$out/app" --target tolvane tolvane-cli

echo "== build-windows/Tolvane =="
dist=$out/Tolvane
rm -rf "$dist"
mkdir -p "$dist/platforms" "$dist/styles"
cp "$out/app/app/tolvane.exe" "$out/app/tools/cli/tolvane-cli.exe" "$dist/"
for lib in Qt6Core Qt6Gui Qt6Widgets; do
  cp "$qt/bin/$lib.dll" "$dist/"
done
cp "$qt/plugins/platforms/qwindows.dll" "$dist/platforms/"
cp "$qt/plugins/styles/"*.dll "$dist/styles/"
# The posix flavour's runtime, which every program and Qt library needs.
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  cp "$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")" "$dist/"
done
x86_64-w64-mingw32-strip "$dist"/*.exe

version=$(sed -n 's/^project(Tolvane VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
echo "== installer and zip (Tolvane $version) =="
# What the uninstaller deletes: the files installed, then their folders.
{
  (cd "$dist" && find . -type f | sort) | sed 's|^\./||; s|/|\\|g; s|.*|  Delete "$INSTDIR\\&"|'
  (cd "$dist" && find . -mindepth 1 -type d | sort -r) | sed 's|^\./||; s|/|\\|g; s|.*|  RMDir "$INSTDIR\\&"|'
} > "$out/files.nsh"
setup=$out/tolvane-$version-setup.exe
makensis -V2 -DVERSION="$version" -DSOURCE="$dist" -DFILES="$out/files.nsh" -DOUTFILE="$setup" \
  packaging/windows/tolvane.nsi
zipfile=$out/tolvane-$version-windows.zip
rm -f "$zipfile"
(cd "$out" && zip -qr "$zipfile" Tolvane)
built=$(date +%s)

echo "== Windows tests under Wine =="
scripts/windows/serial-tests.sh "$out/serial"
scripts/windows/smoke-tests.sh "$out"
end=$(date +%s)
echo "Windows build: $((built - start)) s (Qt's build included when it ran); Wine tests: $((end - built)) s"
echo "Built: $dist/tolvane.exe, $dist/tolvane-cli.exe, $setup, $zipfile"
