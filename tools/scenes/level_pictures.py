#!/usr/bin/env python3
"""Writes the eight level pictures (content/ui/levels/levelN.png): a sky gradient, a city
skyline and the level's number. Plain zlib PNGs, so no imaging library is needed."""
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


def picture(n):
    top, bottom = SKIES[n - 1]
    rng = random.Random(n)
    px = []
    for y in range(H):
        t = y / (H - 1)
        px.append([int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)] * W)
    skyline = [0] * W
    x = 0
    while x < W:
        w = rng.randint(30, 70)
        h = rng.randint(60, 200)
        for xx in range(x, min(W, x + w)):
            skyline[xx] = h
        x += w + rng.randint(0, 8)
    for xx in range(W):
        for y in range(H - skyline[xx], H):
            lit = (xx // 6 + y // 9) % 5 == 0 and y % 9 > 3 and xx % 6 > 1
            px[y][xx * 3:xx * 3 + 3] = [250, 220, 120] if lit and rng.random() < 0.4 else [14, 16, 24]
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
