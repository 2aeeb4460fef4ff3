#!/usr/bin/env bash
# clang-tidy with the checks in .clang-tidy, on the C++ files named, or else on those that differ
# from a base revision: --base REV, or the merge base with origin/main (main when there is no
# remote), or HEAD~1 when that base is HEAD itself (CI on a clone of main checks its last commit),
# or every built file when there is no earlier commit at all. A changed header is checked through
# a source file that includes it. Exit 1 on any finding.
#   tools/tidy.sh [--base REV] [--jobs N] [FILE...]
set -euo pipefail
cd "$(dirname "$0")/.."

base=""
jobs="${JOBS:-$(nproc)}"
files=()
while [ $# -gt 0 ]; do
  case "$1" in
    --base) base="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h | --help) sed -n '2,7p' "$0"; exit 0 ;;
    *) files+=("$1"); shift ;;
  esac
done

command -v clang-tidy >/dev/null || { echo "tidy: clang-tidy is not installed (bash tools/deps.sh tidy)" >&2; exit 2; }

# Its own clang configuration, never built: only the compile commands are wanted, and a configure
# takes seconds, so new files are always in them.
cmake --preset tidy >/dev/null
db=build/tidy/compile_commands.json

if [ ${#files[@]} -eq 0 ]; then
  if [ -z "$base" ]; then
    for ref in origin/main main; do
      if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
        base=$(git merge-base HEAD "$ref")
        break
      fi
    done
    if [ -z "$base" ] || [ "$base" = "$(git rev-parse HEAD)" ]; then
      base=$(git rev-parse -q --verify HEAD~1 || true)
    fi
  fi
fi

# The source files of the compile commands, relative to the top of the tree.
mapfile -t known < <(python3 -c '
import json, os, sys
for e in json.load(open(sys.argv[1])):
    print(os.path.relpath(e["file"], os.getcwd()))' "$db" | grep -v '^build/' | sort -u)
is_known() { printf '%s\n' "${known[@]}" | grep -qxF "$1"; }

if [ ${#files[@]} -eq 0 ]; then
  if [ -n "$base" ]; then
    mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
    echo "tidy: ${#files[@]} C++ file(s) changed since $(git rev-parse --short "$base")"
  else
    # A clone with a single commit has nothing to compare with: every built file is checked.
    files=("${known[@]}")
    echo "tidy: no base revision to compare with, checking every built file"
  fi
fi

units=()
for f in "${files[@]}"; do
  f=${f#./}
  [ -f "$f" ] || { echo "tidy: no such file: $f" >&2; exit 2; }
  case "$f" in
    *.cpp)
      if is_known "$f"; then units+=("$f"); else echo "tidy: $f is built by no target here, passed over"; fi ;;
    *.h)
      # The header's own source file when there is one, else the first built file including it.
      unit="${f%.h}.cpp"
      if ! is_known "$unit"; then
        unit=""
        name=$(basename "$f")
        for c in $(git grep -l -F "/$name\"" -- '*.cpp' 2>/dev/null; git grep -l -F "\"$name\"" -- '*.cpp' 2>/dev/null); do
          if is_known "$c" && grep -q -E "#include \"([^\"]*/)?$name\"" "$c"; then unit="$c"; break; fi
        done
      fi
      if [ -n "$unit" ]; then units+=("$unit"); else echo "tidy: no built file includes $f, passed over"; fi ;;
  esac
done

mapfile -t units < <(printf '%s\n' "${units[@]}" | sed '/^$/d' | sort -u)
[ ${#units[@]} -eq 0 ] && { echo "tidy: nothing to check"; exit 0; }
echo "tidy: checking ${#units[@]} file(s) on $jobs job(s)"

# Each file's findings are printed whole, then the run fails if any file had one.
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%s\n' "${units[@]}" | xargs -P "$jobs" -I{} sh -c \
  'log="$1/$(echo "$2" | tr / _).log"; clang-tidy -p build/tidy --quiet "$2" >"$log" 2>&1 || echo "$2" >>"$1/failed"' \
  _ "$out" {}
cat "$out"/*.log | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing' || true
if [ -s "$out/failed" ]; then
  echo "tidy: findings in $(wc -l <"$out/failed") file(s):" >&2
  sed 's/^/  /' "$out/failed" >&2
  exit 1
fi
echo "tidy: no findings"
