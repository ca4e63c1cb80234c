#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tolvane need.
# Runs apt-get only when something is missing; uses sudo when not run as root.
set -euo pipefail
packages=(build-essential cmake qt6-base-dev fonts-liberation2 libhamlib-utils socat xvfb xauth
          dpkg-dev desktop-file-utils file clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
