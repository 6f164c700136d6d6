#!/usr/bin/env python3
"""Writes the entry, main-menu and level scenes (content/scenes/{entry,mainMenu,env}.json).

The three scenes share one layout vocabulary (panels, labels, buttons at finger size), so
they are written from here rather than by hand; edit this file and run it again:

    python3 tools/scenes/shell_scenes.py [--content DIR] [--check]

The levels and heroes come from their records (content/levels.json, content/heroes.json);
adding a level or a hero is a record there and a run of this file (and of
level_pictures.py for the level's picture). `--check` writes nothing and fails when a scene
is not what the records make.
"""
import json
import math
import os
import sys

sys.dont_write_bytecode = True  # no cache beside the sources, from tests either
import records  # noqa: E402

CONTENT = records.content_dir(sys.argv)
OUT = records.Output(sys.argv)

# Colours of the interface.
INK = [0.96, 0.96, 0.98, 1]
DIM_INK = [0.80, 0.84, 0.90, 1]
GOLD = [1.0, 0.80, 0.25, 1]
SHADE = [0.04, 0.05, 0.08, 0.86]
SOLID = [0.05, 0.06, 0.10, 1]  # a column drawn over another: nothing of it may show through
DIM = [0, 0, 0, 0.6]  # behind a card: the paused level stays in view, dimmed
SOLID_CARD = [0.10, 0.12, 0.18, 1]  # a card over the HUD: none of its text shows through
CARD = [0.10, 0.12, 0.18, 0.94]
SOLID_CARD = CARD[:3] + [1.0]  # a dialogue over another one: nothing may show through
ACCENT = [0.85, 0.30, 0.12, 1]
CALM = [0.20, 0.42, 0.72, 1]
QUIET = [0.28, 0.30, 0.36, 1]
GOOD = [0.18, 0.58, 0.32, 1]

MENU_MUSIC = "sounds/music_menu.wav"
with open(os.path.join(CONTENT, "settings.json")) as f:
    APP_VERSION = json.load(f)["values"]["appVersion"]
SELECT_MUSIC = "sounds/music_level_select.wav"
LEVEL_MUSIC = "sounds/music_level.wav"  # the fight's own loop, not the menus'
CLICK = "sounds/ui_click.wav"

HEROES = [(h["name"], h["price"], h["template"]) for h in records.heroes(CONTENT)]  # display name, price, template
NB = "\u00a0"  # keeps a move's words on one line of the hint bar
# The moves the level's hints, help and touch buttons offer: (component type the hero
# needs, "" for all; hint bar words; help words; touch buttons). controlsHint picks the
# placed hero's.
MOVES = [
    ("", "WASD move", "", []),
    ("", "Shift run", "", ["sprint"]),
    ("", "Click + mouse look", "", []),
    ("", "K jump attack", "Jump attack: K.", ["attack"]),
    ("", "X punch", "Punch: X.", ["attackX"]),
    ("", "hold R roar", "Roar: hold R.", ["attackR"]),
    ("", "L lion", "Lion: L.", ["attackL"]),
    ("", "Space jump", "Jump: space.", ["jump"]),
    ("AimBehaviourBasic", "Right mouse aim", "Aim: hold the right mouse button.", ["aim"]),
    ("AimBehaviourBasic", "Q shoulder", "Q swaps the shoulder.", ["shoulder"]),
    ("FlightBehaviour", "F fly", "Fly: F.", ["fly"]),
    ("", "Esc pause", "", []),
]

# The same moves on a gamepad (content/input.json), by their keyboard hint: hint, help.
PAD_MOVES = {
    "WASD move": ("Left stick move", ""),
    "Shift run": ("L3 run", ""),
    "Click + mouse look": ("Right stick look", ""),
    "K jump attack": ("X jump attack", "Jump attack: X or RT."),
    "X punch": ("B punch", "Punch: B."),
    "hold R roar": ("hold RB roar", "Roar: hold RB."),
    "L lion": ("LB lion", "Lion: LB."),
    "Space jump": ("A jump", "Jump: A."),
    "Right mouse aim": ("LT aim", "Aim: hold LT."),
    "Q shoulder": ("R3 shoulder", "R3 swaps the shoulder."),
    "F fly": ("Y fly", "Fly: Y."),
    "Esc pause": ("Start pause", ""),
}
PAD_HELP_BEFORE = ("Reach the score before the countdown ends. Soldiers and robots score; civilians do not.\n\n"
                   "Move: the left stick; press it (L3) to run.  Look: the right stick.  Pause: Start.\n")

HELP_BEFORE = ("Reach the score before the countdown ends. Soldiers and robots score; civilians do not.\n\n"
               "Move: WASD or the left stick; Shift runs.  Look: click the view, then the mouse (Esc gives it "
               "back), or drag.\n")
HELP_AFTER = ("\nThe jump attack and the punch hit all around you; the fire and the lion go where you face. "
              "Leave a red circle before its blow lands.")


def hero_carries(template, type_name):
    with open(os.path.join(CONTENT, template)) as f:
        root = json.load(f)["object"]
    return any(c["type"] == type_name for c in root.get("components", []))


def heroes_with(type_name):
    return [name for name, _, template in HEROES if hero_carries(template, type_name)]


def abilities_help():
    """Who can aim and who flies, from the heroes' own components."""
    aim, fly = heroes_with("AimBehaviourBasic"), heroes_with("FlightBehaviour")
    return ("%s aim with the right mouse button (Q swaps the shoulder); %s flies with F." %
            (" and ".join(aim), " and ".join(fly)))



def hero_look(template):
    """The hero template's "Rig" child (rig and recolour), so the plinth shows the hero
    exactly as the level does."""
    with open(os.path.join(CONTENT, template)) as f:
        hero = json.load(f)["object"]
    rig = next(c for c in hero.get("children", []) if c.get("name") == "Rig")
    return {"template": rig["template"], "overrides": rig.get("overrides", {})}

# The level records in play order. Every group's score covers its threshold (the super
# soldier comes on top, once the threshold is met); the soldiers' damage rises from level
# to level, so the first ones leave a new player time to close in on the group.
LEVELS = records.levels(CONTENT)
# Start points on the roads of the generated city (roads run along x or z = -64, -32, 0, 32, 64).
STARTS = [tuple(level["start"]) for level in LEVELS]
ROADS = (-64, -32, 0, 32, 64)
CITY_EDGE = 68  # outer edge of the outer roads
KERB = 4        # road centre to kerb
PAVEMENT = 3    # kerb to building lots


class Scene:
    def __init__(self):
        self.next_id = 1
        self.objects = []

    def id(self):
        i = self.next_id
        self.next_id += 1
        return i


def comp(kind, fields=None, cid=None):
    c = {"type": kind}
    if cid is not None:
        c["id"] = cid
    if fields:
        c["fields"] = fields
    return c


def obj(s, name, comps=None, children=None, active=True, **extra):
    o = {"id": s.id(), "name": name}
    o.update(extra)
    if not active:
        o["active"] = False
    if comps:
        o["components"] = comps
    if children:
        o["children"] = children
    return o


def rect(anchor=(0.5, 0.5), size=(100, 100), offset=(0, 0), pivot=None, anchor_max=None):
    f = {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor), "size": list(size), "offset": list(offset)}
    if pivot:
        f["pivot"] = list(pivot)
    return comp("UiRect", f)


def full_rect(inset=0):
    return comp("UiRect", {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [-2 * inset, -2 * inset]})


def label(s, name, text, anchor=(0.5, 0.5), size=(800, 80), font=40, align="Centre", colour=INK, offset=(0, 0),
          valign="Middle", active=True, pivot=None):
    return obj(s, name, [rect(anchor, size, offset, pivot),
                         comp("Text", {"text": text, "fontSize": font, "align": align, "verticalAlign": valign,
                                       "colour": colour})], active=active)


def image(s, name, colour, anchor=(0.5, 0.5), size=(100, 100), offset=(0, 0), extra=None, children=None,
          active=True, tag=None, pivot=None):
    f = {"colour": colour}
    if extra:
        f.update(extra)
    o = obj(s, name, [rect(anchor, size, offset, pivot), comp("Image", f)], children, active=active)
    if tag:
        o["tag"] = tag
    return o


def button(s, name, text, target, method, anchor=(0.5, 0.5), size=(440, 144), offset=(0, 0), colour=CALM,
           arg=None, font=44, active=True, interactable=True, focusable=True, pivot=None):
    binding = {"target": target, "method": method}
    if arg is not None:
        binding["arg"] = arg
    f = {"onClick": [binding]}
    if not interactable:
        f["interactable"] = False
    if not focusable:
        f["focusable"] = False
    size = (size[0], max(size[1], TAP))
    return obj(s, name, [rect(anchor, size, offset, pivot), comp("Image", {"colour": colour}), comp("Button", f)],
               [obj(s, name + " Label", [full_rect(), comp("Text", {"text": text, "fontSize": font, "align": "Centre",
                                                                     "verticalAlign": "Middle", "colour": INK})])],
               active=active)


def panel(s, name, children, colour=SHADE, active=True, comps=None):
    return obj(s, name, [full_rect(), comp("Image", {"colour": colour})] + (comps or []), children, active=active)


def card(s, name, size, children, colour=CARD, offset=(0, 0)):
    return image(s, name, colour, size=size, offset=offset, children=children)


def camera(s, pos, rot, extra=None):
    comps = [comp("Camera", {"fieldOfView": 55, "farClip": 400})]
    if extra:
        comps.append(extra)
    return obj(s, "Main Camera", comps, tag="MainCamera", position=list(pos), rotation=list(rot))


def lights(s, fog=(70, 260)):
    return [
        obj(s, "Sun", [comp("DirectionalLight", {"intensity": 1.15, "shadowDistance": 60, "shadowMapSize": 1024})], rotation=[55, 25, 0]),
        obj(s, "Environment", [comp("Environment", {"ambientColour": [0.42, 0.44, 0.5], "fog": True,
                                                    "fogStart": fog[0], "fogEnd": fog[1]})]),
    ]


def ads_manager(s):
    # Survives loads from the first scene that has it; a later copy removes itself.
    return obj(s, "Ads_Manager", [comp("AdManager")])


def save_warning(s, anchor, size):
    # The strip that says progress could not be saved: over everything but clear of the banner
    # ad at the top, letting presses through.
    strip = obj(s, "saveWarningText", [rect(anchor, size),
                                       comp("Image", {"colour": [0.55, 0.10, 0.06, 0.94], "hitTarget": False}),
                                       comp("Text", {"text": "", "fontSize": 34, "align": "Centre",
                                                     "verticalAlign": "Middle", "colour": INK})], active=False)
    return obj(s, "saveWarning", [full_rect(), comp("saveWarning", {"label": strip["id"]})], [strip])


# On a phone (landscape, about 68 mm tall) one reference pixel of the 1080 is about 0.064 mm:
# a button TAP tall is 9 mm, a finger's width. EDGE keeps controls clear of the notch and the
# rounded corners: 72 reference pixels are 48 screen pixels at the smallest phones (1600x720).
TAP = 144
EDGE = 80


def canvas(s, children):
    # Fit: the whole 1920x1080 on every screen; a phone's wider screen adds room at the sides.
    return obj(s, "Canvas", [comp("Canvas", {"referenceSize": [1920, 1080], "fit": True})], children)


def ids_by_name(s):
    """Object id by name over the whole scene tree, for wiring references into fields."""
    names = {}

    def index(o):
        names[o["name"]] = o["id"]
        for ch in o.get("children", []):
            index(ch)
    for o in s.objects:
        index(o)
    return names


def write(name, s):
    OUT.put(os.path.join(CONTENT, "scenes", name + ".json"), (json.dumps({"objects": s.objects}, indent=1) + "\n").encode())


# --- entry -------------------------------------------------------------------------------

def entry():
    s = Scene()
    s.objects += [camera(s, (0, 2.2, -7), (10, 0, 0))] + lights(s, (20, 90))
    s.objects.append(obj(s, "Ground", [comp("MeshRenderer", {"shape": "box", "size": [60, 1, 60],
                                                             "material": {"baseColour": "#3a3f48"}})],
                         position=[0, -0.5, 0]))
    s.objects.append(obj(s, "Touch Controls Away", [comp("touchControlsPanel", {"showWhileLive": False})]))
    chooser = obj(s, "entryChooser", [comp("entryChooser")])
    s.objects.append(chooser)

    cid = s.id()
    consent = panel(s, "ConsentScreen", [], colour=SHADE, comps=[comp("ConsentScreen", cid=cid)])
    consent["children"] = [
        card(s, "Consent Card", (1240, 900), [
            label(s, "Consent Title", "Before you play", anchor=(0.5, 0.1), size=(1100, 90), font=64, colour=GOLD),
            label(s, "Consent Text",
                  "Roarstrike shows ads to stay free. With your permission, our ad partners may use data from this "
                  "device to pick the ads you see. You can play either way and change your answer later in "
                  "Options, and you can read how we handle data in our privacy policy.", anchor=(0.5, 0.36), size=(1080, 300), font=38, valign="Top"),
            button(s, "ConsentAccept", "Accept", cid, "ConsentAccept", anchor=(0.5, 0.66), offset=(-260, 0),
                   colour=GOOD),
            button(s, "ConsentDecline", "Decline", cid, "ConsentDecline", anchor=(0.5, 0.66), offset=(260, 0),
                   colour=QUIET),
            button(s, "pirvacypolicy", "Read the privacy policy", cid, "pirvacypolicy", anchor=(0.5, 0.86),
                   size=(620, 144), colour=[0.16, 0.19, 0.27, 1], font=36),
        ])]
    splash = panel(s, "loading_Main", [], colour=[0.06, 0.07, 0.10, 1], comps=[comp("loading_Main")])
    splash["children"] = [
        label(s, "Splash Title", "ROARSTRIKE", anchor=(0.5, 0.42), size=(1600, 200), font=150, colour=GOLD),
        label(s, "Splash Text", "Loading…", anchor=(0.5, 0.62), size=(800, 80), font=48, colour=DIM_INK),
    ]
    chooser["components"][0]["fields"] = {"consentScreen": consent["id"], "splash": splash["id"]}
    s.objects.append(canvas(s, [consent, splash]))
    write("entry", s)


# --- mainMenu ----------------------------------------------------------------------------

def level_grid(count):
    """Where the level buttons stand: (x, y, side) from the grid's centre, rows filled left to
    right, a shorter last row centred. Four to six columns, two rows while they fit; past
    twelve levels the rows close up and the buttons shrink to stay within the band between
    the title and the hint (480 of the 1080 reference pixels)."""
    cols = min(6, max(4, math.ceil(count / 2)))
    rows = math.ceil(count / cols)
    pitch, centre = (230, 25) if rows <= 2 else (510 / rows, 0)
    side = min(200, int(pitch) - 30)
    out = []
    for i in range(count):
        row, col = divmod(i, cols)
        in_row = min(cols, count - row * cols)
        x, y = (col - (in_row - 1) / 2) * 260, centre + (row - (rows - 1) / 2) * pitch
        out.append((int(x) if x == int(x) else round(x, 1), int(y) if y == int(y) else round(y, 1), side))
    return out


def main_menu():
    s = Scene()
    s.objects += [camera(s, (0, 1.7, -6.2), (6, 0, 0))] + lights(s, (20, 90))
    # The plinth stands on the middle crossing of a small city of the levels' look, the
    # camera looking down one of its streets; a backdrop without colliders, so the menu
    # bakes no navigation mesh.
    s.objects.append(obj(s, "City", [comp("CityGenerator", {
        "seed": 31, "blocksX": 2, "blocksZ": 2, "blockSize": 24, "roadWidth": 8, "sidewalkWidth": 3,
        "sidewalkHeight": 0.15, "minBuildingHeight": 8, "maxBuildingHeight": 30, "lampSpacing": 16,
        "parkedCarDensity": 0.35, "colliders": False})]))
    s.objects.append(obj(s, "Plinth", [comp("MeshRenderer", {"shape": "cylinder", "size": [2.4, 0.3, 2.4],
                                                             "material": {"baseColour": "#b08a3a"}})],
                         position=[1.6, 0.15, 0]))
    previews = []
    for name, _, template in HEROES:
        look = hero_look(template)
        previews.append({"id": s.id(), "template": look["template"], "name": name + " Preview",
                         "position": [1.6, 0.3, 0], "rotation": [0, 180, 0], "overrides": look["overrides"]})
    turntable = obj(s, "Turntable", [comp("turntable", {"speed": 30})], position=[1.6, 0, 0])
    for p in previews:
        p["position"] = [0, 0.3, 0]
    turntable["children"] = previews
    s.objects.append(turntable)

    mid, rid, oid = s.id(), s.id(), s.id()
    s.objects.append(obj(s, "Music", [comp("audioPlayer"), comp("AudioSource", {"clip": MENU_MUSIC, "loop": True,
                                                                              "music": True,
                                                                              "playOnEnable": True, "volume": 0.6})]))
    s.objects.append(obj(s, "Touch Controls Away", [comp("touchControlsPanel", {"showWhileLive": False})]))
    menu = obj(s, "uiManager", [comp("uiManager", cid=mid)])
    roster = obj(s, "heroManager", [comp("heroManager", cid=rid)])
    options = obj(s, "optionsMenu", [comp("optionsMenu", cid=oid)])
    s.objects += [menu, roster, options, ads_manager(s)]

    # Main buttons: a column on the left, the hero on the plinth stays in view on the right.
    # The title stands below the banner's band (the top 90 of the 1080 pixels, at the centre:
    # at 16:9 it reaches over the column), the rows below the title.
    def row(i):  # the column's rows, a finger tall, from below the title
        return (0.5, (296 + i * 156) / 1080)
    main = obj(s, "mainMenu", [full_rect()], [
        image(s, "Menu Column", SHADE, anchor=(0, 0.5), size=(780, 1080), pivot=(0, 0.5), children=[
            label(s, "Game Title", "ROARSTRIKE", anchor=(0.5, 156 / 1080), size=(700, 110), font=92, colour=GOLD),
            button(s, "showLevelSelection", "Play", mid, "showLevelSelection", anchor=row(0), size=(620, 144),
                   colour=ACCENT, font=56),
            button(s, "showCharSelection", "Heroes", mid, "showCharSelection", anchor=row(1), size=(620, 144)),
            button(s, "showWatchVideoPanel", "Free coins", mid, "showWatchVideoPanel", arg=1, anchor=row(2),
                   offset=(-158, 0), size=(304, 144), colour=GOOD, font=40),
            button(s, "showOptions", "Options", oid, "showOptions", anchor=row(2), offset=(158, 0), size=(304, 144),
                   colour=CALM, font=40),
            button(s, "showHelpDialogue", "Help", mid, "showHelpDialogue", anchor=row(3), offset=(-158, 0),
                   size=(304, 144), colour=QUIET, font=40),
            button(s, "returnExit", "Exit", mid, "returnExit", anchor=row(3), offset=(158, 0), size=(304, 144),
                   colour=QUIET, font=40),
            button(s, "moreGames", "More games", mid, "moreGames", anchor=row(4), offset=(-210, 0), size=(200, 144),
                   font=30, colour=[0, 0, 0, 0]),
            button(s, "rateGame", "Rate us", mid, "rateGame", anchor=row(4), size=(200, 144), font=30,
                   colour=[0, 0, 0, 0]),
            button(s, "PrivacyPolicy", "Privacy", mid, "PrivacyPolicy", anchor=row(4), offset=(210, 0), size=(200, 144),
                   font=30, colour=[0, 0, 0, 0]),
        ]),
        button(s, "showAboutPanel", "About", mid, "showAboutPanel", anchor=(1, 0), pivot=(1, 0), offset=(-EDGE, 24),
               size=(200, 144), font=34, colour=QUIET),
    ])
    help_panel = panel(s, "helpMenu", [
        card(s, "Help Card", (1300, 820), colour=SOLID_CARD, children=[
            label(s, "Help Title", "How to play", anchor=(0.5, 0.1), size=(1100, 90), font=60, colour=GOLD),
            label(s, "Help Text",
                  "Each level has one goal: reach the score before the countdown ends. Defeat soldiers and robots "
                  "to score; spare the civilians.\n\nMove: WASD or the left stick; Shift runs.  Look: click the "
                  "view, then the mouse (Esc gives it back), or drag.\n"
                  "Jump attack: K.  Punch: X.  Roar: hold R.  Lion: L.  Jump: space.\n"
                  "The jump attack and the punch hit all around you; the fire and the lion go where you face. "
                  "Leave a red circle before its blow lands.\n" + abilities_help() + "\n\n"
                  "A won level adds its score to your coins. Spend coins on new heroes.",
                  anchor=(0.5, 0.47), size=(1180, 540), font=34, align="Left", valign="Top"),
            button(s, "showHelpDialogue Close", "Back", mid, "showHelpDialogue", anchor=(0.5, 0.9), colour=QUIET),
        ])], active=False)
    exit_panel = panel(s, "exitMenu", [
        card(s, "Exit Card", (1000, 520), [
            label(s, "Exit Title", "Leave Roarstrike?", anchor=(0.5, 0.25), size=(900, 100), font=60),
            button(s, "quitGame", "Quit", mid, "quitGame", anchor=(0.5, 0.7), offset=(-240, 0), colour=ACCENT),
            button(s, "returnExit Stay", "Stay", mid, "returnExit", anchor=(0.5, 0.7), offset=(240, 0), colour=QUIET),
        ])], active=False)
    level_buttons = []
    for i, (x, y, side) in enumerate(level_grid(len(LEVELS))):
        level_buttons.append(button(s, "Level %d" % (i + 1), str(i + 1), mid, "startGame", arg=i,
                                    anchor=(0.5, 0.5), offset=(x, y), size=(side, side), font=int(side * 0.4),
                                    colour=CALM))
    lvl = panel(s, "lvlSelection", [
        label(s, "Levels Title", "Choose a level", anchor=(0.5, 0.14), size=(1200, 110), font=72, colour=GOLD),
        obj(s, "Level Grid", [rect((0.5, 0.5), (1100, 500))], level_buttons),
        label(s, "Levels Hint", "Win a level to open the next one.", anchor=(0.5, 0.76), size=(1200, 60), font=36,
              colour=DIM_INK),
        button(s, "showLevelSelection Back", "Back", mid, "showLevelSelection", anchor=(0.5, 0.87), colour=QUIET),
    ], colour=[0.04, 0.05, 0.08, 0.95], active=False)  # the menu's buttons beneath would read as choices

    # Hero selection: controls on the left and below, the hero turning on the plinth.
    char = obj(s, "charSelection", [full_rect()], [
        # Over the main menu's column, which stays shown beneath it.
        image(s, "Hero Column", SOLID, anchor=(0, 0.5), size=(780, 1080), pivot=(0, 0.5), children=[
            label(s, "Heroes Title", "Heroes", anchor=(0.5, 80 / 1080), size=(700, 100), font=72, colour=GOLD),
            label(s, "charNameText", "", anchor=(0.5, 190 / 1080), size=(700, 100), font=62),
            label(s, "costText", "", anchor=(0.5, 280 / 1080), size=(700, 80), font=48, colour=GOLD),
            label(s, "Coins Caption", "Your coins", anchor=(0.5, 360 / 1080), size=(700, 60), font=34, colour=DIM_INK),
            label(s, "coinsText", "0", anchor=(0.5, 420 / 1080), size=(700, 80), font=52),
            button(s, "purchase", "Buy", rid, "purchase", anchor=(0.5, 560 / 1080), size=(620, 144), colour=ACCENT),
            button(s, "selectCharacter", "Select", rid, "selectCharacter", anchor=(0.5, 716 / 1080), size=(620, 144),
                   colour=GOOD),
            button(s, "showCharSelection Back", "Back", mid, "showCharSelection", anchor=(0.5, 872 / 1080),
                   size=(620, 144), colour=QUIET),
        ]),
        button(s, "prev", "<", rid, "prev", anchor=(0.62, 0.82), size=(160, 160), font=90, colour=CALM),
        button(s, "next", ">", rid, "next", anchor=(1, 0.82), pivot=(1, 0.5), offset=(-EDGE, 0), size=(160, 160),
               font=90, colour=CALM),
    ], active=False)
    watch = panel(s, "watchVideoPanel", [
        card(s, "Watch Card", (1200, 620), [
            label(s, "watchVideoText", "", anchor=(0.5, 0.3), size=(1080, 240), font=44),
            button(s, "watchVideo", "Watch video", mid, "watchVideo", anchor=(0.5, 0.72), offset=(-260, 0),
                   colour=GOOD),
            button(s, "closeWatchVideoPanel", "Not now", mid, "closeWatchVideoPanel", anchor=(0.5, 0.72),
                   offset=(260, 0), colour=QUIET),
        ])], active=False)
    update = panel(s, "UpdatePanel", [
        card(s, "Update Card", (1100, 560), [
            label(s, "Update Text", "A new version of Roarstrike is ready.", anchor=(0.5, 0.3), size=(1000, 160),
                  font=48),
            button(s, "UpdateNow", "Update", mid, "UpdateNow", anchor=(0.5, 0.72), offset=(-240, 0), colour=GOOD),
            button(s, "NoUpdate", "Quit", mid, "NoUpdate", anchor=(0.5, 0.72), offset=(240, 0), colour=QUIET),
        ])], active=False)
    vid = s.id()
    about = panel(s, "aboutPanel", [
        card(s, "About Card", (1200, 700), [
            label(s, "About Title", "About Roarstrike", anchor=(0.5, 0.1), size=(1100, 90), font=60, colour=GOLD),
            label(s, "AppDetailsValues", "Installed version %s. Tap \"Get data\" to ask for the latest one." % APP_VERSION,
                  anchor=(0.5, 0.42), size=(1080, 300), font=38, align="Left", valign="Top"),
            label(s, "Result", "", anchor=(0.5, 0.69), size=(1080, 110), font=34, colour=DIM_INK),
            button(s, "GetData", "Get data", vid, "GetData", anchor=(0.5, 0.88), offset=(-260, 0), colour=CALM),
            button(s, "showAboutPanel Close", "Back", mid, "showAboutPanel", anchor=(0.5, 0.88), offset=(260, 0),
                   colour=QUIET),
        ])], active=False, comps=[comp("GUIDataViewer", cid=vid)])
    loading = panel(s, "loadingScreen", [
        label(s, "Loading Title", "ROARSTRIKE", anchor=(0.5, 0.3), size=(1600, 180), font=130, colour=GOLD),
        label(s, "Loading Caption", "Loading the city", anchor=(0.5, 0.55), size=(1000, 70), font=44,
              colour=DIM_INK),
        image(s, "Loading Track", [0.2, 0.22, 0.28, 1], anchor=(0.5, 0.65), size=(1200, 44), children=[
            image(s, "loadingBar", GOLD, anchor=(0.5, 0.5), size=(1200, 44),
                  extra={"fillMode": "Horizontal", "fillAmount": 0.1}),
        ]),
        label(s, "loadingProgress", "", anchor=(0.5, 0.74), size=(400, 70), font=48),
        button(s, "continueLoadingScreen", "Continue", mid, "continueLoadingScreen", anchor=(0.5, 0.82),
               size=(520, 144), colour=ACCENT, font=52, active=False),
    ], colour=[0.05, 0.06, 0.09, 1], active=False)
    # Options: two columns of five settings, each "-"/"+" or a button that steps through the
    # choices, a finger tall. x: from the card's centre to the column's left edge.
    def option_row(i, caption, value_name, controls):
        # Six rows a column; the right column's last place holds Back.
        y, x = (165 + (i % 6) * 145) / 1000, -880 + (i // 6) * 900
        row = [label(s, caption + " Caption", caption, anchor=(0.5, y), offset=(x, 0), size=(340, 90), font=34,
                     align="Left", pivot=(0, 0.5))]
        return row + controls(y, x, value_name)

    def volume(y, x, name, down, up):
        return [button(s, down, "-", oid, down, anchor=(0.5, y), offset=(x + 432, 0), size=(144, 144), font=60),
                label(s, name + "Text", "", anchor=(0.5, y), offset=(x + 582, -18), size=(128, 60), font=34),
                image(s, name + " Track", [0.2, 0.22, 0.28, 1], anchor=(0.5, y), offset=(x + 582, 40), size=(128, 16),
                      children=[image(s, name + "Fill", GOLD, size=(128, 16),
                                      extra={"fillMode": "Horizontal", "fillAmount": 0.8})]),
                button(s, up, "+", oid, up, anchor=(0.5, y), offset=(x + 732, 0), size=(144, 144), font=60)]

    def choice(method):
        return lambda y, x, name: [button(s, method, "", oid, method, anchor=(0.5, y), offset=(x + 580, 0),
                                          size=(440, 144), font=38)]

    rows = [("Music", "music", lambda y, x, n: volume(y, x, n, "musicDown", "musicUp")),
            ("Effects", "effects", lambda y, x, n: volume(y, x, n, "effectsDown", "effectsUp")),
            ("Shadows", "shadows", choice("toggleShadows")),
            ("Draw distance", "drawDistance", choice("nextDrawDistance")),
            ("Particles", "particles", choice("nextParticles")),
            ("Frame cap", "frameCap", choice("toggleFrameCap")),
            ("Render scale", "renderScale", choice("nextRenderScale")),
            ("Look", "look", choice("toggleLook")),
            ("Touch controls", "touch", choice("toggleTouch")),
            ("Camera shake", "shake", choice("toggleShake")),
            ("Personalised ads", "consent", choice("toggleConsent"))]
    option_rows = []
    for i, (caption, name, controls) in enumerate(rows):
        option_rows += option_row(i, caption, name, controls)
    options_panel = panel(s, "optionsPanel", [
        card(s, "Options Card", (1840, 1060), offset=(0, 0), children=[
            label(s, "Options Title", "Options", anchor=(0.5, 0.05), size=(1100, 90), font=64, colour=GOLD),
        ] + option_rows + [
            button(s, "hideOptions", "Back", oid, "hideOptions", anchor=(0.5, (165 + 5 * 145) / 1000), offset=(600, 0),
                   size=(440, 144), colour=QUIET),
        ])], active=False)
    # Over every screen, since the offer it answers may come from the hero selection.
    # Below the banner's place, beside the menu column, on a card of its own so it reads over the hero.
    no_video = image(s, "noVideoNotice", [0.05, 0.06, 0.09, 0.92], anchor=(0.69, 0.2), size=(1100, 120), active=False,
                     children=[label(s, "noVideoText", "", size=(1060, 110), font=46, colour=GOLD)])
    cv = canvas(s, [main, help_panel, exit_panel, lvl, char, watch, about, update, options_panel, loading, no_video,
                    save_warning(s, (0.69, 0.86), (1120, 130))])
    s.objects.append(cv)

    names = ids_by_name(s)

    menu["components"][0]["fields"] = {
        "lvlIndex": 0, "mIndex": 0, "sceneName": "env",
        "levelButtons": [names["Level %d" % (i + 1)] for i in range(len(LEVELS))],
        "mainMenuItems": {"mainMenu": names["mainMenu"], "helpMenu": names["helpMenu"], "exitMenu": names["exitMenu"],
                          "lvlSelection": names["lvlSelection"], "charSelection": names["charSelection"],
                          "loadingScreen": names["loadingScreen"], "watchVideoPanel": names["watchVideoPanel"],
                          "watchVideoText": names["watchVideoText"], "aboutPanel": names["aboutPanel"],
                          "noVideoNotice": names["noVideoNotice"], "noVideoText": names["noVideoText"]},
        "mainMenuClip": MENU_MUSIC, "levelSelectionClip": SELECT_MUSIC,
        "loadingBar": names["loadingBar"], "loadingProgress": names["loadingProgress"],
        "loadingButton": names["continueLoadingScreen"], "UpdatePanel": names["UpdatePanel"],
        "loadingCaption": names["Loading Caption"], "loadingReadyText": "The city is ready",
    }
    roster["components"][0]["fields"] = {
        "managerType": "selection", "charIndex": 0, "charSelectionString": "selectedHero",
        "characters": [{"charCost": cost, "charString": name, "characters": p["id"]}
                       for (name, cost, *_), p in zip(HEROES, previews)],
        "coinsText": names["coinsText"], "charNameText": names["charNameText"], "costText": names["costText"],
        "buyButton": names["purchase"], "selectButton": names["selectCharacter"],
        "selectText": names["selectCharacter Label"],
    }
    about["components"][2]["fields"] = {"AppDetailsValues": names["AppDetailsValues"], "Result": names["Result"],
                                        "UpdatePanel": names["UpdatePanel"]}
    # The choice buttons show their value in their own label.
    options["components"][0]["fields"] = {
        "optionsPanel": names["optionsPanel"], "mainMenu": names["mainMenu"],
        "musicFill": names["musicFill"], "effectsFill": names["effectsFill"],
        "musicText": names["musicText"], "effectsText": names["effectsText"],
        "shadowsText": names["toggleShadows Label"], "drawDistanceText": names["nextDrawDistance Label"],
        "particlesText": names["nextParticles Label"], "frameCapText": names["toggleFrameCap Label"],
        "renderScaleText": names["nextRenderScale Label"], "lookText": names["toggleLook Label"],
        "touchText": names["toggleTouch Label"], "consentText": names["toggleConsent Label"],
        "shakeText": names["toggleShake Label"],
    }
    write("mainMenu", s)


# --- env ---------------------------------------------------------------------------------

def road_of(x, z):
    """A point on a road: (runs along x, distance along the road, the road's fixed coordinate)."""
    along_x = abs(x) % 32 != 0
    return (along_x, x, z) if along_x else (along_x, z, x)


def on_road(along_x, u, v):
    return (u, v) if along_x else (v, u)


def facing(along_x, sign):
    """Yaw looking down the road, towards +u (sign 1) or -u (sign -1)."""
    return (90 if sign > 0 else 270) if along_x else (0 if sign > 0 else 180)


ROBOTS_BEHIND = 5  # from the soldiers' last row to the first robot, and from the last one to what follows


def toward_group(start):
    """The road a start point lies on, and the way down it to the level's group: the
    longer stretch, so the group has room. Returns (along_x, u0, v, sign)."""
    along_x, u0, v = road_of(*start)
    return along_x, u0, v, 1 if CITY_EDGE - u0 >= u0 + CITY_EDGE else -1


def start_yaw(start):
    """The heading from a start point down the road to its group."""
    along_x, _, _, sign = toward_group(start)
    return facing(along_x, sign)


def group_layout(start, group, boss):
    """A level's group (its record's "group") down the road from its start point, towards
    the longer stretch.

    Soldiers stand in pairs `across` m apart across the lane middle (clear of the kerb
    lanes), rows `rowGap` m apart from `firstRow` m on (past the 13 m detection radius, so
    the hero comes to them); with `spacing` they stand in single file instead, that many
    metres apart on alternate sides, so that one blow reaches one of them. Robots follow
    `robotGap` m apart on the centre line. `rear` of the soldiers form a second squad
    `squadGap` m further on (beyond the lion's 10 m blast, so each is a fight of its own),
    or, with `far` ([x, z] on a road), on that street out of sight, walking in as a later
    wave at `farPace` m/s when given; the super soldier comes last. Each entry is (kind,
    number, (x, z), yaw, pace or None).
    """
    along_x, u0, v, sign = toward_group(start)
    yaw = facing(along_x, -sign)
    soldiers, robots, rear = group["soldiers"], group["robots"], group["rear"]
    row, half = group["rowGap"], group["across"] / 2
    step, per_row = (group["spacing"], 1) if group.get("spacing") else (row, 2)
    out = []

    def pairs(first, count, d0, road=None, pace=None):
        ax, u, w, sg, heading = road or (along_x, u0, v, sign, yaw)
        for k in range(count):
            d, lat = d0 + step * (k // per_row), (-half if k % 2 == 0 else half)
            out.append(("soldier", first + k, on_road(ax, u + sg * d, w + lat), heading, pace))
        return d0 + step * ((count - 1) // per_row)

    front = soldiers - rear
    back = pairs(1, front, group["firstRow"])
    for j in range(robots):
        out.append(("robot", front + j + 1,
                    on_road(along_x, u0 + sign * (back + ROBOTS_BEHIND + group["robotGap"] * j), v), yaw, None))
    end = back + ROBOTS_BEHIND + group["robotGap"] * robots  # where the next one would stand
    if rear and group.get("far"):
        fx, fu, fv, fsign = toward_group(tuple(group["far"]))
        pairs(front + robots + 1, rear, 0, (fx, fu, fv, fsign, facing(fx, -fsign)), group.get("farPace"))
    elif rear:
        end = pairs(front + robots + 1, rear, end - ROBOTS_BEHIND + group["squadGap"]) + ROBOTS_BEHIND
    if boss:
        out.append(("boss", 0, on_road(along_x, u0 + sign * end, v), yaw, None))
    return out


def on_pavement(along_x, u, v):
    """Whether (u, v) lies on a block's pavement beside the road at fixed coordinate v."""
    return abs(u) <= CITY_EDGE - KERB - 0.5 and min(abs(u - r) for r in ROADS) >= KERB + 0.5


def near_start(p, within=8):
    return any(((p[0] - a) ** 2 + (p[1] - b) ** 2) ** 0.5 < within for a, b in STARTS)


def civilian_spots():
    """Two walkers on the pavements down the road from each start point, and a few more
    elsewhere; none closer than 8 m to a start point, so nobody is knocked over at once."""
    spots = []
    for k, start in enumerate(STARTS):
        along_x, u0, v = road_of(*start)
        for n, (du, side) in enumerate([(11, 1), (17, -1)]):
            sign = 1 if CITY_EDGE - u0 >= u0 + CITY_EDGE else -1
            u, w = u0 + sign * du, v + side * (KERB + 1.5)
            while not on_pavement(along_x, u, v) or near_start(on_road(along_x, u, w)):
                u += sign * 1.5
            spots.append((on_road(along_x, u, w), (53 * (2 * k + n)) % 360))
    for x, z in [(-48, 5.5), (48, -26.5), (-26.5, 50), (26.5, 50), (-50, -58.5), (58.5, 14)]:
        spots.append(((x, z), (71 * len(spots)) % 360))
    assert not any(near_start(p) for p, _ in spots)
    return spots


def car_spots(npcs):
    """Cars in the kerb lane, in the parking bays of the blocks (three a side), one bay in
    five taken; a bay is left empty where a car would stand on someone or on a start point."""
    import random
    rng = random.Random(7)
    half, length, width = 12, 4.2, 1.8
    out = []
    for i in range(4):
        for j in range(4):
            cx, cz = -48 + 32 * i, -48 + 32 * j  # block centres
            # Edges: the kerb (fixed coordinate) and which way the road lies.
            for along_x, kerb_v, out_sign, mid in [(True, cz + half, 1, cx), (True, cz - half, -1, cx),
                                                   (False, cx + half, 1, cz), (False, cx - half, -1, cz)]:
                for t in (-6, 0, 6):
                    taken, flip = rng.random() < 0.2, rng.random() < 0.5
                    if not taken:
                        continue
                    u, v = mid + t, kerb_v + out_sign * 1.2
                    x, z = on_road(along_x, u, v)
                    hx, hz = (length / 2, width / 2) if along_x else (width / 2, length / 2)
                    clear = all(max(abs(px - x) - hx, 0) ** 2 + max(abs(pz - z) - hz, 0) ** 2 >= 1.5 ** 2
                                for px, pz in npcs)
                    clear = clear and not near_start((x, z), 6)
                    if clear:
                        out.append(((round(x, 2), round(z, 2)), facing(along_x, 1) + (180 if flip else 0)))
    return out

def boss_overrides(level):
    """The super soldier's health and the reach of its charged blow, when its level's record
    gives them; its danger disc shows that reach."""
    out = {}
    if "bossHealth" in level:
        out[""] = {"CharHealth": {"maxHealth": level["bossHealth"]}}
    if "bossReach" in level:
        out.setdefault("", {})["enemyAI"] = {"superSoldierParameters": {"radius": level["bossReach"]}}
        out["Super Charge/Danger Zone"] = {"MeshRenderer": {"size": [2 * level["bossReach"], 0.02, 2 * level["bossReach"]]}}
    return out


# Passers-by differ: clothes turned round the colour wheel, three hair styles, darker or
# lighter hair. Cycled by the civilian's number, so the scene is the same every time.
CIVILIAN_TOPS = [0, 150, -70, 200, 95, -140, 40]
CIVILIAN_BOTTOMS = [0, 60, -40, 180, 20]
CIVILIAN_HAIR = [("rigs/humanoid_hair.model.json", [0.3, 0.2, 0.12]), ("rigs/humanoid_hair_long.model.json", [0.55, 0.38, 0.18]),
                 ("rigs/humanoid_cap.model.json", [0.75, 0.2, 0.15]), ("rigs/humanoid_hair.model.json", [0.12, 0.1, 0.09]),
                 ("rigs/humanoid_hair_long.model.json", [0.16, 0.12, 0.1]), ("rigs/humanoid_cap.model.json", [0.2, 0.35, 0.6])]


def civilian_look(k):
    model, colour = CIVILIAN_HAIR[k % len(CIVILIAN_HAIR)]
    return {"overrides": {"Rig": {
        "MeshRenderer[1]": {"material": {"hueShift": CIVILIAN_TOPS[k % len(CIVILIAN_TOPS)]}},
        "MeshRenderer[2]": {"material": {"hueShift": CIVILIAN_BOTTOMS[k % len(CIVILIAN_BOTTOMS)]}},
        "MeshRenderer[3]": {"model": model, "material": {"baseColour": colour}}}}}


def npc(s, template, name, pos, yaw, extra=None):
    o = {"id": s.id(), "template": template, "name": name, "position": [pos[0], 0.05, pos[1]], "rotation": [0, yaw, 0]}
    if extra:
        o.update(extra)
    return o


def env():
    s = Scene()
    # Buildings and the ground hold the camera off; lamp posts and parked cars only fade
    # while in the way, so strafing past them never pulls the view onto the hero's head.
    cam = camera(s, (0, 3, -8), (10, 0, 0), comp("OrbitCamera", {"pivotOffset": [0, 1.3, 0], "camOffset": [0, 0.5, -5.5],
                                                                 "obstacleLayers": ["Default", "Ground"],
                                                                 "fadeLayers": ["Props"]}))
    s.objects += [cam] + lights(s)
    s.objects.append(obj(s, "City", [comp("CityGenerator", {
        "seed": 2024, "blocksX": 4, "blocksZ": 4, "blockSize": 24, "roadWidth": 8, "sidewalkWidth": 3,
        "sidewalkHeight": 0.15, "minBuildingHeight": 6, "maxBuildingHeight": 30, "lampSpacing": 16,
        "parkedCarDensity": 0})]))  # the parked cars are the explosive ones under "Props"

    heroes = []
    for name, _, template in HEROES:
        heroes.append({"id": s.id(), "template": template, "name": name, "position": [0, 0.05, 0]})
    s.objects.append(obj(s, "Heroes", None, heroes))
    # Each start point faces its level's group; the hero and the camera take its heading.
    starts = [obj(s, "Start Point %d" % (i + 1), position=[x, 0.05, z], rotation=[0, start_yaw((x, z)), 0])
              for i, (x, z) in enumerate(STARTS)]
    s.objects.append(obj(s, "Start Points", None, starts))
    s.objects.append(ads_manager(s))  # a level started on its own still has its ads

    groups, supers = [], {}
    for i, (level, start) in enumerate(zip(LEVELS, STARTS)):
        members = []
        # The level's soldiers: their health, and what a hit costs the hero per 1/60 s of fire.
        soldier = {"CharHealth": {"maxHealth": level["soldier"]["health"]},
                   "enemyAI": {"enemyParameter": {"damage": level["soldier"]["damage"]}}}
        for kind, n, (px, pz), yaw, pace in group_layout(start, level["group"], level.get("boss")):
            if kind == "soldier":
                fields = dict(soldier, NavAgent={"speed": pace}) if pace else soldier
                members.append(npc(s, "templates/npcs/soldier.json", "Soldier %d.%d" % (i + 1, n), (px, pz), yaw,
                                   {"overrides": {"": fields}}))
            elif kind == "robot":
                members.append(npc(s, "templates/npcs/robot.json", "Robot %d.%d" % (i + 1, n), (px, pz), yaw))
            else:  # brought in by the objective once the threshold is met
                boss = npc(s, "templates/npcs/super_soldier.json", level["boss"], (px, pz), yaw,
                           {"active": False, "overrides": boss_overrides(level)})
                members.append(boss)
                supers[i] = boss["id"]
        groups.append(obj(s, "Group %d" % (i + 1), None, members))
    container = obj(s, "enemyContainer", [comp("enemyContainer", {"lvlIndex": 0})], groups)
    s.objects.append(container)

    civilians = [npc(s, "templates/npcs/civilian.json", "Civilian %d" % (k + 1), at, yaw, civilian_look(k))
                 for k, (at, yaw) in enumerate(civilian_spots())]
    s.objects.append(obj(s, "Civilians", [comp("cullChilds", {"cullDistance": 50})], civilians))
    npcs = [o["position"] for g in groups for o in g["children"]] + [c["position"] for c in civilians]
    props = [{"id": s.id(), "template": "templates/props/car.json", "name": "Car %d" % (k + 1),
              "position": [x, 0.65, z], "rotation": [0, yaw, 0]}
             for k, ((x, z), yaw) in enumerate(car_spots([(p[0], p[2]) for p in npcs]))]
    s.objects.append(obj(s, "Props", [comp("cullChilds", {"cullDistance": 50})], props))

    minimap = obj(s, "Minimap", [comp("Minimap", {"corner": "topRight", "radius": 150, "margin": EDGE,
                                                  "worldRadius": 60})])
    s.objects.append(minimap)
    # Red at the screen's edge on the side a blow came from.
    s.objects.append(obj(s, "Hit Flash", [comp("EdgeFlash")]))

    oid, uid, rid = s.id(), s.id(), s.id()
    objective = obj(s, "objectiveController", [comp("objectiveController", cid=oid)])
    ui = obj(s, "uiController", [comp("uiController", cid=uid), comp("AudioSource", {"volume": 0.8})])
    roster = obj(s, "heroManager", [comp("heroManager", cid=rid)])
    s.objects += [objective, ui, roster]

    # The top corners and the banner's band stay apart on screens from 4:3 to 20:9: the
    # banner (kits/ads) takes the top centre, so the score keeps to the left within 380
    # and the time and the pause button sit below the band.
    hud = obj(s, "hud", [full_rect()], [
        image(s, "Score Box", SHADE, anchor=(0, 0), pivot=(0, 0), size=(350, 120), offset=(EDGE, 30), children=[
            label(s, "Score Caption", "SCORE", anchor=(0.5, 0.28), size=(320, 40), font=30, colour=DIM_INK),
            label(s, "scoreText", "0", anchor=(0.5, 0.68), size=(320, 64), font=54, colour=GOLD),
        ]),
        image(s, "Time Box", SHADE, anchor=(0.5, 0), pivot=(0.5, 0), size=(420, 120), offset=(0, 120), children=[
            label(s, "Time Caption", "TIME", anchor=(0.5, 0.28), size=(380, 40), font=30, colour=DIM_INK),
            label(s, "timeText", "", anchor=(0.5, 0.68), size=(380, 64), font=54),
        ]),
        image(s, "Health Back", [0.1, 0.1, 0.12, 0.9], anchor=(0, 0), pivot=(0, 0), size=(350, 30), offset=(EDGE, 165),
              children=[image(s, "Health Bar", [0.85, 0.15, 0.15, 1], size=(350, 30), tag="healthBar",
                              extra={"fillMode": "Horizontal", "fillAmount": 1}),
                        label(s, "Health Caption", "HEALTH", size=(330, 30), font=22, colour=INK)]),
        # Start pauses on a gamepad: the focus stays out of play.
        button(s, "showPauseMenu", "II", uid, "showPauseMenu", anchor=(0.5, 0), size=(144, 144), offset=(320, 196),
               colour=[0.1, 0.12, 0.18, 0.85], font=50, focusable=False),
    ])
    # A gauge sweeps round as its attack recharges, over a dark back so an empty one still
    # reads as a key; amber dark enough for the white key letter to stand out. The row sits
    # under the clock, clear of the hero, the hint bar and the touch buttons.
    gauges, gauge_backs = [], []
    # Each names its move underneath, so a new player learns which key does what.
    for k, (gname, caption, move) in enumerate([("Lion Gauge", "L", "LION"), ("Roar Gauge", "R", "ROAR"),
                                                ("Punch Gauge", "X", "PUNCH"), ("Jump Gauge", "K", "SLAM")]):
        gauge = image(s, gname, [0.80, 0.42, 0.08, 0.95], size=(100, 100),
                      extra={"fillMode": "Radial", "fillAmount": 1},
                      children=[label(s, gname + " Key", caption, size=(100, 100), font=42)])
        gauges.append(gauge)
        # On a shade of its own: under the gauges runs the sky, or the fire of a roar.
        name_tag = image(s, gname + " Move Back", SHADE, anchor=(0.5, 1), pivot=(0.5, 0), offset=(0, 4),
                         size=(116, 32), extra={"hitTarget": False},
                         children=[label(s, gname + " Move", move, size=(116, 32), font=24, colour=INK)])
        gauge_backs.append(image(s, gname + " Back", SHADE, anchor=(0.5, 0), size=(100, 100),
                                 offset=(186 - 124 * k, 305), extra={"hitTarget": False},
                                 children=[gauge, name_tag]))
    # Each placed hero's cooldowns fill these gauges, whichever hero is chosen.
    fills = dict(zip(["lionAttackFill", "fireBreathingFill", "punchAttackFill", "jumpAttackFill"],
                     [g["id"] for g in gauges]))
    for h in heroes:
        h.setdefault("overrides", {}).setdefault("", {})["charCombat"] = dict(fills)
    # Two lines at most: a move's words never part (NB), so a line breaks between moves.
    every_hero = [m for m in MOVES if not m[0]]
    hint_label = label(s, "Controls Hint", "   ".join(m[1].replace(" ", NB) for m in every_hero if m[1]),
                       size=(1480, 76), font=28, colour=DIM_INK)
    hint_label["components"][1]["fields"]["wrap"] = True
    hint_bar = image(s, "Controls Hint Back", SHADE, anchor=(0.5, 1), pivot=(0.5, 1), size=(1500, 84),
                     offset=(0, -14), extra={"hitTarget": False}, children=[hint_label])
    hint = obj(s, "controlsHint", [comp("controlsHint")])
    # Authored shown: the objective dialogue hides it at the start, which puts the touch controls away.
    controls = obj(s, "playerControls", [full_rect(), comp("touchControlsPanel")], gauge_backs + [hint_bar, hint])

    minimap["components"][0]["fields"]["showWith"] = controls["id"]  # away with the controls under dialogues
    picture = image(s, "levelSpriteImage", [1, 1, 1, 1], anchor=(0.5, 0.33), size=(720, 405),
                    extra={"keepAspect": True}, children=[obj(s, "Picture Frame")])
    picture["components"].append(comp("Animator", {"controller": "animation/level_picture.controller.json"}))
    objective_menu = panel(s, "objectiveMenu", [
        card(s, "Objective Card", (1400, 900), offset=(0, 45), children=[
            picture,
            label(s, "lvlText", "", anchor=(0.5, 0.63), size=(1300, 80), font=56, colour=GOLD),
            label(s, "objectiveDiscription", "", anchor=(0.5, 0.745), size=(1250, 140), font=38, valign="Top",
                  align="Left"),
            button(s, "showObjectiveDialogue", "Start", uid, "showObjectiveDialogue", anchor=(0.5, 0.92),
                   size=(520, 144), colour=ACCENT, font=52),
        ], colour=SOLID_CARD)], active=False)
    # Pause, win and lose: a card over the dimmed level, so no HUD text shows through titles.
    pause = panel(s, "pauseMenu", [
        card(s, "Pause Card", (900, 900), offset=(0, 45), children=[
            label(s, "Pause Title", "Paused", anchor=(0.5, 0.1), size=(800, 120), font=90, colour=GOLD),
            button(s, "showPauseMenu Resume", "Resume", uid, "showPauseMenu", anchor=(0.5, 240 / 900), size=(820, 144),
                   colour=ACCENT),
            button(s, "restartNormal Pause", "Restart", uid, "restartNormal", anchor=(0.5, 400 / 900), offset=(-210, 0),
                   size=(400, 144)),
            button(s, "showHelpDialogue", "Help", uid, "showHelpDialogue", anchor=(0.5, 400 / 900), offset=(210, 0),
                   size=(400, 144), colour=QUIET),
            button(s, "backToMainmenu Pause", "Main menu", uid, "backToMainmenu", anchor=(0.5, 560 / 900),
                   offset=(-210, 0), size=(400, 144), colour=QUIET),
            button(s, "showExitMenu Pause", "Quit", uid, "showExitMenu", anchor=(0.5, 560 / 900), offset=(210, 0),
                   size=(400, 144), colour=QUIET),
            button(s, "rateGame", "Rate us", uid, "rateGame", anchor=(0.5, 730 / 900), offset=(-280, 0),
                   size=(260, 144), font=32, colour=[0, 0, 0, 0]),
            button(s, "moreGames", "More games", uid, "moreGames", anchor=(0.5, 730 / 900), size=(260, 144), font=32,
                   colour=[0, 0, 0, 0]),
            button(s, "PrivacyPolicy", "Privacy", uid, "PrivacyPolicy", anchor=(0.5, 730 / 900), offset=(280, 0),
                   size=(260, 144), font=32, colour=[0, 0, 0, 0]),
        ], colour=SOLID_CARD)], colour=DIM, active=False)
    help_panel = panel(s, "helpMenu", [
        card(s, "Help Card", (1300, 760), colour=SOLID_CARD, children=[
            label(s, "Help Title", "How to play", anchor=(0.5, 0.1), size=(1100, 90), font=60, colour=GOLD),
            label(s, "Help Text", HELP_BEFORE + "  ".join(m[2] for m in MOVES if m[2] and not m[0]) + HELP_AFTER,
                  anchor=(0.5, 0.49), size=(1180, 460), font=34, align="Left", valign="Top"),
            button(s, "showHelpDialogue Close", "Back", uid, "showHelpDialogue", anchor=(0.5, 0.9), colour=QUIET),
        ])], colour=[0, 0, 0, 0.4], active=False)
    exit_menu = panel(s, "exitMenu", [
        card(s, "Exit Card", (1000, 520), [
            label(s, "Exit Title", "Leave Roarstrike?", anchor=(0.5, 0.25), size=(900, 100), font=60),
            button(s, "exitGame", "Quit", uid, "exitGame", anchor=(0.5, 0.7), offset=(-240, 0), colour=ACCENT),
            button(s, "showExitMenu", "Stay", uid, "showExitMenu", anchor=(0.5, 0.7), offset=(240, 0), colour=QUIET),
        ])], active=False)
    win = panel(s, "winMenu", [
        card(s, "Win Card", (1400, 800), [
            label(s, "Win Title", "Level complete!", anchor=(0.5, 0.14), size=(1300, 130), font=96, colour=GOLD),
            label(s, "winText", "", anchor=(0.5, 0.33), size=(1250, 160), font=44, valign="Top"),
            label(s, "coinsEarnedText", "", anchor=(0.5, 0.48), size=(1250, 70), font=52, colour=GOLD),
            button(s, "nextButton", "Next level", uid, "restartNormal", anchor=(0.5, 0.65), size=(560, 144),
                   colour=ACCENT, font=52),
            button(s, "backToMainmenu", "Main menu", uid, "backToMainmenu", anchor=(0.5, 0.85), size=(560, 144),
                   colour=QUIET),
        ], colour=SOLID_CARD)], colour=DIM, active=False)
    lose = panel(s, "loseMenu", [
        card(s, "Lose Card", (1400, 720), [
            label(s, "Lose Title", "Level failed", anchor=(0.5, 0.15), size=(1300, 130), font=96,
                  colour=[1, 0.45, 0.35, 1]),
            label(s, "reasonText", "", anchor=(0.5, 0.38), size=(1250, 90), font=48),
            button(s, "restartNormal", "Try again", uid, "restartNormal", anchor=(0.5, 0.6), size=(560, 144),
                   colour=ACCENT, font=52),
            button(s, "backToMainmenu Lose", "Main menu", uid, "backToMainmenu", anchor=(0.5, 0.83), size=(560, 144),
                   colour=QUIET),
        ], colour=SOLID_CARD)], colour=DIM, active=False)
    # The exit dialogue last: the back key may bring it over any other screen.
    s.objects.append(canvas(s, [hud, controls, objective_menu, pause, help_panel, win, lose,
                                save_warning(s, (0.5, 0.8), (1500, 130)), exit_menu]))

    names = ids_by_name(s)

    records = []
    for i, level in enumerate(LEVELS):
        has_boss = "boss" in level
        r = {"lvlDisc": level["caption"], "objectiveDisc": level["description"], "winMessage": level["winMessage"],
             "maxScores": level["score"], "maxTime": level["seconds"], "levelSprite": "ui/levels/level%d.png" % (i + 1),
             "hasSuperSoldier": has_boss}
        if has_boss:
            r["superSoldier"] = supers[i]
        records.append(r)
    objective["components"][0]["fields"] = {
        "objClass": records, "lvlText": names["lvlText"], "objectiveDiscription": names["objectiveDiscription"],
        "winText": names["winText"], "scoreText": names["scoreText"], "timeText": names["timeText"],
        "coinsEarnedText": names["coinsEarnedText"],
        "enemyHolder": container["id"], "textTypeDelay": 0.03,
    }
    ui["components"][0]["fields"] = {
        "enemyHolder": container["id"], "lvlIndex": 0, "levelButtons": [],
        "levelSpriteImage": names["levelSpriteImage"], "lvlSpriteAnim": names["levelSpriteImage"],
        "objController": oid, "reasonText": names["reasonText"],
        "mainMenuItems": {"helpMenu": names["helpMenu"]},
        "ingameUiItems": {"pauseMenu": names["pauseMenu"], "winMenu": names["winMenu"], "loseMenu": names["loseMenu"],
                          "objectiveMenu": names["objectiveMenu"], "playerControls": names["playerControls"],
                          "exitMenu": names["exitMenu"]},
        "mainMenuClip": CLICK, "levelSelectionClip": LEVEL_MUSIC, "winClip": "sounds/win.wav",
        "loseClip": "sounds/lose.wav", "aSource": ui["id"], "playButton": names["showPauseMenu"],
        "nextButton": names["nextButton"],
    }
    hint["components"][0]["fields"] = {
        "moves": [{"needs": needs, "hint": words.replace(" ", NB), "help": help_words, "touch": touch,
                   "padHint": PAD_MOVES[words][0].replace(" ", NB), "padHelp": PAD_MOVES[words][1]}
                  for needs, words, help_words, touch in MOVES],
        "padHelpBefore": PAD_HELP_BEFORE,
        "hintText": names["Controls Hint"], "hintBar": names["Controls Hint Back"], "helpText": names["Help Text"],
        "helpBefore": HELP_BEFORE, "helpAfter": HELP_AFTER,
    }
    roster["components"][0]["fields"] = {
        "managerType": "gameplay", "charIndex": 0, "charSelectionString": "selectedHero",
        "characters": [{"charCost": cost, "charString": name, "characters": h["id"]}
                       for (name, cost, *_), h in zip(HEROES, heroes)],
        "playerPos": [st["id"] for st in starts], "mapCanvas": minimap["id"],
    }
    write("env", s)


if __name__ == "__main__":
    entry()
    main_menu()
    env()
    OUT.finish("shell_scenes.py")
