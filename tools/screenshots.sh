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
  if [ "${keep_data:-0}" != 1 ]; then
    rm -rf "$work/data"
    mkdir -p "$work/data"
  fi
  # Room for the widest and the tallest window asked for with --window. The pictures are those of
  # a machine with a GPU: OpenGL, even where Xvfb's OpenGL draws in software and the game would
  # take its software renderer (whose scaled pictures differ in the last bits).
  xvfb-run -a -s "-screen 0 1920x1400x24" \
    "$game" --renderer accelerated --seed 7 --data-dir "$work/data" --screenshot "$out/$name.png" "$@" >"$work/$name.log" 2>&1 || {
    echo "screenshots: $name failed; its log:" >&2
    tail -n 20 "$work/$name.log" >&2
    exit 1
  }
  [ -s "$out/$name.png" ] || { echo "screenshots: $name saved no picture" >&2; exit 1; }
  echo "docs/$name.png"
}

# daily_taken: a fresh data folder whose player took today's daily reward already, for the
# pictures of moments the daily reward's own popup would otherwise cover as it opens by itself.
daily_taken() {
  rm -rf "$work/data"
  mkdir -p "$work/data"
  "$game" --headless --seed 7 --data-dir "$work/data" --frames 60 >"$work/daily.log" 2>&1
  local save="$(dirname "$game")/tile-meadow-save" today
  "$save" convert "$work/data/GameData.dat" "$work/data/game.json"
  today="$(sed -n '/"BeginDateIndexGotReward"/,/"value"/ s/.*"value": \([0-9]*\).*/\1/p' "$work/data/game.json")"
  sed -i "/\"LastDateIndexGotReward\"/,/\"value\"/ s/\"value\": [0-9]*/\"value\": $today/" "$work/data/game.json"
  "$save" convert "$work/data/game.json" "$work/data/GameData.dat"
  rm -f "$work/data/game.json"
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
# The second level, the first with covered tiles, and its line on how they open.
shot second_level --start-level 1 --frames 75

# The same level on the screen shapes the game must hold: phones from 9:16 to 9:21, a 3:4
# tablet and a 16:9 desktop window.
shot fit-9x16 --window 720x1280 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot fit-9x19.5 --window 540x1170 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot fit-9x21 --window 540x1260 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot fit-3x4 --window 900x1200 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot fit-16x9 --window 1280x720 --start-level "$level" --autoplay-stop-at picks:4 --frames 3000

# The developer's tools: the frame-rate label and the performance overlay over a level in play,
# and the debug panel (opened in the game by six quick taps on the top-left corner, or F12).
shot overlay --perf-overlay --start-level "$level" --autoplay-stop-at picks:4 --frames 3000
shot debug_panel --debug-panel --start-level "$level" --frames 200
# The time challenge: its button with the one-time hint on a level just dealt, the countdown with
# its bar a few picks into an accepted challenge, and the second-chance popup once one taken late
# in the level has run out.
daily_taken
keep_data=1 shot challenge_offer --start-level "$level" --frames 200
shot challenge --start-level "$level" --autoplay-stop-at challenge --frames 3000
shot challenge_more_time --start-level "$level" --autoplay-stop-at more-time --frames 30000

# Revive pressed at the game over with no advertisement ready: the toast over the popup.
shot toast --start-level "$level" --autoplay-stop-at revive --ads-fail-rate 1 --frames 6000
# Revive pressed with one ready: the local advertisement's card.
shot ad --start-level "$level" --autoplay-stop-at revive --ads-fail-rate 0 --frames 6000

# The rewards: the lucky wheel mid-spin, the wheel's reward waiting in the gift popup, and the
# daily reward as it opens by itself after the level is dealt.
shot spin_wheel --start-level "$level" --autoplay-stop-at spinning --frames 3000
shot spin_reward --start-level "$level" --autoplay-stop-at spin-reward --frames 3000
shot daily_reward --start-level "$level" --autoplay-stop-at daily --frames 3000
# Reminders and rating: the rating prompt at its first level, and the reminder question.
daily_taken
keep_data=1 shot rate_prompt --start-level 7 --autoplay --autoplay-stop-at-rate --frames 3000
shot reminder_question --start-level 1 --autoplay --autoplay-stop-at-reminders --frames 3000
# The hearts leaderboard on a score server of its own with a dozen players on it: the popup for a
# player outside the best ten (their row below the ten), and the name question of a first sign-in.
scores="$(dirname "$game")/tile-meadow-scores"
if [ -x "$scores" ]; then
  # The dozen players are made up on the spot, their hearts too: the bound on reports stays off.
  "$scores" --listen 127.0.0.1:0 --db "$work/board.db" --no-report-bound >"$work/scores.out" 2>"$work/scores.log" &
  scores_pid=$!
  trap 'kill "$scores_pid" 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 100); do grep -q Listening "$work/scores.out" 2>/dev/null && break; sleep 0.05; done
  port="$(sed -n 's/^Listening on .*:\([0-9]*\)$/\1/p' "$work/scores.out")"
  # post PATH BODY [TOKEN]: one request over bash's own TCP, the answer's body on stdout.
  post() {
    local auth="" len
    [ -n "${3:-}" ] && auth="Authorization: Bearer $3"$'\r\n'
    len="$(LC_ALL=C; printf %s "${#2}")"
    exec 3<>"/dev/tcp/127.0.0.1/$port"
    printf 'POST %s HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: %s\r\n%sConnection: close\r\n\r\n%s' \
      "$1" "$len" "$auth" "$2" >&3
    sed -n '$p' <&3
    exec 3<&-
  }
  i=0
  for name in Mira Jonas "Léa" "Tomás" Giulia "Аня" Emre Sofia Ben Hana Pavel Noor; do
    i=$((i + 1))
    token="$(post /signin "{\"name\":\"$name\",\"device\":\"demo$i\"}" | sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')"
    post /boards/1/scores "{\"score\":$((5000 - i * i * 30))}" "$token" >/dev/null
  done
  shot leaderboard --scores-url "http://127.0.0.1:$port" --player-name "Meadow Fan" --show-leaderboard --frames 150
  shot leaderboard_name --scores-url "http://127.0.0.1:$port" --show-leaderboard --frames 90
  kill "$scores_pid"
fi
# The farm with several pets, an egg counting down, a wish and a drop. The pets come from a few
# short headless runs on one data folder, each a day later than the last, so that the egg bought
# in one is ready in the next; the last run, in the window, stays on the farm for the picture.
farm_shot() {
  local name="$1"
  shift
  if [ "${keep_data:-0}" != 1 ]; then
    rm -rf "$work/data"
    mkdir -p "$work/data"
  fi
  for day in 1 2 3 4 5 6; do
    "$game" --headless --autoplay --levels 1 --start-level $((6 + day)) --seed "$day" \
      --clock-offset $((day * 86400)) --data-dir "$work/data" >>"$work/$name.log" 2>&1 || {
      echo "screenshots: $name (day $day) failed; its log:" >&2
      tail -n 20 "$work/$name.log" >&2
      exit 1
    }
  done
  xvfb-run -a -s "-screen 0 1920x1400x24" \
    "$game" --seed 7 --data-dir "$work/data" --screenshot "$out/$name.png" --autoplay --clock-offset $((7 * 86400)) \
    "$@" >>"$work/$name.log" 2>&1 || {
    echo "screenshots: $name failed; its log:" >&2
    tail -n 20 "$work/$name.log" >&2
    exit 1
  }
  [ -s "$out/$name.png" ] || { echo "screenshots: $name saved no picture" >&2; exit 1; }
  echo "docs/$name.png"
}
farm_shot farm --farm-stop 4 --frames 20000
# The same farm in a 16:9 desktop window: the camera keeps the nest and the pets in view.
farm_shot farm-16x9 --window 1280x720 --farm-stop 4 --frames 20000
# The pet collection on the same farm: the detail panel of the species owned most, the cards of
# the species owned in colour and the others still dark.
farm_shot pet_collection --farm-stop 4 --pet-collection --frames 20000
# The pet of the day over the same farm: its card comes once a calendar day, and each run of the
# farm's days is a day later, so the last one opens on it.
farm_shot pet_of_the_day --pet-of-the-day --frames 20000
# The food shop over the same farm: the sleeping pets beside the food they wish for.
farm_shot shop_food --farm-stop 4 --farm-picture food --frames 20000
# The first egg to buy: the red dot and the hint at the buy-egg button, then the egg shop with
# its hint, once a level has earned the gold.
shot farm_guide --autoplay --levels 3 --start-level 4 --farm-stop 1 --farm-picture guide
shot shop_egg --autoplay --levels 3 --start-level 4 --farm-stop 1 --farm-picture egg
# The Play/Farm tabs under a level before the farm opens: the lock tells the level that opens it.
daily_taken
keep_data=1 shot farm_locked --start-level 2 --frames 200
# The top bar in the two languages whose words run longest there: the level shrinks to fit
# between the gold and the reward buttons instead of wrapping out of the bar. The bot takes the
# day's reward first, so no popup dims it.
LANGUAGE=ru shot topbar-ru --start-level 8 --autoplay --frames 1500 --screenshot-crop 0,12,720,110
LANGUAGE=fr shot topbar-fr --start-level 8 --autoplay --frames 1500 --screenshot-crop 0,12,720,110
# A contact sheet of the first twenty generated levels (41 to 60) as dealt, one pick in, labelled
# with their level numbers: the quickest look at whether the designer's boards read as shapes.
# (Level 48 is the rating prompt's level; the prompt shows over its board, as a player sees it.)
sheet="$work/sheet"
mkdir -p "$sheet"
docs="$out"
out="$sheet"
for n in $(seq 41 60); do
  shot "level_$n" --window 360x640 --start-level $((n - 1)) --autoplay-stop-at picks:1 --frames 3000 >/dev/null
done
out="$docs"
pictures=()
for n in $(seq 41 60); do pictures+=(-label "Level $n" "$sheet/level_$n.png"); done
# A palette of 256 colours keeps the sheet a few hundred kilobytes.
montage "${pictures[@]}" -tile 5x4 -geometry 200x356+5+5 -pointsize 16 -background '#f4efe1' \
  "PNG8:$out/levels_41-60.png"
echo "docs/levels_41-60.png"
