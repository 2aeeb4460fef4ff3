#!/usr/bin/env bash
# How much the game costs while nobody touches it: starts it in a window under Xvfb on a level,
# lets it settle, then samples its CPU time (utime + stime from /proc) over a window of seconds
# and prints the share of one core and the resident memory.
#
#   tools/measure-idle.sh [--game BIN] [--settle S] [--seconds S] [--farm] [--click X,Y]...
#                         [-- GAME ARGS...]
#
# A fresh data folder starts on level 6 under the daily reward; the tool taps (xdotool) its
# Collect and the coins' Claim, so the level is on screen, then waits --settle seconds (6).
# --farm taps the Farm button after that. --click replaces the taps with your own (window
# pixels from the top left, 2 s apart); --no-taps taps nothing (e.g. the cost of play:
# "--no-taps -- --start-level 5 --autoplay"). GAME ARGS default to "--start-level 5".
# The renderer is chosen the usual way, e.g.
#   SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 tools/measure-idle.sh
# Prints: cpu=<share of one core in %> rss=<resident MB>. KEEP_WORK=1 keeps the data folder and
# game.log; with "-- --start-level 5 --verbose" the log names what keeps the window stepping.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
game="$here/build/bin/tile-meadow"
settle=6
seconds=20
args=(--start-level 5)
clicks=(360,955 360,877)
own=()
notaps=0
while [ $# -gt 0 ]; do
    case "$1" in
        --farm) clicks+=(500,1235); shift ;;
        --no-taps) notaps=1; shift ;;
        --click) own+=("$2"); shift 2 ;;
        --game) game=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --) shift; args=("$@"); break ;;
        *) echo "unknown argument '$1'" >&2; exit 2 ;;
    esac
done
[ -x "$game" ] || { echo "no game at $game (give --game)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "xdotool is missing (apt-get install xdotool)" >&2; exit 2; }
if [ ${#own[@]} -gt 0 ]; then clicks=("${own[@]}"); fi
if [ "$notaps" = 1 ]; then clicks=(); fi

work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] && echo "kept $work" >&2 || rm -rf "$work"' EXIT
mkdir -p "$work/data"

# Runs inside the virtual display: the game in the background, so its own pid is known.
cat >"$work/inner.sh" <<'EOF'
#!/usr/bin/env bash
set -u
work=$1 settle=$2 seconds=$3 game=$4 clicks=$5
shift 5
"$game" --seed 7 --data-dir "$work/data" --window 720x1280 "$@" >"$work/game.log" 2>&1 &
pid=$!
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep 3
for c in $clicks; do
    xdotool mousemove "${c%,*}" "${c#*,}" click 1
    sleep 2
done
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "the game ended early; its log:" >&2; cat "$work/game.log" >&2; exit 1; }
t0=$(ticks)
s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks)
s1=$(date +%s.%N)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
awk -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" -v rss="$rss" \
    'BEGIN { printf "cpu=%.2f%% rss=%.0fMB\n", 100 * (t1 - t0) / hz / (s1 - s0), rss / 1024 }'
grep -m1 "Display:" "$work/game.log" >&2 || true
EOF
chmod +x "$work/inner.sh"
xvfb-run -a -s "-screen 0 720x1280x24" "$work/inner.sh" "$work" "$settle" "$seconds" "$game" "${clicks[*]}" \
    "${args[@]}"
