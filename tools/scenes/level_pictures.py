#!/usr/bin/env python3
"""Writes one picture per level record (content/ui/levels/levelN.png): the record's sky as a
gradient, a city skyline and the level's number. Plain zlib PNGs, so no imaging library is
needed.

    python3 tools/scenes/level_pictures.py [--content DIR] [--check]

`--check` writes nothing and fails when a picture is not what its record makes.
"""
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


def picture(n, sky):
    top, bottom = colour(sky["top"]), colour(sky["bottom"])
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
