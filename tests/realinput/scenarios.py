#!/usr/bin/env python3
"""Real-input scenarios: a person's clicks and keys through X, read back from the log.

    python3 scenarios.py --binary build/release/app/roarstrike --content content NAME
"""
import json
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from realinput import Failure, Game, run  # noqa: E402

OWNS_THE_FIRST_HERO = {"Grimhold": "purchased", "Tessa Vale": "false", "Skyforge": "false", "Nightreed": "false",
                       "selectedHero": 0, "totallevel": 0, "ConsentDialouge": 1}
SIZE = (1280, 720)
VIEW = (int(SIZE[0] * 0.7), int(SIZE[1] * 0.45))  # open street right of the hero, clear of the HUD


class QuickLevels:
    """The shipped content with level 1 over in 5 s of play and level 2 won on the spot,
    so a scenario reaches the lose and win screens in seconds."""

    def __init__(self, content):
        self.dir = tempfile.mkdtemp(prefix="roarstrike-realinput-content-")
        self.path = os.path.join(self.dir, "content")
        shutil.copytree(content, self.path)
        scene = os.path.join(self.path, "scenes", "env.json")
        with open(scene) as f:
            s = json.load(f)
        fields = objective_fields(s["objects"])
        if fields is None:
            raise Failure("no objectiveController in %s" % scene)
        records = fields["objClass"]
        records[0]["maxTime"] = 5
        # A score to reach is at least 1: the level starts with that point already made.
        records[1]["maxScores"] = 1
        fields["scores"] = 1
        with open(scene, "w") as f:
            json.dump(s, f)

    def __enter__(self):
        return self.path

    def __exit__(self, *exc):
        shutil.rmtree(self.dir, ignore_errors=True)
        return False


def objective_fields(objects):
    for o in objects:
        for c in o.get("components", []):
            if c.get("type") == "objectiveController":
                return c["fields"]
        found = objective_fields(o.get("children", []))
        if found is not None:
            return found
    return None


def expect(what, ok):
    if not ok:
        raise Failure(what)


def take_the_mouse(g):
    at = g.mark()
    g.click(*VIEW)
    g.wait_for("pointer captured for looking", since=at)


def start_level(g, group, since=0):
    """Start on the objective dialogue shown since the line `since` (a scene load)."""
    g.wait_for("watch: showObjectiveDialogue shown at", since=since)
    g.click_object("showObjectiveDialogue")
    g.wait_for("Enemy Groups: %d is been activated." % group)
    g.wait_for("watch: objectiveMenu hidden")


def win_then_next_start(a):
    """The mouse taken while a level is won: the win screen gives it back, its Next level
    acts, and so does Start on the next objective."""
    prefs = dict(OWNS_THE_FIRST_HERO, level=1, totallevel=1)
    with QuickLevels(a.content) as content, Game(a.binary, ["--scene", "env"], prefs, content=content, size=SIZE,
                                                  artifacts=a.artifacts,
                                                  watch=["objectiveMenu", "showObjectiveDialogue", "winMenu", "nextButton",
                                                         "lvlText"]) as g:
        start_level(g, 1)
        take_the_mouse(g)
        g.shot("looking")
        g.wait_for("watch: winMenu shown", timeout=30)
        g.wait_for("pointer given back")
        g.shot("won")
        at = g.mark()
        g.click_object("nextButton")
        g.wait_for("Level String Generated.", since=at)
        g.wait_for('watch: lvlText "Level 3', since=at)
        start_level(g, 2, since=at)
        g.shot("next-level-started")


def escape_pauses(a):
    """Escape in a level opens the pause menu and gives the mouse back; the countdown stays
    put until Escape resumes. Lost with the mouse taken, Escape does nothing and "Try
    again" acts."""
    prefs = dict(OWNS_THE_FIRST_HERO, level=0)
    with QuickLevels(a.content) as content, Game(a.binary, ["--scene", "env"], prefs, content=content, size=SIZE,
                                                  artifacts=a.artifacts,
                                                  watch=["objectiveMenu", "showObjectiveDialogue", "pauseMenu", "loseMenu",
                                                         "exitMenu", "restartNormal", "timeText"]) as g:
        start_level(g, 0)
        take_the_mouse(g)
        g.wait_for(r'watch: timeText "\d+ / 5"')
        at = g.mark()
        g.key("Escape")
        g.wait_for("watch: pauseMenu shown", since=at)
        g.wait_for("pointer given back", since=at)
        g.shot("paused")
        held = g.mark()
        time.sleep(1.5)  # what must not happen: the countdown moving while paused
        expect("the countdown moved under the pause menu: %s" % g.seen("watch: timeText", since=held),
               not g.seen("watch: timeText", since=held))
        g.key("Escape")
        g.wait_for("watch: pauseMenu hidden", since=held)
        g.wait_for(r'watch: timeText "\d+ / 5"', since=held)
        take_the_mouse(g)
        g.wait_for("watch: loseMenu shown", timeout=30)
        g.wait_for("pointer given back")
        at = g.mark()
        g.key("Escape")
        g.shot("lost")
        expect("escape on the lose screen changed it: %s" % g.seen("watch: (loseMenu|exitMenu|pauseMenu)", since=at),
               not g.seen("watch: (loseMenu|exitMenu|pauseMenu)", since=at))
        g.click_object("restartNormal")
        g.wait_for("Level String Generated.", since=at)
        start_level(g, 0, since=at)


def about_escape(a):
    """Escape in About closes About, with no exit dialogue under or over it; on the bare
    menu Escape offers to quit."""
    with Game(a.binary, ["--scene", "mainMenu"], dict(OWNS_THE_FIRST_HERO), size=SIZE, artifacts=a.artifacts,
              watch=["showAboutPanel", "aboutPanel", "exitMenu"]) as g:
        g.wait_for("watch: exitMenu hidden", since=0)
        g.click_object("showAboutPanel")
        g.wait_for("watch: aboutPanel shown")
        g.shot("about")
        at = g.mark()
        g.key("Escape")
        g.wait_for("watch: aboutPanel hidden", since=at)
        expect("escape in About brought the exit dialogue", not g.seen("watch: exitMenu shown", since=at))
        g.key("Escape")
        g.wait_for("watch: exitMenu shown", since=at)
        g.shot("exit")


def keyboard_road(a):
    """No mouse at all: the arrows move the focus, Return presses and Escape steps back,
    from the main menu through the hero shop and a won level back to the menu."""
    prefs = dict(OWNS_THE_FIRST_HERO, level=1, totallevel=1, coins=1800)
    with QuickLevels(a.content) as content, Game(a.binary, ["--scene", "mainMenu"], prefs, content=content, size=SIZE,
                                                  artifacts=a.artifacts, watch=["focus", "charSelection", "winMenu"]) as g:
        def step(keys, focus):
            at = g.mark()
            g.key(*keys)
            g.wait_for("watch: focus %s$" % focus, since=at)

        g.wait_for("watch: focus showLevelSelection$", since=0)
        step(["Down"], "showCharSelection")
        at = g.mark()
        step(["Return"], r"showCharSelection Back")
        g.wait_for("watch: charSelection shown", since=at)
        step(["Right"], "prev")
        step(["Right"], "next")
        g.shot("shop")
        at = g.mark()
        g.key("Escape")
        g.wait_for("watch: charSelection hidden", since=at)
        g.wait_for("watch: focus showCharSelection$", since=at)
        step(["Up"], "showLevelSelection")
        step(["Return"], "Level 1")
        step(["Right"], "Level 2")
        g.shot("levels")
        step(["Return"], "continueLoadingScreen")
        step(["Return"], "showObjectiveDialogue")
        at = g.mark()
        g.key("Return")
        g.wait_for("watch: focus none", since=at)
        g.wait_for("watch: winMenu shown", since=at, timeout=30)
        g.wait_for("watch: focus nextButton$", since=at)
        g.shot("won")
        step(["Down"], "backToMainmenu")
        step(["Return"], "showLevelSelection")
        g.shot("menu-again")
        expect("a mouse button went down", not g.seen("pointer captured"))


# Skyforge has every move, so every touch button is out.
OWNS_SKYFORGE = dict(OWNS_THE_FIRST_HERO, Skyforge="purchased", selectedHero=2)
# The buttons a single finger can show acting, with the log line that says it did: a gauge
# the player sees empty, or the hero's animator switching (what moves him on screen).
TAPS = [("jump", r"watch: Rig Grounded false"),
        ("attack", r"watch: Jump Gauge fill 0\.0"),
        ("attackX", r"watch: Punch Gauge fill 0\.0")]
# These act only beside a second finger (swap while aiming, sprint while moving): one
# pointer can show only that they take the tap and nothing else does.
PRESS_ONLY = ["shoulder", "sprint"]
TOUCH_BUTTONS = ["attack", "jump", "attackX", "attackR", "attackL", "aim", "fly", "shoulder", "sprint"]


def touch_taps(a):
    """In touch mode the mouse is a finger: a tap on each visible control acts, and only
    that control takes it; the roar and the aim act while held, and the pause button
    opens the pause menu."""
    with Game(a.binary, ["--scene", "env", "--touch"], dict(OWNS_SKYFORGE, level=0), size=SIZE, artifacts=a.artifacts,
              watch=["objectiveMenu", "showObjectiveDialogue", "pauseMenu", "showPauseMenu", "Rig", "Jump Gauge",
                     "Punch Gauge", "Roar Gauge", "Lion Gauge", "stick"] + TOUCH_BUTTONS) as g:
        start_level(g, 0)
        for name in TOUCH_BUTTONS + ["stick", "showPauseMenu"]:
            g.wait_for("watch: %s shown at " % name, since=0)
        g.shot("controls")

        def centre(name):
            x, y, w, h = g.rects[name]
            return x + w / 2, y + h / 2

        def only_pressed(name, since):
            others = [l for l in g.seen(r"watch: \S+ pressed", since=since) if l != "watch: %s pressed" % name]
            expect("a finger on %s pressed %s too" % (name, others), not others)

        def tap(name):
            """A click on the control's centre: it must press that control and no other."""
            at = g.mark()
            g.click(*centre(name))
            g.wait_for("watch: %s pressed" % name, since=at)
            g.wait_for("watch: %s released" % name)
            only_pressed(name, at)
            return at

        for name, effect in TAPS:
            at = tap(name)
            g.wait_for(effect, since=at)
        for name in PRESS_ONLY:
            tap(name)
        # Held: the aim while the finger stays, the roar breathing fire from its fuel.
        for name, held in [("aim", ["watch: Rig Aim true"]),
                           ("attackR", ["watch: Rig roar true", r"watch: Roar Gauge fill 0\.[0-8]"])]:
            at = g.mark()
            g.press(*centre(name))
            try:
                g.wait_for("watch: %s pressed" % name, since=at)
                for effect in held:
                    g.wait_for(effect, since=at)
                g.shot("holding-" + name)
            finally:
                g.lift()
            g.wait_for("watch: %s released" % name, since=at)
            g.wait_for(held[0].replace("true", "false"), since=at)
            only_pressed(name, at)
        # The stick: a thumb dragged up from its rest, pressing no button on its way.
        at = g.mark()
        x, y = centre("stick")
        g.press(x, y)
        g.move(0, -g.rects["stick"][3] // 4)
        time.sleep(0.4)
        g.lift()
        g.wait_for("watch: stick pressed", since=at)
        g.wait_for("watch: stick released", since=at)
        only_pressed("stick", at)
        # Last of the moves, as a flying hero does not aim.
        at = tap("fly")
        g.wait_for("watch: Rig Fly true", since=at)
        g.shot("flying")
        # The lion comes once its gauge has refilled from the start of the level.
        g.wait_for(r"watch: Lion Gauge fill 1\.0", since=0, timeout=30)
        at = tap("attackL")
        g.wait_for(r"watch: Lion Gauge fill 0\.0", since=at)
        at = g.mark()
        g.click_object("showPauseMenu")
        g.wait_for("watch: pauseMenu shown", since=at)
        g.shot("paused")


SCENARIOS = {f.__name__: f for f in (win_then_next_start, escape_pauses, about_escape, keyboard_road, touch_taps)}

if __name__ == "__main__":
    sys.exit(run(SCENARIOS, sys.argv[1:]))
