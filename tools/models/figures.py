#!/usr/bin/env python3
"""Writes the humanoid figures' model files (content/rigs/humanoid_*.model.json) and each
hero's gear (content/rigs/gear_*.model.json), the lion (content/rigs/lion.model.json) and the
robot (content/rigs/robot*.model.json) from the part lists below.

Every humanoid rig carries four renderers on the same bones: skin (head, face, hands),
top (torso and arms), bottom (hips and legs) and gear (hair or helmet, belt, shoes, and a
hero's costume). A part's colour tints its renderer's colour; "tint": false parts keep
their own (eyes, mouth, metal, a cape's lining). Limbs are tapered capsules of one
proportion, so the whole crowd shares a handful of meshes (each is a draw call).

    tools/models/figures.py     rewrite the files (run after editing a part list)
"""
import json
import os

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RIGS = os.path.join(ROOT, "content", "rigs")

HEAD = "Pelvis/Spine/Head"
SPINE = "Pelvis/Spine"


def part(shape, size, offset, bone, colour=None, rotation=None, tint=True, taper=None):
    p = {"shape": shape, "size": size, "offset": offset}
    if rotation:
        p["rotation"] = rotation
    if colour:
        p["colour"] = colour
    if not tint:
        p["tint"] = False
    if taper:
        p["taper"] = taper
    p["bone"] = bone
    return p


def sides(make):
    """The part list for the left side (x < 0, bones ending .L) and its mirror."""
    return make("L", -1) + make("R", 1)


def mirror_x(v, s):
    return [v[0] * s, v[1], v[2]]


# --- The body everyone shares ---

def skin():
    eye_white, pupil = [0.96, 0.95, 0.92], [0.08, 0.07, 0.07]
    parts = [
        part("sphere", [0.2, 0.24, 0.22], [0, 0.155, 0.005], HEAD),               # skull
        part("sphere", [0.16, 0.12, 0.17], [0, 0.085, 0.022], HEAD),              # jaw and chin
        part("cylinder", [0.095, 0.12, 0.095], [0, 0.02, 0], HEAD),               # neck
        part("sphere", [0.034, 0.05, 0.045], [0, 0.128, 0.112], HEAD, [0.95, 0.88, 0.86]),  # nose
        part("box", [0.058, 0.013, 0.012], [0, 0.088, 0.103], HEAD, [0.42, 0.17, 0.15], tint=False),  # mouth
    ]
    def face_side(name, s):
        return [
            part("sphere", [0.042, 0.034, 0.02], [0.044 * s, 0.165, 0.098], HEAD, eye_white, tint=False),
            part("sphere", [0.022, 0.026, 0.012], [0.044 * s, 0.164, 0.106], HEAD, pupil, tint=False),
            part("box", [0.052, 0.013, 0.014], [0.046 * s, 0.192, 0.104], HEAD, [0.16, 0.11, 0.08], tint=False,
                 rotation=[0, 0, -8 * s]),                                          # brow
            part("sphere", [0.04, 0.06, 0.045], [0.101 * s, 0.15, 0.0], HEAD, [0.93, 0.9, 0.9]),  # ear
            # Hand: a mitt of a palm and fingers, and a thumb turned in.
            part("capsule", [0.08, 0.16, 0.045], [0, -0.075, 0.005], "Pelvis/Spine/UpperArm.%s/LowerArm.%s/Hand.%s" % (name, name, name)),
            part("capsule", [0.032, 0.064, 0.032], [-0.035 * s, -0.035, 0.03],
                 "Pelvis/Spine/UpperArm.%s/LowerArm.%s/Hand.%s" % (name, name, name), rotation=[-20, 0, 35 * s]),
        ]
    return parts + sides(face_side)


def top():
    parts = [
        part("capsule", [0.38, 0.52, 0.23], [0, 0.21, 0], SPINE, taper=0.75),      # chest to waist
    ]
    def arm(name, s):
        up = "Pelvis/Spine/UpperArm." + name
        return [
            part("sphere", [0.14, 0.13, 0.15], [0.005 * s, -0.01, 0], up),          # shoulder
            part("capsule", [0.115, 0.345, 0.11], [0, -0.14, 0], up, taper=0.8),
            part("capsule", [0.1, 0.3, 0.095], [0, -0.125, 0], up + "/LowerArm." + name, taper=0.8),
        ]
    return parts + sides(arm)


def bottom():
    parts = [part("sphere", [0.31, 0.24, 0.22], [0, -0.01, 0], "Pelvis")]
    def leg(name, s):
        up = "Pelvis/UpperLeg." + name
        return [
            part("capsule", [0.165, 0.495, 0.16], [0, -0.2, 0], up, taper=0.8),
            part("capsule", [0.14, 0.42, 0.135], [0, -0.2, 0], up + "/LowerLeg." + name, taper=0.8),
        ]
    return parts + sides(leg)


def belt_and_shoes(belt=(0.5, 0.5, 0.5), shoe=(0.42, 0.42, 0.42), boots=False):
    parts = [part("cylinder", [0.315, 0.07, 0.225], [0, 0.08, 0], "Pelvis", list(belt)),  # belt, round the waist
             ]
    def foot(name, s):
        f = "Pelvis/UpperLeg.%s/LowerLeg.%s/Foot.%s" % (name, name, name)
        out = [part("capsule", [0.115, 0.27, 0.085], [0, -0.015, 0.055], f, list(shoe), rotation=[90, 0, 0])]
        if boots:
            out.append(part("cylinder", [0.14, 0.16, 0.14], [0, 0.06, 0],
                            "Pelvis/UpperLeg.%s/LowerLeg.%s/Foot.%s" % (name, name, name), list(shoe)))
        return out
    return parts + sides(foot)


# --- Gear: hair and headwear, belts and shoes, costumes ---

def hair():
    return [
        part("sphere", [0.215, 0.15, 0.235], [0, 0.23, -0.012], HEAD),
        part("box", [0.2, 0.12, 0.08], [0, 0.19, -0.085], HEAD),
    ] + belt_and_shoes()


def hair_long():
    return [
        part("sphere", [0.225, 0.16, 0.245], [0, 0.225, -0.012], HEAD),
        part("capsule", [0.22, 0.3, 0.12], [0, 0.12, -0.085], HEAD, taper=0.8),
        part("sphere", [0.06, 0.18, 0.12], [-0.1, 0.15, -0.03], HEAD),
        part("sphere", [0.06, 0.18, 0.12], [0.1, 0.15, -0.03], HEAD),
    ] + belt_and_shoes()


def cap():
    return [
        part("sphere", [0.225, 0.13, 0.24], [0, 0.245, -0.008], HEAD),                   # crown of the cap
        part("box", [0.17, 0.018, 0.1], [0, 0.22, 0.13], HEAD, rotation=[-8, 0, 0]),      # peak
        part("box", [0.19, 0.08, 0.06], [0, 0.17, -0.1], HEAD, [0.35, 0.28, 0.22], tint=False),  # hair below it
    ] + belt_and_shoes()


def helmet():
    olive = None
    vest, pouch = [1.35, 1.45, 1.2], [1.1, 1.2, 0.95]
    parts = [
        part("sphere", [0.255, 0.18, 0.275], [0, 0.24, -0.005], HEAD),                    # helmet shell
        part("cylinder", [0.28, 0.025, 0.3], [0, 0.2, -0.005], HEAD),                     # brim
        part("box", [0.13, 0.035, 0.03], [0, 0.215, 0.13], HEAD, [0.12, 0.12, 0.13], tint=False),  # goggles on the brim
        part("box", [0.36, 0.34, 0.27], [0, 0.24, 0.005], SPINE, vest),                   # armoured vest
        part("box", [0.28, 0.1, 0.06], [0, 0.13, 0.14], SPINE, pouch),                    # pouches
        part("box", [0.26, 0.3, 0.12], [0, 0.24, -0.18], SPINE, pouch),                   # pack
    ] + belt_and_shoes(belt=(0.7, 0.65, 0.55), shoe=(0.55, 0.5, 0.45), boots=True)
    def pad(name, s):
        return [part("box", [0.16, 0.06, 0.17], [0.01 * s, 0.05, 0], "Pelvis/Spine/UpperArm." + name, vest,
                     rotation=[0, 0, 15 * s]),
                part("box", [0.11, 0.1, 0.05], [0, -0.01, 0.07], "Pelvis/UpperLeg.%s/LowerLeg.%s" % (name, name), vest)]
    return parts + sides(pad)


def mane():
    return [
        part("sphere", [0.27, 0.22, 0.28], [0, 0.22, -0.03], HEAD),
        part("box", [0.26, 0.24, 0.12], [0, 0.12, -0.1], HEAD),
    ] + belt_and_shoes()


CAPE = [0.5, 0.08, 0.08]


def cape(colour, length=0.95, width=0.44, lining=None):
    """A cape from the shoulders, clear of the back and flaring towards the hem."""
    parts = [part("box", [width, length, 0.025], [0, 0.37 - length * 0.5, -0.17], SPINE, colour, rotation=[9, 0, 0],
                  tint=False),
             part("box", [width * 0.92, 0.06, 0.2], [0, 0.4, -0.08], SPINE, colour, tint=False)]  # over the shoulders
    # Its folds: two panels over the sides, turned in a little, so it is not a flat board.
    for s in (-1, 1):
        parts.append(part("box", [width * 0.42, length * 0.97, 0.02], [s * width * 0.33, 0.37 - length * 0.5, -0.155], SPINE,
                          [c * 0.8 for c in colour], rotation=[9, s * 14, 0], tint=False))
    if lining:
        parts.append(part("box", [width * 0.96, length * 0.98, 0.01], [0, 0.37 - length * 0.5, -0.153], SPINE, lining,
                          rotation=[9, 0, 0], tint=False))
        # The lining shows as a band at the hem.
        parts.append(part("box", [width * 1.0, 0.05, 0.03], [0, 0.37 - length + 0.02, -0.17 - length * 0.075], SPINE,
                          lining, rotation=[9, 0, 0], tint=False))
    return parts


def gear_grimhold():
    """A heavy fighter: a wild mane, bronze shoulder plates, breastplate and bracers."""
    bronze = [0.62, 0.45, 0.2]
    parts = [
        part("sphere", [0.3, 0.26, 0.3], [0, 0.2, -0.04], HEAD),
        part("sphere", [0.32, 0.34, 0.18], [0, 0.08, -0.1], HEAD),
        part("sphere", [0.09, 0.16, 0.16], [-0.11, 0.12, -0.01], HEAD),
        part("sphere", [0.09, 0.16, 0.16], [0.11, 0.12, -0.01], HEAD),
        part("box", [0.34, 0.26, 0.06], [0, 0.28, 0.11], SPINE, bronze, rotation=[-6, 0, 0], tint=False),  # breastplate
        part("box", [0.3, 0.1, 0.05], [0, 0.12, 0.115], SPINE, [0.45, 0.32, 0.14], tint=False),
    ] + belt_and_shoes(belt=(0.35, 0.25, 0.15), shoe=(0.35, 0.28, 0.2), boots=True)
    def plates(name, s):
        up = "Pelvis/Spine/UpperArm." + name
        return [part("sphere", [0.22, 0.12, 0.22], [0.02 * s, 0.03, 0], up, bronze, tint=False),
                part("box", [0.2, 0.04, 0.2], [0.03 * s, 0.0, 0], up, [0.45, 0.32, 0.14], rotation=[0, 0, 18 * s], tint=False),
                part("cylinder", [0.12, 0.13, 0.12], [0, -0.19, 0], up + "/LowerArm." + name, bronze, tint=False)]
    return parts + sides(plates)


def gear_skyforge():
    """The flier: a crested helmet with a visor, a long cape, gold gauntlets."""
    gold = [0.85, 0.66, 0.2]
    parts = [
        part("sphere", [0.245, 0.2, 0.26], [0, 0.2, -0.01], HEAD),                        # helmet
        part("box", [0.03, 0.1, 0.26], [0, 0.31, -0.02], HEAD),                            # crest
        part("sphere", [0.07, 0.12, 0.12], [-0.1, 0.12, 0.02], HEAD),                      # cheek guards
        part("sphere", [0.07, 0.12, 0.12], [0.1, 0.12, 0.02], HEAD),
        part("box", [0.12, 0.1, 0.04], [0, 0.07, 0.12], "Pelvis", gold, tint=False),       # buckle
    ] + cape([0.5, 0.07, 0.06], lining=[0.85, 0.66, 0.2]) + belt_and_shoes(belt=(1, 1, 1), shoe=(0.6, 0.6, 0.6), boots=True)
    def gauntlet(name, s):
        return [part("cylinder", [0.115, 0.12, 0.115], [0, -0.2, 0],
                     "Pelvis/Spine/UpperArm.%s/LowerArm.%s" % (name, name), gold, tint=False)]
    return parts + sides(gauntlet)


def gear_tessa():
    """The quick one: a long ponytail, a dark mask across the eyes, a scarf."""
    parts = [
        part("sphere", [0.22, 0.16, 0.24], [0, 0.23, -0.015], HEAD),
        part("sphere", [0.11, 0.11, 0.11], [0, 0.22, -0.13], HEAD),
        part("capsule", [0.08, 0.36, 0.08], [0, 0.06, -0.17], HEAD, rotation=[18, 0, 0], taper=0.5),  # ponytail
        part("box", [0.21, 0.05, 0.05], [0, 0.166, 0.095], HEAD, [0.07, 0.07, 0.09], tint=False),   # mask
        part("cylinder", [0.16, 0.07, 0.16], [0, 0.03, 0.0], HEAD, [0.85, 0.3, 0.2], tint=False),   # scarf
        part("box", [0.1, 0.28, 0.02], [0.04, -0.07, -0.11], HEAD, [0.85, 0.3, 0.2], rotation=[10, 0, 6], tint=False),
    ] + belt_and_shoes(belt=(4.5, 4.0, 3.0), shoe=(3.0, 3.0, 3.0))
    return parts


def gear_nightreed():
    """The shadow: a deep peaked hood, a wrap over the lower face, pale eyes, a long
    split coat tail and a violet sash."""
    glow, sash = [0.8, 0.95, 0.9], [0.42, 0.16, 0.55]
    parts = [
        part("sphere", [0.27, 0.31, 0.29], [0, 0.19, -0.05], HEAD),                        # hood, the face left open
        part("cone", [0.15, 0.22, 0.15], [0, 0.25, -0.16], HEAD, rotation=[-70, 0, 0]),     # its peak, falling back
        part("box", [0.2, 0.1, 0.1], [0, 0.095, 0.07], HEAD),                              # face wrap
        part("sphere", [0.046, 0.026, 0.01], [-0.044, 0.166, 0.112], HEAD, glow, tint=False),
        part("sphere", [0.046, 0.026, 0.01], [0.044, 0.166, 0.112], HEAD, glow, tint=False),
        part("sphere", [0.44, 0.14, 0.3], [0, 0.38, -0.01], SPINE),                          # mantle
        part("box", [0.4, 0.06, 0.25], [0, 0.02, 0], SPINE, sash, rotation=[0, 0, 8], tint=False),  # sash
        part("box", [0.19, 0.7, 0.02], [-0.1, -0.33, -0.14], "Pelvis", rotation=[8, 0, 4]),  # coat tails
        part("box", [0.19, 0.7, 0.02], [0.1, -0.33, -0.14], "Pelvis", rotation=[8, 0, -4]),
    ] + belt_and_shoes(belt=(2.5, 2.5, 2.5), boots=True)
    return parts

# --- The lion ---

def lion():
    """Tawny body, a layered mane darker at its rim, a muzzle and eyes that read, tapered legs."""
    fur, pale, mane, dark = [0.82, 0.62, 0.32], [0.92, 0.8, 0.56], [0.55, 0.3, 0.11], [0.38, 0.18, 0.07]
    head = "Body/Neck/Head"
    parts = [
        part("capsule", [0.5, 1.45, 0.5], [0, 0, -0.08], "Body", fur, rotation=[90, 0, 0], taper=0.85),  # chest to haunch
        part("sphere", [0.58, 0.62, 0.64], [0, 0.0, 0.42], "Body", fur),
        part("sphere", [0.5, 0.52, 0.56], [0, 0.02, -0.5], "Body", fur),
        part("sphere", [0.38, 0.3, 0.9], [0, -0.12, -0.02], "Body", pale),                                  # belly
        part("capsule", [0.3, 0.5, 0.3], [0, 0.05, 0.08], "Body/Neck", fur, rotation=[60, 0, 0]),
        part("sphere", [0.8, 0.8, 0.6], [0, 0.1, 0.06], "Body/Neck", dark),                                  # mane, outer
        part("sphere", [0.7, 0.72, 0.56], [0, 0.1, 0.14], "Body/Neck", mane),                                # mane
        part("sphere", [0.6, 0.64, 0.44], [0, 0.03, -0.02], head, mane),
        part("sphere", [0.34, 0.34, 0.36], [0, 0.02, 0.12], head, fur),                                       # face
        part("sphere", [0.22, 0.16, 0.22], [0, -0.06, 0.27], head, pale),                                     # muzzle
        part("sphere", [0.09, 0.06, 0.06], [0, -0.015, 0.375], head, [0.2, 0.12, 0.1], tint=False),           # nose
        part("sphere", [0.16, 0.06, 0.17], [0, -0.02, 0.15], "Body/Neck/Head/Jaw", pale),                     # jaw
    ]
    def side(name, s):
        fu, hu = "Body/FrontUpperLeg." + name, "Body/HindUpperLeg." + name
        return [
            part("sphere", [0.07, 0.05, 0.03], [0.075 * s, 0.07, 0.27], head, [0.95, 0.85, 0.35], tint=False),  # eye
            part("sphere", [0.035, 0.045, 0.02], [0.075 * s, 0.07, 0.284], head, [0.05, 0.04, 0.03], tint=False),
            part("box", [0.08, 0.02, 0.03], [0.075 * s, 0.105, 0.27], head, dark, rotation=[0, 0, 12 * s]),        # brow
            part("sphere", [0.1, 0.1, 0.05], [0.14 * s, 0.18, 0.03], head, fur),                                  # ear
            part("capsule", [0.2, 0.5, 0.2], [0, -0.16, 0], fu, fur, taper=0.75),
            part("capsule", [0.15, 0.42, 0.15], [0, -0.18, 0], fu + "/FrontLowerLeg." + name, fur, taper=0.8),
            part("sphere", [0.18, 0.11, 0.24], [0, -0.37, 0.04], fu + "/FrontLowerLeg." + name, pale),           # paw
            part("capsule", [0.26, 0.56, 0.3], [0, -0.14, 0.02], hu, fur, taper=0.7),
            part("capsule", [0.14, 0.45, 0.14], [0, -0.2, 0], hu + "/HindLowerLeg." + name, fur, taper=0.8),
            part("sphere", [0.17, 0.11, 0.24], [0, -0.41, 0.05], hu + "/HindLowerLeg." + name, pale),
        ]
    parts += sides(side)
    parts += [
        part("capsule", [0.07, 0.42, 0.07], [0, 0, -0.19], "Body/Tail", fur, rotation=[90, 0, 0], taper=0.8),
        part("capsule", [0.055, 0.38, 0.055], [0, 0, -0.17], "Body/Tail/TailTip", fur, rotation=[90, 0, 0], taper=0.8),
        part("sphere", [0.13, 0.13, 0.17], [0, 0, -0.36], "Body/Tail/TailTip", dark),                           # tuft
    ]
    return parts


# --- The robot ---

ROBOT_DARK, ROBOT_PLATE, ROBOT_HAZARD = [0.13, 0.14, 0.16], [1.4, 1.4, 1.38], [1.9, 1.35, 0.3]


def robot():
    """A walker of steel plates on dark joints: a boxy armoured torso with a reactor pack and
    two exhaust stacks, a squat head with a visor band, shoulder plates over two gun pods,
    and thick legs with knee caps. Hazard-yellow bands set it apart from the olive soldiers;
    the glowing eye and core are in robot_lights."""
    body, head = "Hips/UpperBody", "Hips/UpperBody/Sensor"
    dark = dict(colour=ROBOT_DARK, tint=False)
    parts = [
        part("box", [0.56, 0.24, 0.42], [0, 0, 0], "Hips", **dark),                               # pelvis
        part("box", [0.44, 0.2, 0.12], [0, -0.02, 0.2], "Hips", ROBOT_PLATE, rotation=[8, 0, 0]),  # codpiece plate
        part("cylinder", [0.36, 0.24, 0.36], [0, 0.03, 0], body, **dark),                          # waist
        part("box", [0.82, 0.56, 0.56], [0, 0.42, -0.02], body),                                   # torso
        part("box", [0.68, 0.36, 0.12], [0, 0.48, 0.28], body, ROBOT_PLATE, rotation=[-10, 0, 0]),  # breastplate
        part("box", [0.7, 0.07, 0.13], [0, 0.69, 0.27], body, ROBOT_HAZARD, rotation=[-10, 0, 0]),  # its band
        part("box", [0.52, 0.2, 0.12], [0, 0.2, 0.24], body, ROBOT_PLATE, rotation=[12, 0, 0]),     # belly plate
        part("box", [0.58, 0.52, 0.28], [0, 0.44, -0.4], body, **dark),                            # reactor pack
        part("box", [0.6, 0.08, 0.3], [0, 0.36, -0.41], body, ROBOT_HAZARD),                        # its band
        part("cylinder", [0.2, 0.2, 0.2], [0, 0.75, 0.08], body, **dark),                          # neck
        part("box", [0.36, 0.26, 0.32], [0, 0.12, 0.02], head),                                         # head
        part("box", [0.32, 0.07, 0.28], [0, 0.27, 0.0], head, ROBOT_PLATE),                        # its crown
        part("box", [0.32, 0.11, 0.04], [0, 0.13, 0.185], head, [0.05, 0.05, 0.06], tint=False),     # visor band
        part("cylinder", [0.045, 0.36, 0.045], [0.11, 0.46, -0.06], head, **dark),                 # antenna
    ]

    def side(name, s):
        gun = body + "/Gun." + name
        leg = "Hips/Leg." + name
        shin = leg + "/Shin." + name
        return [
            part("box", [0.24, 0.4, 0.46], [0.5 * s, 0.42, 0], body, **dark),                         # shoulder socket
            part("box", [0.4, 0.12, 0.54], [0.6 * s, 0.7, 0.02], body, ROBOT_PLATE, rotation=[0, 0, -18 * s]),  # shoulder plate
            part("box", [0.41, 0.05, 0.55], [0.6 * s, 0.63, 0.02], body, ROBOT_HAZARD, rotation=[0, 0, -18 * s]),
            part("box", [0.2, 0.1, 0.2], [0.1 * s, 0.79, -0.12], body, **dark),                       # exhaust stack base
            part("cylinder", [0.13, 0.34, 0.13], [0.14 * s, 0.9, -0.42], body, **dark),               # exhaust stack
            part("sphere", [0.1, 0.1, 0.1], [0.18 * s, 0.11, 0.06], head, **dark),                  # side sensor
            part("cylinder", [0.22, 0.2, 0.22], [-0.11 * s, 0, 0], gun, rotation=[0, 0, 90], **dark),  # gun pivot
            part("box", [0.28, 0.3, 0.56], [0, -0.02, 0.12], gun),                                     # gun pod
            part("box", [0.29, 0.06, 0.36], [0, 0.15, 0.14], gun, ROBOT_HAZARD),
            part("box", [0.18, 0.16, 0.26], [0, -0.23, 0.02], gun, **dark),                           # drum under it
            part("cylinder", [0.2, 0.12, 0.2], [0, -0.04, 0.43], gun, rotation=[90, 0, 0], **dark),   # barrel collar
            part("cylinder", [0.075, 0.4, 0.075], [-0.055, -0.04, 0.57], gun, rotation=[90, 0, 0], **dark),
            part("cylinder", [0.075, 0.4, 0.075], [0.055, -0.04, 0.57], gun, rotation=[90, 0, 0], **dark),
            part("sphere", [0.26, 0.26, 0.26], [0, 0, 0], leg, **dark),                               # hip joint
            part("box", [0.24, 0.46, 0.3], [0, -0.25, 0], leg),                                        # thigh
            part("box", [0.2, 0.3, 0.07], [0, -0.2, 0.17], leg, ROBOT_PLATE),                          # thigh plate
            part("sphere", [0.22, 0.22, 0.22], [0, 0, 0], shin, **dark),                              # knee joint
            part("box", [0.22, 0.16, 0.09], [0, 0.01, 0.13], shin, ROBOT_HAZARD),                     # knee cap
            part("box", [0.2, 0.42, 0.24], [0, -0.23, 0], shin),                                       # shin
            part("box", [0.24, 0.28, 0.08], [0, -0.2, 0.13], shin, ROBOT_PLATE),                       # shin guard
            part("cylinder", [0.16, 0.12, 0.16], [0, 0.07, 0], shin + "/Foot." + name, **dark),       # ankle
            part("box", [0.3, 0.12, 0.48], [0, -0.01, 0.07], shin + "/Foot." + name, ROBOT_PLATE),    # foot
        ]
    return parts + sides(side)


def robot_lights():
    """The robot's glowing parts (an emissive renderer): one round eye on the visor band, the
    core's slot in the breastplate and the antenna's tip."""
    return [
        part("sphere", [0.15, 0.13, 0.06], [0, 0.13, 0.21], "Hips/UpperBody/Sensor"),
        part("box", [0.36, 0.06, 0.04], [0, 0.46, 0.345], "Hips/UpperBody", rotation=[-10, 0, 0]),
        part("box", [0.08, 0.08, 0.08], [0.11, 0.66, -0.06], "Hips/UpperBody/Sensor"),
    ]


FILES = {
    "humanoid_skin": skin, "humanoid_top": top, "humanoid_bottom": bottom, "humanoid_hair": hair,
    "humanoid_hair_long": hair_long, "humanoid_cap": cap,
    "humanoid_helmet": helmet, "humanoid_mane": mane, "gear_grimhold": gear_grimhold, "gear_skyforge": gear_skyforge,
    "gear_tessa": gear_tessa, "gear_nightreed": gear_nightreed, "lion": lion,
    "robot": robot, "robot_lights": robot_lights,
}


def main():
    for name, make in FILES.items():
        path = os.path.join(RIGS, name + ".model.json")
        parts = make()
        text = "{\n  \"parts\": [\n" + ",\n".join("    " + json.dumps(p) for p in parts) + "\n  ]\n}\n"
        with open(path, "w") as f:
            f.write(text)
        print("figures: %s (%d parts)" % (os.path.relpath(path, ROOT), len(parts)))


if __name__ == "__main__":
    main()
