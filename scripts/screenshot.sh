#!/usr/bin/env bash
# Usage: scripts/screenshot.sh BUILD_DIR MODEL OUT.png
# Starts the window under Xvfb against a simulated rig of MODEL at its own
# address, waits for the read and saves the window's screen to OUT.png.
# Needs xvfb, x11-apps (xwd) and imagemagick.
set -euo pipefail
build=$(realpath "$1") model=$2 out=$(realpath -m "$3")
work=$(mktemp -d)
sim=
trap 'kill $sim 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/config/Marvek-soft"
printf '[General]\nport=COM1\nspeed=19200\npnum=1\nmod=%s\n' "$model" > "$work/config/Marvek-soft/icom-civ.conf"
exec 3< <(exec "$build/tools/rigsim/rigsim" --model "$model" --link "$work/rig" --baud 19200 \
  --mem1 "CQ TEST DE K1ABC K1ABC TEST" --mem2 "TU 5NN" --mem3 "AGN?" --mem4 "K1ABC")
sim=$!
read -r -t 10 _ <&3
XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" TOLVANE_COM1="$work/rig" \
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c "
    '$build/app/tolvane' & app=\$!
    sleep 5
    xwd -root -silent > '$work/screen.xwd'
    kill \$app"
convert "$work/screen.xwd" -trim "$out"
