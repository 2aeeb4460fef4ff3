#!/usr/bin/env bash
# The save tool: binary -> JSON -> binary gives the very bytes back; damaged input leaves OUT alone.
#   save_tool_check.sh TOOL DRIVER SAMPLES WORKDIR
set -euo pipefail
tool=$1 driver=$2 samples=$3 work=$4
rm -rf "$work" && mkdir -p "$work/in" "$work/out"
"$driver" write "$samples" "$work/in"
for f in "$work"/in/*.bin; do
  name=$(basename "$f" .bin)
  "$tool" convert "$f" "$work/out/$name.json"
  "$tool" convert "$work/out/$name.json" "$work/out/$name.bin"
  cmp "$f" "$work/out/$name.bin"
  "$tool" dump "$f" | cmp - <(tail -c +4 "$work/out/$name.json")
done
printf 'not a save' > "$work/bad.bin"
printf 'keep me' > "$work/out/target.bin"
if "$tool" convert "$work/bad.bin" "$work/out/target.bin" 2> "$work/err.txt"; then
  echo "FAIL: damaged input was accepted" >&2; exit 1
fi
grep -q "damaged binary save" "$work/err.txt" || { echo "FAIL: no clear message" >&2; cat "$work/err.txt" >&2; exit 1; }
[[ "$(cat "$work/out/target.bin")" == "keep me" ]] || { echo "FAIL: OUT was touched" >&2; exit 1; }
echo "save tool checks passed"
