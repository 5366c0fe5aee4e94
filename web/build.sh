#!/usr/bin/env bash
# `make web`: the libraries once (web/deps.sh, cached outside the clone), then the
# game for the browser into build/web (zorelle.html, .js, .wasm, .data).
set -euo pipefail
cd "$(dirname "$0")/.."
source web/env.sh
prefix="$(bash web/deps.sh | tail -1)"
# Configured again only when the libraries' prefix changes.
if [ ! -f build/web/build.ninja ] ||
    ! grep -qx "ZR_WEB_PREFIX:PATH=$prefix" build/web/CMakeCache.txt 2>/dev/null; then
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake --preset web -DZR_WEB_PREFIX="$prefix" "${launcher[@]}" >/dev/null
fi
cmake --build --preset web -j "${JOBS:-4}"
ls -l build/web/zorelle.html build/web/zorelle.js build/web/zorelle.wasm build/web/zorelle.data |
    awk '{print "web: " $NF " " $5 " bytes"}'
