#!/usr/bin/env bash
# Takes the screenshots of docs/ from the release build, headless, at 1280x720,
# and the start, a level's middle and the shop on an upright phone (720x1280 and
# 1080x2340, named NAME_WxH.png):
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

phone() {  # phone NAME WxH ARGS...: the last frame of a run at WxH as docs/NAME_WxH.png
    local name="$1_$2" size="$2"
    shift 2
    "$game" --headless --size "$size" --data-dir "$tmp/$name" --screenshot "docs/$name.png" "$@" \
        >/dev/null 2>"$tmp/$name.log"
}

shot start --scene Level_1 --frames 90 &
shot mid_level --bot --scene Level_3 --seed 1 --frames 700 &
# The chase bot shows itself on Level_4: the guard's scream, with its card.
shot scream --bot --bot-style chase --scene Level_4 --seed 1 --frames 860 &
shot win --bot --scene Level_1 --seed 1 --frames 1020 &
shot hub --scene Hub --frames 90 &
wait
for size in 720x1280 1080x2340; do
    phone start "$size" --scene Level_1 --frames 90 &
    phone mid_level "$size" --bot --scene Level_3 --seed 1 --frames 700 &
    phone shop "$size" --scene Hub --frames 90 &
    wait
done
