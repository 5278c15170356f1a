#!/usr/bin/env python3
"""Draws every picture of the program with ImageMagick's `convert`, our own work from first stroke.

Run from anywhere: python3 assets/make_pictures.py. Writes into assets/pictures/ and is deterministic
(fixed seeds, no time stamps), so a rerun changes no committed file unless a drawing changed.
A new picture file must also be listed in assets/assets.qrc. Pass names (photograph, drawing, tools,
buttons, icon) to redraw only those.
"""
import os
import random
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "pictures")
TMP = tempfile.mkdtemp(prefix="strumbook-pictures-")
# Small pictures are drawn this many times larger, then reduced: smooth edges without fuzz.
SCALE = 4
# PNGs without time stamps or text chunks, so reruns are byte-identical.
PNG_CLEAN = ["-strip", "-define", "png:exclude-chunks=date,time,tEXt,zTXt,iTXt"]


def convert(*args):
    subprocess.run(["convert", *[str(a) for a in args]], check=True)


def tmp(name):
    return os.path.join(TMP, name)


def out(*parts):
    path = os.path.join(OUT, *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


# ---------------------------------------------------------------- photograph, 655 x 472 JPEG
# A light maple table top in front of a sunny, out-of-focus room: warm and pale, because black text
# stands on its top left in the about window and a pale-green list covers most of it.

PHOTO_W, PHOTO_H = 655, 472
TABLE_H = 200  # the table top fills the lower part


def bokeh_mvg(rng, count, y_max):
    tints = ["255,252,240", "255,240,205", "255,228,178", "255,246,228", "250,218,166", "255,236,214"]
    shapes = []
    for _ in range(count):
        x, y = rng.uniform(-20, PHOTO_W + 20), rng.uniform(-20, y_max)
        radius = rng.uniform(7, 40)
        alpha = rng.uniform(0.22, 0.55)
        tint = rng.choice(tints)
        # A brighter rim, as out-of-focus highlights have through a lens.
        shapes.append(f"fill rgba({tint},{alpha:.2f}) stroke rgba({tint},{min(1.0, alpha + 0.25):.2f}) "
                      f"stroke-width 1.6 circle {x:.1f},{y:.1f} {x + radius:.1f},{y:.1f}")
    return " ".join(shapes)


def photograph():
    rng = random.Random(1974)
    w, h, th = PHOTO_W, PHOTO_H, TABLE_H
    convert("-size", f"{w}x{h}", "gradient:#fdf6ea-#efd5aa", tmp("room.png"))
    convert("-size", f"{w}x{h}", "xc:none", "-draw", bokeh_mvg(rng, 34, h - th), "-blur", "0x3", tmp("bokeh_far.png"))
    convert("-size", f"{w}x{h}", "xc:none", "-draw", bokeh_mvg(rng, 10, h - th - 40), "-blur", "0x7", tmp("bokeh_near.png"))
    convert(tmp("room.png"), tmp("bokeh_far.png"), "-compose", "screen", "-composite",
            tmp("bokeh_near.png"), "-compose", "screen", "-composite",
            # sunlight from the upper right
            "(", "-size", f"{w}x{h}", "radial-gradient:rgba(255,255,240,0.85)-rgba(255,255,240,0)",
            "-geometry", "+230-180", ")", "-compose", "screen", "-composite", tmp("room_lit.png"))

    # Wood grain: noise stretched along the boards, bent through a sine into growth rings.
    gw, gh = 3 * w, 60
    convert("-size", f"30x{gh}", "xc:", "-seed", "5", "+noise", "Random", "-channel", "G", "-separate",
            "+channel", "-blur", "0x0.8", "-resize", f"{gw}x{gh}!", "-normalize", tmp("grain_noise.png"))
    convert("-size", f"120x{gh}", "xc:", "-seed", "9", "+noise", "Random", "-channel", "G", "-separate",
            "+channel", "-resize", f"{gw}x{gh}!", "-normalize", tmp("fibres.png"))
    convert("-size", f"{gw}x{gh}", "xc:", tmp("grain_noise.png"),
            "-fx", "0.5+0.5*sin(j*0.32 + v*5 + sin(i*0.004)*2.2)", tmp("rings.png"))
    convert(tmp("rings.png"), tmp("fibres.png"), "-define", "compose:args=30", "-compose", "blend",
            "-composite", "-level", "10%,100%", tmp("grain.png"))
    convert("-size", "1x256", "gradient:#f8e6c4-#d9aa72", tmp("maple.png"))
    # Boards grow taller toward the viewer and the far ones are out of focus: depth without a horizon.
    heights, blurs = [30, 40, 52, 68], [2.4, 1.5, 0.7, 0.0]
    boards = []
    for k, (bh, blur) in enumerate(zip(heights, blurs)):
        name = tmp(f"board{k}.png")
        convert(tmp("grain.png"), "-crop", f"{w}x{gh}+{rng.randrange(gw - w)}+0", "+repage", "-resize", f"{w}x{bh}!",
                tmp("maple.png"), "-clut", "-modulate", f"{rng.uniform(94, 104):.0f},100,100",
                "-stroke", "rgba(110,66,28,0.55)", "-strokewidth", f"{1 + k * 0.3:.1f}",
                "-draw", f"line 0,0.5 {w},0.5", "-blur", f"0x{blur}", name)
        boards.append(name)
    convert(*boards, "-append", tmp("table.png"))
    table_top = h - sum(heights)
    convert(tmp("room_lit.png"), tmp("table.png"), "-geometry", f"+0+{table_top}", "-compose", "over", "-composite",
            # a soft shadow where the table meets the room, a gentle vignette, a little film grain
            "(", "-size", f"{w}x24", "gradient:rgba(90,55,20,0.0)-rgba(90,55,20,0.28)", "-blur", "0x3", ")",
            "-geometry", f"+0+{table_top - 24}", "-compose", "multiply", "-composite",
            "(", "-size", f"{w}x{h}", "radial-gradient:white-#f4e4cc", "-resize", f"{w}x{h}!", ")",
            "-compose", "multiply", "-composite",
            "-seed", "3", "-attenuate", "0.15", "+noise", "Gaussian",
            "-strip", "-sampling-factor", "2x2", "-quality", "90", "-interlace", "none", out("photograph.jpg"))



# ---------------------------------------------------------------- drawing, 176 x 121, transparent
# A stylised acoustic guitar lying across the corner, with a few notes rising from it.

WOOD_DARK = "#4a2a12"


def guitar_mvg():
    """The guitar in its own frame: body centred on the origin, neck along +x."""
    body = ["ellipse -60,0 105,95 0,360", "ellipse 72,0 82,72 0,360"]
    frets = " ".join(f"line {x},-17 {x},17" for x in (150, 190, 226, 259, 289, 317, 343, 367, 390, 410))
    strings = " ".join(f"line -84,{y} 452,{y * 0.8:.1f}" for y in (-12.5, -7.5, -2.5, 2.5, 7.5, 12.5))
    pegs = " ".join(f"circle {x},{s * 31} {x + 7},{s * 31}" for x in (440, 462, 484) for s in (-1, 1))
    return " ".join([
        # outline first, then the fill over it, so the two bouts merge into one body
        f"stroke {WOOD_DARK} stroke-width 14 fill {WOOD_DARK}", *body,
        "stroke none fill #e3a553", *body,
        "fill rgba(255,236,190,0.45) ellipse -85,-30 60,40 0,360 ellipse 60,-22 40,28 0,360",
        "fill rgba(120,60,20,0.25) ellipse -40,55 90,32 0,360",
        # neck, fingerboard and head
        f"stroke {WOOD_DARK} stroke-width 6 fill #8a5428 rectangle 118,-20 425,20",
        "stroke none fill #3b2414 rectangle 130,-17 425,17",
        f"stroke {WOOD_DARK} stroke-width 6 fill #6b3f1d polygon 420,-22 500,-29 505,29 420,22",
        f"fill #d8c9a8 stroke {WOOD_DARK} stroke-width 3", pegs,
        "stroke #cdbb92 stroke-width 2.5", frets,
        # sound hole with its rosette, and the bridge
        "stroke #8f5c2a stroke-width 9 fill #2b170a circle 62,0 96,0",
        "stroke #f3d9a8 stroke-width 2.5 fill none circle 62,0 104,0",
        f"stroke none fill {WOOD_DARK} roundrectangle -100,-36 -74,36 6,6",
        "stroke #f7f2e4 stroke-width 1.6 fill none", strings,
    ])


def note_mvg(x, y, flag=True):
    """An eighth note whose head sits at (x, y)."""
    head = f"push graphic-context translate {x},{y} rotate -22 ellipse 0,0 19,13 0,360 pop graphic-context"
    stem = f"rectangle {x + 13},{y - 86} {x + 19},{y - 4}"
    tail = (f"path 'M {x + 19},{y - 86} C {x + 26},{y - 60} {x + 56},{y - 56} {x + 44},{y - 22} "
            f"C {x + 48},{y - 48} {x + 30},{y - 54} {x + 19},{y - 62} Z'") if flag else ""
    return " ".join([head, stem, tail])


def drawing():
    w, h = 176 * SCALE, 121 * SCALE
    notes = " ".join([
        "stroke none fill #7a3b17",
        note_mvg(70, 170), note_mvg(170, 120),
        # a beamed pair
        note_mvg(255, 175, flag=False), note_mvg(320, 150, flag=False),
        "polygon 268,89 339,64 339,82 268,107",
    ])
    convert("-size", f"{w}x{h}", "xc:none",
            "-draw", f"push graphic-context translate 228,318 rotate -30 {guitar_mvg()} pop graphic-context",
            "-draw", notes,
            # a soft shadow lifts the drawing off whatever lies behind it
            "(", "+clone", "-alpha", "extract", "-blur", "0x9", "-background", "#3a2010", "-alpha", "shape",
            "-channel", "A", "-evaluate", "multiply", "0.35", "+channel", ")",
            "-geometry", "+8+12", "-compose", "dst-over", "-composite",
            "-filter", "Lanczos", "-resize", "176x121!", *PNG_CLEAN, "PNG32:" + out("drawing.png"))



# ---------------------------------------------------------------- shared strokes for the small pictures
# Every small picture is drawn on a 128 x 128 canvas, then reduced to 32 x 32.

OUTLINE = "stroke-linejoin round stroke-linecap round"
GREEN, GREEN_DARK, GREEN_LIGHT = "#36b24a", "#1d6a29", "#8fe39a"


def paper(x0, y0, x1, y1, lines=True):
    """A sheet with a folded top-right corner and a few lines of text."""
    fold = 22
    parts = [f"{OUTLINE} stroke #6d7580 stroke-width 5 fill #ffffff",
             f"polygon {x0},{y0} {x1 - fold},{y0} {x1},{y0 + fold} {x1},{y1} {x0},{y1}",
             f"fill #dfe4ea polygon {x1 - fold},{y0} {x1 - fold},{y0 + fold} {x1},{y0 + fold}"]
    if lines:
        parts.append("stroke #9aa6b4 stroke-width 5 " + " ".join(
            f"line {x0 + 12},{y} {x1 - (30 if y < y0 + 30 else 12)},{y}" for y in range(y0 + 20, y1 - 10, 15)))
    return " ".join(parts)


def plus_badge(cx, cy, r):
    arm, half = r * 0.62, r * 0.2
    return (f"{OUTLINE} stroke {GREEN_DARK} stroke-width 5 fill {GREEN} circle {cx},{cy} {cx + r},{cy} "
            f"stroke none fill #ffffff rectangle {cx - arm},{cy - half} {cx + arm},{cy + half} "
            f"rectangle {cx - half},{cy - arm} {cx + half},{cy + arm}")


def pencil(x, y, angle):
    """A pencil whose point rests at (x, y), lying at `angle` degrees."""
    return (f"push graphic-context translate {x},{y} rotate {angle} {OUTLINE} stroke #5a4020 stroke-width 4 "
            "fill #f4c542 rectangle 22,-11 92,11 fill #f08a8a rectangle 92,-11 108,11 "
            "fill #c7c7c7 rectangle 86,-11 94,11 fill #f3d9a8 polygon 22,-11 22,11 0,0 "
            "stroke none fill #333333 polygon 7,-3.5 7,3.5 0,0 "
            "fill rgba(255,255,255,0.5) rectangle 26,-7 88,-3 pop graphic-context")


def arrow_path(points_path, head, width=16, colour=GREEN, dark=GREEN_DARK):
    """A stroked path ending in a head polygon, outlined as one shape."""
    return " ".join([
        f"{OUTLINE} fill none stroke {dark} stroke-width {width + 9} path '{points_path}'",
        f"fill {dark} stroke {dark} stroke-width 9 polygon {head}",
        f"fill none stroke {colour} stroke-width {width} path '{points_path}'",
        f"stroke none fill {colour} polygon {head}",
    ])


def straight_arrow(direction):
    """A thick arrow pointing "down" or "up"."""
    poly = [(50, 14), (78, 14), (78, 62), (104, 62), (64, 112), (24, 62), (50, 62)]
    if direction == "up":
        poly = [(x, 128 - y) for x, y in poly]
    pts = " ".join(f"{x},{y}" for x, y in poly)
    shine = "rectangle 54,18 60,60" if direction == "down" else "rectangle 54,68 60,110"
    return (f"{OUTLINE} stroke {GREEN_DARK} stroke-width 8 fill {GREEN} polygon {pts} "
            f"stroke none fill {GREEN_LIGHT} {shine}")


def curved_arrow(direction):
    """An arrow rising from the lower corner and bending over to point "right" or "left"."""
    path, head = "M 26,112 C 22,60 40,44 84,44", "82,18 120,44 82,70"
    if direction == "left":
        path, head = "M 102,112 C 106,60 88,44 44,44", "46,18 8,44 46,70"
    return arrow_path(path, head)


def check_mark(colour=GREEN, dark=GREEN_DARK):
    pts = "16,66 48,98 112,26"
    return (f"{OUTLINE} fill none stroke {dark} stroke-width 30 polyline {pts} "
            f"stroke {colour} stroke-width 20 polyline {pts}")


def letter_a(x, y, size, colour):
    """A bold capital A whose baseline starts at (x, y); its counter is left see-through."""
    s = size / 100.0
    p = lambda px, py: f"{x + px * s:.1f},{y - py * s:.1f}"
    outer = " L ".join(p(*q) for q in [(0, 0), (34, 100), (58, 100), (92, 0), (68, 0), (62, 20), (30, 20), (24, 0)])
    counter = " L ".join(p(*q) for q in [(35, 40), (57, 40), (46, 74)])
    return f"stroke none fill {colour} fill-rule evenodd path 'M {outer} Z M {counter} Z'"


# ---------------------------------------------------------------- tool bar and menu pictures, 32 x 32

def tool_pictures():
    red, red_dark = "#e0453a", "#8c1d16"
    blue, blue_dark = "#3a86d8", "#1b4f8a"
    door = (f"{OUTLINE} stroke #4b2c14 stroke-width 5 fill #6b4426 rectangle 18,10 78,118 "
            "fill #b77a45 polygon 22,14 60,24 60,116 22,114 stroke none fill #f2d16b circle 52,68 56,68")
    pictures = {
        "back": f"{OUTLINE} stroke {blue_dark} stroke-width 8 fill {blue} "
                "polygon 10,64 58,18 58,44 116,44 116,84 58,84 58,110 "
                "stroke none fill #9cc8f2 polygon 20,64 52,34 52,50 110,50 110,56 48,56 48,44",
        "add": paper(16, 10, 92, 116) + " " + plus_badge(90, 90, 30),
        "edit": paper(16, 10, 92, 116) + " " + pencil(50, 104, -50),
        "delete": (f"{OUTLINE} stroke #4d5661 stroke-width 5 fill #aeb8c4 polygon 26,34 102,34 94,120 34,120 "
                   "fill #c9d2dc rectangle 16,22 112,36 fill none rectangle 50,10 78,22 "
                   "stroke #6e7986 stroke-width 6 line 46,48 48,108 line 64,48 64,108 line 82,48 80,108 "
                   f"{OUTLINE} stroke {red_dark} stroke-width 5 fill {red} circle 98,98 122,98 "
                   "stroke #ffffff stroke-width 7 line 89,89 107,107 line 107,89 89,107"),
        "exit": door + " " + arrow_path("M 66,66 L 96,66", "92,44 122,66 92,88", width=18),
        "about": (f"{OUTLINE} stroke {blue_dark} stroke-width 6 fill {blue} circle 64,64 118,64 "
                  "stroke none fill rgba(255,255,255,0.25) ellipse 56,40 34,20 0,360 "
                  "fill #ffffff circle 64,34 73,34 roundrectangle 55,50 73,98 5,5 rectangle 47,90 81,98"),
        "apply": check_mark(),
        "cancel": arrow_path("M 106,104 C 110,50 80,40 42,40", "46,14 8,40 46,66", colour=red, dark=red_dark),
        "close": (f"{OUTLINE} stroke {red_dark} stroke-width 6 fill {red} circle 64,64 118,64 "
                  "stroke none fill rgba(255,255,255,0.25) ellipse 56,36 36,18 0,360 "
                  "stroke #ffffff stroke-width 14 line 42,42 86,86 line 86,42 42,86"),
        "print": (f"{OUTLINE} stroke #555d66 stroke-width 5 fill #ffffff rectangle 32,8 96,52 "
                  "fill #b9c2cc roundrectangle 8,44 120,100 10,10 fill #8e99a6 rectangle 26,86 102,100 "
                  "fill #ffffff rectangle 32,88 96,124 stroke #9aa6b4 line 42,100 86,100 line 42,112 78,112 "
                  "stroke none fill #4ec95c circle 104,60 109,60"),
        "save": (f"{OUTLINE} stroke #1c2f55 stroke-width 5 fill #3561b0 "
                 "polygon 10,10 106,10 118,22 118,118 10,118 "
                 "fill #d7dde5 rectangle 32,10 92,46 stroke none fill #3561b0 rectangle 72,16 84,40 "
                 "stroke #1c2f55 stroke-width 4 fill #ffffff rectangle 24,66 104,118 "
                 "stroke #9aa6b4 stroke-width 4 line 34,82 94,82 line 34,96 94,96"),
        "font_settings": letter_a(0, 116, 108, "#27313d") + " " + letter_a(70, 116, 60, blue),
        "font_larger": letter_a(-4, 118, 100, "#27313d") + " " + (
            f"{OUTLINE} stroke {GREEN_DARK} stroke-width 6 fill {GREEN} polygon 100,56 124,88 76,88"),
        "font_smaller": letter_a(-2, 118, 72, "#27313d") + " " + (
            f"{OUTLINE} stroke {red_dark} stroke-width 6 fill {red} polygon 76,56 124,56 100,88"),
    }
    for name, mvg in pictures.items():
        convert("-size", "128x128", "xc:none", "-draw", mvg, "-filter", "Lanczos", "-resize", "32x32!",
                *PNG_CLEAN, "PNG32:" + out("tools", name + ".png"))


# ---------------------------------------------------------------- picture buttons, 32 x 32 on magenta
# Drawn on magenta, which the button takes as transparent: edges are hard, so no pink fringe shows.

def button_pictures():
    folder = (f"{OUTLINE} stroke #8a6a10 stroke-width 5 fill #e8b923 "
              "polygon 6,40 6,116 104,116 104,40 52,40 44,30 12,30 "
              "fill #ffd84a polygon 6,116 24,62 122,62 104,116")
    pictures = {
        "folder_arrow": folder + " " + arrow_path("M 46,72 C 46,32 62,22 88,22", "84,2 120,22 84,42", width=14),
        "arrow_down": straight_arrow("down"),
        "arrow_curve_right": curved_arrow("right"),
        "arrow_up": straight_arrow("up"),
        "arrow_curve_left": curved_arrow("left"),
        "check_mark": check_mark(),
    }
    for name, mvg in pictures.items():
        convert("-size", "128x128", "xc:none", "-draw", mvg, "-filter", "Lanczos", "-resize", "32x32!",
                "-channel", "A", "-threshold", "50%", "+channel",
                "-background", "#ff00ff", "-flatten", "-alpha", "off", *PNG_CLEAN,
                "PNG24:" + out("buttons", name + ".png"))


# ---------------------------------------------------------------- window icon
# A guitar pick with a note on it: the window's icon and the desktop's, at every size the icon theme
# asks for, plus a scalable one drawn from the same shapes.

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
PICK_PATH = ("M 128,244 C 92,200 20,120 22,70 C 24,24 72,10 128,10 C 184,10 232,24 234,70 "
             "C 236,120 164,200 128,244 Z")
FLAG_PATH = "M 140,46 C 150,92 206,96 184,150 C 190,110 160,104 140,96 Z"


def window_icon():
    mvg = " ".join([
        f"{OUTLINE} stroke #7a3008 stroke-width 12 fill #ea7a24 path '{PICK_PATH}'",
        "stroke none fill rgba(255,230,190,0.35) ellipse 104,64 62,34 0,360",
        "fill #ffffff push graphic-context translate 104,168 rotate -22 ellipse 0,0 34,25 0,360 pop graphic-context",
        "rectangle 126,46 140,164",
        f"path '{FLAG_PATH}'",
    ])
    convert("-size", "256x256", "xc:none", "-draw", mvg, tmp("icon.png"))
    for size in ICON_SIZES:
        convert(tmp("icon.png"), "-filter", "Lanczos", "-resize", f"{size}x{size}!", *PNG_CLEAN,
                "PNG32:" + out("icon", f"strumbook_{size}.png"))
    svg = f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <path d="{PICK_PATH}" fill="#ea7a24" stroke="#7a3008" stroke-width="12"
        stroke-linejoin="round" stroke-linecap="round"/>
  <ellipse cx="104" cy="64" rx="62" ry="34" fill="#ffe6be" fill-opacity="0.35"/>
  <g fill="#ffffff">
    <ellipse transform="translate(104,168) rotate(-22)" cx="0" cy="0" rx="34" ry="25"/>
    <rect x="126" y="46" width="14" height="118"/>
    <path d="{FLAG_PATH}"/>
  </g>
</svg>
"""
    with open(out("icon", "strumbook.svg"), "w", encoding="utf-8") as f:
        f.write(svg)


def main(names):
    builders = {"photograph": photograph, "drawing": drawing, "tools": tool_pictures,
                "buttons": button_pictures, "icon": window_icon}
    try:
        for name in names or builders:
            builders[name]()
    finally:
        shutil.rmtree(TMP, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
