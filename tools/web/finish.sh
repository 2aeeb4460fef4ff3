#!/usr/bin/env bash
# finish.sh BUILD_WEB_DIR: the last step of the browser build. Puts the fonts (the emoji font cut
# down to the characters content/ and the code use), the icons drawn by the game's art code, the web app
# manifest and the service worker into BUILD_WEB_DIR. The worker is written last: it lists every
# file of the build, and its cache's name is a hash of their contents.
#   TM_ICONS    the native icon tool (default: build/bin or build/release/tools/tile-meadow-icons)
#   TM_FONT, TM_EMOJI_FONT   other fonts than Debian's Comfortaa Bold and Noto Color Emoji
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: tools/web/finish.sh BUILD_WEB_DIR" >&2
  exit 2
fi
out="$1"
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [ ! -d "$out" ]; then
  echo "finish.sh: $out is not a folder (run the browser build first)" >&2
  exit 2
fi
icons="${TM_ICONS:-}"
if [ -z "$icons" ]; then
  for candidate in "$root/build/bin/tile-meadow-icons" "$root/build/release/tools/tile-meadow-icons"; do
    [ -x "$candidate" ] && { icons="$candidate"; break; }
  done
fi
if [ -z "$icons" ] || [ ! -x "$icons" ]; then
  echo "finish.sh: no tile-meadow-icons (make build, or set TM_ICONS)" >&2
  exit 2
fi
# Debian's python has python3-fonttools; a python of the user's own may not.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" "$root/tools/web/finish.py" --out "$out" --sources "$root/content" "$root/src" --icons "$icons" \
  --ui-font "${TM_FONT:-/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf}" \
  --emoji-font "${TM_EMOJI_FONT:-/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf}" \
  --sw-template "$root/tools/web/sw.js.in"
