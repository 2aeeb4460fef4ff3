#!/usr/bin/env bash
# Start-up time of the game in a window on the software renderer: process start to its first
# frame on screen, and to the first frame in which a level takes taps (--quit-when-playable;
# this one includes about 0.93 s of game time: the start-up scene's 0.6 s and the board's
# fade-in). N runs on a virtual display (Xvfb), each on an empty data folder; prints every run
# and min/median/max. The sound and picture cache is a folder of its own: "cold" empties it
# before every run (a first start), "warm" fills it once and keeps it (every later start).
#
# Every program is also timed from its start to its first window mapped on the display (the
# X server's word, the same for any program), and the desktop's own games gnome-mahjongg and
# gnome-mines, when installed (Debian packages), are timed so in the same rounds, one after
# the other, on the same pinned CPUs: started, their window seen, stopped. -p leaves them out.
#
#   tools/measure-startup.sh [-n RUNS] [-c CPUS] [-m cold|warm|both] [-p] [path/to/tile-meadow]
#
# -c pins every program to those CPUs (taskset list, e.g. 0,1 for two cores).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs=10
cpus=""
mode=both
peers=1
while getopts "n:c:m:p" opt; do
  case "$opt" in
    n) runs="$OPTARG" ;;
    c) cpus="$OPTARG" ;;
    m) mode="$OPTARG" ;;
    p) peers=0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
game="${1:-$root/build/bin/tile-meadow}"
[ -x "$game" ] || { echo "measure-startup: no game at $game" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "measure-startup: xvfb-run is missing (tools/deps.sh)" >&2; exit 1; }

peer_list=()
if [ "$peers" = 1 ] && command -v dbus-run-session >/dev/null; then
  for p in gnome-mahjongg gnome-mines; do
    bin=$(PATH="$PATH:/usr/games" command -v "$p" || true)
    [ -n "$bin" ] && peer_list+=("$p=$bin")
  done
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy XDG_CACHE_HOME="$work/cache"
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")

# One display for all runs, so its own start-up is not counted; the peers' desktop bus is
# started once for all their runs too.
bus=()
command -v dbus-run-session >/dev/null && bus=(dbus-run-session --)
xvfb-run -a -s "-screen 0 720x1280x24" "${bus[@]}" python3 - "$game" "$runs" "$mode" "$work" \
  "${#peer_list[@]}" "${peer_list[@]}" "${pin[@]}" <<'PY' 2>/dev/null
import ctypes, ctypes.util, os, select, shutil, signal, statistics, subprocess, sys, time
game, runs, mode, work = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
npeers = int(sys.argv[5])
peers = [p.split("=", 1) for p in sys.argv[6:6 + npeers]]
pin = sys.argv[6 + npeers:]
cache = os.environ["XDG_CACHE_HOME"]

# The X server tells of every window mapped on its root: the moment a program shows itself.
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x.XPending.argtypes = [ctypes.c_void_p]
x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x.XConnectionNumber.argtypes = [ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("measure-startup: no X display")
SUBSTRUCTURE_NOTIFY, MAP_NOTIFY = 1 << 19, 19
x.XSelectInput(display, x.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY)
x.XFlush(display)
event = (ctypes.c_long * 24)()

def drain():
    while x.XPending(display):
        x.XNextEvent(display, event)

def mapped(deadline):
    """Waits for a top-level, not override-redirect window to be mapped; its time or None."""
    fd = x.XConnectionNumber(display)
    while time.monotonic() < deadline:
        while x.XPending(display):
            x.XNextEvent(display, event)
            raw = ctypes.cast(event, ctypes.POINTER(ctypes.c_int))
            # XMapEvent: type at 0, override_redirect at byte 48.
            if raw[0] == MAP_NOTIFY and raw[12] == 0:
                return time.monotonic()
        select.select([fd], [], [], 0.005)
    return None

def once():
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    drain()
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

def game_window():
    """Start to the game's window mapped (a run of its own, so the pipe does not hold it up)."""
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(data)
    drain()
    start = time.monotonic()
    p = subprocess.Popen(pin + [game, "--seed", "7", "--data-dir", data, "--quit-when-playable"],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = mapped(start + 20)
    p.wait()
    return None if shown is None else (shown - start) * 1000

def peer_window(binary):
    drain()
    start = time.monotonic()
    p = subprocess.Popen(pin + [binary], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shown = mapped(start + 20)
    p.send_signal(signal.SIGTERM)
    try:
        p.wait(5)
    except subprocess.TimeoutExpired:
        p.kill()
        p.wait()
    return None if shown is None else (shown - start) * 1000

def line(what, times):
    times = [t for t in times if t is not None]
    if not times:
        return "%s: no window seen" % what
    return "%s: min/median/max %.0f/%.0f/%.0f ms over %d runs (%s)%s" % (
        what, min(times), statistics.median(times), max(times), len(times), " ".join("%.0f" % t for t in times),
        ", pinned to CPUs " + pin[2] if pin else "")

for m in (["cold", "warm"] if mode == "both" else [mode]):
    shutil.rmtree(cache, ignore_errors=True)
    if m == "warm":
        once()
        for _, binary in peers:
            peer_window(binary)  # their first start fills the system's caches as ours does
    firsts, readies, windows = [], [], []
    peer_times = {name: [] for name, _ in peers}
    for _ in range(runs):
        if m == "cold":
            shutil.rmtree(cache, ignore_errors=True)
        first, ready = once()
        firsts.append(first)
        readies.append(ready)
        if m == "cold":
            shutil.rmtree(cache, ignore_errors=True)
        windows.append(game_window())
        for name, binary in peers:
            peer_times[name].append(peer_window(binary))
    print(line("%s cache, first frame" % m, firsts))
    print(line("%s cache, first interactive frame" % m, readies))
    print(line("%s cache, window mapped" % m, windows))
    for name, _ in peers:
        print(line("%s: %s, window mapped" % (m, name), peer_times[name]))
PY
