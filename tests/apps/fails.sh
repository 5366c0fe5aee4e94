#!/usr/bin/env bash
# fails.sh CODE TEXT [--torn-scene CONTENT NAME] PROGRAM ARGS...: runs PROGRAM
# with a fresh data folder and passes only when it exits with CODE and its
# output holds TEXT. --torn-scene runs it on a copy of the content folder
# CONTENT whose scene NAME is cut off half way through.
set -u
want=$1
text=$2
shift 2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
extra=()
if [ "$1" = --torn-scene ]; then
  cp -r "$2" "$dir/content"
  scene="$dir/content/scenes/$3.json"
  head -c "$(($(stat -c %s "$scene") / 2))" "$scene" >"$dir/torn.json"
  mv "$dir/torn.json" "$scene"
  extra=(--content-dir "$dir/content")
  shift 3
fi
mkdir "$dir/data"
timeout 120 "$@" "${extra[@]}" --data-dir "$dir/data" >"$dir/out.txt" 2>&1
code=$?
cat "$dir/out.txt"
if [ $code -ne "$want" ]; then
  echo "fails: exit code $code, not $want"
  exit 1
fi
if ! grep -qF -- "$text" "$dir/out.txt"; then
  echo "fails: the output does not say '$text'"
  exit 1
fi
exit 0
