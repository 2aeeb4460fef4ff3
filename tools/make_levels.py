#!/usr/bin/env python3
"""Generates the level templates under content/levels/ and their sequence.json.

Run from anywhere: python3 tools/make_levels.py [--out DIR]. The output is committed together with
this script; edit the tables below and run it again rather than editing the JSON by hand.

Coordinates: a tile is 1 x 1 world unit. Positions are kept in half units while building so that
layers can sit half a tile off the layer beneath. Layer 0 is the bottom layer; it gets the largest z.
z of a layer is its deep value / 10 (deep 0 = the nearest layer, drawn on top).
"""

import argparse
import json
import os
import struct
import sys

TILE = 1.0
MAX_STACK = 7
MOVE_SPEED = 20.0
MAX_WIDTH = 8.5  # world units; the camera fit keeps a board this wide readable on a portrait phone

# ---------------------------------------------------------------------------------------------
# Shapes, drawn row by row from the top; X is a tile.

SHAPES = {
    "square3": ["XXX", "XXX", "XXX"],
    "rect4x3": ["XXXX", "XXXX", "XXXX"],
    "rect4x4": ["XXXX", "XXXX", "XXXX", "XXXX"],
    "rect5x4": ["XXXXX", "XXXXX", "XXXXX", "XXXXX"],
    "rect6x5": ["XXXXXX"] * 5,
    "rect7x6": ["XXXXXXX"] * 6,
    "rect8x7": ["XXXXXXXX"] * 7,
    "rect6x6": ["XXXXXX"] * 6,
    "diamond5": ["..X..", ".XXX.", "XXXXX", ".XXX.", "..X.."],
    "diamond7": ["...X...", "..XXX..", ".XXXXX.", "XXXXXXX", ".XXXXX.", "..XXX..", "...X..."],
    "cross5": [".XXX.", "XXXXX", "XXXXX", "XXXXX", ".XXX."],
    "plus7": ["..XXX..", "..XXX..", "XXXXXXX", "XXXXXXX", "XXXXXXX", "..XXX..", "..XXX.."],
    "ring6": ["XXXXXX", "X....X", "X....X", "X....X", "X....X", "XXXXXX"],
    "ring7": ["XXXXXXX", "XXXXXXX", "XX...XX", "XX...XX", "XX...XX", "XXXXXXX", "XXXXXXX"],
    "ring8": ["..XXXX..", ".XXXXXX.", "XXX..XXX", "XX....XX", "XX....XX", "XXX..XXX", ".XXXXXX.", "..XXXX.."],
    "window7": ["XXXXXXX", "X..X..X", "X..X..X", "XXXXXXX", "X..X..X", "X..X..X", "XXXXXXX"],
    "window8": ["XXXXXXXX", "XX.XX.XX", "XXXXXXXX", "XX.XX.XX", "XXXXXXXX", "XX.XX.XX", "XXXXXXXX"],
    "heart6": [".XX.XX.", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX..", "...X..."],
    "heart8": [".XX..XX.", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", ".XXXXXX.", "..XXXX..", "...XX..."],
    "stairs6": ["X.....", "XX....", "XXX...", "XXXX..", "XXXXX.", "XXXXXX"],
    "stairs8": ["X.......", "XX......", "XXX.....", "XXXX....", "XXXXX...", "XXXXXX..", "XXXXXXX.", "XXXXXXXX"],
    "xshape7": ["XX...XX", "XXX.XXX", ".XXXXX.", "..XXX..", ".XXXXX.", "XXX.XXX", "XX...XX"],
    "hourglass7": ["XXXXXXX", ".XXXXX.", "..XXX..", "...X...", "..XXX..", ".XXXXX.", "XXXXXXX"],
    "arrow7": ["...X...", "..XXX..", ".XXXXX.", "XXXXXXX", "..XXX..", "..XXX..", "..XXX.."],
    "tree7": ["...X...", "..XXX..", ".XXXXX.", "..XXX..", ".XXXXX.", "XXXXXXX", "...X...", "...X..."],
    "house7": ["...X...", "..XXX..", ".XXXXX.", "XXXXXXX", ".XX.XX.", ".XX.XX.", ".XXXXX."],
    "butterfly8": ["XX....XX", "XXX..XXX", "XXXXXXXX", ".XXXXXX.", ".XXXXXX.", "XXXXXXXX", "XXX..XXX", "XX....XX"],
    "flower7": ["..X.X..", ".XXXXX.", "XXX.XXX", ".XXXXX.", "XXX.XXX", ".XXXXX.", "..X.X.."],
    "crown8": ["X..XX..X", "XX.XX.XX", "XXXXXXXX", "XXXXXXXX", ".XXXXXX.", ".XXXXXX."],
    "fish8": ["...XXX..", ".XXXXXX.", "XXXXXXXX", "XXXXXXX.", "XXXXXXXX", ".XXXXXX.", "...XXX.."],
    "star7": ["...X...", "...X...", "XXXXXXX", ".XXXXX.", "..XXX..", ".XX.XX.", "XX...XX"],
    "moon7": ["..XXX..", ".XX....", "XX.....", "XX.....", "XX.....", ".XX....", "..XXX.."],
    "bridge8": ["XXXXXXXX", "XXXXXXXX", "XX....XX", "XX....XX", "XX....XX"],
    "tower6": ["X.XX.X", "XXXXXX", ".XXXX.", ".XXXX.", ".XXXX.", ".XXXX.", "XXXXXX"],
    "octagon8": ["..XXXX..", ".XXXXXX.", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", "XXXXXXXX", ".XXXXXX.", "..XXXX.."],
    "key8": [".XXX....", "XX.XX...", "XX.XXXXX", ".XXX.X.X"],
    "zigzag8": ["XX......", "XXXX....", "..XXXX..", "....XXXX", "......XX"],
}


def cells(shape):
    """Half-unit lattice positions (2 * column, -2 * row) of a shape's tiles."""
    rows = SHAPES[shape]
    return {(2 * c, -2 * r) for r, row in enumerate(rows) for c, ch in enumerate(row) if ch == "X"}


def shift(layer, dx, dy):
    return {(x + dx, y + dy) for x, y in layer}


# ---------------------------------------------------------------------------------------------
# Ways to raise layers over a base. Each returns the list of layers, bottom first.


def pyramid(base, layers):
    """Each layer sits half a tile in on both axes, one tile wherever four tiles carry it."""
    out = [set(base)]
    while len(out) < layers:
        below = out[-1]
        nxt = {(x + 1, y - 1) for x, y in below
               if {(x + 2, y), (x, y - 2), (x + 2, y - 2)} <= below}
        if not nxt:
            break
        out.append(nxt)
    return out


def ridge(base, layers):
    """Each layer sits half a tile to the right, one tile wherever two side by side carry it."""
    out = [set(base)]
    while len(out) < layers:
        below = out[-1]
        nxt = {(x + 1, y) for x, y in below if (x + 2, y) in below}
        if not nxt:
            break
        out.append(nxt)
    return out


def echo(base, layers, min_support=2):
    """The same shape again and again, every other copy half a tile off on both axes; a tile is kept
    where it rests on at least min_support tiles of the layer beneath."""
    out = [set(base)]
    for k in range(1, layers):
        below = out[-1]
        d = 1 if k % 2 == 1 else 0
        candidate = shift(base, d, -d)
        nxt = set()
        for x, y in candidate:
            # Tiles within half a tile on both axes overlap this one.
            support = sum((x + sx, y + sy) in below for sx in (-1, 0, 1) for sy in (-1, 0, 1))
            if support >= min_support:
                nxt.add((x, y))
        if not nxt:
            break
        out.append(nxt)
    return out


def erode(layer):
    """Tiles of a layer with all four lattice neighbours present."""
    return {(x, y) for x, y in layer
            if {(x + 2, y), (x - 2, y), (x, y + 2), (x, y - 2)} <= layer}


def shrink(base, layers):
    """Alternates a half-tile pyramid step with stacking straight on the eroded shape."""
    out = [set(base)]
    while len(out) < layers:
        below = out[-1]
        if len(out) % 2 == 1:
            nxt = {(x + 1, y - 1) for x, y in below
                   if {(x + 2, y), (x, y - 2), (x + 2, y - 2)} <= below}
        else:
            nxt = erode(below) or set(below)
        if not nxt:
            break
        out.append(nxt)
    return out


def spire(base, layers):
    """Half a tile in, alternately across and up, one tile wherever two carry it."""
    out = [set(base)]
    while len(out) < layers:
        below = out[-1]
        if len(out) % 2 == 1:
            nxt = {(x + 1, y) for x, y in below if (x + 2, y) in below}
        else:
            nxt = {(x, y - 1) for x, y in below if (x, y - 2) in below}
        if not nxt:
            break
        out.append(nxt)
    return out


STYLES = {"pyramid": pyramid, "ridge": ridge, "echo": echo, "shrink": shrink, "spire": spire}

# ---------------------------------------------------------------------------------------------


def fix_count(layers):
    """Takes tiles off the top (the most recently added layers) until the count is a multiple of 3,
    nearest the middle first and in mirror pairs where the shape allows."""
    total = sum(len(layer) for layer in layers)
    extra = total % 3
    if extra == 0:
        return layers
    xs = [x for layer in layers for x, _ in layer]
    ys = [y for layer in layers for _, y in layer]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    for idx in range(len(layers) - 1, -1, -1):
        layer = layers[idx]
        if len(layer) <= extra:
            continue
        ordered = sorted(layer, key=lambda p: (abs(p[0] - cx) + abs(p[1] - cy), p[0], p[1]))
        if extra == 2:
            for p in ordered:
                mirror = (2 * cx - p[0], p[1])
                if mirror != p and mirror in layer:
                    layer.discard(p)
                    layer.discard(mirror)
                    return layers
        for p in ordered[:extra]:
            layer.discard(p)
        return layers
    raise SystemExit("cannot fix tile count")


def build(name, layers, icons, shuffle_rate, max_stack=MAX_STACK):
    layers = [set(layer) for layer in layers if layer]
    layers = fix_count(layers)
    layers = [layer for layer in layers if layer]
    count = sum(len(layer) for layer in layers)
    repeat_rate = repeat_rate_for(count, icons)
    xs = [x for layer in layers for x, _ in layer]
    ys = [y for layer in layers for _, y in layer]
    cx, cy = (min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2
    top = len(layers) - 1
    tiles = []
    # Nearest layer first; within a layer row by row from the top left. The board collects its
    # tiles in this order and the icon deal follows it.
    for idx in range(top, -1, -1):
        deep = top - idx
        for x, y in sorted(layers[idx], key=lambda p: (-p[1], p[0])):
            tiles.append({
                "x": round((x - cx) / 2 * TILE, 3),
                "y": round((y - cy) / 2 * TILE, 3),
                "z": round(deep / 10, 1),
                "size": [TILE, TILE],
            })
    width = (max(xs) - min(xs)) / 2 + TILE
    height = (max(ys) - min(ys)) / 2 + TILE
    if width > MAX_WIDTH:
        raise SystemExit(f"{name}: {width} units wide")
    return {
        "name": name,
        "repeatRate": repeat_rate,
        "shuffleRate": shuffle_rate,
        "maxStackCount": max_stack,
        "cellMoveSpeed": MOVE_SPEED,
        "tiles": tiles,
    }, width, height, len(layers)


# Introductory levels: nothing hidden, then a second layer, then real cover, then small pyramids.
# (name, layers, distinct icons, shuffleRate)
INTRO = [
    ("First Steps", [cells("square3")], 3, 0.0),
    ("Two Layers", [cells("rect4x3"), {(1, -3), (3, -1), (5, -3)}], 4, 0.0),
    ("Under Cover", [cells("square3"), {(0, 0), (2, -2), (4, -4)}], 4, 0.0),
    ("Little Hill", pyramid(cells("rect4x4"), 3), 6, 0.0),
    ("Cross Roads", pyramid(cells("cross5"), 2), 8, 0.1),
]

# Loop levels by rising size and depth: (name, shape, style, layers). Icons and shuffleRate rise
# along the list (see main).
LOOP = [
    ("Pebble Pyramid", "rect5x4", "pyramid", 3),
    ("Little Diamond", "diamond5", "echo", 3),
    ("Open Ring", "ring6", "ridge", 2),
    ("First Stairs", "stairs6", "pyramid", 3),
    ("Garden Plus", "cross5", "pyramid", 3),
    ("Sweet Heart", "heart6", "pyramid", 3),
    ("Hourglass", "hourglass7", "pyramid", 3),
    ("Pine Tree", "tree7", "shrink", 4),
    ("Moonlight", "moon7", "echo", 4),
    ("Small Window", "window7", "ridge", 2),
    ("Arrow Up", "arrow7", "ridge", 3),
    ("Cottage", "house7", "shrink", 4),
    ("Star Gazer", "star7", "ridge", 4),
    ("Crossing", "xshape7", "shrink", 4),
    ("Watchtower", "tower6", "pyramid", 4),
    ("Big Diamond", "diamond7", "ridge", 4),
    ("Town Square", "rect6x5", "pyramid", 5),
    ("Flower Bed", "flower7", "ridge", 4),
    ("Crown Jewels", "crown8", "pyramid", 4),
    ("Thick Ring", "ring7", "shrink", 3),
    ("Stone Bridge", "bridge8", "ridge", 5),
    ("Big Heart", "heart8", "pyramid", 4),
    ("Butterfly", "butterfly8", "pyramid", 4),
    ("Goldfish", "fish8", "pyramid", 5),
    ("Round Table", "ring8", "ridge", 6),
    ("Grand Stairs", "stairs8", "ridge", 4),
    ("Big Plus", "plus7", "ridge", 6),
    ("Great Hall", "rect7x6", "pyramid", 6),
    ("Lattice Window", "window8", "ridge", 3),
    ("Fortress", "octagon8", "shrink", 7),
    ("Octagon", "octagon8", "pyramid", 5),
    ("Heart of Gold", "heart8", "ridge", 7, {"icons": 17}),
    ("Monarch", "butterfly8", "ridge", 8, {"icons": 16}),
    ("Summit", "rect6x6", "spire", 8),
    ("Big Pyramid", "rect8x7", "pyramid", 7),
]

# An entry may end with overrides: {"icons": N} sets the distinct icons where the rising rule
# makes a board far harder than its neighbours in the curve (fewer icons repeat more, which eases).

# The order the loop is played in, and its breathers. The files keep the numbers of LOOP above;
# this list only orders them. It follows the win rate of the modelled casual player
# (`tile-meadow-levels stats --deals 200`, the "player" column) from the easiest down, so the
# difficulty falls smoothly; a breather is a deliberate easy level after a hard stretch, and is
# marked in sequence.json so that the tool's curve check and chart know it.
LOOP_PLAY_ORDER = [
    "Pebble Pyramid", "Little Diamond", "Open Ring", "First Stairs", "Garden Plus", "Hourglass",
    "Sweet Heart", "Arrow Up", "Moonlight", "Crossing", "Cottage", "Star Gazer", "Butterfly",
    "Town Square", "Flower Bed", "Pine Tree", "Big Diamond",
    "Small Window",  # breather
    "Watchtower", "Crown Jewels", "Big Heart", "Round Table", "Octagon", "Summit", "Grand Stairs",
    "Thick Ring",  # breather
    "Big Pyramid", "Goldfish", "Great Hall", "Big Plus", "Stone Bridge",
    "Lattice Window",  # breather
    "Fortress", "Monarch", "Heart of Gold",
]
BREATHERS = {"Small Window", "Thick Ring", "Lattice Window"}

LOOP_ICONS = (8, 20)  # distinct icons of the first and the last loop level
LOOP_SHUFFLE = (0.1, 0.5)


def f32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def distinct_icons(count, repeat_rate):
    """The deal's rule in the game's single precision; Python's round() also sends halves to even."""
    triples = count // 3
    return max(1, triples - round(f32(f32(repeat_rate) * triples)))


def repeat_rate_for(count, icons):
    """A two-decimal repeatRate that makes a deal of count tiles use exactly this many icons."""
    triples = count // 3
    icons = min(icons, triples)
    guess = round(1 - icons / triples, 2)
    for step in range(0, 100):
        for rate in (guess + step / 100, guess - step / 100):
            rate = round(rate, 2)
            if 0 <= rate <= 1 and distinct_icons(count, rate) == icons:
                return rate
    raise SystemExit(f"no repeatRate gives {icons} icons for {count} tiles")


# ---------------------------------------------------------------------------------------------
# The designed curve of the generated levels 41 ... 500, written to curve.json for
# `tile-meadow-levels generate --curve content/levels/curve.json`, which makes gen_NNN.json and
# appends them to the loop in sequence.json. A slow rise: the modelled player's win rate falls
# from WIN[0] to WIN[1] while boards grow in tiles and layers; every 8 to 12 levels a breather
# (a small, easy board) with a hard level just before it.

CURVE_FIRST, CURVE_LAST = 41, 500
CURVE_SEED = 2027
CURVE_TOLERANCE = 0.1
WIN = (0.8, 0.45)
TILES = (66, 132)
LAYERS = (4, 7)
CURVE_SHUFFLE = (0.2, 0.45)
SYMMETRIES = ["mirror", "mirror", "rotational", "mirror", "none", "mirror", "rotational", "none"]
BREATHER_GAPS = [10, 8, 12, 9, 11, 10, 8, 12, 11, 9]  # levels from one breather to the next


def curve_levels():
    breathers = set()
    at, k = CURVE_FIRST - 1, 0
    while True:
        at += BREATHER_GAPS[k % len(BREATHER_GAPS)]
        k += 1
        if at > CURVE_LAST:
            break
        breathers.add(at)
    out = []
    for level in range(CURVE_FIRST, CURVE_LAST + 1):
        t = (level - CURVE_FIRST) / (CURVE_LAST - CURVE_FIRST)
        win = WIN[0] + (WIN[1] - WIN[0]) * t
        tiles = TILES[0] + (TILES[1] - TILES[0]) * t
        layers = LAYERS[0] + (LAYERS[1] - LAYERS[0]) * t
        entry = {"level": level}
        if level in breathers:
            win, tiles, layers = min(0.95, win + 0.15), tiles * 0.7, max(3, layers - 2)
            entry["breather"] = True
        elif level + 1 in breathers:
            win, tiles, layers = win - 0.12, tiles * 1.12, layers + 1
            entry["hard"] = True
        entry.update({
            "tiles": int(round(tiles / 3) * 3),
            "layers": int(round(layers)),
            "symmetry": SYMMETRIES[level % len(SYMMETRIES)],
            "winRate": round(win, 2),
            "shuffleRate": round(CURVE_SHUFFLE[0] + (CURVE_SHUFFLE[1] - CURVE_SHUFFLE[0]) * t, 2),
        })
        out.append(entry)
    return out


def write_curve(out_dir):
    curve = {
        "comment": "Targets of the generated levels; made by tools/make_levels.py, read by "
                   "tile-meadow-levels generate --curve.",
        "seed": CURVE_SEED,
        "tolerance": CURVE_TOLERANCE,
        "player": "skill:0.4",
        "levels": curve_levels(),
    }
    with open(os.path.join(out_dir, "curve.json"), "w", encoding="utf-8") as f:
        f.write("{\n")
        for key in ("comment", "seed", "tolerance", "player"):
            f.write(f"  {json.dumps(key)}: {json.dumps(curve[key])},\n")
        f.write('  "levels": [\n')
        rows = [json.dumps(entry, separators=(", ", ": ")) for entry in curve["levels"]]
        f.write(",\n".join(f"    {row}" for row in rows))
        f.write("\n  ]\n}\n")


def generated_entries(out_dir):
    """The generated levels already in the folder's sequence, which this script keeps."""
    try:
        with open(os.path.join(out_dir, "sequence.json"), encoding="utf-8") as f:
            old = json.load(f)
    except (OSError, ValueError):
        return [], []
    loop = [name for name in old.get("loop", []) if name.startswith("gen_")]
    breathers = [name for name in old.get("breathers", []) if name.startswith("gen_")]
    return loop, breathers


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "content", "levels"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)

    sequence = {"levelUp": [], "loop": []}
    names = {}
    most_icons = 0
    rows = []
    for kind, entries in (("levelUp", INTRO), ("loop", LOOP)):
        for i, entry in enumerate(entries, start=1):
            if kind == "levelUp":
                name, layers, icons, sr = entry
            else:
                name, shape, style, n = entry[:4]
                overrides = entry[4] if len(entry) > 4 else {}
                layers = STYLES[style](cells(shape), n)
                t = (i - 1) / (len(entries) - 1)
                icons = round(LOOP_ICONS[0] + (LOOP_ICONS[1] - LOOP_ICONS[0]) * t)
                icons = overrides.get("icons", icons)
                sr = round(LOOP_SHUFFLE[0] + (LOOP_SHUFFLE[1] - LOOP_SHUFFLE[0]) * t, 2)
            level, width, height, depth = build(name, layers, icons, sr)
            prefix = "intro" if kind == "levelUp" else "loop"
            file_name = f"{prefix}_{i:02d}.json"
            with open(os.path.join(args.out, file_name), "w", encoding="utf-8") as f:
                json.dump(level, f, indent=None, separators=(",", ":"))
                f.write("\n")
            sequence[kind].append(file_name)
            names[name] = file_name
            used = distinct_icons(len(level["tiles"]), level["repeatRate"])
            most_icons = max(most_icons, used)
            rows.append(f"{file_name:14} {name:16} tiles {len(level['tiles']):3}  layers {depth}  "
                        f"{width:4.1f} x {height:4.1f}  icons {used:2}  repeatRate {level['repeatRate']:.2f}  "
                        f"shuffleRate {sr:.2f}")
    loop_names = [entry[0] for entry in LOOP]
    if sorted(LOOP_PLAY_ORDER) != sorted(loop_names) or not BREATHERS <= set(LOOP_PLAY_ORDER):
        raise SystemExit("LOOP_PLAY_ORDER must name every loop level once, BREATHERS only those")
    sequence["loop"] = [names[name] for name in LOOP_PLAY_ORDER]
    sequence["breathers"] = [names[name] for name in LOOP_PLAY_ORDER if name in BREATHERS]
    generated, generated_breathers = generated_entries(args.out)
    sequence["loop"] += generated
    sequence["breathers"] += generated_breathers
    write_curve(args.out)
    with open(os.path.join(args.out, "sequence.json"), "w", encoding="utf-8") as f:
        json.dump(sequence, f, indent=2)
        f.write("\n")
    print("\n".join(rows))
    print(f"largest number of distinct icons: {most_icons}")


if __name__ == "__main__":
    sys.exit(main())
