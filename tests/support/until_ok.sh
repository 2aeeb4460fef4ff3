# Sourced by the tests that run real processes: waiting on a condition with a deadline, never a
# fixed sleep.

# until_ok SECONDS COMMAND...: waits until COMMAND succeeds, at most SECONDS; false past that.
until_ok() {
  local deadline=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    read -r -t 0.05 <> <(:) || true  # a short pause between looks
  done
}
