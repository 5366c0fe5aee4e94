#!/usr/bin/env bash
# Takes the screenshots of docs/ from the release build, headless, at 1280x720:
#   bash docs/screenshots.sh [build/release/zorelle]
# Each run starts from an empty data folder, so a first-time player's view.
set -euo pipefail
cd "$(dirname "$0")/.."
game="${1:-build/release/zorelle}"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

shot() {  # shot NAME ARGS...: the last frame of a run as docs/NAME.png
    local name="$1"
    shift
    "$game" --headless --size 1280x720 --data-dir "$tmp/$name" --screenshot "docs/$name.png" "$@" \
        >/dev/null 2>"$tmp/$name.log"
}

shot start --scene Level_1 --frames 90 &
shot mid_level --bot --scene Level_3 --seed 1 --frames 700 &
# The chase bot shows itself on Level_4: the guard's scream, with its card.
shot scream --bot --bot-style chase --scene Level_4 --seed 1 --frames 860 &
shot win --bot --scene Level_1 --seed 1 --frames 1020 &
shot hub --scene Hub --frames 90 &
wait
