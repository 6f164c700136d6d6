#!/usr/bin/env python3
"""Bad input on purpose: copies the content folder, breaks one thing per case, runs the game
on it and sorts what happened into clear error / warning / silent / crash / hang.

  tools/mutations/run.py [--binary build/release/app/roarstrike] [--only TEXT] [--verbose]

A case is a "clear error" when the run fails (non-zero exit, or a step error in a script's
result) and its output names every text the case expects (the file, the key); a "warning" when the run succeeds but names them;
"silent" when nothing names them; "unclear" when it fails without naming them; "late" when
a bad command line is refused only after the game ran. Runs are
limited to 3 GiB of address space and a timeout, so a file that grows memory without end
shows as a crash or a hang instead of taking the machine down.
"""
import argparse
import json
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def load(path):
    with open(path) as f:
        return json.load(f)


def save(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)


def edit(rel, fn):
    """A mutation that changes one JSON file of the copy in place."""
    def apply(c, w):
        path = os.path.join(c, rel)
        doc = load(path)
        fn(doc)
        save(path, doc)
    return apply


def link(rel, target):
    def apply(c, w):
        path = os.path.join(c, rel)
        if os.path.lexists(path):
            if os.path.isdir(path) and not os.path.islink(path):
                shutil.rmtree(path)
            else:
                os.remove(path)
        os.symlink(target if target.startswith("/") else os.path.join(os.path.dirname(path), target)
                   if target != "SELF" else path, path)
    return apply


def write(rel, data):
    def apply(c, w):
        with open(os.path.join(c, rel), "wb") as f:
            f.write(data)
    return apply


def fifo(rel):
    def apply(c, w):
        path = os.path.join(c, rel)
        os.remove(path)
        os.mkfifo(path)
    return apply


def env_objective(fn):
    """Edits the level records in env.json."""
    def walk(doc):
        for o in doc["objects"] if isinstance(doc, dict) else doc:
            for comp in o.get("components", []):
                if comp.get("type") == "objectiveController":
                    fn(comp["fields"]["objClass"])
                    return
    return edit("scenes/env.json", walk)


def dicts(node):
    """Every JSON object in a document, depth first."""
    if isinstance(node, dict):
        yield node
        for v in node.values():
            yield from dicts(v)
    elif isinstance(node, list):
        for v in node:
            yield from dicts(v)


def start_point_at(position):
    """Moves the object the level's first start point names."""
    def fn(doc):
        nodes = list(dicts(doc))
        ids = {n["id"]: n for n in nodes if "id" in n and "name" in n}
        start = [n["fields"]["playerPos"][0] for n in nodes if n.get("type") == "heroManager"]
        ids[start[0]]["position"] = position
    return edit("scenes/env.json", fn)


def component_field(rel, type_, field, value):
    """Sets a field of every component of a type in a scene or template."""
    def fn(doc):
        for node in dicts(doc):
            if node.get("type") == type_ and "fields" in node:
                node["fields"][field] = value
    return edit(rel, fn)


def model_part(rel, **changes):
    def fn(doc):
        doc["parts"][0].update(changes)
    return edit(rel, fn)


def many_parts(rel, n):
    """Small parts written tight, so the file stays within the size limit."""
    def apply(c, w):
        with open(os.path.join(c, rel), "w") as f:
            json.dump({"parts": [{"shape": "box", "bone": "Hips"}] * n}, f, separators=(",", ":"))
    return apply


def settings_value(key, value):
    return edit("settings.json", lambda d: d["values"].__setitem__(key, value))


def script(steps):
    def apply(c, w):
        save(os.path.join(w, "steps.json"), {"steps": steps})
    return apply


def prefs_link(target):
    def apply(c, w):
        os.makedirs(os.path.join(w, "data"), exist_ok=True)
        os.symlink(target, os.path.join(w, "data", "prefs.json"))
    return apply


def config_link(target):
    def apply(c, w):
        os.makedirs(os.path.join(w, "config"), exist_ok=True)
        os.symlink(target, os.path.join(w, "config", "settings.json"))
    return apply


def rebinding(doc):
    def apply(c, w):
        os.makedirs(os.path.join(w, "config"), exist_ok=True)
        save(os.path.join(w, "config", "settings.json"), {"values": {}})
        save(os.path.join(w, "config", "input.json"), doc)
    return apply


def nothing(c, w):
    pass


VALIDATE = ["--validate", "--content", "{c}"]
FRAMES = ["--headless", "--content", "{c}", "--script", "{w}/steps.json", "--data-dir", "{w}/data"]
STEPS = ["--headless", "--content", "{c}", "--script", "{w}/steps.json", "--data-dir", "{w}/data", "--out",
         "{w}/out.json"]
ONE_FRAME = [{"frames": 1}]


def frames_then(apply):
    def both(c, w):
        script(ONE_FRAME)(c, w)
        apply(c, w)
    return both


# (class, name, mutation, arguments, texts the output must name, timeout in seconds)
CASES = [
    # Files that loop or never end.
    ("files", "scene links to itself", link("scenes/arena.json", "SELF"), VALIDATE, ["arena.json"], 20),
    ("files", "folder links to itself", link("templates/loop", "SELF"), VALIDATE, ["loop"], 20),
    ("files", "scene is /dev/zero", link("scenes/arena.json", "/dev/zero"), VALIDATE, ["arena.json"], 20),
    ("files", "scene is /dev/urandom", link("scenes/arena.json", "/dev/urandom"), VALIDATE, ["arena.json"], 20),
    ("files", "scene is a pipe with no writer", fifo("scenes/arena.json"), VALIDATE, ["arena.json"], 20),
    ("files", "template is /dev/zero", link("templates/props/car.json", "/dev/zero"), VALIDATE, ["car.json"], 20),
    ("files", "settings is /dev/zero", link("settings.json", "/dev/zero"), VALIDATE, ["settings.json"], 20),
    ("files", "input file is /dev/zero", link("input.json", "/dev/zero"), VALIDATE, ["input.json"], 20),
    ("files", "navigation file is /dev/zero", link("navigation.json", "/dev/zero"), VALIDATE, ["navigation.json"], 20),
    ("files", "prefs is /dev/zero", frames_then(prefs_link("/dev/zero")), FRAMES, ["prefs.json"], 20),
    ("files", "user settings is /dev/zero", frames_then(config_link("/dev/zero")),
     FRAMES + ["--config", "{w}/config/settings.json"], ["settings.json"], 20),
    ("files", "model is /dev/zero", link("rigs/robot.model.json", "/dev/zero"), VALIDATE, ["robot.model.json"], 20),
    # Models and textures.
    ("models", "unknown shape", model_part("rigs/robot.model.json", shape="blob"), VALIDATE, ["robot.model.json", "shape"], 20),
    ("models", "unknown bone path", model_part("rigs/robot.model.json", bone="Hips/Nowhere"), VALIDATE,
     ["robot.model.json", "Hips/Nowhere"], 20),
    ("models", "size -1", model_part("rigs/robot.model.json", size=[-1, 1, 1]), VALIDATE, ["robot.model.json", "size"], 20),
    ("models", "size 1e38", model_part("rigs/robot.model.json", size=[1e38, 1, 1]), VALIDATE, ["robot.model.json", "size"], 20),
    ("models", "a million parts", many_parts("rigs/robot.model.json", 1000000), VALIDATE, ["robot.model.json", "parts"], 60),
    ("models", "empty PNG", write("ui/levels/level3.png", b""), VALIDATE, ["level3.png"], 20),
    ("models", "garbage PNG", write("ui/levels/level3.png", b"\x89PNG\r\n\x1a\nnot really an image" * 10), VALIDATE,
     ["level3.png"], 20),
    # Level records.
    ("levels", "maxScores -5", env_objective(lambda r: r[0].__setitem__("maxScores", -5)), VALIDATE, ["env.json", "maxScores"], 30),
    ("levels", "record with only a picture", env_objective(lambda r: r.__setitem__(0, {"levelSprite": r[0]["levelSprite"]})),
     VALIDATE, ["env.json", "objClass/0"], 30),
    ("levels", "maxTime 0", env_objective(lambda r: r[0].__setitem__("maxTime", 0)), VALIDATE, ["env.json", "maxTime"], 30),
    ("levels", "soldier score -1000", component_field("templates/npcs/soldier.json", "CharHealth", "score", -1000), VALIDATE,
     ["soldier.json", "score"], 30),
    ("levels", "start point at 1e38", start_point_at([1e38, 0, 0]), VALIDATE, ["env.json", "playerPos/0"], 30),
    ("levels", "empty objective list", env_objective(lambda r: r.clear()), VALIDATE, ["env.json", "objClass"], 30),
    ("levels", "three records, the bot plays level 8", env_objective(lambda r: r.__delitem__(slice(3, None))),
     ["--autoplay", "8", "--headless", "--content", "{c}", "--seconds", "5"], ["objClass"], 30),
    ("levels", "three records", env_objective(lambda r: r.__delitem__(slice(3, None))), VALIDATE, ["env.json", "objClass"], 30),
    # The level and hero records, and scenes that no longer say what they say.
    ("records", "level score 0", edit("levels.json", lambda d: d["levels"][0].__setitem__("score", 0)), VALIDATE,
     ["levels.json", "Market Street", "/levels/0/score"], 30),
    ("records", "level name misspelt key", edit("levels.json", lambda d: d["levels"][1].__setitem__("nmae", "x")), VALIDATE,
     ["levels.json", "/levels/1/nmae"], 30),
    ("records", "level score not rebuilt", edit("levels.json", lambda d: d["levels"][2].__setitem__("score", 120)), VALIDATE,
     ["env.json", "objClass/2/maxScores", "levels.json"], 30),
    ("records", "first hero sold", edit("heroes.json", lambda d: d["heroes"][0].__setitem__("price", 10)), VALIDATE,
     ["heroes.json", "Grimhold", "/heroes/0/price"], 30),
    ("records", "hero template missing", edit("heroes.json", lambda d: d["heroes"][1].__setitem__("template", "templates/x.json")),
     VALIDATE, ["heroes.json", "/heroes/1/template"], 30),
    ("records", "hero price not rebuilt", edit("heroes.json", lambda d: d["heroes"][3].__setitem__("price", 2000)), VALIDATE,
     ["mainMenu.json", "charCost", "heroes.json"], 30),
    ("records", "the bot plays level 9 of 8", nothing, ["--autoplay", "9", "--headless", "--content", "{c}"],
     ["--autoplay 9", "levels.json"], 30),
    # Scripts.
    ("scripts", "wait 1e300", script([{"wait": 1e300}]), STEPS, ["wait"], 20),
    ("scripts", "hold 1e300", script([{"hold": "w", "for": 1e300}]), STEPS, ["for"], 20),
    ("scripts", "until max 1e300", script([{"until": {"scene": "nowhere"}, "max": 1e300}]), STEPS, ["max"], 20),
    # Smaller silent acceptances.
    ("settings", "unknown key in settings", settings_value("ads.bogus", "1"), VALIDATE, ["settings.json", "ads.bogus"], 20),
    ("settings", "secret naming no key", edit("settings.json", lambda d: d["secret"].append("ads.nothere")), VALIDATE,
     ["settings.json", "ads.nothere"], 20),
    ("settings", "appVersion not decimal", settings_value("appVersion", "1.0-beta"), VALIDATE, ["settings.json", "appVersion"], 20),
    ("settings", "boolean 'maybe'", settings_value("ads.enabled", "maybe"), VALIDATE, ["settings.json", "ads.enabled"], 20),
    ("settings", "input scale 1e300", edit("input.json", lambda d: d["axes"]["Mouse X"]["analog"][0].__setitem__("scale", 1e300)),
     VALIDATE, ["input.json", "scale"], 20),
    ("settings", "user input scale 1e300",
     frames_then(rebinding({"axes": {"Mouse X": {"analog": [{"source": "mouse x", "scale": 1e300}]}}})),
     FRAMES + ["--config", "{w}/config/settings.json"], ["input.json", "scale"], 20),
    ("settings", "maxAgents 1e12", write("navigation.json", b'{"maxAgents": 1e12}'), VALIDATE, ["navigation.json", "maxAgents"], 20),
    ("settings", "maxAgents 2.5", write("navigation.json", b'{"maxAgents": 2.5}'), VALIDATE, ["navigation.json", "maxAgents"], 20),
    ("settings", "lampSpacing 0", component_field("scenes/env.json", "CityGenerator", "lampSpacing", 0), VALIDATE,
     ["env.json", "lampSpacing"], 20),
    ("settings", "fogStart beyond fogEnd", component_field("scenes/arena.json", "Environment", "fogStart", 500), VALIDATE,
     ["arena.json", "fogStart"], 20),
    # The command line (no content change).
    ("command line", "--help lists --bench", nothing, ["--help"], None, 10),
    ("command line", "--out twice in --help", nothing, ["--help"], None, 10),
    ("command line", "--screenshot x.txt", nothing, ["--screenshot", "{w}/x.txt", "--content", "{c}"], ["x.txt"], 20),
    ("command line", "--content ''", nothing, ["--validate", "--content", ""], ["--content"], 20),
    ("command line", "--out in a missing folder", nothing,
     ["--autoplay", "1", "--headless", "--content", "{c}", "--out", "{w}/nowhere/out.json"], ["nowhere"], 20),
]


def help_check(name, out):
    """The --help cases are judged on the text itself."""
    if name == "--help lists --bench":
        return not re.search(r"^\s+--bench", out, re.M)
    return len(re.findall(r"^\s+--out\b", out, re.M)) == 1


def limit_memory():
    resource.setrlimit(resource.RLIMIT_AS, (3 << 30, 3 << 30))


def run_case(binary, base, case, verbose):
    klass, name, mutate, args, expect, timeout = case
    work = tempfile.mkdtemp(prefix="roarstrike-mutation-")
    content = os.path.join(work, "content")
    try:
        shutil.copytree(base, content, symlinks=True)
        mutate(content, work)
        argv = [binary] + [a.replace("{c}", content).replace("{w}", work) for a in args]
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", HOME=work,
                   XDG_CONFIG_HOME=os.path.join(work, "xdg-config"), XDG_DATA_HOME=os.path.join(work, "xdg-data"))
        started = time.monotonic()
        try:
            p = subprocess.run(argv, capture_output=True, timeout=timeout, preexec_fn=limit_memory, env=env,
                               stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired as e:
            out = ((e.stdout or b"") + (e.stderr or b"")).decode(errors="replace")
            return "hang", out[-400:]
        elapsed = time.monotonic() - started
        out = (p.stdout + p.stderr).decode(errors="replace")
        result = os.path.join(work, "out.json")
        if klass == "scripts" and os.path.exists(result):
            # A script's faults are step errors in its result, the session itself runs on.
            errors = load(result).get("errors", [])
            if errors and all(t in json.dumps(errors) for t in expect):
                return "clear error", json.dumps(errors)
        if expect is None:
            return ("clear error" if help_check(name, out) else "silent"), out[-400:]
        if p.returncode < 0 or p.returncode in (134, 139):
            return "crash", out[-400:]
        named = all(t in out for t in expect)
        if p.returncode != 0:
            # A missing --out folder must be named before the level is played, not after.
            # (the runtime's first log line is the settings it read).
            if name == "--out in a missing folder" and "settings: " in out:
                return "late", out[-400:]
            return ("clear error" if named else "unclear"), out[-400:]
        if klass == "command line":  # a bad command line must not run at all
            return "silent", out[-400:]
        return ("warning" if named else "silent"), out[-400:]
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(REPO, "build/release/app/roarstrike"))
    ap.add_argument("--content", default=os.path.join(REPO, "content"))
    ap.add_argument("--only", default="")
    ap.add_argument("--verbose", action="store_true")
    ap.add_argument("--json", help="also write the outcome of each case here")
    a = ap.parse_args()
    kinds = ["clear error", "warning", "silent", "unclear", "late", "crash", "hang"]
    table = {}
    rows = []
    for case in CASES:
        if a.only and a.only not in case[1] and a.only != case[0]:
            continue
        outcome, tail = run_case(a.binary, a.content, case, a.verbose)
        rows.append({"class": case[0], "case": case[1], "outcome": outcome})
        table.setdefault(case[0], {k: 0 for k in kinds})[outcome] += 1
        print(f"{case[0]:13} {case[1]:34} {outcome}", flush=True)
        if a.verbose or outcome in ("unclear",):
            for line in tail.strip().splitlines()[-4:]:
                print("    | " + line[:200])
    print()
    print(f"| {'class':13} | tried | " + " | ".join(kinds) + " |")
    print("|" + "---|" * (len(kinds) + 2))
    total = {k: 0 for k in kinds}
    for klass, counts in table.items():
        print(f"| {klass:13} | {sum(counts.values()):5} | " + " | ".join(str(counts[k]) for k in kinds) + " |")
        for k in kinds:
            total[k] += counts[k]
    print(f"| {'all':13} | {sum(total.values()):5} | " + " | ".join(str(total[k]) for k in kinds) + " |")
    if a.json:
        save(a.json, rows)
    bad = sum(total[k] for k in ("silent", "unclear", "late", "crash", "hang"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
