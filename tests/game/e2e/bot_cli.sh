#!/usr/bin/env bash
# bot_cli.sh ZORELLE SCENE SEED: the game plays SCENE with --bot on a fresh data
# folder; passes when it exits 0, prints one JSON line reporting a win and logs
# no warning and no error.
set -u
game=$1
scene=$2
seed=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$game" --headless --bot --scene "$scene" --seed "$seed" --data-dir "$dir" >"$dir/out.txt" 2>"$dir/err.txt"
code=$?
cat "$dir/out.txt"
if [ $code -ne 0 ]; then
  cat "$dir/err.txt"
  echo "bot_cli: exit code $code"
  exit 1
fi
if [ "$(wc -l <"$dir/out.txt")" -ne 1 ]; then
  echo "bot_cli: the report is not one line"
  exit 1
fi
if grep -E '^\[(warning|error)\]' "$dir/err.txt"; then
  echo "bot_cli: the run logged a warning or an error"
  exit 1
fi
if ! grep -q '"result":"win"' "$dir/out.txt"; then
  echo "bot_cli: the bot did not win $scene"
  exit 1
fi
exit 0
