#!/usr/bin/env bash
# The Debian package end to end, with nothing installed on this machine: build it from the release
# build (no compile), check what it holds and depends on, run the validators, unpack it into a
# scratch root (dpkg -x, so no root rights are needed) and run the installed programs there: the
# game headless with its content found beside it, the save and level tools on its save, the score
# server on a loopback port. Then take the package's files away again: nothing may be left in the
# root, and the player's data must still be there.
#
#   package_test.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?package_test.sh BUILD_DIR}" && pwd)"
work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill -9 "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
step() { echo "== $*"; }

step "building the package"
(cd "$build" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb="$(ls "$work"/cpack/tile-meadow_*_amd64.deb)"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

step "what it holds"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
# Every path is one of these (directories of the system included); anything else is a stray file.
allowed='^/(etc/|etc/tile-meadow-scores\.conf|usr/|usr/bin/|usr/bin/tile-meadow-(save|levels|scores)|usr/games/|usr/games/tile-meadow|usr/lib/|usr/lib/systemd/|usr/lib/systemd/(system|user)/|usr/lib/systemd/system/tile-meadow-scores\.service|usr/lib/systemd/user/tile-meadow-reminders\.(service|timer)|usr/share/|usr/share/(applications|metainfo|man|icons|doc|lintian|lintian/overrides)/|usr/share/applications/example\.tilemeadow\.TileMeadow\.desktop|usr/share/metainfo/example\.tilemeadow\.TileMeadow\.metainfo\.xml|usr/share/man/man[16]/|usr/share/man/man6/tile-meadow\.6\.gz|usr/share/man/man1/tile-meadow-(save|levels|scores)\.1\.gz|usr/share/icons/hicolor/(|(48x48|64x64|128x128|256x256|scalable)/(|apps/))|usr/share/icons/hicolor/(48x48|64x64|128x128|256x256)/apps/tile-meadow(-egg)?\.png|usr/share/icons/hicolor/scalable/apps/tile-meadow(-egg)?\.svg|usr/share/doc/tile-meadow/(|copyright|changelog\.gz)|usr/share/lintian/overrides/tile-meadow|usr/share/tile-meadow/([a-z]+/)?|usr/share/tile-meadow/[a-z]+/[a-z0-9_]+\.json)$'
if grep -Ev "$allowed" "$work/files" >"$work/stray"; then
  cat "$work/stray"
  fail "files outside the expected paths"
fi
for f in /usr/games/tile-meadow /usr/bin/tile-meadow-save /usr/bin/tile-meadow-levels /usr/bin/tile-meadow-scores \
  /usr/share/tile-meadow/texts/shell.json /usr/share/tile-meadow/levels/sequence.json \
  /usr/share/icons/hicolor/48x48/apps/tile-meadow.png /usr/share/icons/hicolor/256x256/apps/tile-meadow-egg.png \
  /usr/share/icons/hicolor/scalable/apps/tile-meadow.svg /etc/tile-meadow-scores.conf \
  /usr/lib/systemd/user/tile-meadow-reminders.timer /usr/share/man/man6/tile-meadow.6.gz; do
  grep -qx "$f" "$work/files" || fail "the package lacks $f"
done
dpkg-deb -e "$deb" "$work/control"
[ "$(cat "$work/control/conffiles")" = "/etc/tile-meadow-scores.conf" ] || fail "/etc/tile-meadow-scores.conf is not a conffile"

step "what it depends on"
depends="$(dpkg-deb -f "$deb" Depends)"
echo "Depends: $depends"
for font in fonts-comfortaa fonts-dejavu-core fonts-noto-color-emoji libsdl2-2.0-0 libsqlite3-0; do
  [[ ", $depends," == *", $font"[\ ,]* ]] || fail "Depends lacks $font"
done
if tr ',' '\n' <<<"$depends" | grep -E -- '-dev\b|mono|gtest|gmock|benchmark|\bgcc\b|g\+\+|clang|cmake|xvfb'; then
  fail "Depends names something a player does not need"
fi

step "lintian"
# Warnings and errors fail; the notes (I:) are listed.
lintian --suppress-tags spelling-error-in-binary -I "$deb" 2>&1 | grep -v '^running with root' | tee "$work/lintian"
if grep -E '^[EW]: ' "$work/lintian" >/dev/null; then fail "lintian"; fi

step "unpacking into a scratch root"
root="$work/root"
dpkg -x "$deb" "$root"
(cd "$root" && find . -mindepth 1 | sort) >"$work/before"

step "icons"
# Each PNG is as large as its folder says (width and height from its header), with an alpha channel.
for size in 48 64 128 256; do
  for name in tile-meadow tile-meadow-egg; do
    png="$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png"
    read -r -a header < <(od -An -tu1 -j16 -N10 "$png")
    width=$(((header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3]))
    height=$(((header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7]))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] || fail "$png is ${width}x$height"
    [ "${header[9]}" -eq 6 ] || fail "$png has no alpha channel"
  done
done
for name in tile-meadow tile-meadow-egg; do
  grep -q 'data:image/png;base64,' "$root/usr/share/icons/hicolor/scalable/apps/$name.svg" || fail "$name.svg"
done

step "desktop-file-validate, appstreamcli"
desktop-file-validate "$root/usr/share/applications/example.tilemeadow.TileMeadow.desktop" || fail "desktop-file-validate"
grep -q '^Categories=Game;LogicGame;$' "$root/usr/share/applications/example.tilemeadow.TileMeadow.desktop" ||
  fail "the menu entry's categories"
for l in de fr es pt it ru tr; do
  grep -q "^Name\[$l\]=" "$root/usr/share/applications/example.tilemeadow.TileMeadow.desktop" || fail "no name in $l"
done
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/example.tilemeadow.TileMeadow.metainfo.xml" |
  tee "$work/appstream" || fail "appstreamcli validate"
if grep -E '^[EW]: ' "$work/appstream" >/dev/null; then fail "appstreamcli warns"; fi

step "systemd-analyze verify, security"
# The system unit is checked against this machine's units, laid under a copy of the root so the
# program it starts is the package's.
vroot="$work/verify-root"
mkdir -p "$vroot/usr/lib/systemd"
cp -a /lib/systemd/system "$vroot/usr/lib/systemd/"
cp -a "$root/." "$vroot/"
systemd-analyze verify --man=no --root="$vroot" "$vroot/usr/lib/systemd/system/tile-meadow-scores.service" ||
  fail "the score server's unit"
# User units cannot be verified under a root: a copy names the unpacked game instead.
mkdir -p "$work/user-units" -m 700 "$work/runtime"
for f in "$root"/usr/lib/systemd/user/*; do
  sed "s|^ExecStart=/usr/games/|ExecStart=$root/usr/games/|" "$f" >"$work/user-units/$(basename "$f")"
done
XDG_RUNTIME_DIR="$work/runtime" systemd-analyze verify --man=no --user "$work"/user-units/* ||
  fail "the reminders' user units"
systemd-analyze security --offline=yes --root="$vroot" "$vroot/usr/lib/systemd/system/tile-meadow-scores.service" \
  >"$work/security" 2>&1 || true
score="$(sed -n 's/.*Overall exposure level for tile-meadow-scores.service: \([0-9.]*\).*/\1/p' "$work/security")"
echo "exposure: ${score:-?} (0 safest, 10 exposed)"
[ -n "$score" ] && awk -v s="$score" 'BEGIN { exit !(s <= 2.0) }' || { cat "$work/security"; fail "exposure over 2.0"; }

step "man pages and --help agree"
# The page's fixed-font block, unescaped, is the installed program's --help word for word.
for page in man6/tile-meadow.6 man1/tile-meadow-save.1 man1/tile-meadow-levels.1 man1/tile-meadow-scores.1; do
  name="$(basename "$page" | sed 's/\.[16]$//')"
  program="$root/usr/bin/$name"
  [ "$name" = tile-meadow ] && program="$root/usr/games/tile-meadow"
  zcat "$root/usr/share/man/$page.gz" | sed -n '/^\.ft CR$/,/^\.ft$/p' | sed '1d;$d' |
    sed -e 's/^\\&//' -e 's/\\-/-/g' -e 's/\\e/\\/g' >"$work/page.txt"
  "$program" --help >"$work/help.txt"
  diff -u "$work/help.txt" "$work/page.txt" || fail "the man page of $name is not its --help"
  man --warnings -l "$root/usr/share/man/$page.gz" 2>&1 >/dev/null | tee "$work/man.log"
  [ -s "$work/man.log" ] && fail "man warns about $page"
done

step "the installed game, headless, on a fresh data folder"
home="$work/home"
data="$home/data"
mkdir -p "$home"
run() { env -u TILE_MEADOW_CONTENT HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" "$@"; }
run "$root/usr/games/tile-meadow" --headless --autoplay --levels 3 --data-dir "$data" >"$work/game.log" 2>&1 ||
  { cat "$work/game.log"; fail "the game"; }
grep -q '^autoplay: 3 levels, 3 cleared' "$work/game.log" || { cat "$work/game.log"; fail "three levels"; }
[ -s "$data/GameData.dat" ] || fail "no save"
# The content it read is the package's: a broken level there stops it, naming that file.
level="$root/usr/share/tile-meadow/levels/intro_01.json"
cp "$level" "$work/level.json"
echo '{' >"$level"
if run "$root/usr/games/tile-meadow" --headless --frames 2 --data-dir "$work/other-data" >"$work/broken.log" 2>&1; then
  fail "the game started with a broken level in the installed content"
fi
grep -q "$level" "$work/broken.log" || { cat "$work/broken.log"; fail "the game did not read the installed content"; }
cp "$work/level.json" "$level"
rm -rf "$work/other-data"

step "the menu entry starts the game in a window"
exec_line="$(sed -n 's/^Exec=//p' "$root/usr/share/applications/example.tilemeadow.TileMeadow.desktop")"
[ "$exec_line" = /usr/games/tile-meadow ] || fail "the menu entry runs '$exec_line'"
run xvfb-run -a "$root$exec_line" --frames 60 --window 540x960 --data-dir "$data" --screenshot "$work/window.png" \
  >"$work/window.log" 2>&1 || { cat "$work/window.log"; fail "the game from the menu entry"; }
[ -s "$work/window.png" ] || fail "no picture of the window"

step "the installed save and level tools"
run "$root/usr/bin/tile-meadow-save" dump "$data/GameData.dat" >"$work/save.json"
grep -q '"key": "Gold"' "$work/save.json" || fail "the save tool's dump"
run "$root/usr/bin/tile-meadow-levels" check >"$work/check.log" || { cat "$work/check.log"; fail "levels check"; }
grep -q ' 0 problem(s)' "$work/check.log" || fail "levels check"
run "$root/usr/bin/tile-meadow-levels" play intro_01 --seed 1 >"$work/play.log" || fail "levels play"
grep -q "^$root/usr/share/tile-meadow/levels/intro_01.json .*cleared" "$work/play.log" ||
  { cat "$work/play.log"; fail "the level tool did not play the installed level"; }

step "the installed score server on a loopback port"
mkfifo "$work/server.out"
# A simple command, not the function: $! must be the server itself, not a shell around it.
env -u TILE_MEADOW_CONTENT HOME="$home" "$root/usr/bin/tile-meadow-scores" --listen 127.0.0.1:0 --db "$work/scores.db" \
  >"$work/server.out" 2>"$work/server.log" &
server_pid=$!
exec 3<"$work/server.out"
read -r -t 20 listening <&3 || fail "the server did not say where it listens: $(cat "$work/server.log")"
port="${listening##*:}"
exec 4<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&4
answer="$(timeout 10 cat <&4)"
exec 4<&-
[[ "$answer" == "HTTP/1.1 200"* ]] || fail "/health: $answer"
kill -TERM "$server_pid"
code=0
wait "$server_pid" || code=$?
server_pid=""
exec 3<&-
[ "$code" -eq 0 ] || { cat "$work/server.log"; fail "the server ended with $code on a terminate"; }
grep -q 'database closed' "$work/server.log" || { cat "$work/server.log"; fail "the server's database"; }
# The bound on reports is reckoned from the tables installed beside it.
grep -q 'reports held to 140 hearts a second since the last plus [0-9]* (from .*usr/share/tile-meadow)' "$work/server.log" ||
  { cat "$work/server.log"; fail "the server did not read the installed farm's tables"; }

step "removing the package's files"
(cd "$root" && find . -mindepth 1 | sort) >"$work/after"
diff -u "$work/before" "$work/after" || fail "the programs wrote into the installed tree"
tac "$work/files" | while read -r f; do
  if [ -d "$root$f" ]; then rmdir "$root$f" 2>/dev/null || true; else rm -f "$root$f"; fi
done
if [ -n "$(ls -A "$root")" ]; then
  find "$root" | head
  fail "something of the package is left"
fi
[ -s "$data/GameData.dat" ] || fail "the player's data went with the package"
echo "package test passed"
