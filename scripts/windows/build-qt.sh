#!/usr/bin/env bash
# Usage: scripts/windows/build-qt.sh [--cached]
# Builds Qt for Windows (MinGW-w64) once, from Debian's source of the very
# qt6-base the Linux build uses (its host tools, moc and uic, serve the cross
# build, so the versions must be the same), and installs it into a cache
# outside the checkout:
#   ${TOLVANE_QT_WIN_CACHE:-/var/cache/tolvane-qt-win}/<Debian version>/qt
# A second run finds the finished install by its stamp and does nothing. The
# last line printed is the install's path. Runs under "nice -n 19" so that
# the build takes idle CPU only. Needs root (or sudo) for apt-get.
# --cached: only say whether the cache holds the build (exit status 0, its
# path printed) or not (1, the path it would have); installs nothing.
#
# Only what Tolvane's programs use: Core, Gui, Widgets and Sql with its SQLite
# driver. Three things about Debian's tarball:
#  - its bundled SQLite is removed, so sqlite3.c is made from Debian's own
#    sqlite3 source (without it the SQLite driver is missing and QLog's
#    database cannot be read);
#  - wintab.h is removed, so tablet events are off;
#  - the Windows platform plugin of 6.4.2 does not build with OpenGL off, so
#    OpenGL stays at its default (dynamic, chosen at run time).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

cache_for()
{
  local debver
  debver=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) || return 1
  echo "${TOLVANE_QT_WIN_CACHE:-/var/cache/tolvane-qt-win}/$debver"
}
if [ "${1:-}" = --cached ]; then
  cache=$(cache_for) || { echo "qt6-base-dev is not installed"; exit 1; }
  echo "$cache/qt"
  [ -f "$cache/qt/.tolvane-built" ]
  exit
fi

need=(qt6-base-dev g++-mingw-w64-x86-64-posix cmake ninja-build dpkg-dev xz-utils tcl gcc make)
"$here/../install-missing.sh" "${need[@]}"

debver=$(dpkg-query -W -f='${Version}' qt6-base-dev)   # e.g. 6.4.2+dfsg-10
cache=$(cache_for)
prefix=$cache/qt
if [ -f "$prefix/.tolvane-built" ]; then
  echo "Qt $debver for Windows: cached in $prefix" >&2
  echo "$prefix"
  exit 0
fi
$sudo mkdir -p "$cache"
[ -w "$cache" ] || $sudo chown "$(id -u):$(id -g)" "$cache"
start=$(date +%s)

# Debian's sources: a deb-src entry for the release the binaries come from.
src=$cache/src
mkdir -p "$src"
if ! ls "$src"/qt6-base_*.orig.tar.xz >/dev/null 2>&1 || ! ls "$src"/sqlite3_*.orig.tar.xz >/dev/null 2>&1; then
  if ! apt-get indextargets 2>/dev/null | grep -q 'Created-By: Sources'; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    $sudo tee /etc/apt/sources.list.d/tolvane-deb-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    $sudo apt-get update -qq
  fi
  (cd "$src" && apt-get source --download-only "qt6-base=$debver" sqlite3)
fi

# A build that was stopped part way (its configured tree and the sources it
# was made from are still there) goes on where it stopped.
work=$cache/work
if [ -f "$work/build/build.ninja" ] && [ -f "$work/sqlite-ready" ]; then
  echo "Qt $debver for Windows: going on with the build in $work" >&2
  qtsrc=$(echo "$work"/qtbase-everywhere-src-*)
  sqsrc=$(echo "$work"/sqlite3-*/)
  resume=1
else
  rm -rf "$work"
  mkdir -p "$work"
  nice -n 19 tar xJf "$src"/qt6-base_*.orig.tar.xz -C "$work"
  qtsrc=$(echo "$work"/qtbase-everywhere-src-*)
  # sqlite3.c, the amalgamation, from Debian's SQLite source tree.
  nice -n 19 tar xJf "$(ls "$src"/sqlite3_*.orig.tar.xz | grep -v orig-www)" -C "$work"
  sqsrc=$(echo "$work"/sqlite3-*/)
  (cd "$sqsrc" && nice -n 19 ./configure -q >/dev/null && nice -n 19 make -s sqlite3.c >/dev/null)
  mkdir -p "$qtsrc/src/3rdparty/sqlite"
  cp "$sqsrc/sqlite3.c" "$sqsrc/sqlite3.h" "$qtsrc/src/3rdparty/sqlite/"
  touch "$work/sqlite-ready"
  resume=0
fi

# The toolchain file is copied beside the install: Qt's qt.toolchain.cmake
# names it, so it must outlive the checkout it came from.
cp "$here/mingw-w64.cmake" "$cache/mingw-w64.cmake"

[ "$resume" = 1 ] || nice -n 19 cmake -G Ninja -S "$qtsrc" -B "$work/build" \
  -DCMAKE_TOOLCHAIN_FILE="$cache/mingw-w64.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF \
  -DFEATURE_network=OFF -DFEATURE_testlib=OFF -DFEATURE_printsupport=OFF \
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
  -DFEATURE_sql=ON -DFEATURE_sql_sqlite=ON -DFEATURE_system_sqlite=OFF \
  -DFEATURE_sql_odbc=OFF -DFEATURE_sql_psql=OFF -DFEATURE_sql_mysql=OFF \
  -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF \
  -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_zstd=OFF \
  -DFEATURE_openssl=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF \
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF \
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
nice -n 19 cmake --build "$work/build" -j"${TOLVANE_QT_WIN_JOBS:-2}"
nice -n 19 cmake --install "$work/build" >/dev/null
# Tolvane reads QLog's database through SQLite's own interface too: the same
# amalgamation as a static library beside Qt, in $prefix/sqlite.
mkdir -p "$prefix/sqlite/include" "$prefix/sqlite/lib"
nice -n 19 x86_64-w64-mingw32-gcc-posix -O2 -DSQLITE_THREADSAFE=1 -c "$sqsrc/sqlite3.c" -o "$work/sqlite3.o"
x86_64-w64-mingw32-ar rcs "$prefix/sqlite/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$sqsrc/sqlite3.h" "$prefix/sqlite/include/"
end=$(date +%s)
echo "Qt $debver for Windows built in $(( (end - start) / 60 )) min $(( (end - start) % 60 )) s" | tee "$prefix/.tolvane-built" >&2
rm -rf "$work"
echo "$prefix"
