#!/usr/bin/env bash
# Installs the Debian packages the project needs; does nothing when they are all present.
# `deps.sh fuzz` adds clang and its fuzzing runtime, which only the fuzz preset uses; `deps.sh web`
# adds what the browser build and its tests need (Debian's emscripten with the acorn module its
# optimiser loads, fonttools for the emoji font's subset, chromium and npm for the page's tests).
set -euo pipefail
pkgs=(
  build-essential cmake ninja-build pkg-config clang-format
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev libasound2-dev
  nlohmann-json3-dev libfmt-dev libspdlog-dev libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-color-emoji fonts-comfortaa fonts-dejavu-core
  libcpp-httplib-dev libboost-dev libsqlite3-dev libpq-dev postgresql libnotify-dev dbus-daemon dbus-bin dunst
  mono-mcs mono-runtime xvfb xauth xdotool systemd imagemagick
  desktop-file-utils appstream lintian man-db
)
[ "${1:-}" = fuzz ] && pkgs+=(clang libclang-rt-14-dev)
if [ "${1:-}" = web ]; then
  pkgs+=(emscripten node-acorn python3-fonttools chromium)
  # A node from elsewhere brings its own npm, which Debian's package would clash with.
  command -v npm >/dev/null || pkgs+=(npm)
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
