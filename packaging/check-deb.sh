#!/usr/bin/env bash
# Usage: packaging/check-deb.sh BUILD_DIR [--install]
#
# Checks the install layout and the Debian package of a configured build:
#  1. `cmake --install` into a scratch prefix puts the program, the simulator,
#     the menu entry and the icon where a desktop looks for them;
#  2. `cpack -G DEB` builds tolvane_<version>_<arch>.deb; its contents, its
#     control fields (Depends on Debian's Qt 6 packages), the packaged menu
#     entry (desktop-file-validate), the AppStream entry (appstreamcli
#     validate), the manual pages and the packaged binaries are checked.
# With --install (as root, on a machine that may be changed: CI's), it also
#  3. installs the package with apt-get without recommended packages, checks
#     that every library the program and the X11 platform plugin load comes
#     from a package the .deb depends on (directly or not), so that a fresh
#     machine gets them too, starts the program from its menu entry offscreen
#     and by name under Xvfb, runs the simulator, and removes the package.
# Exits non-zero with a message naming the first failed check.
#
# cpack runs the build's `preinstall` target, which builds every target of the
# tree: run it on a build directory that is already built to save that time.
set -euo pipefail

usage() { echo "usage: $0 BUILD_DIR [--install]" >&2; exit 2; }
fail() { echo "check-deb: FAIL: $*" >&2; exit 1; }
ok() { echo "check-deb: ok [${SECONDS}s]: $*"; }

[ $# -ge 1 ] || usage
build=$1
shift
install=0
for a in "$@"; do
  case $a in
    --install) install=1 ;;
    *) usage ;;
  esac
done

[ -f "$build/CMakeCache.txt" ] || fail "$build is not a configured build directory (no CMakeCache.txt)"
build=$(cd "$build" && pwd)
# What reaches users is optimised: a build directory configured without a
# build type is given RelWithDebInfo (a sanitizer build keeps its Debug).
if grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$build/CMakeCache.txt"; then
  cmake -S "$(dirname "$0")/.." -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null ||
    fail "cannot set the build type of $build to RelWithDebInfo"
fi

missing=()
for tool in cmake cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli man file readelf; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[ ${#missing[@]} -eq 0 ] ||
  fail "missing tools: ${missing[*]} (Debian packages: cmake dpkg-dev desktop-file-utils appstream man-db file binutils)"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no CMAKE_PROJECT_VERSION in $build/CMakeCache.txt"
arch=$(dpkg --print-architecture)

scratch=$(mktemp -d)
installed_here=0
cleanup() {
  local rc=$?
  if [ "$installed_here" -eq 1 ]; then
    echo "check-deb: removing the package installed by this check"
    DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tolvane >/dev/null || rc=1
  fi
  rm -rf "$scratch"
  exit $rc
}
trap cleanup EXIT

# Files a desktop user needs, relative to the prefix.
layout=(
  bin/tolvane
  bin/tolvane-rigsim
  bin/tolvane-cli
  share/man/man1/tolvane.1.gz
  share/man/man1/tolvane-cli.1.gz
  share/applications/tolvane.desktop
  share/metainfo/invalid.tolvane.Tolvane.metainfo.xml
  share/doc/tolvane/copyright
  share/icons/hicolor/scalable/apps/tolvane.svg
)

# --- 1. cmake --install ------------------------------------------------------
prefix=$scratch/prefix
cmake --build "$build" -j"$(nproc)" --target tolvane tolvane-rigsim tolvane-cli manpages metainfo >"$scratch/build.log" 2>&1 ||
  { cat "$scratch/build.log" >&2; fail "building tolvane, tolvane-rigsim and tolvane-cli in $build"; }
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log" >&2; fail "cmake --install $build --prefix $prefix"; }
for f in "${layout[@]}"; do
  [ -f "$prefix/$f" ] || fail "cmake --install did not put $f under the prefix"
done
for f in bin/tolvane bin/tolvane-rigsim bin/tolvane-cli; do
  [ -x "$prefix/$f" ] || fail "cmake --install: $f is not executable"
done
ok "cmake --install layout: ${layout[*]}"

# --- 2. the .deb -------------------------------------------------------------
deb=$build/tolvane_${version}_${arch}.deb
rm -f "$build"/tolvane_*.deb
start=$(date +%s)
(cd "$build" && cpack -G DEB) >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB in $build"; }
ok "cpack -G DEB took $(( $(date +%s) - start )) s"
[ -f "$deb" ] || { ls "$build"/*.deb >&2 || true; fail "cpack made no $(basename "$deb")"; }

# Contents: the layout under /usr, executables executable, nothing elsewhere.
dpkg-deb -c "$deb" >"$scratch/contents" || fail "dpkg-deb -c $deb"
for f in "${layout[@]}"; do
  grep -q " \./usr/$f\$" "$scratch/contents" || fail "the package has no /usr/$f"
done
for f in bin/tolvane bin/tolvane-rigsim bin/tolvane-cli; do
  grep -Eq "^-rwxr-xr-x root/root .* \./usr/$f\$" "$scratch/contents" ||
    fail "/usr/$f in the package is not an executable owned by root"
done
strays=$(awk '{print $6}' "$scratch/contents" | grep -Ev '^\./(usr/?)?$' |
         grep -Ev '^\./usr/(bin|share)(/|$)' || true)
[ -z "$strays" ] || fail "the package has files outside /usr/bin and /usr/share: $strays"
ok "package contents"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tolvane ] || fail "Package is '$(field Package)', not tolvane"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)', not $arch"
[ "$(field Section)" = hamradio ] || fail "Section is '$(field Section)', not hamradio"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
depends=$(field Depends)
echo "check-deb: Depends: $depends"
# Names only: split at commas and alternatives, drop version constraints.
names=" $(echo "$depends" | sed 's/[,|]/\n/g' | sed 's/(.*)//; s/:.*//; s/ //g' | grep -v '^$' | tr '\n' ' ')"
for p in libqt6core6 libqt6gui6 libqt6widgets6; do
  case $names in *" $p "*) ;; *) fail "Depends does not name $p" ;; esac
done
case $names in *"-dev "*) fail "Depends names a development package: $depends" ;; esac
ok "control fields"

# The packaged files themselves.
root=$scratch/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
desktop=$root/usr/share/applications/tolvane.desktop
desktop-file-validate "$desktop" >"$scratch/validate.log" 2>&1 ||
  { cat "$scratch/validate.log" >&2; fail "desktop-file-validate rejects the packaged tolvane.desktop"; }
if grep -Eq 'error|warning' "$scratch/validate.log"; then
  cat "$scratch/validate.log" >&2
  fail "desktop-file-validate warns about the packaged tolvane.desktop"
fi
# The AppStream entry: valid, and launching the menu entry the package has.
metainfo=$root/usr/share/metainfo/invalid.tolvane.Tolvane.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
  { cat "$scratch/appstream.log" >&2; fail "appstreamcli validate rejects the packaged metainfo"; }
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ -f "$root/usr/share/applications/$launchable" ] ||
  fail "the metainfo launches '$launchable', which the package does not have"
# The manual pages: each formats without a warning.
for page in tolvane tolvane-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null) ||
    fail "man cannot format $page.1"
  [ -z "$warnings" ] || { echo "$warnings" >&2; fail "man warns about $page.1"; }
done
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -x "$root/usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line names no program in /usr/bin of the package"
[ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "Icon=$icon has no icon in the package"
file -b "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" | grep -q 'SVG' ||
  fail "the packaged icon is not an SVG image: $(file -b "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg")"
for f in tolvane tolvane-rigsim tolvane-cli; do
  kind=$(file -b "$root/usr/bin/$f")
  case $kind in
    ELF*", stripped"*) ;;
    *) fail "/usr/bin/$f in the package is not a stripped ELF executable: $kind" ;;
  esac
  if readelf -d "$root/usr/bin/$f" | grep -Eq '\((RPATH|RUNPATH)\)'; then
    fail "/usr/bin/$f carries a run path: $(readelf -d "$root/usr/bin/$f" | grep -E 'RPATH|RUNPATH')"
  fi
done
ok "packaged menu entry, icon and binaries"

if [ "$install" -eq 0 ]; then
  echo "check-deb: install test not run (it needs --install, as root on a machine that may be changed)"
  echo "check-deb: $(basename "$deb") passed the package checks"
  exit 0
fi

# --- 3. install, start, remove -------------------------------------------------
[ "$(id -u)" -eq 0 ] || fail "--install needs root"
for tool in apt-get apt-cache ldd timeout xvfb-run; do
  command -v "$tool" >/dev/null || fail "--install needs $tool (xvfb-run: Debian packages xvfb xauth)"
done
if dpkg-query -W -f='${Status}' tolvane 2>/dev/null | grep -q 'install ok installed'; then
  fail "tolvane is installed on this machine already; remove it first (apt-get remove tolvane)"
fi

installed_here=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log" >&2; fail "apt-get install $deb"; }
for f in tolvane tolvane-rigsim tolvane-cli; do
  [ "$(command -v "$f")" = "/usr/bin/$f" ] || fail "$f is not on PATH as /usr/bin/$f after installing"
done
ok "apt-get install ./$(basename "$deb")"

# Every package reached from tolvane's Depends; a fresh machine gets these.
apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
  --no-breaks --no-replaces --no-enhances tolvane | grep -v '^ ' | sed 's/:.*//' |
  sort -u >"$scratch/closure"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
xcb=/usr/lib/$multiarch/qt6/plugins/platforms/libqxcb.so
[ -f "$xcb" ] || fail "no X11 platform plugin ($xcb) after installing tolvane"
: >"$scratch/needed"
for obj in /usr/bin/tolvane /usr/bin/tolvane-rigsim /usr/bin/tolvane-cli "$xcb"; do
  ldd "$obj" >"$scratch/ldd" || fail "ldd $obj"
  if grep -q 'not found' "$scratch/ldd"; then
    grep 'not found' "$scratch/ldd" >&2
    fail "$obj needs libraries that are not installed"
  fi
  echo "$obj $obj" >>"$scratch/needed"
  awk -v obj="$obj" '$2 == "=>" && $3 ~ /^\// {print $3, obj} $1 ~ /^\// {print $1, obj}' \
    "$scratch/ldd" >>"$scratch/needed"
done
# dpkg knows each file by one path; with merged /usr, ldd may print the other
# one (/lib or /usr/lib), or a symlink to the packaged file. Ask for all forms
# at once (dpkg-query -S is slow) and map each path to its package.
while read -r lib _; do
  for p in "$lib" "$(readlink -f "$lib")"; do
    case $p in /usr/*) echo "$p ${p#/usr}" ;; *) echo "$p /usr$p" ;; esac
  done
done <"$scratch/needed" | tr ' ' '\n' | sort -u >"$scratch/paths"
xargs -a "$scratch/paths" dpkg-query -S 2>/dev/null |
  sed -n 's/^\([^:, ]*\)[^ ]*: \(.*\)$/\2 \1/p' >"$scratch/owners" || true
while read -r lib obj; do
  pkg=""
  for p in "$lib" "$(readlink -f "$lib")"; do
    case $p in /usr/*) alt=${p#/usr} ;; *) alt=/usr$p ;; esac
    pkg=$(awk -v a="$p" -v b="$alt" '$1 == a || $1 == b {print $2; exit}' "$scratch/owners")
    [ -n "$pkg" ] && break
  done
  [ -n "$pkg" ] || fail "$lib (needed by $obj) belongs to no package"
  grep -qxF "$pkg" "$scratch/closure" ||
    fail "$lib (needed by $obj) comes from $pkg, which tolvane's Depends do not bring in"
done <"$scratch/needed"
ok "every library of the program, the simulator and the X11 plugin comes from tolvane's dependencies"

# Start it as the menu would (the Exec line of the installed entry), then by
# name on an X server. An error dialog about the serial port is fine: the
# program must still be running when timeout ends it (exit status 124).
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/tolvane.desktop)
case $exec_line in *%*) fail "Exec=$exec_line has field codes this check does not expand" ;; esac
mkdir -p "$scratch/home"
run_app() {
  local what=$1 rc=0
  shift
  env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" "$@" >"$scratch/run.log" 2>&1 || rc=$?
  if [ "$rc" -ne 124 ]; then
    cat "$scratch/run.log" >&2
    fail "$what: ended with status $rc within 5 s instead of running on"
  fi
  ok "$what: still running after 5 s"
}
# shellcheck disable=SC2086  # the Exec line is a command line
run_app "started from the menu entry (offscreen)" QT_QPA_PLATFORM=offscreen timeout 5 $exec_line
run_app "started by name on Xvfb (xcb)" QT_QPA_PLATFORM=xcb xvfb-run -a timeout 5 tolvane
tolvane-rigsim --list-models >"$scratch/models" 2>&1 || { cat "$scratch/models" >&2; fail "tolvane-rigsim --list-models"; }
[ -s "$scratch/models" ] || fail "tolvane-rigsim --list-models printed nothing"
ok "tolvane-rigsim --list-models"
env HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" tolvane-cli --help >"$scratch/cli-help" 2>&1 ||
  { cat "$scratch/cli-help" >&2; fail "tolvane-cli --help"; }
grep -q 'load FILE' "$scratch/cli-help" || fail "tolvane-cli --help does not name its commands"
man -l /usr/share/man/man1/tolvane-cli.1.gz >/dev/null 2>&1 || [ -s /usr/share/man/man1/tolvane-cli.1.gz ] ||
  fail "the manual page of tolvane-cli is missing or empty"
ok "tolvane-cli --help and its manual page"

installed_here=0
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq tolvane >"$scratch/apt.log" 2>&1 ||
  { cat "$scratch/apt.log" >&2; fail "apt-get remove tolvane"; }
[ ! -e /usr/bin/tolvane ] || fail "/usr/bin/tolvane is still there after apt-get remove"
ok "apt-get remove tolvane"
echo "check-deb: $(basename "$deb") installs, starts and removes cleanly"
