#!/usr/bin/env python3
"""Writes the eight level pictures (content/ui/levels/levelN.png): a sky gradient with the
sun, a hazy far skyline and a near one, and the level's number. Plain zlib PNGs, so no imaging library is needed."""
import math
import os
import random
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
W, H = 640, 360
SKIES = [((27, 42, 73), (192, 57, 43)), ((15, 59, 74), (46, 134, 171)), ((59, 42, 27), (166, 124, 82)),
         ((42, 27, 59), (142, 68, 173)), ((27, 59, 42), (39, 174, 96)), ((27, 42, 59), (93, 173, 226)),
         ((59, 59, 27), (241, 196, 15)), ((59, 27, 27), (231, 76, 60))]
DIGITS = {  # 5 x 7 cells
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
}


def png(path, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", W, H, 8, 2, 0, 0, 0)) +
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


def picture(n):
    """The game's look, painted: a sky gradient with the sun and its halo low over the
    city, a far row of buildings fading into the haze (the distance fog), the near row
    with lit windows, all through the same tone curve as the 3D scene."""
    top, bottom = [[v / 255 for v in c] for c in SKIES[n - 1]]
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
        sky = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
        row = []
        for xx in range(W):
            d = ((xx - sun_x) ** 2 + (y - sun_y) ** 2) ** 0.5
            glow = (2.0 if d < disc else 0.0) + 0.4 * math.exp(-d / halo)
            c = [sky[i] + sun[i] * glow for i in range(3)]
            if y >= H - near[xx]:
                lit = (xx // 6 + y // 9) % 5 == 0 and y % 9 > 3 and xx % 6 > 1 and rng.random() < 0.4
                c = [0.98, 0.86, 0.47] if lit else [0.06, 0.065, 0.095]
            elif y >= H - far[xx]:
                c = [0.06 + (bottom[i] - 0.06) * 0.55 for i in range(3)]  # the fog takes half of it
            row += to_bytes(c)
        px.append(row)
    cell = 22
    glyph = DIGITS[str(n)]
    ox, oy = (W - 5 * cell) // 2, 50
    for gy, row in enumerate(glyph):
        for gx, on in enumerate(row):
            if on == "1":
                for y in range(oy + gy * cell, oy + (gy + 1) * cell - 2):
                    for xx in range(ox + gx * cell, ox + (gx + 1) * cell - 2):
                        px[y][xx * 3:xx * 3 + 3] = [255, 255, 255]
    return px


if __name__ == "__main__":
    out = os.path.join(ROOT, "content", "ui", "levels")
    os.makedirs(out, exist_ok=True)
    for n in range(1, 9):
        png(os.path.join(out, "level%d.png" % n), picture(n))
