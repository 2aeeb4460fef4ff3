#!/usr/bin/env bash
# How the game copes with a save that owns very many pets, side by side with one that owns none:
#   load   a headless start that reads the save and draws one frame (--frames 1), wall time;
#   play   a headless bot run of three levels from the save (--autoplay --levels 3), wall time;
#   farm   the farm in a window under Xvfb for --seconds, from --perf-log: frames per second, the
#          work of a frame (update, tasks, animation and render with Present) and the worst
#          99th-percentile frame interval of a second (the farm walks at most 40 of the pets).
# Each figure is min/median/max over --rounds runs on a fresh copy of the save.
#
#   tools/measure-many-pets.sh [--game BIN] [--pets N] [--rounds N] [--seconds S] [--cores LIST]
#                              [--no-window]
#
# --pets defaults to 100000, --rounds to 3, --seconds to 10; --cores pins the game with taskset.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
game="$here/build/bin/tile-meadow"
pets=100000
rounds=3
seconds=10
cores=
window=1
while [ $# -gt 0 ]; do
    case "$1" in
        --game) game=$2; shift 2 ;;
        --pets) pets=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        --no-window) window=0; shift ;;
        *) echo "unknown argument '$1'" >&2; exit 2 ;;
    esac
done
save="$(dirname "$game")/tile-meadow-save"
[ -x "$game" ] || { echo "no game at $game (give --game)" >&2; exit 2; }
[ -x "$save" ] || { echo "no tile-meadow-save beside the game ($save)" >&2; exit 2; }
command -v python3 >/dev/null || { echo "python3 is missing" >&2; exit 2; }
if [ "$window" = 1 ]; then
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null || { echo "$tool is missing (or give --no-window)" >&2; exit 2; }
    done
fi
pin=()
if [ -n "$cores" ]; then pin=(taskset -c "$cores"); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Two data folders past the farm's gate, today's reward taken: one with no pets, one with $pets.
for n in 0 "$pets"; do
    dir="$work/save-$n"
    mkdir -p "$dir"
    "$game" --headless --seed 7 --data-dir "$dir" --start-level 12 --frames 150 >"$work/make.log" 2>&1
    "$save" dump "$dir/GameData.dat" >"$work/game.json"
    "$here/tools/pets-save.py" "$work/game.json" "$work/game.json" --pets "$n" --daily-taken
    "$save" convert "$work/game.json" "$dir/GameData.dat"
    rm -f "$dir"/*.lock
done
echo "save with $pets pets: $(stat -c %s "$work/save-$pets/GameData.dat") bytes"

fresh() {  # a copy of save-$1 to run on
    rm -rf "$work/run"
    cp -r "$work/save-$1" "$work/run"
}
seconds_of() {  # wall time of a command, in seconds
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >"$work/run.log" 2>&1 || { echo "failed: $*" >&2; tail -5 "$work/run.log" >&2; exit 1; }
    t1=$(date +%s.%N)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f\n", b - a }'
}
summary() {  # name file-of-numbers unit
    python3 - "$@" <<'PY'
import statistics, sys
v = sorted(float(x) for x in open(sys.argv[2]).read().split())
print("  %-28s %s/%s/%s %s" % (sys.argv[1], *("%.3g" % x for x in (v[0], statistics.median(v), v[-1])), sys.argv[3]))
PY
}

for n in 0 "$pets"; do
    echo "$n pets (min/median/max of $rounds):"
    : >"$work/load" && : >"$work/play"
    for ((i = 0; i < rounds; i++)); do
        fresh "$n"
        seconds_of "${pin[@]}" "$game" --headless --seed 7 --data-dir "$work/run" --frames 1 >>"$work/load"
        fresh "$n"
        seconds_of "${pin[@]}" "$game" --headless --seed 7 --data-dir "$work/run" --autoplay --levels 3 >>"$work/play"
    done
    summary "load, first frame" "$work/load" s
    summary "play three levels" "$work/play" s
    grep -m1 "^autoplay:" "$work/run.log" | sed 's/^/  /'
    [ "$window" = 1 ] || continue
    cat >"$work/inner.sh" <<'EOF'
#!/usr/bin/env bash
set -u
seconds=$1
shift
"$@" >/dev/null 2>&1 &
pid=$!
sleep 3
xdotool mousemove 500 1235 click 1
sleep "$seconds"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
EOF
    chmod +x "$work/inner.sh"
    : >"$work/fps" && : >"$work/work" && : >"$work/p99"
    for ((i = 0; i < rounds; i++)); do
        fresh "$n"
        xvfb-run -a -s "-screen 0 720x1280x24" "$work/inner.sh" "$seconds" "${pin[@]}" "$game" --seed 7 \
            --data-dir "$work/run" --window 720x1280 --perf-log "$work/perf.csv"
        # The seconds after the farm opened and settled: skip the first four lines.
        awk -F, -v w="$work" 'NR > 5 { f += $3; m += $8 + $9 + $10 + $11; if ($6 > p) p = $6; n++ }
            END { if (n) { print f / n >> (w "/fps"); print m / n >> (w "/work"); print p >> (w "/p99") } }' \
            "$work/perf.csv"
    done
    summary "farm frames per second" "$work/fps" fps
    summary "farm work per frame" "$work/work" ms
    summary "farm 99th percentile interval" "$work/p99" ms
done
