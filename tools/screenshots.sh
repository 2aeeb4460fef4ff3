#!/usr/bin/env bash
# Regenerates the pictures in docs/: the game draws them itself in a window on a virtual display
# (Xvfb) and saves its last frame. Each picture starts from an empty data folder, with a fixed
# seed, and lets the autoplay bot bring the screen to the moment shown.
#
#   tools/screenshots.sh [path/to/tile-meadow]    (default: the newest build/bin/tile-meadow or build/*/bin/tile-meadow)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
game="${1:-}"
if [ -z "$game" ]; then
  game="$(ls -t "$root"/build/bin/tile-meadow "$root"/build/*/bin/tile-meadow 2>/dev/null | head -n1 || true)"
fi
if [ -z "$game" ] || [ ! -x "$game" ]; then
  echo "screenshots: no tile-meadow binary; build one or pass its path" >&2
  exit 1
fi
command -v xvfb-run >/dev/null || { echo "screenshots: xvfb-run is missing (tools/deps.sh)" >&2; exit 1; }

out="$root/docs"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy

# shot NAME ARGS...: one run of the game, its last frame saved as docs/NAME.png.
shot() {
  local name="$1"
  shift
  rm -rf "$work/data"
  mkdir -p "$work/data"
  # Room for the widest and the tallest window asked for with --window.
  xvfb-run -a -s "-screen 0 1920x1400x24" \
    "$game" --seed 7 --data-dir "$work/data" --screenshot "$out/$name.png" "$@" >"$work/$name.log" 2>&1 || {
    echo "screenshots: $name failed; its log:" >&2
    tail -n 20 "$work/$name.log" >&2
    exit 1
  }
  [ -s "$out/$name.png" ] || { echo "screenshots: $name saved no picture" >&2; exit 1; }
  echo "docs/$name.png"
}

# A mid-size loop level ("Cottage", 54 tiles in several layers; index 15 in the curve's order).
level=15
# The start-up scene, a few frames in (it hands over to the game scene after 0.6 s).
shot startup --frames 12
# A level in play with a few tiles in the tray.
shot level --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
# The settings popup open over the level.
shot settings --start-level "$level" --autoplay-stop-at settings --frames 3000
# The result popup after the bot cleared the level.
shot result --start-level "$level" --autoplay-stop-at result --frames 20000
# The game-over popup after the bot filled the tray with no triple.
shot gameover --start-level "$level" --autoplay-stop-at gameover --frames 6000
# A level just dealt: nothing to undo yet, so the undo button is drawn greyed.
shot boosters --start-level "$level" --frames 200

# Feedback moments: a covered tile refusing a tap (mid-shake), the tray nearly full (five picks
# of different icons leave two glowing slots) and the win's confetti over the result popup.
shot blocked --start-level "$level" --autoplay-stop-at blocked --frames 3000
shot tray_warning --start-level "$level" --autoplay-stop-at picks:5 --frames 3000
shot celebration --start-level "$level" --autoplay-stop-at result --frames 20000
shot first_level --start-level 0 --frames 200

# The same level on the screen shapes the game must hold: phones from 9:16 to 9:21, a 3:4
# tablet and a 16:9 desktop window.
shot fit-9x16 --window 720x1280 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot fit-9x19.5 --window 540x1170 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot fit-9x21 --window 540x1260 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot fit-3x4 --window 900x1200 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot fit-16x9 --window 1280x720 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000

# Revive pressed at the game over with no advertisement ready: the toast over the popup.
shot toast --start-level "$level" --autoplay-stop-at revive --ads-fail-rate 1 --frames 6000
# Revive pressed with one ready: the local advertisement's card.
shot ad --start-level "$level" --autoplay-stop-at revive --ads-fail-rate 0 --frames 6000
