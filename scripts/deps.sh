#!/usr/bin/env bash
# Usage: scripts/deps.sh [run|test]
# Installs the Debian packages that building and running Tolvane need ("run"),
# or also what the tests, the package check and the fuzzers need ("test",
# the default). Runs apt-get only when something is missing; uses sudo when
# not run as root.
set -euo pipefail
packages=(build-essential cmake qt6-base-dev qt6-serialport-dev libsqlite3-dev fonts-liberation2)
if [ "${1:-test}" = test ]; then
  # The tests build QLog databases through Qt's SQLite driver.
  packages+=(libqt6sql6-sqlite libhamlib-utils socat xvfb xauth dpkg-dev desktop-file-utils appstream man-db file clang libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
