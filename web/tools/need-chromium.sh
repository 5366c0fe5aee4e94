#!/usr/bin/env bash
# Installs Debian's chromium for the browser test when it is not there.
set -euo pipefail
command -v chromium >/dev/null && exit 0
as_root=()
[ "$(id -u)" -ne 0 ] && as_root=(sudo)
echo "web: installing chromium"
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends chromium </dev/null
