#!/usr/bin/env bash
# smoke.sh MODE PROGRAM ARGS...: runs PROGRAM with a fresh data folder and fails
# on a non-zero exit, or (MODE no-warnings) on any warning or error in its log.
set -u
mode=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$@" --data-dir "$dir" >"$dir/out.txt" 2>&1
code=$?
cat "$dir/out.txt"
if [ $code -ne 0 ]; then
  echo "smoke: exit code $code"
  exit 1
fi
if [ "$mode" = no-warnings ] && grep -qE '^\[(warning|error)\]' "$dir/out.txt"; then
  echo "smoke: the run logged a warning or an error"
  exit 1
fi
exit 0
