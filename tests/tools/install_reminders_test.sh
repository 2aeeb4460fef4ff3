#!/usr/bin/env bash
# The reminder timer's unit carries the game's path and the data folder as systemd reads them:
# a folder named with a space, "%", "$", a quote or a backslash must reach the game unchanged,
# not be expanded (%h is the home folder, $HOME an environment variable) or break the quoting.
set -euo pipefail
script="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"

# A double-quoted word of an argument, read back by the rules systemd documents: backslash
# escapes, then "%%" and "$$" for a literal percent and dollar sign.
decode() {
  printf '%s' "$1" | sed -e 's/\\\\/\x01/g' -e 's/\\"/"/g' -e 's/\x01/\\/g' -e 's/%%/%/g' -e 's/\$\$/$/g'
}

# check FOLDER: a game in FOLDER and a data folder below it survive the trip through the unit.
check() {
  local dir="$1" data="$1/data 100%"
  mkdir -p "$dir"
  printf '#!/bin/sh\nexit 0\n' >"$dir/tile-meadow"
  chmod +x "$dir/tile-meadow"
  bash "$script" --print --game "$dir/tile-meadow" --data-dir "$data" >"$work/units"
  sed -n '/^# tile-meadow-reminders.service$/,/^# tile-meadow-reminders.timer$/p' "$work/units" | sed '1d;$d' \
    >"$work/tile-meadow-reminders.service"
  local exec_start
  exec_start="$(sed -n 's/^ExecStart=//p' "$work/tile-meadow-reminders.service")"
  # systemd itself resolves the program's path: it must name an executable that is there.
  if ! XDG_RUNTIME_DIR="$work/runtime" systemd-analyze verify --user "$work/tile-meadow-reminders.service" \
    >"$work/verify.log" 2>&1; then
    echo "systemd-analyze refused the unit: ExecStart=$exec_start"
    cat "$work/verify.log"
    exit 1
  fi
  local game_word data_word
  game_word="$(printf '%s' "$exec_start" | sed -n 's/^\(\/usr\/bin\/env \)\{0,1\}"\(.*\)" --deliver-reminders .*/\2/p')"
  data_word="$(printf '%s' "$exec_start" | sed -n 's/.*--data-dir "\(.*\)"$/\1/p')"
  # The program's own path is never expanded, so only an argument's "$$" stands for "$".
  case "$exec_start" in /usr/bin/env*) game_word="$(decode "$game_word")" ;;
    *) game_word="$(decode "${game_word//\$/\$\$}")" ;; esac
  for pair in "game:$game_word:$dir/tile-meadow" "data:$(decode "$data_word"):$data"; do
    IFS=: read -r what got wanted <<<"$pair"
    if [ "$got" != "$wanted" ]; then
      echo "the $what path would arrive as: $got"
      echo "                       wanted: $wanted"
      echo "ExecStart=$exec_start"
      exit 1
    fi
  done
}

check "$work/my games %h \$HOME \${USER}"
check "$work/"'their "quoted" back\slash and it'"'"'s'

# A control character cannot be carried by a unit line at all: refused with the reason.
if bash "$script" --print --game "$work/my games %h \$HOME \${USER}/tile-meadow" \
  --data-dir "$work/line"$'\n'"break" >"$work/out" 2>"$work/err"; then
  echo "a data folder with a line break was accepted:"; cat "$work/out"; exit 1
fi
grep -q "control character" "$work/err" || { echo "no reason given:"; cat "$work/err"; exit 1; }
echo "ok"
