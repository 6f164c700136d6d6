#!/usr/bin/env python3
"""Writes one picture per level record (content/ui/levels/levelN.png).

    python3 tools/scenes/level_pictures.py --render [--game BIN] [--content DIR]
    python3 tools/scenes/level_pictures.py [--content DIR] [--check]

With `--render` the game itself draws each level's first street as the player sees it at
the start, the interface hidden, with SDL's offscreen driver (Mesa's software renderer), and
pictures.stamp beside them keeps for each one a digest of the record it was drawn from
and of the picture. Without it, a picture whose stamp matches both its record and its file
is kept; any other (a new or edited record) is painted from its record instead, as a
stand-in until the next `--render`: the record's sky as a gradient with the sun, a hazy far
skyline and a near one, and the level's number (plain zlib PNGs, no imaging library).

`--check` writes nothing and fails when a file is not what the run without `--render` would
make: a record edited after its street was drawn fails until the pictures are made again.
"""
import hashlib
import json
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.dont_write_bytecode = True  # no cache beside the sources, from tests either
import records  # noqa: E402

W, H = 640, 360
DIGITS = {  # 5 x 7 cells
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
}


def colour(hex_text):
    return tuple(int(hex_text[i:i + 2], 16) for i in (1, 3, 5))


def png(rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


KNEE = 0.72


def tone(c):
    """The renderer's tone curve (engine/render/shaders.cpp, kToneCurve) on a 0..1+ channel."""
    if c <= KNEE:
        return c
    over = c - KNEE
    return KNEE + (1 - KNEE) * over / (over + (1 - KNEE))


def to_bytes(rgb):
    return [max(0, min(255, int(round(tone(v) * 255)))) for v in rgb]


def picture(n, sky):
    """The game's look, painted: a sky gradient with the sun and its halo low over the
    city, a far row of buildings fading into the haze (the distance fog), the near row
    with lit windows, all through the same tone curve as the 3D scene."""
    top, bottom = [[v / 255 for v in colour(sky[k])] for k in ("top", "bottom")]
    rng = random.Random(n)
    # Clear of the number in the middle and above the far row's tallest.
    sun_x = rng.choice([rng.randint(80, 200), rng.randint(W - 200, W - 80)])
    sun_y, disc, halo = rng.randint(95, 120), 14, 70
    sun = [1.0, 0.9, 0.72]

    def skyline(lo, hi, gap):
        heights, x = [0] * W, 0
        while x < W:
            w, h = rng.randint(30, 70), rng.randint(lo, hi)
            for xx in range(x, min(W, x + w)):
                heights[xx] = h
            x += w + rng.randint(0, gap)
        return heights

    far, near = skyline(120, 230, 2), skyline(60, 200, 8)
    px = []
    for y in range(H):
        t = (y / (H - 1)) ** 0.8  # the horizon colour gathers low, as the shader's sqrt does
        air = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
        row = []
        for xx in range(W):
            d = ((xx - sun_x) ** 2 + (y - sun_y) ** 2) ** 0.5
            glow = (2.0 if d < disc else 0.0) + 0.4 * math.exp(-d / halo)
            c = [air[i] + sun[i] * glow for i in range(3)]
            if y >= H - near[xx]:
                lit = (xx // 6 + y // 9) % 5 == 0 and y % 9 > 3 and xx % 6 > 1 and rng.random() < 0.4
                c = [0.98, 0.86, 0.47] if lit else [0.06, 0.065, 0.095]
            elif y >= H - far[xx]:
                c = [0.06 + (bottom[i] - 0.06) * 0.55 for i in range(3)]  # the fog takes half of it
            row += to_bytes(c)
        px.append(row)
    cell = 22
    text = str(n)
    ox, oy = (W - (6 * len(text) - 1) * cell) // 2, 50  # a blank column between digits
    for k, digit in enumerate(text):
        for gy, row in enumerate(DIGITS[digit]):
            for gx, on in enumerate(row):
                if on == "1":
                    for y in range(oy + gy * cell, oy + (gy + 1) * cell - 2):
                        x0 = ox + (6 * k + gx) * cell
                        for xx in range(x0, x0 + cell - 2):
                            px[y][xx * 3:xx * 3 + 3] = [255, 255, 255]
    return px


STAMP = "pictures.stamp"  # plain lines, not JSON: the game reads every .json file as content
# The env scene's objects that draw over the street: the interface, the map, the hit flash.
OVERLAYS = ("Canvas", "Minimap", "Hit Flash")


def digest(data):
    return hashlib.sha256(data).hexdigest()


def record_digest(level):
    return digest(json.dumps(level, sort_keys=True).encode())


def read_stamp(out):
    """{picture: {"record": digest, "picture": digest}} from lines "NAME RECORD PICTURE"."""
    stamp = {}
    try:
        with open(os.path.join(out, STAMP)) as f:
            for line in f:
                words = line.split()
                if len(words) == 3:
                    stamp[words[0]] = {"record": words[1], "picture": words[2]}
    except OSError:
        pass
    return stamp


def stamp_text(stamp):
    return "".join("%s %s %s\n" % (name, e["record"], e["picture"]) for name, e in sorted(stamp.items())).encode()


def render(content, out, game, levels):
    """Each level's start drawn by the game on a copy of the content with the overlays
    switched off, from a throwaway data folder whose saved level is that one."""
    if not os.access(game, os.X_OK):
        sys.exit("level_pictures.py: no game binary at %s (build it: ./tools/build release, or pass --game BIN)" % game)
    stamp = {}
    with tempfile.TemporaryDirectory(prefix="level-pictures-") as tmp:
        copy = os.path.join(tmp, "content")
        shutil.copytree(content, copy)
        scene_path = os.path.join(copy, "scenes", "env.json")
        with open(scene_path) as f:
            scene = json.load(f)
        for o in scene["objects"]:
            if o.get("name") in OVERLAYS:
                o["active"] = False
        with open(scene_path, "w") as f:
            json.dump(scene, f)
        for i, level in enumerate(levels):
            data = os.path.join(tmp, "data%d" % i)
            os.makedirs(data)
            with open(os.path.join(data, "prefs.json"), "w") as f:
                json.dump({"format": 1, "values": {"level": i, "totallevel": len(levels)}}, f)
            name = "level%d.png" % level["number"]
            shot = os.path.join(tmp, name)
            env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", ROARSTRIKE_ADS_ENABLED="false")
            run = subprocess.run([game, "--content", copy, "--data-dir", data, "--config", os.path.join(data, "settings.json"),
                                  "--scene", "env", "--size", "%dx%d" % (W, H), "--screenshot", shot, "--after", "2"],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            if run.returncode != 0 or not os.path.isfile(shot):
                sys.exit("level_pictures.py: the game did not draw level %d (exit %d):\n%s" %
                         (level["number"], run.returncode, run.stdout[-2000:]))
            with open(shot, "rb") as f:
                picture_bytes = f.read()
            with open(os.path.join(out, name), "wb") as f:
                f.write(picture_bytes)
            stamp[name] = {"record": record_digest(level), "picture": digest(picture_bytes)}
            print("level_pictures.py: %s drawn by the game" % os.path.relpath(os.path.join(out, name)))
    with open(os.path.join(out, STAMP), "wb") as f:
        f.write(stamp_text(stamp))


if __name__ == "__main__":
    content = records.content_dir(sys.argv)
    out = os.path.join(content, "ui", "levels")
    os.makedirs(out, exist_ok=True)
    levels = records.levels(content)
    if "--render" in sys.argv:
        render(content, out, os.path.abspath(records.option(sys.argv, "--game", os.path.join(records.ROOT, "build", "release", "app",
                                                                                    "roarstrike"))), levels)
        sys.exit(0)
    written = records.Output(sys.argv)
    old, stamp = read_stamp(out), {}
    for level in levels:
        name = "level%d.png" % level["number"]
        path = os.path.join(out, name)
        entry = old.get(name)
        try:
            with open(path, "rb") as f:
                on_disk = f.read()
        except OSError:
            on_disk = None
        if (entry and entry["record"] == record_digest(level) and on_disk is not None
                and entry["picture"] == digest(on_disk)):
            stamp[name] = entry  # drawn by the game from this very record: kept
            continue
        written.put(path, png(picture(level["number"], level["sky"])))
        if not written.check:
            print("level_pictures.py: %s painted from its record as a stand-in; --render draws its street" %
                  os.path.relpath(path))
    written.put(os.path.join(out, STAMP), stamp_text(stamp))
    written.finish("level_pictures.py --render")
