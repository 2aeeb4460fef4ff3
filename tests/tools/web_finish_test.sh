#!/usr/bin/env bash
# tools/web/finish.sh on a small stand-in for the browser build: the fonts, icons and manifest it
# adds, a worker that lists every file and names its cache after their contents, and the worker
# itself at work (tests/tools/web_worker_check.js).
# usage: web_finish_test.sh REPO_ROOT TILE_MEADOW_ICONS
set -euo pipefail
root="$1"
export TM_ICONS="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
py=/usr/bin/python3
# The browser build's tools come with `tools/deps.sh web`; a desktop-only machine skips this.
if ! command -v node >/dev/null || ! "$py" -c 'import fontTools' 2>/dev/null; then
  echo "skipped: node or python3-fonttools is missing (tools/deps.sh web installs them)"
  exit 77
fi
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

web="$work/web"
mkdir -p "$web/content/levels" "$web/.git"
printf '<!doctype html><meta name="theme-color" content="#8cc8f0"><title>Tile Meadow</title>\n' >"$web/index.html"
printf 'var Module;\n' >"$web/tile-meadow.js"
printf '\0asm\1\0\0\0' >"$web/tile-meadow.wasm"
printf '{"icons":["🍎"]}\n' >"$web/content/levels/level 1.json"
printf 'not part of the build\n' >"$web/.git/HEAD"
printf 'an old worker\n' >"$web/sw.js"

bash "$root/tools/web/finish.sh" "$web" >"$work/finish.log" || fail "finish.sh failed: $(cat "$work/finish.log")"
grep -q '^emoji font: [0-9]* -> [0-9]* bytes' "$work/finish.log" || fail "no size line: $(cat "$work/finish.log")"

# Every file but the worker, as a browser asks for it, and nothing of a dot folder.
(cd "$web" && find . -type f ! -path './.*' ! -name sw.js | sed 's|^\./||' | LC_ALL=C sort) >"$work/files.txt"
"$py" - "$web" "$work/files.txt" <<'EOF' || exit 1
import json, re, sys, urllib.parse
from fontTools.ttLib import TTFont
web, listing = sys.argv[1], sys.argv[2]
files = open(listing).read().split("\n")[:-1]
json.dump(files, open(web + "/sw-files.json", "w"))
problems = []

m = json.load(open(web + "/manifest.webmanifest"))
for key, want in [("display", "standalone"), ("orientation", "portrait"), ("start_url", "./"), ("scope", "./")]:
    if m.get(key) != want:
        problems.append(f"manifest {key} is {m.get(key)!r}, not {want!r}")
if m.get("theme_color") != "#8cc8f0":
    problems.append(f"the manifest's theme colour {m.get('theme_color')} is not the page's")
for key in ("name", "short_name"):
    if not m.get(key):
        problems.append(f"manifest has no {key}")
if len(m.get("short_name", "")) > 12:
    problems.append("short_name is too long for a home screen")
sizes = {}
for icon in m.get("icons", []):
    with open(web + "/" + icon["src"], "rb") as f:
        head = f.read(24)
    sizes[icon["sizes"]] = (int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big"))
    if icon["type"] != "image/png" or head[:4] != b"\x89PNG":
        problems.append(f"{icon['src']} is no PNG")
if sizes != {"192x192": (192, 192), "512x512": (512, 512)}:
    problems.append(f"icons drawn at {sizes}")

font = TTFont(web + "/fonts/emoji.ttf")
cmap = font.getBestCmap()
# A tile of content/, an icon only the code names, and one the game never shows.
for ch, wanted in [("🐰", True), ("🍯", True), ("😀", False)]:
    if (ord(ch) in cmap) != wanted:
        problems.append(f"emoji font {'lacks' if wanted else 'keeps'} {ch}")
if "CBDT" not in font:
    problems.append("the emoji font lost its colour pictures")

sw = open(web + "/sw.js").read()
listed = json.loads(re.search(r"const FILES = (\[.*?\]);", sw, re.S).group(1))
if [urllib.parse.unquote(u) for u in listed] != files:
    problems.append(f"the worker lists {listed}, the build holds {files}")
if "level%201.json" not in sw:
    problems.append("a name with a space is not written as a browser asks for it")
if problems:
    print("\n".join(problems))
sys.exit(1 if problems else 0)
EOF

node "$root/tests/tools/web_worker_check.js" "$web" || fail "the worker"
rm "$web/sw-files.json"

version() { sed -n 's/^const VERSION = "\(.*\)";$/\1/p' "$web/sw.js"; }
first="$(version)"
[ -n "$first" ] || fail "no version in sw.js"
bash "$root/tools/web/finish.sh" "$web" >/dev/null
[ "$(version)" = "$first" ] || fail "the same build got another version"
printf '\0asm\1\0\0\0\1' >"$web/tile-meadow.wasm"
bash "$root/tools/web/finish.sh" "$web" >/dev/null
[ "$(version)" != "$first" ] || fail "a changed file kept the version"

# What it cannot use stops it with a reason, and the build is left as it was.
check_refusal() {
  local says="$1"
  shift
  if "$@" >"$work/out.log" 2>&1; then fail "$* went through"; fi
  grep -q "$says" "$work/out.log" || fail "$* said: $(cat "$work/out.log")"
}
check_refusal "is not a folder" bash "$root/tools/web/finish.sh" "$work/none"
mkdir "$work/empty"
check_refusal "has no index.html" bash "$root/tools/web/finish.sh" "$work/empty"
before="$(cat "$web/sw.js")"
check_refusal "no emoji font at" env TM_EMOJI_FONT="$work/missing.ttf" bash "$root/tools/web/finish.sh" "$web"
[ "$(cat "$web/sw.js")" = "$before" ] || fail "a refused run changed the worker"
echo "finish.sh: ok"
