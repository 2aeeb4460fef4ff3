#!/usr/bin/env bash
# The reminders on a real desktop notification server: a private session bus, dunst on a virtual
# display, and the Notify calls read back from the bus. Then a run with no bus at all, which must
# leave the player's answer to the reminder question open.
#   desktop_notices_test.sh GAME
# Every wait has a deadline; the whole test takes a few seconds.
set -euo pipefail
game=$1
for tool in dbus-daemon dbus-monitor dbus-send dunst dunstctl Xvfb; do
  command -v "$tool" >/dev/null || { echo "missing $tool (tools/deps.sh installs it)"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; echo "--- bus"; cat "$work/bus.log" 2>/dev/null || true; exit 1; }

# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/../../support/until_ok.sh"

# --- a bus of our own (root needs no special care: the session bus has no user policy)
dbus-daemon --session --address="unix:path=$work/bus" --nofork --nopidfile --print-address=3 3>"$work/address" &
pids+=($!)
until_ok 5 test -s "$work/address" || fail "the session bus did not start"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"

# --- a display and the notification server on it
Xvfb -displayfd 4 -nolisten tcp -screen 0 640x480x24 4>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
until_ok 5 test -s "$work/display" || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
# Notices stay until the test closes them; no config of the machine's is read.
printf '[global]\n    timeout = 0\n' >"$work/dunstrc"
HOME="$work" dunst -config "$work/dunstrc" >"$work/dunst.log" 2>&1 &
pids+=($!)
has_server() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q "boolean true"
}
until_ok 10 has_server || fail "dunst did not take the notification service"

dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" >"$work/bus.log" 2>&1 &
pids+=($!)
# The monitor is listening once it has said hello to the bus.
until_ok 5 grep -q NameAcquired "$work/bus.log" || fail "dbus-monitor did not start"

# --- a schedule left by a player who said yes and then was away for two days
data="$work/data"
mkdir -p "$data"
now=$(date +%s)
offset=$(date +%z | sed -E 's/^([+-])0?([0-9]+)([0-9]{2})$/\1(\2*3600+\3*60)/')
ticks() { echo $(((now + offset + $1 + 62135596800) * 10000000)); }
day=86400
cat >"$data/Reminders.json" <<JSON
{
  "permission": 2,
  "lastDelivery": null,
  "reminders": [
    {"id": 1, "fire": $(ticks $((-2 * day + 600))), "repeatSeconds": $day,
     "title": "Time for a match?", "text": "A fresh board waits.", "icon": "tile-meadow", "action": "Play"},
    {"id": 2, "fire": $(ticks $((-2 * day + 3600))), "repeatSeconds": $day,
     "title": "Your pets are waiting", "text": "Come and say hello.", "icon": "tile-meadow", "action": "Play"},
    {"id": 100, "fire": $(ticks $((-day))), "repeatSeconds": 0,
     "title": "Your egg is ready!", "text": "Tap it on the farm.", "icon": "tile-meadow-egg", "action": "Play"}
  ],
  "shown": []
}
JSON
# Waits for clicks until the test closes the notices.
"$game" --deliver-reminders --data-dir "$data" >"$work/deliver.log" 2>&1 &
deliver=$!
pids+=($deliver)
notices() { grep -c 'member=Notify' "$work/bus.log" || true; }
two_notices() { [ "$(notices)" -ge 2 ]; }
until_ok 10 two_notices || fail "fewer than two Notify calls: $(cat "$work/deliver.log")"
dunstctl close-all
deadline=$((SECONDS + 10))
while kill -0 "$deliver" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the delivery run did not end when its notices were closed"
  read -r -t 0.05 <> <(:) || true
done
wait "$deliver" || fail "the delivery run failed: $(cat "$work/deliver.log")"

log=$(cat "$work/bus.log")
[ "$(notices)" -eq 2 ] || fail "expected two notices (the latest daily and the egg), saw $(notices)"
grep -q 'string "Tile Meadow"' <<<"$log" || fail "the app name"
# A build tree names the icons by the files it drew.
grep -Eq 'string "/[^"]*/hicolor/128x128/apps/tile-meadow\.png"' <<<"$log" || fail "the game's icon by path"
grep -Eq 'string "/[^"]*/hicolor/128x128/apps/tile-meadow-egg\.png"' <<<"$log" || fail "the egg's icon by path"
grep -q 'icon_0' <<<"$log" && fail "a design icon name reached the desktop"
grep -q 'string "Your pets are waiting"' <<<"$log" || fail "the daily reminder due last"
grep -q 'string "Your egg is ready!"' <<<"$log" || fail "the egg's reminder"
grep -q 'string "Come and say hello."' <<<"$log" || fail "the daily reminder's text"
grep -q 'string "Time for a match?"' <<<"$log" && fail "an older daily reminder was shown late"
[ "$(grep -A3 'array \[' <<<"$log" | grep -c 'string "default"')" -eq 2 ] || fail "each notice has a default action"
grep -q '1 older daily one(s) moved on' "$work/deliver.log" || fail "the skipped reminder is counted: $(cat "$work/deliver.log")"
grep -q '"title": "Time for a match?"' "$data/Reminders.json" || fail "the skipped reminder is still scheduled"

# --- a click on a notice starts the game (here on the virtual display, in a scratch home)
click="$work/click"
mkdir -p "$click"
cat >"$click/Reminders.json" <<JSON
{"permission": 2, "lastDelivery": null, "shown": [], "reminders": [{"id": 100, "fire": $(ticks -60),
 "repeatSeconds": 0, "title": "Your egg is ready!", "text": "Tap it on the farm.", "icon": "tile-meadow-egg",
 "action": "Play"}]}
JSON
XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
  "$game" --deliver-reminders --data-dir "$click" >"$work/click.log" 2>&1 &
deliver=$!
pids+=($deliver)
three_notices() { [ "$(notices)" -ge 3 ]; }
until_ok 10 three_notices || fail "the clicked notice was not shown: $(cat "$work/click.log")"
dunstctl action 0
deadline=$((SECONDS + 10))
while kill -0 "$deliver" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "the delivery run did not end on the click"
  read -r -t 0.05 <> <(:) || true
done
started=$(sed -n 's/.*Reminder clicked: the game starts (process \([0-9]*\)).*/\1/p' "$work/click.log")
[ -n "$started" ] || fail "a click did not start the game: $(cat "$work/click.log")"
pids+=("$started")
# The game shows it started by making its data folder in the scratch home.
until_ok 20 test -d "$work/home/data/tile-meadow" || fail "the started game did not come up"

# --- a run with no session bus: the question is not answered for a desktop that is not there
nobus="$work/nobus"
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY timeout 120 "$game" --headless --seed 3 --autoplay --levels 8 \
  --data-dir "$nobus" >"$work/nobus.log" 2>&1 || fail "the run with no bus failed: $(tail -5 "$work/nobus.log")"
if [ -f "$nobus/Reminders.json" ]; then
  grep -q '"permission": 0' "$nobus/Reminders.json" || fail "a run with no bus answered for the player: $(cat "$nobus/Reminders.json")"
fi
echo "desktop notices: ok"
