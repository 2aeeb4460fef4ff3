#!/usr/bin/python3
"""The browser build's last step (tools/web/finish.sh runs it): fonts, icons, manifest, worker."""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

# Parts of emoji sequences that are no pictures themselves: joiners, the emoji presentation
# selector, the keycap and the skin tones. Kept whenever they are in the font, so a sequence in
# content/ still shapes into one picture.
SEQUENCE_PARTS = [0x200D, 0xFE0F, 0x20E3] + list(range(0x1F3FB, 0x1F400))

# Text files that may hold what the game writes on screen: content/, and src/ for the few
# pictures the code names itself (the puzzle's default icons).
TEXT_SUFFIXES = (".json", ".cpp", ".h", ".md", ".txt")

# The top of the puzzle's sky, so the status bar runs into it; the page's own theme-color, when
# it names one, wins, so the installed app and the tab agree.
THEME_COLOUR = "#B8E2FA"


def fail(message):
    print(f"finish.sh: {message}", file=sys.stderr)
    sys.exit(1)


def used_code_points(roots):
    points = set()
    for root in roots:
        points |= code_points_under(root)
    return points


def code_points_under(content):
    points = set()
    for folder, dirs, files in os.walk(content):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(TEXT_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            try:
                with open(path, encoding="utf-8") as f:
                    text = f.read()
            except UnicodeDecodeError as e:
                fail(f"{path} is not UTF-8: {e}")
            points.update(ord(c) for c in text if ord(c) >= 0x80)
    return points


def subset_emoji(source, target, wanted):
    try:
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        fail("python3-fonttools is missing (tools/deps.sh web installs it)")
    if not os.path.isfile(source):
        fail(f"no emoji font at {source}")
    # The same font every run, so an unchanged build keeps its cache.
    font = TTFont(source, recalcTimestamp=False)
    have = set(font.getBestCmap())
    keep = sorted((wanted & have) | (set(SEQUENCE_PARTS) & have))
    if not keep:
        fail(f"none of the characters the game uses is in {source}")
    options = subset.Options()
    # The sequences (flags, joined emoji) are ligatures; every layout feature stays.
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.recalc_bounds = False
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=keep)
    subsetter.subset(font)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    font.save(target)
    return len(keep)


def page_theme_colour(out):
    try:
        with open(os.path.join(out, "index.html"), encoding="utf-8") as f:
            page = f.read()
    except OSError:
        return THEME_COLOUR
    m = re.search(r'<meta\s+name="theme-color"\s+content="(#[0-9A-Fa-f]{3,8})"', page)
    return m.group(1) if m else THEME_COLOUR


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG")
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def build_files(out):
    """Every file of the build, as paths relative to it with '/', sorted; the worker excepted."""
    found = []
    for folder, dirs, files in os.walk(out):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(files):
            if name.startswith("."):
                continue
            rel = os.path.relpath(os.path.join(folder, name), out).replace(os.sep, "/")
            if rel != "sw.js":
                found.append(rel)
    return sorted(found)


def version_of(out, files):
    digest = hashlib.sha256()
    for rel in files:
        digest.update(rel.encode() + b"\0")
        with open(os.path.join(out, rel), "rb") as f:
            digest.update(hashlib.sha256(f.read()).digest())
    return digest.hexdigest()[:16]


def main():
    ap = argparse.ArgumentParser()
    for flag in ("--out", "--icons", "--ui-font", "--emoji-font", "--sw-template"):
        ap.add_argument(flag, required=True)
    ap.add_argument("--sources", nargs="+", required=True, help="folders whose text the game shows")
    args = ap.parse_args()
    out = args.out
    fonts = os.path.join(out, "fonts")
    os.makedirs(fonts, exist_ok=True)

    before = os.path.getsize(args.emoji_font) if os.path.isfile(args.emoji_font) else 0
    kept = subset_emoji(args.emoji_font, os.path.join(fonts, "emoji.ttf"), used_code_points(args.sources))
    after = os.path.getsize(os.path.join(fonts, "emoji.ttf"))
    print(f"emoji font: {before} -> {after} bytes ({kept} characters the game uses)")

    if not os.path.isfile(args.ui_font):
        fail(f"no UI font at {args.ui_font}")
    shutil.copyfile(args.ui_font, os.path.join(fonts, "ui.ttf"))

    icons = os.path.join(out, "icons")
    run = subprocess.run([args.icons, "--web", icons], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{args.icons} --web {icons} failed: {run.stderr.strip()}")
    for size in (192, 512):
        if png_size(os.path.join(icons, f"icon-{size}.png")) != (size, size):
            fail(f"icons/icon-{size}.png is not {size}x{size}")

    # Relative addresses, so the build works from any folder of a site.
    colour = page_theme_colour(out)
    manifest = {
        "name": "Tile Meadow",
        "short_name": "Tile Meadow",
        "description": "Match tiles, earn gold, raise pets on your farm.",
        "id": "./",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": colour,
        "background_color": colour,
        "icons": [
            {"src": f"icons/icon-{size}.png", "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any"}
            for size in (192, 512)
        ],
    }
    with open(os.path.join(out, "manifest.webmanifest"), "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=2, ensure_ascii=False)
        f.write("\n")

    files = build_files(out)
    if "index.html" not in files:
        fail(f"{out} has no index.html")
    version = version_of(out, files)
    with open(args.sw_template, encoding="utf-8") as f:
        template = f.read()
    urls = [urllib.parse.quote(rel) for rel in files]
    worker = template.replace("@VERSION@", json.dumps(version)).replace("@FILES@", json.dumps(urls, indent=2))
    with open(os.path.join(out, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)
    total = sum(os.path.getsize(os.path.join(out, rel)) for rel in files) + len(worker.encode())
    print(f"service worker: cache {version}, {len(files)} files, {total} bytes")


if __name__ == "__main__":
    main()
