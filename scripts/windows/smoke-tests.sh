#!/usr/bin/env bash
# Usage: scripts/windows/smoke-tests.sh BUILD-WINDOWS-DIR
# The Windows programs of BUILD-WINDOWS-DIR/Tolvane and its installer under
# Wine, against rigsim on COM5 (mapped to its pseudo-terminal), in a Wine
# prefix of their own (BUILD-WINDOWS-DIR/wineprefix):
#  1. the installer installs both programs, the Start-menu entries and the
#     uninstaller; the uninstaller removes them and leaves other files;
#  2. tolvane-cli.exe reads the rig, writes a memory, and reads it back;
#     the write left a backup in the user's AppData folder;
#  3. tolvane.exe under Xvfb reads the rig to "Ready" (only then does Ctrl+S
#     store a memory: the rig gets the text typed into M1) and, closed,
#     leaves its settings in HKCU\Software\Marvek-soft\icom-civ.
# Needs what scripts/windows.sh installs. Fails at the first check that fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(cd "$1" && pwd)
dist=$out/Tolvane
RIGSIM=${RIGSIM:-$PWD/build/tools/rigsim/rigsim}
[ -x "$RIGSIM" ] || { echo "rigsim is not built ($RIGSIM): run scripts/build.sh first" >&2; exit 1; }
work=$(mktemp -d)
. scripts/windows/wine.sh
cleanup()
{
  rigsim_stop_all
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
pass() { echo "PASS: $*"; }
since() { echo "$(( ($(date +%s%N) - $1) / 1000000 )) ms"; }

# The display comes first: Wine's desktop process, started by the first
# program of the session, takes DISPLAY from it, and a window made later
# goes to that display or to none.
Xvfb :77 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:77
wine_prefix "$out/wineprefix"
drive_c=$WINEPREFIX/drive_c

# 1. The installer, and the uninstaller.
t=$(date +%s%N)
setup=$(ls "$out"/tolvane-*-setup.exe | head -1)
wine_run "$setup" /S
"$WINESERVER" -w
installed="$drive_c/Program Files/Tolvane"
for f in tolvane.exe tolvane-cli.exe Qt6Core.dll Qt6Widgets.dll platforms/qwindows.dll uninstall.exe; do
  [ -f "$installed/$f" ] || fail "the installer did not install $f"
done
menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tolvane"
[ -f "$menu/Tolvane.lnk" ] || fail "no Start-menu entry"
echo "left by the user" > "$installed/notes.txt"
wine_run 'C:\Program Files\Tolvane\uninstall.exe' /S
"$WINESERVER" -w
[ ! -e "$installed/tolvane.exe" ] && [ ! -e "$installed/platforms" ] && [ ! -e "$menu" ] ||
  fail "the uninstaller left Tolvane's files"
[ -f "$installed/notes.txt" ] || fail "the uninstaller removed a file it had not installed"
rm -rf "$installed"
pass "installer and uninstaller ($(since "$t"))"

# The rig on COM5.
rigsim_start RIG --model IC-756Pro2 --baud 19200 --state-file "$work/state.json" \
  --mem1 "CQ TEST DE K1ABC K1ABC TEST" --mem2 "TU 5NN" --mem3 "AGN?" --mem4 "K1ABC"
wine_map_com 5 "$RIG"
line=(--port COM5 --baud 19200 --model IC-756Pro2)
rig_state() { kill -USR1 "$RIG_PID"; sleep 0.2; cat "$work/state.json" 2>/dev/null || true; }

# 2. tolvane-cli.exe reads, writes and reads back.
t=$(date +%s%N)
cd "$dist"
read1=$(wine_run ./tolvane-cli.exe read "${line[@]}") || fail "tolvane-cli.exe read failed: $read1"
grep -q "CQ TEST DE K1ABC K1ABC TEST" <<<"$read1" || fail "tolvane-cli.exe read did not show M1: $read1"
wine_run ./tolvane-cli.exe write "${line[@]}" --m2 "TU 73 GL" || fail "tolvane-cli.exe write failed"
read2=$(wine_run ./tolvane-cli.exe read --json "${line[@]}") || fail "tolvane-cli.exe read --json failed"
grep -q '"TU 73 GL"' <<<"$read2" || fail "the rig does not hold the written M2: $read2"
grep -q 'TU 73 GL' <<<"$(rig_state)" || fail "rigsim does not hold the written M2"
ls "$drive_c"/users/*/AppData/Local/tolvane/backups/IC-756Pro2_64_*.txt >/dev/null 2>&1 ||
  fail "the write left no backup in AppData"
cd - >/dev/null
pass "tolvane-cli.exe read, write and read back through COM5 ($(since "$t"))"

# 3. tolvane.exe: a full read, a store, the settings in the registry.
t=$(date +%s%N)
key='HKCU\Software\Marvek-soft\icom-civ'
wine_run reg delete "$key" /f >/dev/null 2>&1 || true
wine_run reg add "$key" /v port /t REG_SZ /d COM5 /f >/dev/null
wine_run reg add "$key" /v pnum /t REG_SZ /d 5 /f >/dev/null
wine_run reg add "$key" /v speed /t REG_SZ /d 19200 /f >/dev/null
wine_run reg add "$key" /v mod /t REG_SZ /d IC-756Pro2 /f >/dev/null
# The address is left out: the program's save at its end writes it.
(cd "$dist" && wine_run ./tolvane.exe) &
app=$!
# Storing works only after a read has reached "Ready": until then Ctrl+S does
# nothing, and the text typed replaces M1's the next time round.
stored=""
for _ in $(seq 1 60); do
  sleep 2
  if xdotool search --name '^Tolvane$' >/dev/null 2>&1; then
    win=$(xdotool search --name '^Tolvane$' | head -1)
    xdotool windowactivate --sync "$win" >/dev/null 2>&1 || xdotool windowfocus "$win" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers alt+1 End shift+Home
    xdotool type --delay 20 "CQ WINE TEST"
    xdotool key --clearmodifiers ctrl+s
    sleep 1
  fi
  if grep -q 'CQ WINE TEST' <<<"$(rig_state)"; then
    stored=yes
    break
  fi
  kill -0 "$app" 2>/dev/null || fail "tolvane.exe ended before its read"
done
[ -n "$stored" ] || fail "tolvane.exe did not reach \"Ready\" and store M1 within 120 s"
# Closed as Windows closes a window: the settings are saved on the way out.
wine_run taskkill /im tolvane.exe >/dev/null 2>&1 || true
for _ in $(seq 1 30); do
  kill -0 "$app" 2>/dev/null || break
  sleep 1
done
kill -0 "$app" 2>/dev/null && fail "tolvane.exe did not end when its window was closed"
settings=$(wine_run reg query "$key")
grep -q 'mod.*IC-756Pro2' <<<"$settings" && grep -q 'port.*COM5' <<<"$settings" &&
  grep -q 'adr' <<<"$settings" ||
  fail "the settings are not in $key: $settings"
pass "tolvane.exe read to \"Ready\", stored M1 and kept its settings in $key ($(since "$t"))"
