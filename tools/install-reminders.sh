#!/usr/bin/env bash
# Opt-in desktop reminders: a systemd user timer that runs `tile-meadow --deliver-reminders`
# every 15 minutes, so the reminders the game set while closed are shown when they are due.
#
#   tools/install-reminders.sh [--game PATH] [--data-dir DIR]   install (or update) the timer
#   tools/install-reminders.sh --remove                         stop it and remove its files
#   tools/install-reminders.sh --print [...]                    show the two units, change nothing
#
# Without --game the game next to this script's build (build/bin/tile-meadow) is used, else the
# one on PATH. The units live in ${XDG_CONFIG_HOME:-~/.config}/systemd/user. The Debian package
# ships the same pair in /usr/lib/systemd/user and the game switches it; this is for build trees.
set -euo pipefail

name=tile-meadow-reminders
unit_dir="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
game=""
data_dir=""
action=install

while [ $# -gt 0 ]; do
  case "$1" in
    --game) game="${2:?--game needs a path}"; shift 2 ;;
    --data-dir) data_dir="${2:?--data-dir needs a folder}"; shift 2 ;;
    --remove) action=remove; shift ;;
    --print) action=print; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "install-reminders: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

if [ "$action" = remove ]; then
  if command -v systemctl >/dev/null 2>&1; then
    systemctl --user disable --now "$name.timer" 2>/dev/null || true
  fi
  rm -f "$unit_dir/$name.timer" "$unit_dir/$name.service"
  if command -v systemctl >/dev/null 2>&1; then systemctl --user daemon-reload 2>/dev/null || true; fi
  echo "Reminder timer removed (the game keeps its schedule; nothing is shown while it is off)."
  exit 0
fi

if [ -z "$game" ]; then
  if [ -x "$here/../build/bin/tile-meadow" ]; then
    game="$here/../build/bin/tile-meadow"
  else
    game="$(command -v tile-meadow || true)"
  fi
fi
if [ -z "$game" ] || [ ! -x "$game" ]; then
  echo "install-reminders: no tile-meadow program found; build it first or pass --game PATH" >&2
  exit 1
fi
game="$(cd "$(dirname "$game")" && pwd)/$(basename "$game")"

# One word of ExecStart, as systemd reads it: inside double quotes a backslash and a quote are
# escaped with a backslash, and "%" would start a specifier (%h is the home folder) unless doubled.
# Arguments also expand $NAME, so their "$" is doubled; the program's own path is not expanded.
unit_word() {
  local s="$1" kind="$2"
  case "$s" in *[[:cntrl:]]*)
    echo "install-reminders: '$s' holds a control character; a unit file cannot carry it" >&2
    exit 2 ;;
  esac
  s="${s//\\/\\\\}"
  s="${s//\"/\\\"}"
  s="${s//%/%%}"
  [ "$kind" = argument ] && s="${s//\$/\$\$}"
  printf '"%s"' "$s"
}

# systemd refuses a program path holding a quote or a backslash; env starts such a game instead.
case "$game" in
  *[\"\'\\]*) exec_line="/usr/bin/env $(unit_word "$game" argument) --deliver-reminders" ;;
  *) exec_line="$(unit_word "$game" program) --deliver-reminders" ;;
esac
if [ -n "$data_dir" ]; then
  case "$data_dir" in /*) ;; *) data_dir="$PWD/$data_dir" ;; esac
  exec_line="$exec_line --data-dir $(unit_word "$data_dir" argument)"
fi

service="[Unit]
Description=Tile Meadow: show the reminders that are due

[Service]
Type=oneshot
ExecStart=$exec_line
"
timer="[Unit]
Description=Tile Meadow: look for due reminders every 15 minutes

[Timer]
OnCalendar=*:0/15
Persistent=true

[Install]
WantedBy=timers.target
"

if [ "$action" = print ]; then
  printf '# %s.service\n%s\n# %s.timer\n%s' "$name" "$service" "$name" "$timer"
  exit 0
fi

if ! command -v systemctl >/dev/null 2>&1; then
  echo "install-reminders: systemctl is not there; this needs a systemd user session" >&2
  exit 1
fi
mkdir -p "$unit_dir"
printf '%s' "$service" >"$unit_dir/$name.service"
printf '%s' "$timer" >"$unit_dir/$name.timer"
systemctl --user daemon-reload
systemctl --user enable --now "$name.timer"
echo "Reminder timer installed: $game --deliver-reminders every 15 minutes."
echo "Remove it with: $0 --remove"
