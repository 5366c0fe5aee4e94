#!/usr/bin/env bash
# Plays the same bot attempts with two builds of the game and compares their
# reports field for field (all but the wall-clock figures), so a change meant
# only to make frames cheaper can be shown to play every attempt the same.
#
#   bench/playbot/same_play.sh OLD_ZORELLE NEW_ZORELLE [JOBS]
#
# Levels 1..5 x seeds 1 2 3 x the three bot styles. Besides the report, the
# logs are compared with the bot tracing every character's position ten times
# a game second (timings in milliseconds and the sound device's line left out).
# Exit code 0 when every run matches, 1 when one differs (the differing pairs
# are printed).
set -u
old=$1 new=$2 jobs=${3:-4}
out=$(mktemp -d /tmp/zorelle-same-play.XXXXXX)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

run() {  # binary tag level seed style
    local dir="$out/$2-$3-$4-$5"
    mkdir -p "$dir"
    ZR_BOT_TRACE=0.1 "$1" --headless --bot --bot-style "$5" --scene "$3" --seed "$4" \
        --data-dir "$dir/data" >"$dir/report.json" 2>"$dir/log"
    echo "exit $?" >>"$dir/report.json"
    # Wall-clock figures differ by nature; everything else must not.
    sed -E 's/"(wallSeconds|speed)":[0-9.e+-]+/"\1":_/g' "$dir/report.json" >"$dir/played"
    grep -v '^\[info\] Audio: ' "$dir/log" | sed -E 's/[0-9.]+ ms/_ ms/g' >>"$dir/played"
}
export -f run
export out

cases=()
for level in Level_1 Level_2 Level_3 Level_4 Level_5; do
    for seed in 1 2 3; do
        for style in careful chase coins; do cases+=("$level $seed $style"); done
    done
done
printf '%s\n' "${cases[@]}" | sed "s|^|$old old |" >"$out/jobs"
printf '%s\n' "${cases[@]}" | sed "s|^|$new new |" >>"$out/jobs"
xargs -P "$jobs" -L 1 bash -c 'run "$@"' _ <"$out/jobs"

status=0
for c in "${cases[@]}"; do
    set -- $c
    a="$out/old-$1-$2-$3/played" b="$out/new-$1-$2-$3/played"
    if ! cmp -s "$a" "$b"; then
        echo "DIFFERS: $c"
        diff "$a" "$b" | head -4
        status=1
    fi
done
[ $status = 0 ] && echo "same play: ${#cases[@]} reports identical ($out)"
exit $status
