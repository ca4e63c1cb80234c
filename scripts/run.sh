#!/usr/bin/env bash
# Installs what is missing, builds, and starts Tolvane against a simulated
# IC-756Pro2 (the rig simulator on a pseudo-terminal), so that a full read
# can be seen without a rig. The demo keeps its settings and backups in build/demo, apart
# from the settings of real use.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
scripts/build.sh build

demo="$PWD/build/demo"
mkdir -p "$demo/config/Marvek-soft"
conf="$demo/config/Marvek-soft/icom-civ.conf"
if [ ! -f "$conf" ]; then
  printf '[General]\nport=COM1\nspeed=9600\npnum=1\nmod=IC-756Pro2\nadr=100\n' > "$conf"
fi

link="$demo/ic756pro2"
exec 3< <(exec build/tools/rigsim/rigsim --model IC-756Pro2 --link "$link" \
  --mem1 "CQ TEST DE K1ABC K1ABC TEST" --mem2 "TU 5NN 001" --mem3 "AGN?" --mem4 "K1ABC" \
  --speed 28 --style 3 --trigger 1 --serial 1 --baud 9600 --state-file "$demo/rigsim-state.json")
sim=$!
trap 'kill "$sim" 2>/dev/null || true' EXIT
read -r -t 10 ready <&3 || { echo "The rig simulator did not start." >&2; exit 1; }
echo "Simulated IC-756Pro2 on $link (${ready#READY })"

XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" TOLVANE_COM1="$link" build/app/tolvane
