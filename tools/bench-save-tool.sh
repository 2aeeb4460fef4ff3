#!/usr/bin/env bash
# Times the save tool against the reference runtime's formatter, side by side in one run:
#   - the whole-process binary convert of the ~5 MB store (hyperfine, median) and its peak memory
#     (/usr/bin/time, maximum resident set), against the reference formatter's in-process load + save of
#     the very same file (the interop peer's "time" mode, a Stopwatch around Deserialize and Serialize);
#   - the game store (~40 keys) load + save in-process (bench_save) against the reference's.
# The stores are the ones bench/save.cpp builds. Give a second bin folder (an older build) to time it in
# the same run.
#   tools/bench-save-tool.sh [BIN_DIR [OTHER_BIN_DIR]]      (default build/bin; needs mono and hyperfine)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "${1:-$root/build/bin}" && pwd)
other=${2:+$(cd "$2" && pwd)}
peer=$root/build/release/tests/interop/Assembly-CSharp.exe
[[ -f $peer ]] || peer=$(dirname "$bin")/release/tests/interop/Assembly-CSharp.exe
for tool in hyperfine mono /usr/bin/time; do
  command -v "$tool" > /dev/null || { echo "needs $tool" >&2; exit 1; }
done
[[ -f $peer ]] || { echo "the interop peer is not built ($peer): build the release preset with mcs installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
TM_BENCH_WRITE_DIR=$work "$bin/bench_save" --benchmark_filter=NONE > /dev/null 2>&1
store=$work/big_store.bin
size=$(stat -c %s "$store")
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
echo "big store: $size bytes"

median_ms() {  # median of hyperfine's runs, in ms
  python3 -c 'import json,sys; print("%.1f" % (json.load(open(sys.argv[1]))["results"][0]["median"]*1000))' "$1"
}
peak_kb() {  # highest resident set of five runs
  local best=0 kb
  for _ in 1 2 3 4 5; do
    kb=$(/usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1)
    (( kb > best )) && best=$kb
  done
  echo "$best"
}

mono_line=$(mono "$peer" time "$store" 5)
mono_ms=$(python3 -c 'import sys,re; d=dict(re.findall(r"(\w+)=([\d.]+)", sys.argv[1])); print("%.1f" % ((float(d["load_us"])+float(d["save_us"]))/1000))' "$mono_line")
echo "reference formatter, in-process load + save: $mono_ms ms ($mono_line)"

for b in "$bin" ${other:+"$other"}; do
  hyperfine -N --warmup 3 --runs 30 --export-json "$work/h.json" \
    "$b/tile-meadow-save convert $store $work/out.bin" > /dev/null 2>&1
  cmp -s "$store" "$work/out.bin" || { echo "FAIL: $b's convert changed the bytes" >&2; exit 1; }
  ms=$(median_ms "$work/h.json")
  kb=$(peak_kb "$b/tile-meadow-save" convert "$store" "$work/out.bin")
  python3 -c 'import sys; ms,kb,size,mono=float(sys.argv[2]),int(sys.argv[3]),int(sys.argv[4]),float(sys.argv[5]); print("%s: convert %.1f ms median (%.1f%% of the reference round trip, goal <= 5%%), peak %.1f MB = %.1fx the file (goal <= 4x)" % (sys.argv[1], ms, 100*ms/mono, kb/1024, kb*1024/size))' \
    "$b" "$ms" "$kb" "$size" "$mono_ms"
done

game=$work/game_store.bin
mono_game=$(mono "$peer" time "$game" 2000)
for b in "$bin" ${other:+"$other"}; do
  ours=$("$b/bench_save" --benchmark_filter='Binary(Load|Save)/0$' --benchmark_min_time=0.2 --benchmark_format=json 2> /dev/null |
    python3 -c 'import json,sys; print(sum(x["real_time"] for x in json.load(sys.stdin)["benchmarks"]))')
  python3 -c 'import sys,re; d=dict(re.findall(r"(\w+)=([\d.]+)", sys.argv[2])); ref=float(d["load_us"])+float(d["save_us"]); ours=float(sys.argv[3]); print("%s: game store load + save %.2f us, reference %.2f us: %.1fx faster (goal >= 10x)" % (sys.argv[1], ours, ref, ref/ours))' \
    "$b" "$mono_game" "$ours"
done
