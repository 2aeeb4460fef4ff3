#!/usr/bin/env bash
# Memory of the game in play in a window under Xvfb: the largest level, and the farm with a
# number of pets walking. Each round starts the game on a fresh data folder whose player took
# today's reward, lets it settle, then reads /proc/PID/smaps_rollup and /proc/PID/status.
#
#   tools/measure-memory.sh [--game BIN] [--rounds N] [--settle S] [--pets N] [--level N]
#                           [--only level|farm] [--cores LIST]
#
# --level is the level shown (40, the largest board); --pets the pets on the farm (30), made in
# the save with tile-meadow-save; --cores pins the game with taskset (e.g. 11,12). Prints one
# line per round and then min/median/max of each figure, in MB:
#   rss (resident), pss (proportional: shared pages divided among their users), anon
#   (anonymous: heap and pictures), peak (VmHWM, the highest resident since the start).
# SDL_RENDER_DRIVER and the like choose the renderer as usual.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
game="$here/build/bin/tile-meadow"
rounds=3
settle=8
pets=30
level=40
only=
cores=
while [ $# -gt 0 ]; do
    case "$1" in
        --game) game=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        --pets) pets=$2; shift 2 ;;
        --level) level=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --cores) cores=$2; shift 2 ;;
        *) echo "unknown argument '$1'" >&2; exit 2 ;;
    esac
done
save="$(dirname "$game")/tile-meadow-save"
[ -x "$game" ] || { echo "no game at $game (give --game)" >&2; exit 2; }
[ -x "$save" ] || { echo "no tile-meadow-save beside the game ($save)" >&2; exit 2; }
for tool in xvfb-run xdotool python3; do
    command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A data folder at level $2 whose player took today's reward and owns $3 pets.
make_save() {
    local dir=$1 at=$2 count=$3
    rm -rf "$dir"
    mkdir -p "$dir"
    "$game" --headless --seed 7 --data-dir "$dir" --start-level "$at" --frames 150 >"$work/make.log" 2>&1
    "$save" dump "$dir/GameData.dat" >"$work/game.json"
    "$here/tools/pets-save.py" "$work/game.json" "$work/game.json" --pets "$count" --daily-taken
    "$save" convert "$work/game.json" "$dir/GameData.dat"
    rm -f "$dir"/*.lock
}

cat >"$work/inner.sh" <<'EOF'
#!/usr/bin/env bash
set -u
dir=$1 settle=$2 clicks=$3 pin=$4
shift 4
if [ -n "$pin" ]; then set -- taskset -c "$pin" "$@"; fi
"$@" --seed 7 --data-dir "$dir" --window 720x1280 >"$dir/../game.log" 2>&1 &
pid=$!
sleep 3
for c in $clicks; do
    xdotool mousemove "${c%,*}" "${c#*,}" click 1
    sleep 2
done
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "the game ended early; its log:" >&2; cat "$dir/../game.log" >&2; exit 1; }
field() { awk -v f="$1" '$1 == f {print $2}' "$2"; }
r=/proc/$pid/smaps_rollup s=/proc/$pid/status
echo "$(field Rss: $r) $(field Pss: $r) $(field Anonymous: $r) $(field VmHWM: $s)"
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
EOF
chmod +x "$work/inner.sh"

measure() {  # name start-level pets clicks...
    local name=$1 at=$2 count=$3 clicks=$4 i
    : >"$work/$name.txt"
    for ((i = 1; i <= rounds; i++)); do
        make_save "$work/run/data" "$at" "$count"
        xvfb-run -a -s "-screen 0 720x1280x24" "$work/inner.sh" "$work/run/data" "$settle" "$clicks" "$cores" \
            "$game" --start-level "$at" >>"$work/$name.txt"
        tail -1 "$work/$name.txt" | awk -v n="$name" -v i="$i" \
            '{printf "%s round %d: rss=%.1f pss=%.1f anon=%.1f peak=%.1f MB\n", n, i, $1/1024, $2/1024, $3/1024, $4/1024}'
    done
    python3 - "$name" "$work/$name.txt" <<'PY'
import statistics, sys
rows = [list(map(float, l.split())) for l in open(sys.argv[2]) if l.strip()]
out = []
for i, k in enumerate(["rss", "pss", "anon", "peak"]):
    v = sorted(r[i] / 1024 for r in rows)
    out.append("%s=%.1f/%.1f/%.1f" % (k, v[0], statistics.median(v), v[-1]))
print("%s (min/median/max MB of %d): %s" % (sys.argv[1], len(rows), " ".join(out)))
PY
}

mkdir -p "$work/run"
[ "$only" = farm ] || measure "level$level" "$level" 0 ""
# The farm opens at level 11; the Farm tab sits at the bottom right.
[ "$only" = level ] || measure "farm-$pets-pets" 12 "$pets" "500,1235"
