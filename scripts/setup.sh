#!/usr/bin/env bash
# Installs the Debian 12 packages the game, its tools and its tests build against
# (clang with libFuzzer, from libclang-rt-14-dev, for `make fuzz`).
# Safe to run again: it only asks apt for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format ccache
  libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev fonts-dejavu-core
  libepoxy-dev libegl-dev libgl-dev libgles-dev libegl1-mesa-dev mesa-utils libgl1-mesa-dri
  libbullet-dev librecast-dev libglm-dev nlohmann-json3-dev
  libsqlite3-dev sqlite3 libfmt-dev libgtest-dev libgmock-dev libbenchmark-dev
  libstb-dev xvfb xauth sox
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
