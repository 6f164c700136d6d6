#!/usr/bin/env python3
"""Writes one picture per level record (content/ui/levels/levelN.png) in the game's look:
the record's sky as a gradient with the sun, a hazy far skyline and a near one, and the
level's number. Plain zlib PNGs, so no imaging library is needed.

    python3 tools/scenes/level_pictures.py [--content DIR] [--check]

`--check` writes nothing and fails when a picture is not what its record makes.
"""
import math
import os
import random
import struct
import sys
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


if __name__ == "__main__":
    content = records.content_dir(sys.argv)
    out = os.path.join(content, "ui", "levels")
    os.makedirs(out, exist_ok=True)
    written = records.Output(sys.argv)
    for level in records.levels(content):
        written.put(os.path.join(out, "level%d.png" % level["number"]), png(picture(level["number"], level["sky"])))
    written.finish("level_pictures.py")
