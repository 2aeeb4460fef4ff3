#!/usr/bin/env bash
# A second copy of the game on the data folder of one already running: it asks the running copy
# to come to the front and ends with code 4; when the running copy crashed (its socket left
# behind) or does not answer, the second copy refuses as before instead of waiting.
#   raise_running_copy_test.sh GAME
# Every wait has a deadline; the whole test takes a few seconds.
set -euo pipefail
game=$1
command -v flock >/dev/null || { echo "missing flock (util-linux)"; exit 1; }

work=$(mktemp -d)
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR=$work/run
first=
cleanup() {
  [[ -n $first ]] && { kill -CONT "$first" 2>/dev/null || true; kill -KILL "$first" 2>/dev/null || true; }
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done
  exit 1
}

# shellcheck source=/dev/null
source "$(dirname "${BASH_SOURCE[0]}")/../support/until_ok.sh"

start_first() {
  "$game" --headless --verbose --data-dir "$work/data" >"$work/first.log" 2>&1 &
  first=$!
  until_ok 60 grep -q "for another copy of the game" "$work/first.log" || fail "the first copy did not listen"
}

# Runs a second copy, bounded; sets rc.
second() {
  rc=0
  timeout 60 "$@" "$game" --headless --verbose --data-dir "$work/data" >"$work/second.log" 2>&1 || rc=$?
}

# --- the running copy is asked and comes to the front; the second one ends quietly
start_first
second
((rc == 4)) || fail "the second copy ended with $rc, not 4"
grep -q "comes to the front; this one ends" "$work/second.log" || fail "the second copy did not ask"
grep -q "Tile Meadow is already open" "$work/second.log" || fail "no message on stderr"
! grep -q "does not start" "$work/second.log" || fail "the second copy refused although it was heard"
until_ok 10 grep -q "asked this one to come to the front" "$work/first.log" || fail "the first copy was not raised"

# --- a windowed second copy asks before it opens a window at all
if command -v xvfb-run >/dev/null; then
  rc=0
  SDL_AUDIODRIVER=dummy timeout 60 xvfb-run -a "$game" --data-dir "$work/data" >"$work/second.log" 2>&1 || rc=$?
  ((rc == 4)) || fail "the windowed second copy ended with $rc, not 4"
  grep -q "it comes to the front" "$work/second.log" || fail "the windowed second copy did not ask"
  until_ok 10 test "$(grep -c "asked this one to come to the front" "$work/first.log")" = 2 ||
    fail "the first copy was not raised by the windowed one"
fi

# --- a copy that does not answer (stopped) is not waited for: the refusal shows as before
kill -STOP "$first"
second
kill -CONT "$first"
((rc == 4)) || fail "beside a stopped copy the second one ended with $rc, not 4"
grep -q "does not start" "$work/second.log" || fail "beside a stopped copy the refusal did not show"

# --- a copy that crashed leaves its socket; the lock is still held (by flock here): refused as before
kill -KILL "$first"
wait "$first" 2>/dev/null || true
first=
ls "$work/run"/*.sock >/dev/null || fail "the crashed copy left no socket to try"
second flock "$work/data/GameData.dat.lock"
((rc == 4)) || fail "beside a stale socket the second copy ended with $rc, not 4"
grep -q "Nobody answers" "$work/second.log" || fail "the stale socket was not found out"
grep -q "does not start" "$work/second.log" || fail "beside a stale socket the refusal did not show"

# --- and the next copy that holds the files replaces the stale socket and is heard
start_first
second
((rc == 4)) || fail "after the crash the second copy ended with $rc, not 4"
grep -q "comes to the front; this one ends" "$work/second.log" || fail "the new first copy was not asked"
kill -TERM "$first"
wait "$first" || fail "the first copy did not end cleanly on a terminate signal"
first=
ls "$work/run"/*.sock >/dev/null 2>&1 && fail "the socket stayed after a clean end"
echo "ok"
