#!/usr/bin/env bash
# How much the game costs while nobody touches it: starts it in a window under Xvfb on a level,
# lets it settle, then samples its CPU time (utime + stime from /proc) over a window of seconds
# and prints the share of one core and its memory (resident, proportional and anonymous).
#
#   tools/measure-idle.sh [--game BIN] [--settle S] [--seconds S] [--rounds N] [--cpus LIST]
#                         [--no-peers] [--farm] [--click X,Y]... [-- GAME ARGS...]
#
# A fresh data folder starts on level 6 under the daily reward; the tool taps (xdotool) its
# Collect and the coins' Claim, so the level is on screen, then waits --settle seconds (6).
# --farm taps the Farm button after that. --click replaces the taps with your own (window
# pixels from the top left, 2 s apart); --no-taps taps nothing (e.g. the cost of play:
# "--no-taps -- --start-level 5 --autoplay"). GAME ARGS default to "--start-level 5".
# The renderer is chosen the usual way, e.g.
#   SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 tools/measure-idle.sh
#
# The desktop's own games gnome-mahjongg and gnome-mines, when installed (Debian packages of
# those names), are measured beside it in the same rounds: each program on a virtual display of
# its own of the same size, all at the same time, so the machine's load is the same for all and
# the ratios hold. They are only started, sampled from /proc and stopped. --no-peers leaves them
# out. --cpus pins every program to those CPUs (a taskset list such as 2,3: the machine may be
# shared). --rounds N (3) repeats the whole and prints min/median/max of each figure.
#
# Prints one line per program and round, then per program:
#   <name>: cpu <min/median/max % of a core> rss <MB> pss <MB> anon <MB> (medians)
# KEEP_WORK=1 keeps the data folder and game.log; with "-- --start-level 5 --verbose" the log
# names what keeps the window stepping and, at the end, what each rest woke for ("Rests: ...").
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
game="$here/build/bin/tile-meadow"
settle=6
seconds=20
rounds=3
cpus=""
peers=1
args=(--start-level 5)
clicks=(360,955 360,877)
own=()
notaps=0
while [ $# -gt 0 ]; do
    case "$1" in
        --farm) clicks+=(500,1235); shift ;;
        --no-taps) notaps=1; shift ;;
        --no-peers) peers=0; shift ;;
        --click) own+=("$2"); shift 2 ;;
        --game) game=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --cpus) cpus=$2; shift 2 ;;
        --) shift; args=("$@"); break ;;
        *) echo "unknown argument '$1'" >&2; exit 2 ;;
    esac
done
[ -x "$game" ] || { echo "no game at $game (give --game)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (apt-get install xvfb)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "xdotool is missing (apt-get install xdotool)" >&2; exit 2; }
if [ ${#own[@]} -gt 0 ]; then clicks=("${own[@]}"); fi
if [ "$notaps" = 1 ]; then clicks=(); fi
[ -n "$cpus" ] && ! command -v taskset >/dev/null && { echo "taskset is missing (util-linux)" >&2; exit 2; }

# The peers: Debian puts games in /usr/games, which is not always on PATH.
peer_names=()
peer_bins=()
if [ "$peers" = 1 ]; then
    for p in gnome-mahjongg gnome-mines; do
        bin=$(PATH="$PATH:/usr/games" command -v "$p" || true)
        if [ -n "$bin" ]; then
            peer_names+=("$p")
            peer_bins+=("$bin")
        fi
    done
    command -v dbus-run-session >/dev/null || { peer_names=(); peer_bins=(); }
fi

work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] && echo "kept $work" >&2 || rm -rf "$work"' EXIT

# Runs inside a virtual display: the program in the background, so its own pid is known; taps,
# settles, samples, stops. Writes "<name> <cpu %> <rss kB> <pss kB> <anon kB>" to its result file.
cat >"$work/inner.sh" <<'INNER'
#!/usr/bin/env bash
set -u
name=$1 out=$2 log=$3 settle=$4 seconds=$5 clicks=$6 cpus=$7
shift 7
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
"${pin[@]}" "$@" >"$log" 2>&1 &
pid=$!
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
sleep 3
for c in $clicks; do
    xdotool mousemove "${c%,*}" "${c#*,}" click 1
    sleep 2
done
sleep "$settle"
kill -0 "$pid" 2>/dev/null || { echo "$name ended early; its log:" >&2; cat "$log" >&2; exit 1; }
t0=$(ticks)
s0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks)
s1=$(date +%s.%N)
rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status")
pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")
anon=$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup")
kill -TERM "$pid"
wait "$pid" 2>/dev/null || true
hz=$(getconf CLK_TCK)
awk -v n="$name" -v t0="$t0" -v t1="$t1" -v s0="$s0" -v s1="$s1" -v hz="$hz" -v rss="$rss" -v pss="$pss" \
    -v anon="$anon" 'BEGIN { printf "%s %.3f %d %d %d\n", n, 100 * (t1 - t0) / hz / (s1 - s0), rss, pss, anon }' >"$out"
INNER
chmod +x "$work/inner.sh"

screen="-screen 0 720x1280x24"
# The i-th peer starts 2 (i + 1) s after the game and skips its taps: it settles that much less.
peer_settle() {
    local s=$((settle + 2 * ${#clicks[@]} - 2 * ($1 + 1)))
    echo $((s < 0 ? 0 : s))
}
for ((round = 1; round <= rounds; ++round)); do
    pids=()
    rm -rf "$work/data"
    mkdir -p "$work/data"
    xvfb-run -a -s "$screen" "$work/inner.sh" tile-meadow "$work/r$round-tile-meadow" "$work/game.log" \
        "$settle" "$seconds" "${clicks[*]}" "$cpus" \
        "$game" --seed 7 --data-dir "$work/data" --window 720x1280 "${args[@]}" &
    pids+=($!)
    for i in "${!peer_names[@]}"; do
        # Apart by a moment: two virtual displays started at once may pick the same number.
        sleep 2
        # The peers wait for the game's taps too, so all are sampled over the same seconds.
        xvfb-run -a -s "$screen" dbus-run-session "$work/inner.sh" "${peer_names[$i]}" \
            "$work/r$round-${peer_names[$i]}" "$work/${peer_names[$i]}.log" \
            "$(peer_settle "$i")" "$seconds" "" "$cpus" "${peer_bins[$i]}" \
            >/dev/null 2>&1 &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || true; done
    for f in "$work"/r$round-*; do
        [ -f "$f" ] && awk '{printf "round %d: %s cpu=%.2f%% rss=%.1fMB pss=%.1fMB anon=%.1fMB\n", r, $1, $2, $3/1024, $4/1024, $5/1024}' r="$round" "$f"
    done
done
grep -m1 "Display:" "$work/game.log" >&2 || true
cat "$work"/r*-* 2>/dev/null | python3 -c '
import statistics, sys
rows = {}
for line in sys.stdin:
    name, cpu, rss, pss, anon = line.split()
    rows.setdefault(name, []).append((float(cpu), int(rss) / 1024, int(pss) / 1024, int(anon) / 1024))
for name in sorted(rows, key=lambda n: n != "tile-meadow"):
    r = rows[name]
    cpu = sorted(x[0] for x in r)
    med = lambda i: statistics.median(x[i] for x in r)
    print("%s: cpu %.2f/%.2f/%.2f %% of a core (min/median/max of %d) rss %.1f MB pss %.1f MB anon %.1f MB" % (
        name, cpu[0], statistics.median(cpu), cpu[-1], len(r), med(1), med(2), med(3)))
'
