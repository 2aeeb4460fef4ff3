#!/usr/bin/env bash
# Start-up time of the game in a window on the software renderer: process start to its first
# frame on screen, and to the first frame in which a level takes taps (--quit-when-playable;
# this one includes about 0.93 s of game time: the start-up scene's 0.6 s and the board's
# fade-in). N runs on a virtual display (Xvfb), each on an empty data folder; prints every run
# and the median. The sound and picture cache is a
# folder of its own: "cold" empties it before every run (a first start), "warm" fills it once
# and keeps it (every later start).
#
#   tools/measure-startup.sh [-n RUNS] [-c CPUS] [-m cold|warm|both] [path/to/tile-meadow]
#
# -c pins the game to those CPUs (taskset list, e.g. 0,1 for two cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=10
cpus=""
mode=both
while getopts "n:c:m:" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    c) cpus="$OPTARG" ;;
    m) mode="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
game="${1:-$root/build/bin/tile-meadow}"
[ -x "$game" ] || { echo "measure-startup: no game at $game" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "measure-startup: xvfb-run is missing (tools/deps.sh)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy XDG_CACHE_HOME="$work/cache"
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# One display for all runs, so its own start-up is not counted.
xvfb-run -a -s "-screen 0 1280x1024x24" python3 - "$game" "$runs" "$mode" "$work" "${pin[@]}" <<'PY'
import os, shutil, statistics, subprocess, sys, time
game, runs, mode, work, pin = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5:]
cache = os.environ["XDG_CACHE_HOME"]

def once():
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    start = time.monotonic()
    p = subprocess.Popen(pin + [game, "--seed", "7", "--data-dir", data, "--quit-when-playable"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = ready = None
    for line in p.stdout:
        if line.startswith("first frame"):
            first = (time.monotonic() - start) * 1000
        elif line.startswith("first interactive frame"):
            ready = (time.monotonic() - start) * 1000
    p.wait()
    if first is None or ready is None:
        sys.exit("measure-startup: the game quit without reaching a level (exit %d)" % p.returncode)
    return first, ready

for m in (["cold", "warm"] if mode == "both" else [mode]):
    shutil.rmtree(cache, ignore_errors=True)
    if m == "warm":
        once()
    firsts, readies = [], []
    for _ in range(runs):
        if m == "cold":
            shutil.rmtree(cache, ignore_errors=True)
        first, ready = once()
        firsts.append(first)
        readies.append(ready)
    where = ", pinned to CPUs " + pin[2] if pin else ""
    for what, times in (("first frame", firsts), ("first interactive frame", readies)):
        print("%s cache, %s: median %.0f ms over %d runs (%s)%s" % (
            m, what, statistics.median(times), runs, " ".join("%.0f" % t for t in times), where))
PY
