#!/usr/bin/env python3
"""Writes the eight level pictures (content/ui/levels/levelN.png) by rendering each level's
street with the game itself: the city of content/scenes/env.json, the first hero at the
level's start point facing the group that waits down the road, seen from behind and above,
then the level's number stamped in a corner. Same look as the game, since it is the game.

    tools/scenes/level_pictures.py     needs the release build (tools/build release)

Renders with SDL's offscreen driver (Mesa's software renderer), from a throwaway copy of
content/ with a scene of its own in place of the sandbox, and a throwaway data folder.
"""
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
BINARY = os.path.join(ROOT, "build", "release", "app", "roarstrike")
W, H = 640, 360
# The figures' rigs, for the templates a group is made of (the picture needs no behaviour).
RIGS = {"templates/npcs/soldier.json": "rigs/soldier.json", "templates/npcs/super_soldier.json": "rigs/soldier.json",
        "templates/npcs/robot.json": "rigs/robot.json"}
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


class Failure(Exception):
    pass


# --- PNG in and out, plain zlib, so no imaging library is needed ---

def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise Failure("%s: not a PNG" % path)
    pos, idat, width, height, channels = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            channels = {2: 3, 6: 4}.get(colour)
            if depth != 8 or channels is None or interlace:
                raise Failure("%s: only 8-bit RGB or RGBA without interlacing is read" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if kind == 1:
            for i in range(channels, stride):
                line[i] = (line[i] + line[i - channels]) & 255
        elif kind == 2:
            for i in range(stride):
                line[i] = (line[i] + prev[i]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - channels] if i >= channels else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - channels] if i >= channels else 0
                b, c = prev[i], prev[i - channels] if i >= channels else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rgb = line if channels == 3 else bytearray(v for i, v in enumerate(line) if i % 4 != 3)
        rows.append(rgb)
        prev = line
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def stamp(rows, n):
    """The level's number in the top left corner, white on a dark tile."""
    cell, x0, y0 = 7, 18, 16
    glyph = DIGITS[str(n)]
    for y in range(y0 - 8, y0 + 7 * cell + 6):
        for x in range(x0 - 8, x0 + 5 * cell + 6):
            rows[y][x * 3:x * 3 + 3] = bytes(v // 3 for v in rows[y][x * 3:x * 3 + 3])
    for gy, line in enumerate(glyph):
        for gx, on in enumerate(line):
            if on == "1":
                for y in range(y0 + gy * cell, y0 + (gy + 1) * cell - 1):
                    for x in range(x0 + gx * cell, x0 + (gx + 1) * cell - 1):
                        rows[y][x * 3:x * 3 + 3] = b"\xff\xff\xff"


# --- The scene of one picture ---

def find(objects, name):
    for o in objects:
        if o.get("name") == name:
            return o
        hit = find(o.get("children", []), name)
        if hit:
            return hit
    return None


def picture_scene(env, n):
    objs = env["objects"]
    start = find(objs, "Start Point %d" % n)
    group = find(objs, "Group %d" % n)
    city, sun, environment = find(objs, "City"), find(objs, "Sun"), find(objs, "Environment")
    roster = find(objs, "Heroes")
    if not (start and group and city and sun and environment and roster):
        raise Failure("content/scenes/env.json lacks the start point, group, city, sun or environment of level %d" % n)
    x, y, z = start["position"]
    yaw = start.get("rotation", [0, 0, 0])[1]
    fx, fz = math.sin(math.radians(yaw)), math.cos(math.radians(yaw))
    # Behind the hero and above, looking down the road past them.
    camera = {"name": "Main Camera", "tag": "MainCamera", "position": [x - fx * 6.5, 3.4, z - fz * 6.5],
              "rotation": [11, yaw, 0], "components": [{"type": "Camera", "fields": {"fieldOfView": 55, "farClip": 400}}]}
    hero = dict(roster["children"][0])
    hero_rig = next(c for c in json.load(open(os.path.join(ROOT, "content", hero["template"])))["object"]["children"]
                    if c.get("name") == "Rig")
    figures = [{"template": hero_rig["template"], "overrides": hero_rig.get("overrides", {}), "name": "Hero",
                "position": [x, y, z], "rotation": [0, yaw, 0]}]
    for m in group.get("children", []):
        if m.get("active", True) and m.get("template") in RIGS:
            figures.append({"template": RIGS[m["template"]], "name": m["name"], "position": m["position"],
                            "rotation": m.get("rotation", [0, 0, 0])})
    keep = lambda o: {k: v for k, v in o.items() if k != "id"}
    return {"objects": [camera, keep(sun), keep(environment), keep(city)] + figures}


def render(binary, content, data, out):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", ROARSTRIKE_ADS_ENABLED="false")
    cmd = [binary, "--content", content, "--scene", "sandbox", "--screenshot", out, "--after", "0.4",
           "--size", "%dx%d" % (W, H), "--data-dir", data, "--config", os.path.join(data, "no-settings.json")]
    r = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=300)
    if r.returncode != 0 or not os.path.exists(out):
        raise Failure("rendering %s failed (exit %d):\n%s" % (out, r.returncode, "\n".join(r.stdout.splitlines()[-15:])))


def main():
    if not os.path.exists(BINARY):
        raise Failure("no game binary at %s: build it first (tools/build release)" % BINARY)
    with open(os.path.join(ROOT, "content", "scenes", "env.json")) as f:
        env = json.load(f)
    out = os.path.join(ROOT, "content", "ui", "levels")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="level-pictures-") as work:
        content, data = os.path.join(work, "content"), os.path.join(work, "data")
        shutil.copytree(os.path.join(ROOT, "content"), content)
        os.makedirs(data)
        with open(os.path.join(data, "no-settings.json"), "w") as f:
            f.write("{}")
        for n in range(1, 9):
            with open(os.path.join(content, "scenes", "sandbox.json"), "w") as f:
                json.dump(picture_scene(env, n), f)
            shot = os.path.join(work, "level%d.png" % n)
            render(BINARY, content, data, shot)
            width, height, rows = read_png(shot)
            if (width, height) != (W, H):
                raise Failure("%s is %dx%d, not %dx%d" % (shot, width, height, W, H))
            stamp(rows, n)
            write_png(os.path.join(out, "level%d.png" % n), W, H, rows)
            print("level pictures: content/ui/levels/level%d.png" % n, flush=True)


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        sys.exit("level pictures: %s" % e)
