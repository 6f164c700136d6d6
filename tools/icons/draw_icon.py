#!/usr/bin/env python3
"""Draws the game's icon, a roaring lion's head on a round mane, as RGBA PNGs:
draw_icon.py OUT_DIR SIZE... writes OUT_DIR/SIZExSIZE/roarstrike.png for each size.
Each pixel is the mean of a few samples of the shapes below, so small sizes stay smooth.
Plain zlib PNGs, so no imaging library is needed."""
import math
import os
import struct
import sys
import zlib

MANE_DARK = (120, 46, 18)
MANE = (196, 88, 28)
FACE = (240, 176, 58)
MUZZLE = (252, 226, 168)
DARK = (48, 26, 14)
MOUTH = (150, 30, 24)


def ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def triangle(x, y, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def colour_at(x, y):
    """The colour at (x, y) in the unit square, or None where the icon is transparent.
    Shapes are tested from the front back."""
    # Eyes with a fierce brow slanting down to the nose.
    for side in (-1, 1):
        ex = 0.5 + side * 0.105
        if ellipse(x, y, ex, 0.47, 0.032, 0.024):
            return DARK
        if triangle(x, y, (0.5 + side * 0.05, 0.435), (0.5 + side * 0.17, 0.405), (0.5 + side * 0.17, 0.43)):
            return DARK
    # Open, roaring mouth under the nose, with two fangs.
    if ellipse(x, y, 0.5, 0.69, 0.085, 0.06) and y > 0.655:
        for side in (-1, 1):
            if triangle(x, y, (0.5 + side * 0.07, 0.655), (0.5 + side * 0.035, 0.655), (0.5 + side * 0.052, 0.71)):
                return MUZZLE
        return MOUTH
    if triangle(x, y, (0.45, 0.575), (0.55, 0.575), (0.5, 0.635)):
        return DARK
    if ellipse(x, y, 0.455, 0.64, 0.075, 0.06) or ellipse(x, y, 0.545, 0.64, 0.075, 0.06):
        return MUZZLE
    if ellipse(x, y, 0.5, 0.54, 0.235, 0.265):
        return FACE
    for side in (-1, 1):  # ears, on the mane above the face
        if ellipse(x, y, 0.5 + side * 0.19, 0.3, 0.065, 0.065):
            return DARK if ellipse(x, y, 0.5 + side * 0.19, 0.305, 0.035, 0.035) else FACE
    # The mane: a round of flame-like tufts, darker at its rim.
    dx, dy = x - 0.5, y - 0.52
    r = math.hypot(dx, dy)
    a = math.atan2(dy, dx)
    rim = 0.43 + 0.045 * math.cos(14 * a)
    if r <= rim:
        return MANE if r <= rim - 0.05 else MANE_DARK
    return None


def render(size):
    n = 4 if size <= 64 else 2
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = colour_at((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    if c:
                        hits += 1
                        acc = [acc[i] + c[i] for i in range(3)]
            if hits:
                row += bytes([acc[0] // hits, acc[1] // hits, acc[2] // hits, 255 * hits // (n * n)])
            else:
                row += b"\x00\x00\x00\x00"
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    raw = b"".join(b"\x00" + r for r in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    os.replace(tmp, path)


def main(argv):
    if len(argv) < 3:
        print("usage: draw_icon.py OUT_DIR SIZE...", file=sys.stderr)
        return 2
    out = argv[1]
    for arg in argv[2:]:
        if not arg.isdigit() or not 8 <= int(arg) <= 1024:
            print(f"draw_icon.py: the size {arg!r} is not a number from 8 to 1024", file=sys.stderr)
            return 2
        size = int(arg)
        folder = os.path.join(out, f"{size}x{size}")
        os.makedirs(folder, exist_ok=True)
        write_png(os.path.join(folder, "roarstrike.png"), size, render(size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
