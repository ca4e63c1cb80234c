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
"$(dirname "$0")"/install-missing.sh "${packages[@]}"
