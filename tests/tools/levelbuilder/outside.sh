#!/usr/bin/env bash
# outside.sh BUILDER MAP: a map whose scene name climbs out of the scenes folder
# (or is absolute) is refused with exit code 2, and nothing is written anywhere.
set -u
builder=$1
map=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/a/b/content/levels" "$dir/a/b/content/scenes"
for name in ../../escaped "$dir/absolute"; do
  sed "s|^scene .*|scene $name|" "$map" >"$dir/a/b/content/levels/bad.map"
  "$builder" --content "$dir/a/b/content" "$dir/a/b/content/levels/bad.map"
  code=$?
  if [ $code -ne 2 ]; then
    echo "outside: exit code $code for scene '$name', not 2"
    exit 1
  fi
  written=$(find "$dir" -name '*.json')
  if [ -n "$written" ]; then
    echo "outside: scene '$name' wrote $written"
    exit 1
  fi
done
exit 0
