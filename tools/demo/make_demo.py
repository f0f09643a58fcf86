#!/usr/bin/env python3
"""Makes the demo game: the data the game runs on when no real game data exists.

Usage: make_demo.py --tools DIR --resources DIR --demo DIR
       make_demo.py --docs FILE

The first form builds every asset with the project's own tools (found in --tools), packs everything
under "data.dat/" into <resources>/data.dat.dat, puts the plain folders ("res/", "data/", "logo/")
and the layered pictures (".psd", read by their plain path) beside it, and writes into --demo (a
folder of the build, never of the bundle) layout.json, the positions and colours the playthrough
checks, and manifest.json, every file with where the engine finds it. The second form writes the
content authors' page from the table of names below.

Art is flat colour and text, so what a screen must show follows from the layout. Output is the same
byte for byte on every run: fixed seeds, no time stamps, files in name order.
"""

import argparse
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import psd_fixtures  # noqa: E402

sys.path.insert(0, HERE)
import lwscene  # noqa: E402

LOGICAL_SIZE = (1024, 768)

# The names the game's code looks for: (asset, names, tracker issue that fills the row). Paths are
# under "data.dat/" unless they begin with res/, data/ or logo/.
NAMES = [
    ("fonts", "fonts/Arial36, Arial24, Arial20, Arial16, MyriadPro31, Garamond26B, Franklin18, Cambria18BI, "
     "Franklin21", "18"),
    ("intro video", "video/01_Intro.ogv", "18 (subtitles \"video/sub.txt\": 44)"),
    ("dialog effects", "data/game.xml `Game/DialogEffects`, its \".scn\" files", "21, 24"),
    ("start board", "gui/demo_widgets: board/back, button/{in,ac,pr}, dialog/back, dialog/close/{in,ac,pr}", "21"),
    ("ambient themes", "res/ambient.xml and its sounds", "23"),
    ("scenes", "scenes/<name>.xml and picture set scenes/<name>", "25-31, 32"),
    ("interface set", "gui/interface_final: closeup_frame/frame, closeup_frame/close/{in,ac}, int/...",
     "27, 29, 36, 39"),
    ("other sets", "gui/map_final; gui/progress_final; gui/journal_final; gui/qstdialog; gui/skip_button; "
     "gui/tutorial, gui/tutorial/question_dialog", "41; 43; 43; 42; 44; 42"),
    ("cursors and images (single image files, not sets)", "images/cursor_arrow, cursor_ac1, cursor_ac2, "
     "cursor_door, cursor_item, cursor_magn, cursor_red; images/door; images/gear; loading; gui/black_hole; "
     "the exit-arrow image", "35; 27; 41; 35; 28; 29"),
    ("particle effects", "fx/fx.ptc (our format) with hint, hint_active, totem, flash_book, arrow_over, bottle, "
     "h_pool, hog_map, startopen1, startopen2, eye", "28, 29, 30, 36, 39, 41"),
    ("movies", "movie/<name>.scn with its \".lib\" and images/ (written by tools/demo/lwscene.py)", "31"),
    ("mesh corner of the start board", "movie/demo_cards.scn, movie/cards.lib, movie/images/", "24"),
    ("music", "music/track_menu.ogg, cluster1_1, cluster1_2, cluster2_1, cluster3_1, cluster4_1 (.ogg)", "37"),
    ("sounds", "sound/ + res/sounds.ini: buttonEnter, buttonPress, hog_click, 01_Intro, insert_artefact, "
     "magic_totem1, magic_totem2, move_artefact, take_item", "35"),
    ("tables", "res/scenes.ini, logo/logo.ini with its pictures", "34, 44"),
    ("configuration and texts", "res/game.xml and res/en_lang.xml: the sections and keys each reader names",
     "each reader's issue"),
    ("scene names", "cabin_2048 (start), cabin_hog_03_final, viewing_platform_final, pir_hotel_final, "
     "jungle_03_fin, beach_right_side with item \"artefact\"; the 15 HOG names of the fixed table (only "
     "cabin_hog_03_final is a scene)", "32"),
    ("player data", "profiles.xml samples, placeholder player \"Player01234567890123456789\"", "32"),
]

# Font name -> (DejaVu file, pixel size). The number is the size; Sans stands in for Arial, MyriadPro
# and Franklin, Serif for Garamond and Cambria; B is bold, I italic.
FONT_NAMES = ["Arial36", "Arial24", "Arial20", "Arial16", "MyriadPro31", "Garamond26B", "Franklin18",
              "Cambria18BI", "Franklin21"]
DEJAVU = "/usr/share/fonts/truetype/dejavu"


def font_source(name):
    family = name.rstrip("BI0123456789")
    style = name[len(family):].lstrip("0123456789")
    size = int(name[len(family):len(name) - len(style)])
    serif = family in ("Garamond", "Cambria")
    suffix = {"": "", "B": "-Bold", "I": "-Italic" if serif else "-Oblique",
              "BI": "-BoldItalic" if serif else "-BoldOblique"}[style]
    return os.path.join(DEJAVU, ("DejaVuSerif" if serif else "DejaVuSans") + suffix + ".ttf"), size


# The test card, a layered picture: four colour quadrants and a grey centre block with a label.
TEST_CARD = "data.dat/gui/test_card"
TEST_CARD_COLOURS = {
    "quadrants/top_left": (200, 40, 40),
    "quadrants/top_right": (40, 160, 60),
    "quadrants/bottom_left": (40, 70, 200),
    "quadrants/bottom_right": (220, 200, 40),
}
CENTRE_BLOCK = (384, 320, 256, 128)
CENTRE_GREY = (128, 128, 128)
LABEL_TEXT = "TEST CARD"
LABEL_SCALE = 4

# The layer folder: three colour bars.
COLOUR_BARS = "data.dat/gui/colour_bars"
BARS = [("bars/cyan", (0, 0, 64, 96), (0, 200, 200)), ("bars/magenta", (64, 0, 64, 96), (200, 0, 200)),
        ("bars/white", (128, 0, 64, 96), (235, 235, 235))]

# The start board's pictures, a layer folder: the board's back, a button in three pictures of
# different sizes (the pressed one largest, so that its rim shows alone while pressed) and a dialog
# with a back that swallows presses (hit mode 2) and a close button of its own three pictures.
DEMO_WIDGETS = "data.dat/gui/demo_widgets"
WIDGET_LAYERS = [
    ("board/back", (0, 0, 1024, 768), (24, 56, 72)),
    ("button/in", (408, 296, 208, 68), (60, 90, 160)),
    ("button/ac", (412, 300, 200, 60), (90, 130, 210)),
    ("button/pr", (404, 292, 216, 76), (200, 120, 40)),
    ("dialog/back", (262, 520, 500, 220), (70, 40, 90)),
    ("dialog/close/in", (458, 636, 108, 48), (160, 60, 60)),
    ("dialog/close/ac", (462, 640, 100, 40), (210, 90, 90)),
    ("dialog/close/pr", (454, 632, 116, 56), (240, 200, 60)),
]
# The second board button: the same pictures, moved down; the third, switching the music, moved up.
DIALOG_BUTTON_OFFSET = 120
MUSIC_BUTTON_OFFSET = -120


def start_board_screen():
    """The start board's checks: each picture's own part in the colour of its state."""
    c = {name: colour for name, _, colour in WIDGET_LAYERS}
    r = {name: rect for name, rect, _ in WIDGET_LAYERS}

    def moved(rect, dy):
        x, y, w, h = rect
        return [x, y + dy, w, h]

    def rim(rect):
        """The strip of a pressed picture above the others."""
        x, y, w, _ = rect
        return [x, y, w, 4]

    def centre(rect, dy=0):
        x, y, w, h = rect
        return [x + w // 2, y + h // 2 + dy]

    dy = DIALOG_BUTTON_OFFSET
    rects = {
        "back": {"rect": [24, 24, 300, 200], "colour": list(c["board/back"])},
        "button": {"rect": list(r["button/in"]), "colour": list(c["button/in"])},
        "button_over": {"rect": list(r["button/ac"]), "colour": list(c["button/ac"])},
        "button_pressed": {"rect": rim(r["button/pr"]), "colour": list(c["button/pr"])},
        "dialog_button": {"rect": moved(r["button/in"], dy), "colour": list(c["button/in"])},
        "music_button": {"rect": moved(r["button/in"], MUSIC_BUTTON_OFFSET), "colour": list(c["button/in"])},
        "dialog_back": {"rect": [272, 530, 160, 90], "colour": list(c["dialog/back"])},
        "dialog_close": {"rect": list(r["dialog/close/in"]), "colour": list(c["dialog/close/in"])},
    }
    points = {"button": centre(r["button/in"]), "dialog_button": centre(r["button/in"], dy),
              "music_button": centre(r["button/in"], MUSIC_BUTTON_OFFSET),
              "dialog_close": centre(r["dialog/close/in"]), "empty": [100, 700]}
    # Which rectangles each moment of the board shows.
    views = {
        "normal": ["back", "button", "dialog_button", "music_button"],
        "over": ["back", "button_over", "dialog_button", "music_button"],
        "pressed": ["back", "button_pressed", "dialog_button", "music_button"],
        "dialog": ["back", "button", "music_button", "dialog_back", "dialog_close"],
    }
    return {"size": list(LOGICAL_SIZE), "picture_set": DEMO_WIDGETS, "rects": rects, "points": points,
            "views": views, "hit_mode_2": ["dialog/back"]}


# Pictures for the widget and frame screens, a layer folder: (name, rect, colour, alpha, hole within the
# picture or None). The holes are fully transparent, so that their centre shows what lies below and
# does not hit, while the rim around them does.
DEMO_LAYERS = "data.dat/gui/demo_layers"
LAYER_PICTURES = [
    ("opaque", (100, 100, 64, 64), (0xC0, 0x30, 0x30), 255, None),
    ("half", (200, 100, 64, 64), (0x30, 0x30, 0xC0), 128, None),
    ("hole", (300, 100, 64, 64), (0x30, 0xC0, 0x30), 255, (24, 24, 16, 16)),
    ("wide", (400, 100, 100, 50), (0x20, 0x60, 0xA0), 255, (40, 20, 20, 10)),
]
# Checks keep this far inside every edge, clear of the filtering at a picture's border.
LAYER_MARGIN = 2


def layer_picture_pixels(w, h, rgb, alpha, hole):
    pixels = bytearray(flat(w, h, rgb, alpha))
    if hole:
        hx, hy, hw, hh = hole
        for y in range(hy, hy + hh):
            for x in range(hx, hx + hw):
                pixels[(y * w + x) * 4 + 3] = 0
    return bytes(pixels)


def demo_layers_checks(layers, background):
    """The named rectangles of the layer pictures (the layout's rows) drawn at their places over an
    opaque background: each block in its colour blended by its alpha, a hole's centre in the background
    and the four bands of its rim in the block's colour."""
    m = LAYER_MARGIN
    rects = {}
    for name, row in sorted(layers.items()):
        (x, y, w, h), alpha = row["rect"], row["alpha"]
        colour = [round((c * alpha + b * (255 - alpha)) / 255) for c, b in zip(row["colour"], background)]
        if "hole" not in row:
            rects[name] = {"rect": [x + m, y + m, w - 2 * m, h - 2 * m], "colour": colour}
            continue
        hx, hy, hw, hh = row["hole"]
        rects[name + "_centre"] = {"rect": [hx + m, hy + m, hw - 2 * m, hh - 2 * m], "colour": list(background)}
        bands = {"top": [hx, y + m, hw, hy - y - 2 * m], "bottom": [hx, hy + hh + m, hw, y + h - hy - hh - 2 * m],
                 "left": [x + m, hy, hx - x - 2 * m, hh], "right": [hx + hw + m, hy, x + w - hx - hw - 2 * m, hh]}
        for side, rect in bands.items():
            rects[f"{name}_rim_{side}"] = {"rect": rect, "colour": colour}
    return rects


def write_demo_layers(stage):
    """The layer pictures' folder; returns their layout screen: every picture's rectangle, colour and
    alpha (and hole), the checks over the clear colour (black) and points for hit tests."""
    folder = os.path.join(stage, DEMO_LAYERS)
    write_layer_folder(folder, [(name, rect, layer_picture_pixels(rect[2], rect[3], rgb, alpha, hole))
                                for name, rect, rgb, alpha, hole in LAYER_PICTURES])
    # The holes lie in the middle, so a holed picture's centre point shows what lies below and misses;
    # its rim point hits. "wide" placed by its centre (anchor 2) at wide_centre covers its rectangle.
    layers, points = {}, {}
    for name, (x, y, w, h), rgb, alpha, hole in LAYER_PICTURES:
        layers[name] = {"rect": [x, y, w, h], "colour": list(rgb), "alpha": alpha}
        points[name + "_centre"] = [x + w // 2, y + h // 2]
        if hole:
            layers[name]["hole"] = [x + hole[0], y + hole[1], hole[2], hole[3]]
            points[name + "_rim"] = [x + hole[0] // 2, y + hole[1] // 2]
    background = [0, 0, 0]
    return {"size": list(LOGICAL_SIZE), "picture_set": DEMO_LAYERS, "background": background, "layers": layers,
            "rects": demo_layers_checks(layers, background), "points": points}


# The start scene: its picture set as a layer folder inside the pack (a ".psd" beside the pack is not
# found while the pack stands for "data.dat/"), and the scene file. Rows in list order, which is the
# picture's layer index: (name, (x, y, w, h), colour, field, name flags as the engine reads them).
CABIN = "data.dat/scenes/cabin_2048"
CABIN_LAYERS = [
    ("main/bg", (0, 0, 1024, 768), (72, 52, 36), "main", "none"),
    ("main/window_fx", (60, 80, 200, 160), (150, 190, 220), "main", "fx"),
    ("main/_shadow", (300, 560, 420, 60), (40, 28, 20), "main", "disabled"),
    ("main/table", (380, 420, 260, 140), (120, 84, 50), "main", "none"),
    ("main/door", (700, 180, 160, 380), (96, 60, 30), "main", "none"),
    ("main/key", (420, 440, 40, 20), (230, 190, 60), "main", "none"),
    ("main/box", (520, 430, 90, 70), (140, 100, 60), "main", "none"),
    ("main/door_over01", (690, 170, 180, 400), (250, 230, 160), "main", "ontop"),
    ("main/marker_hide", (0, 0, 16, 16), (255, 0, 255), "main", "hide"),
    ("box/back", (262, 134, 500, 500), (60, 44, 30), "box", "brect"),
    ("box/lid", (400, 300, 200, 120), (160, 120, 70), "box", "none"),
    ("main/sea", (70, 150, 180, 80), (30, 90, 150), "main", "none"),
    ("main/lamp", (900, 120, 60, 90), (200, 170, 90), "main", "none"),
    ("main/lamp_light_light_light", (890, 110, 80, 110), (255, 240, 180), "main", "none"),
    ("main/door_open", (700, 180, 160, 380), (30, 20, 10), "main", "none"),
    ("box/lid_open", (400, 250, 200, 50), (170, 130, 80), "box", "none"),
]

# Items: name -> (start state, field, states). A state: (name, attributes, child elements, its layers
# as (picture layer, kind, z, flags) in reading order, click group, uses as (target, state, group)).
# z is the picture layer's index x 100, plus one for each state layer over the same picture before.
CABIN_ITEMS = {
    "door": ("closed", "main", [
        ("closed", 'image="main/door" exit="main/door_over01"', '<OnClick><ToScene scene="street"/></OnClick>',
         [("main/door", "image", 400, "none"), ("main/door_over01", "image", 700, "ontop,hidden,exit")],
         "door.closed_OnClick", []),
        ("open", "", '<Image image="main/door_open" fade_time="0.25"/>',
         [("main/door_open", "image", 1400, "hidden")], "", []),
        ("off", None, None, [], "", []),
    ]),
    "key": ("normal", "main", [
        ("normal", 'image="main/key"', '<OnClick><ToPool item="key"/></OnClick>'
         '<OnUse target_item="lid" target_item_state="normal"><SetState item="lid" state="open"/></OnUse>'
         '<OnUse target_item="door" target_item_state="closed"><SetState item="door" state="open"/></OnUse>',
         [("main/key", "image", 500, "none")], "key.normal_OnClick",
         [("cabin_2048:lid", "normal", "key.normal_OnUse00"), ("cabin_2048:door", "closed", "key.normal_OnUse01")]),
        ("off", None, None, [], "", []),
    ]),
    "box": ("normal", "main", [
        ("normal", 'image="main/box"', '<OnClick><AddPopupField field="box"/></OnClick>',
         [("main/box", "image", 600, "none")], "box.normal_OnClick", []),
        ("off", None, None, [], "", []),
    ]),
    "window": ("normal", "main", [
        ("normal", 'image="main/window_fx"', '<SeaBack image="main/sea"/>',
         [("main/window_fx", "image", 100, "fx"), ("main/sea", "sea", 1100, "none")], "", []),
        ("off", None, None, [], "", []),
    ]),
    # The lit state claims the lamp's highlight picture, which would otherwise stand in the field.
    "lamp": ("normal", "main", [
        ("normal", 'image="main/lamp"', "", [("main/lamp", "image", 1200, "none")], "", []),
        ("lit", 'image="main/lamp_light_light_light"', "",
         [("main/lamp_light_light_light", "image", 1300, "hidden")], "", []),
        ("off", None, None, [], "", []),
    ]),
    "lid": ("normal", "box", [
        ("normal", 'image="box/lid"', "", [("box/lid", "image", 1000, "none")], "", []),
        ("open", 'image="box/lid_open"', "", [("box/lid_open", "image", 1500, "hidden")], "", []),
        ("off", None, None, [], "", []),
    ]),
}
CABIN_FIELDS = [("main", "main/", "scene"), ("box", "box/", "closeup")]


# ---- the desk close-up: a looping clock, a swinging pendulum whose swing ends with a chime, a cat
# that idles and now and then waves, dust over the desk's back and a note written on a card. Frames
# are listed last first, as a layered picture holds them (the engine takes them in set order, which
# runs from the end of the list).
DESK_CLOCK_COLOURS = [(220, 60, 60), (220, 160, 40), (200, 210, 50), (60, 190, 80), (50, 120, 220),
                      (160, 70, 200)]
DESK_CLOCK_RECT = (330, 210, 64, 64)
DESK_CLOCK_FRAME_TIME = 0.1
DESK_PENDULUM = [(440, 300, 20, 80), (460, 296, 20, 84), (480, 300, 20, 80)]
DESK_CAT_IDLE = [(600, 420, 48, 40), (600, 422, 48, 38)]
DESK_CAT_WAVE = [(600, 400, 48, 60), (604, 396, 48, 64), (600, 400, 48, 60)]
DESK_DUST_POINT = (700, 220)
DESK_NOTE_RECT = (540, 150, 180, 100)
DESK_NOTE_TEXT = "Back at noon, the key is under the clock"


def desk_layer_rows():
    """The desk's picture layers, in the CABIN_LAYERS form."""
    rows = [("desk/back", (212, 134, 600, 500), (70, 50, 35), "desk", "brect")]
    rows += [(f"desk/clock/{i}", DESK_CLOCK_RECT, DESK_CLOCK_COLOURS[i - 1], "desk", "none")
             for i in range(len(DESK_CLOCK_COLOURS), 0, -1)]
    rows += [(f"desk/pendulum/{i}", DESK_PENDULUM[i - 1], (200, 180, 120), "desk", "none")
             for i in range(len(DESK_PENDULUM), 0, -1)]
    rows += [(f"desk/cat/idle/{i}", DESK_CAT_IDLE[i - 1], (90, 90, 90), "desk", "none")
             for i in range(len(DESK_CAT_IDLE), 0, -1)]
    rows += [(f"desk/cat/wave/{i}", DESK_CAT_WAVE[i - 1], (120, 120, 120), "desk", "none")
             for i in range(len(DESK_CAT_WAVE), 0, -1)]
    rows.append(("desk/note", DESK_NOTE_RECT, (240, 232, 205), "desk", "none"))
    return rows


def desk_items():
    """The desk's items in the CABIN_ITEMS form; a state layer's fifth entry is where the layer
    stands (the corner of its frames' union, the effect's point)."""
    index = {name: i for i, (name, _, _, _, _) in enumerate(CABIN_LAYERS)}

    def first(mask):  # the frame the engine meets first: the last listed
        return max((n for n in index if n.startswith(mask)), key=lambda n: index[n])

    def corner(*rects):
        return [min(r[0] for r in rects), min(r[1] for r in rects)]

    return {
        "clock": ("normal", "desk", [
            ("normal", 'no_hint="1"', f'<Anim anim_mask="desk/clock/" loop="1" '
             f'anim_frame_time="{DESK_CLOCK_FRAME_TIME}"/>',
             [("desk/clock/", "anim", index[first("desk/clock/")] * 100, "none", list(DESK_CLOCK_RECT[:2]))],
             "", []),
            ("off", None, None, [], "", []),
        ]),
        "pendulum": ("normal", "desk", [
            ("normal", 'no_hint="1"', '<Anim anim_mask="desk/pendulum/" ping_pong="1" anim_frame_time="0.15">'
             '<ShowMessage text="desk_chime"/></Anim>',
             [("desk/pendulum/", "anim", index[first("desk/pendulum/")] * 100, "none", corner(*DESK_PENDULUM))],
             "", []),
            ("off", None, None, [], "", []),
        ]),
        # The waving item comes last: its frames' union is the box every frame of the cat lies in.
        "cat": ("normal", "desk", [
            ("normal", 'no_hint="1"', '<MultiAnim time1="1.5" time2="1"><AnimItem anim_mask="desk/cat/idle/" '
             'loop="1" anim_frame_time="0.4"/><AnimItem anim_mask="desk/cat/wave/" anim_frame_time="0.15"/>'
             '</MultiAnim>',
             [("desk/cat/idle/", "multianim", index[first("desk/cat/idle/")] * 100, "none",
               corner(*DESK_CAT_IDLE, *DESK_CAT_WAVE))],
             "", []),
            ("off", None, None, [], "", []),
        ]),
        "dust": ("normal", "desk", [
            ("normal", 'no_hint="1"', f'<Particles particles_name="dust" x="{DESK_DUST_POINT[0] - 212}" '
             f'y="{DESK_DUST_POINT[1] - 134}" align_layer="desk/back" insert_after="desk/back"/>',
             [("dust", "particles", index["desk/back"] * 100, "fx,disabled,brect", list(DESK_DUST_POINT))], "", []),
            ("off", None, None, [], "", []),
        ]),
        "note": ("normal", "desk", [
            ("normal", 'no_hint="1"', '<Text image="desk/note" text_tag="desk_note" align="center"/>',
             [("desk/note", "text", index["desk/note"] * 100, "brect", list(DESK_NOTE_RECT[:2]))], "", []),
            ("off", None, None, [], "", []),
        ]),
    }


def desk_end_groups():
    """The end groups of the desk's flip-books."""
    return ["pendulum.normal_OnAnimEnd"]


def desk_claims():
    """Picture layers the desk's flip-books take as frames."""
    return {n for n, _, _, _, _ in desk_layer_rows() if n.startswith(("desk/clock/", "desk/pendulum/", "desk/cat/"))}


def desk_screen():
    """Where the desk's moving layers show, for the playthrough's pictures."""
    return {"clock": {"rect": list(DESK_CLOCK_RECT), "colours": [list(c) for c in DESK_CLOCK_COLOURS],
                      "frame_time": DESK_CLOCK_FRAME_TIME},
            "cat": {"rects": [list(r) for r in DESK_CAT_IDLE + DESK_CAT_WAVE]},
            "dust": {"point": list(DESK_DUST_POINT), "radius": 24},
            "note": {"rect": list(DESK_NOTE_RECT), "text": DESK_NOTE_TEXT, "font": "Cambria18BI"}}


DESK_FX = """  <emitter name="dust" duration="1000" loop="1" seed="9">
    <particles name="mote" atlas="0" blend="normal" max="40" rate="12" life="1500" radius="12" speed="4"
               spread="360">
      <frame x="0" y="32" w="64" h="32"/>
      <size t="0" v="8"/>
      <color t="0" argb="FFE8E0C8"/>
      <color t="1" argb="80E8E0C8"/>
    </particles>
  </emitter>
"""
DESK_TEXTS = f"""  <TextLayers>
    <T id="desk_note">{DESK_NOTE_TEXT}</T>
  </TextLayers>
"""


CABIN_LAYERS += desk_layer_rows()
CABIN_ITEMS.update(desk_items())
CABIN_FIELDS.append(("desk", "desk/", "closeup"))


def cabin_item_xml(name):
    start, _, states = CABIN_ITEMS[name]
    body = "".join(f'<State name="{state}"{" " + attrs if attrs else ""}>{children}</State>'
                   for state, attrs, children, _, _, _ in states if attrs is not None)
    start_attr = f' start_state="{start}"' if start != "normal" else ""
    return f'<Item name="{name}"{start_attr}>{body}</Item>'


def cabin_scene_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Scene ambient_sounds="cabin">',
             '  <OnEnter><ShowMessage text="cabin_hello"/></OnEnter>']
    lines += [f"  {cabin_item_xml(n)}" for n, (_, field, _) in CABIN_ITEMS.items() if field == "main"]
    for field, mask, kind in CABIN_FIELDS:
        items = "".join(cabin_item_xml(n) for n, (_, f, _) in CABIN_ITEMS.items() if f == field and field != "main")
        lines.append(f'  <Field name="{field}" mask="{mask}" type="{kind}">{items}</Field>'
                     if items else f'  <Field name="{field}" mask="{mask}" type="{kind}"/>')
    lines.append("</Scene>")
    return "\n".join(lines) + "\n"


def cabin_layout():
    """What the scene loader must read from the start scene."""
    used = {l[0] for _, _, states in CABIN_ITEMS.values() for s in states for l in s[3]} | desk_claims()
    actions = ["OnEnter", *desk_end_groups()] + [g for _, _, states in CABIN_ITEMS.values() for s in states
                             for g in ([s[4]] if s[4] else []) + [u[2] for u in s[5]]]
    return {
        "picture_set": CABIN,
        "layers": [{"name": n, "rect": list(r), "z": i * 100, "field": f, "flags": flags, "used": n in used}
                   for i, (n, r, _, f, flags) in enumerate(CABIN_LAYERS)],
        "items": {name: {"start": start, "field": field, "states": {
            s[0]: {"layers": [list(l) for l in s[3]], "click": s[4], "exit": any("exit" in l[3] for l in s[3]),
                   "uses": [list(u) for u in s[5]]} for s in states}}
            for name, (start, field, states) in CABIN_ITEMS.items()},
        "fields": [{"name": n, "mask": m} for n, m, _ in CABIN_FIELDS],
        "actions": sorted(actions),
        "events": {"enter": "OnEnter"},
        "popups": 1,
    }


# 5 x 7 block letters for the label, rows from the top.
GLYPHS = {
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    " ": ["....."] * 7,
}


# The start board's mesh corner: a scene of two cards of one library, each with a flat picture; card
# A travels in z from -0.5 to -1.5 over 4 s through card B at -1, so A lies over B until 2 s and
# under it after. Rectangles are in the scene's own space; the board puts the scene at MESH_ORIGIN.
MESH_SCENE = "data.dat/movie/demo_cards"
MESH_LIBRARY = "data.dat/movie/cards"
MESH_ORIGIN = (804, 588)
MESH_CARDS = [("A", "card_a.png", (0, 0, 120, 100), (230, 120, 40)),
              ("B", "card_b.png", (80, 60, 120, 100), (40, 160, 200))]
MESH_SECONDS = 4.0


class Failure(Exception):
    pass


def run(tool, args, product):
    """Runs one of the project's tools; a failure names the tool and the file it was making."""
    env = dict(os.environ)
    # The sanitizer build's tools: the libraries' own allocations are not the tools' leaks.
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    env.setdefault("SDL_VIDEODRIVER", "offscreen")
    try:
        done = subprocess.run([tool, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
    except OSError as e:
        raise Failure(f"{os.path.basename(tool)} could not run for {product}: {e}")
    if done.returncode != 0:
        raise Failure(f"{os.path.basename(tool)} failed on {product} (exit {done.returncode}):\n"
                      + done.stdout.decode(errors="replace"))


def png(width, height, rgba):
    """An 8-bit RGBA PNG, rows from the top."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def flat(w, h, rgb, alpha=255):
    return bytes([*rgb, alpha]) * (w * h)


def label_layer(text, scale, colour):
    """The label in block letters, white on transparent, with a letter's width between letters."""
    w = (len(text) * 6 - 1) * scale
    h = 7 * scale
    pixels = bytearray(w * h * 4)
    for i, ch in enumerate(text):
        for gy, row in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(row):
                if bit != "#":
                    continue
                for y in range(gy * scale, (gy + 1) * scale):
                    for x in range((i * 6 + gx) * scale, (i * 6 + gx + 1) * scale):
                        pixels[(y * w + x) * 4:(y * w + x) * 4 + 4] = bytes([*colour, 255])
    return w, h, bytes(pixels)


def test_card_layers(colours=TEST_CARD_COLOURS):
    """The test card's layers from the bottom up, and its checks: named rectangles with their colour."""
    sw, sh = LOGICAL_SIZE
    hw, hh = sw // 2, sh // 2
    places = {"quadrants/top_left": (0, 0), "quadrants/top_right": (hw, 0),
              "quadrants/bottom_left": (0, hh), "quadrants/bottom_right": (hw, hh)}
    layers = [("background", (0, 0, sw, sh), flat(sw, sh, (0, 0, 0)))]
    for name, (x, y) in places.items():
        layers.append((name, (x, y, hw, hh), flat(hw, hh, colours[name])))
    bx, by, bw, bh = CENTRE_BLOCK
    layers.append(("centre/block", CENTRE_BLOCK, flat(bw, bh, CENTRE_GREY)))
    lw, lh, label = label_layer(LABEL_TEXT, LABEL_SCALE, (255, 255, 255))
    lx, ly = bx + (bw - lw) // 2, by + bh - lh - 16
    layers.append(("centre/label", (lx, ly, lw, lh), label))

    # The checks keep clear of the block, which lies over the quadrants' inner corners.
    rects = {}
    for name, (x, y) in places.items():
        top, height = (0, by) if y == 0 else (by + bh, sh - by - bh)
        rects[name.split("/")[1]] = {"rect": [x, top, hw, height], "colour": list(colours[name])}
    rects["centre_block"] = {"rect": [bx, by, bw, ly - by - 4], "colour": list(CENTRE_GREY)}
    rects["label"] = {"rect": [lx, ly, lw, lh], "colour": "not uniform"}
    return layers, rects, {"centre": [sw // 2, sh // 2], "label": [lx + lw // 2, ly + lh // 2]}


def write_test_card(path, colours=TEST_CARD_COLOURS):
    layers, rects, points = test_card_layers(colours)
    psd_fixtures.write_layered_file(path, LOGICAL_SIZE[0], LOGICAL_SIZE[1], layers)
    return rects, points


def write_layer_folder(folder, layers):
    """A picture set as a folder: layers.xml and one PNG per layer, groups as subfolders."""
    lines = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<Layers>"]
    for index, (name, (x, y, w, h), content) in enumerate(layers):
        target = os.path.join(folder, *name.split("/")) + ".png"
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            # A colour, or the picture's own RGBA pixels.
            f.write(png(w, h, content if isinstance(content, bytes) else flat(w, h, content)))
        lines.append(f"  <Layer name=\"{name}\" x=\"{x}\" y=\"{y}\" width=\"{w}\" height=\"{h}\" "
                     f"opacity=\"255\" ind=\"{index}\"/>")
    lines.append("</Layers>")
    write_text(os.path.join(folder, "layers.xml"), "\n".join(lines) + "\n")


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def write_mesh_scene(stage):
    """The mesh corner's scene, library and pictures; returns the layout screens of its shots at
    1 s (A over B) and 3 s (B over A)."""
    pictures = os.path.join(stage, os.path.dirname(MESH_LIBRARY), "images")
    os.makedirs(pictures, exist_ok=True)
    for _, picture, _, rgb in MESH_CARDS:
        with open(os.path.join(pictures, picture), "wb") as f:
            f.write(png(8, 8, flat(8, 8, rgb)))
    with open(os.path.join(stage, MESH_LIBRARY + ".lib"), "wb") as f:
        f.write(lwscene.quad_library([(name, picture, 0, 0, r[2], r[3]) for name, picture, r, _ in MESH_CARDS]))
    (a, _, ra, _), (b, _, rb, _) = MESH_CARDS
    objects = [
        lwscene.SceneObject("card_a", "cards", a, channels={
            lwscene.POS_X: lwscene.constant(ra[0]), lwscene.POS_Y: lwscene.constant(ra[1]),
            lwscene.POS_Z: lwscene.linear((0.0, -0.5), (MESH_SECONDS, -1.5))}),
        lwscene.SceneObject("card_b", "cards", b, channels={
            lwscene.POS_X: lwscene.constant(rb[0]), lwscene.POS_Y: lwscene.constant(rb[1]),
            lwscene.POS_Z: lwscene.constant(-1.0)}),
    ]
    with open(os.path.join(stage, MESH_SCENE + ".scn"), "wb") as f:
        f.write(lwscene.scene_bytes("demo_cards", 0.0, MESH_SECONDS, objects))

    ox, oy = MESH_ORIGIN
    inset = lambda x, y, w, h: [ox + x + 4, oy + y + 4, w - 8, h - 8]  # noqa: E731
    only_a = inset(ra[0], ra[1], rb[0] - ra[0], rb[1] - ra[1])
    only_b = inset(ra[0] + ra[2], ra[1] + ra[3], rb[0] + rb[2] - ra[0] - ra[2], rb[1] + rb[3] - ra[1] - ra[3])
    overlap = inset(rb[0], rb[1], ra[0] + ra[2] - rb[0], ra[1] + ra[3] - rb[1])
    sw, sh = LOGICAL_SIZE
    screens = {}
    for seconds, top in (("1s", MESH_CARDS[0]), ("3s", MESH_CARDS[1])):
        screens["mesh_corner_" + seconds] = {
            "size": [sw, sh], "scene": MESH_SCENE + ".scn", "origin": list(MESH_ORIGIN),
            "seconds": float(seconds[:-1]), "over": top[0],
            "rects": {"only_a": {"rect": only_a, "colour": list(MESH_CARDS[0][3])},
                      "only_b": {"rect": only_b, "colour": list(MESH_CARDS[1][3])},
                      "overlap": {"rect": overlap, "colour": list(top[3])}},
            "points": {}}
    return screens


# The start dialog's effects (data/game.xml Game/DialogEffects): the show slides the dialog down
# from y -300 to its place while it appears, the hide fades it out. Linear keys, so every pose is
# known; the scale channels keep their key of 1.
DIALOG_SHOW = "data.dat/gui/effects/start_dialog_show"
DIALOG_HIDE = "data.dat/gui/effects/start_dialog_hide"
DIALOG_SHOW_SECONDS = 0.5
DIALOG_HIDE_SECONDS = 0.4
DIALOG_SHOW_FROM_Y = -300.0


def write_dialog_effects(stage):
    """The show and hide animations of StartDialog and data/game.xml naming them."""
    show = lwscene.SceneObject("dialog", channels={
        lwscene.POS_Y: lwscene.linear((0.0, DIALOG_SHOW_FROM_Y), (DIALOG_SHOW_SECONDS, 0.0)),
        lwscene.DISSOLVE: lwscene.linear((0.0, 1.0), (DIALOG_SHOW_SECONDS, 0.0))})
    hide = lwscene.SceneObject("dialog", channels={
        lwscene.DISSOLVE: lwscene.linear((0.0, 0.0), (DIALOG_HIDE_SECONDS, 1.0))})
    for path, seconds, obj in ((DIALOG_SHOW, DIALOG_SHOW_SECONDS, show), (DIALOG_HIDE, DIALOG_HIDE_SECONDS, hide)):
        target = os.path.join(stage, path + ".scn")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(lwscene.scene_bytes(os.path.basename(path), 0.0, seconds, [obj]))
    write_text(os.path.join(stage, "data", "game.xml"), f"""<?xml version="1.0" encoding="UTF-8"?>
<Game>
  <DialogEffects>
    <Data>
      <Anim name="StartDialogSlide" show_anim_data="{DIALOG_SHOW}.scn" hide_anim_data="{DIALOG_HIDE}.scn" preload="1"/>
    </Data>
    <Dialogs>
      <StartDialog effects="StartDialogSlide"/>
    </Dialogs>
  </DialogEffects>
</Game>
""")


GAME_XML = """<?xml version="1.0" encoding="UTF-8"?>
<Ini>
  <Section name="Main">
    <IniData key="StartScene" value="cabin_2048"/>
  </Section>
</Ini>
"""

EN_LANG_XML = """<?xml version="1.0" encoding="UTF-8"?>
<Lang>
  <Interface>
    <T id="game_title">Vellmoor</T>
  </Interface>
""" + DESK_TEXTS + """</Lang>
"""

# One looping glow: a soft halo, as a hint marks a spot.
FX_PTC = """<?xml version="1.0" encoding="UTF-8"?>
<effects version="1" name="fx">
  <atlas file="fx_atlas.png" width="64" height="64"/>
  <emitter name="hint" duration="2000" interval1="1000" loop="1" seed="5">
    <particles name="halo" atlas="0" blend="add" max="16" rate="6" life="2000" life_var="200"
               speed="6" spread="360" size_var="0.1">
      <frame x="0" y="32" w="64" h="32"/>
      <size t="0" v="32"/>
      <size t="0.5" v="56"/>
      <size t="1" v="40"/>
      <color t="0" argb="00FFE890"/>
      <color t="0.5" argb="C0FFE890"/>
      <color t="1" argb="00FFE890"/>
    </particles>
  </emitter>
""" + DESK_FX + """</effects>
"""


def write_sound(stage, cvsoundgen, path, args):
    target = os.path.join(stage, path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    run(cvsoundgen, [target, *args], path)


# The sound demo: two music tracks and an ambient theme of two chirps, each known by its pitch.
MUSIC_TRACKS = [("menu", "data.dat/music/track_menu.ogg", 440), ("second", "data.dat/music/track_2.ogg", 660)]
MUSIC_SECONDS = 20
AMBIENT_DIR = "data.dat/sound/ambient/"
AMBIENT_THEME = "start"
CHIRPS = [("chirp880.ogg", 880), ("chirp990.ogg", 990)]
CHIRP_SECONDS = 0.2
AMBIENT_PARAMS = {"Delay": "0.5", "Pause": "1/2", "Volume": "0.4/0.8", "Pan": "-1/1"}


def ambient_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<AmbientSound>",
             f"  <AmbientSoundDir>{AMBIENT_DIR}</AmbientSoundDir>", f'  <Theme name="{AMBIENT_THEME}">']
    lines += [f"    <{key}>{value}</{key}>" for key, value in AMBIENT_PARAMS.items()]
    lines += [f"    <Sound><File>{name}</File></Sound>" for name, _ in CHIRPS]
    lines += ["  </Theme>", "</AmbientSound>", ""]
    return "\n".join(lines)


def write_sound_demo(stage, cvsoundgen):
    """The music tracks, the chirps and res/ambient.xml; returns the layout's sound section."""
    for _, path, hz in MUSIC_TRACKS:
        write_sound(stage, cvsoundgen, path, ["--tone", str(hz), "--seconds", str(MUSIC_SECONDS)])
    for name, hz in CHIRPS:
        write_sound(stage, cvsoundgen, AMBIENT_DIR + name, ["--tone", str(hz), "--seconds", str(CHIRP_SECONDS)])
    write_text(os.path.join(stage, "res", "ambient.xml"), ambient_xml())
    return {
        "music": {key: {"path": path, "hz": hz, "seconds": MUSIC_SECONDS} for key, path, hz in MUSIC_TRACKS},
        "ambient": {"file": "res/ambient.xml", "theme": AMBIENT_THEME,
                    "sounds": {AMBIENT_DIR + name: {"hz": hz, "seconds": CHIRP_SECONDS} for name, hz in CHIRPS},
                    "pause": [1, 2]},
    }


def build(stage, tools):
    """Every asset below stage (a copy of Contents/Resources); returns the layout."""
    tool = lambda name: os.path.join(tools, name)  # noqa: E731
    fonts = os.path.join(stage, "data.dat", "fonts")
    os.makedirs(fonts)
    for name in FONT_NAMES:
        source, size = font_source(name)
        run(tool("cvfontgen"), ["ttf", source, str(size), fonts, name], f"data.dat/fonts/{name}")

    video = os.path.join(stage, "data.dat", "video", "01_Intro.ogv")
    os.makedirs(os.path.dirname(video))
    run(tool("cvtheoraenc"), [video, "--size", "682x384", "--frames", "50", "--fps", "25/1", "--pattern", "motion",
                              "--quality", "32"], "data.dat/video/01_Intro.ogv")

    write_sound(stage, tool("cvsoundgen"), "data.dat/sound/buttonPress.ogg", ["--chord", "660,990", "--seconds", "0.15"])
    sound = write_sound_demo(stage, tool("cvsoundgen"))

    fx = os.path.join(stage, "data.dat", "fx")
    os.makedirs(fx)
    write_text(os.path.join(fx, "fx.ptc"), FX_PTC)
    run(os.path.join(ROOT, "tools", "fx_atlas.sh"), [os.path.join(fx, "fx_atlas.png")], "data.dat/fx/fx_atlas.png")

    os.makedirs(os.path.join(stage, "data.dat", "gui"))
    card_rects, card_points = write_test_card(os.path.join(stage, TEST_CARD + ".psd"))
    write_layer_folder(os.path.join(stage, COLOUR_BARS), [(n, r, c) for n, r, c in BARS])
    write_layer_folder(os.path.join(stage, DEMO_WIDGETS), WIDGET_LAYERS)
    mesh_screens = write_mesh_scene(stage)
    write_layer_folder(os.path.join(stage, CABIN), [(n, r, c) for n, r, c, _, _ in CABIN_LAYERS])
    write_text(os.path.join(stage, CABIN + ".xml"), cabin_scene_xml())
    write_dialog_effects(stage)

    write_text(os.path.join(stage, "res", "game.xml"), GAME_XML)
    write_text(os.path.join(stage, "res", "en_lang.xml"), EN_LANG_XML)

    sw, sh = LOGICAL_SIZE
    return {
        "logical_size": [sw, sh],
        "sound": sound,
        "screens": {
            # What the game shows first: the start board.
            "start_board": start_board_screen(),
            "test_card": {"size": [sw, sh], "picture_set": TEST_CARD + ".psd", "rects": card_rects,
                          "points": card_points},
            "colour_bars": {"size": [192, 96], "picture_set": COLOUR_BARS,
                            "rects": {n.split("/")[1]: {"rect": list(r), "colour": list(c)} for n, r, c in BARS},
                            "points": {}},
            **mesh_screens,
            "demo_layers": write_demo_layers(stage),
            "desk": desk_screen(),
        },
        "scenes": {"cabin_2048": cabin_layout()},
    }


# ---- story tables and sample players

# The map's clusters 1..4 (the map and the music take positions 0-3 from them), with a comment, a
# CRLF line end and blanks that the reader drops. The hidden-object scene is in no cluster: its
# cluster comes from the game's fixed table.
SCENES_INI = ("# Map clusters: cluster_index=scene\n"
              "1_1=cabin_2048\r\n"
              "1_2 = beach_right_side\n"
              "2_1=viewing_platform_final\n"
              "3_1=pir_hotel_final\n"
              "4_1=jungle_03_fin\n")
SCENES_MAP = [(1, 1, "cabin_2048"), (1, 2, "beach_right_side"), (2, 1, "viewing_platform_final"),
              (3, 1, "pir_hotel_final"), (4, 1, "jungle_03_fin")]
PLACEHOLDER_PLAYER = "Player01234567890123456789"

# The progress keys a save writes; a sample holds every one, so that loading and saving it again
# gives the same bytes. IsTutorialStarted is written and never read, so a sample keeps it 0.
FRESH_PROGRESS = {
    "Levels": {"TimePlayed": "0"},
    "Main": {"CurTutor": "", "IsExpertMode": "0", "IsFirstVideoPlay": "0", "IsGameComplete": "0",
             "IsMedalonComplete": "0", "IsShowTutorial": "0", "IsTutorialDialogComplete": "0",
             "IsTutorialStarted": "0", "IsWasMedalonCompleteAction": "0", "Parts": "", "Progress": "0",
             "SkipTutorialAsk": "0", "TutorialAlbumPlay": "0", "TutorialAlbumThumb": "0",
             "Map": ",".join(f"{c}_{i} 0" for c, i, _ in SCENES_MAP), "MapCurCluster": "0"},
}


def progress(opened=(), main=None, **sections):
    """A player's sections: the fresh record with the map's opened scenes and other values."""
    out = {name: dict(values) for name, values in FRESH_PROGRESS.items()}
    out["Main"]["Map"] = ",".join(f"{c}_{i} {1 if n in opened else 0}" for c, i, n in SCENES_MAP)
    out["Main"].update(main or {})
    for name, values in sections.items():
        out.setdefault(name, {}).update(values)
    return out


SAMPLE_PLAYERS = {
    "fresh": ("Anna", {"Anna": progress()}),
    "chapter3": ("Bruno", {"Bruno": progress(
        opened=("cabin_2048", "beach_right_side", "viewing_platform_final", "pir_hotel_final"),
        main={"Progress": "0.6", "Parts": "1,2", "CurTutor": ",beach_right_side,1,cabin_2048,4",
              "IsShowTutorial": "1", "SkipTutorialAsk": "1", "MapCurCluster": "2",
              "LastScene": "scene:pir_hotel_final", "LastSceneRomashka": ""},
        Levels={"TimePlayed": "1834.5"},
        Notebook={"1": "2,0,0,rec01_key,2,rec02_amulet,1", "2": "0,1,0,rec03_hotel,1"},
        Heart={"1": "1,3,1,4,1", "2": "0,1,1,2,0"})}),
    "complete": ("Clara", {"Clara": progress(
        opened=tuple(n for _, _, n in SCENES_MAP),
        main={"Progress": "1", "Parts": "1,2,3", "IsGameComplete": "1", "IsMedalonComplete": "1",
              "IsWasMedalonCompleteAction": "1", "IsFirstVideoPlay": "1", "SkipTutorialAsk": "1",
              "IsTutorialDialogComplete": "1", "MapCurCluster": "3", "LastScene": "scene:jungle_03_fin"},
        Levels={"TimePlayed": "5400"},
        Notebook={"1": "3,0,1,rec01_key,2,rec02_amulet,1", "2": "1,0,0,rec03_hotel,1",
                  "3": "0,0,0,rec04_jungle,3"},
        Heart={"1": "1,3,1,4,1", "2": "1,1,1,2,1", "3": "1"})}),
    # Six players, the placeholder among them; the current one plays in expert mode.
    "six_players": ("Dora", {
        PLACEHOLDER_PLAYER: {},
        "Anna": progress(),
        "Bruno": progress(opened=("cabin_2048",), main={"LastScene": "scene:cabin_2048"}),
        "Dora": progress(opened=("cabin_2048", "beach_right_side"),
                         main={"Progress": "0.2", "Parts": "1", "IsExpertMode": "1", "SkipTutorialAsk": "1",
                               "LastScene": "scene:beach_right_side,junk"},
                         Notebook={"1": "0,1,0,rec01_key,2"}, Heart={"1": "0,3,0"}),
        "J\u00fcrgen": progress(),
        "Zo\u00eb": progress(main={"IsExpertMode": "1"}),
    }),
}


def profiles_xml(current, players):
    """profiles.xml as the player store writes it (TinyXML-2's printer, four-space indents)."""
    def attr(text):
        return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
                .replace('"', "&quot;").replace("'", "&apos;"))
    lines = [f'<Profiles currentProfile="{attr(current)}">']
    for name, sections in players.items():
        if not sections:
            lines.append(f'    <Profile name="{attr(name)}"/>')
            continue
        lines.append(f'    <Profile name="{attr(name)}">')
        for section in sorted(sections):
            lines.append(f'        <Section name="{attr(section)}">')
            for key in sorted(sections[section], key=lambda k: k.encode()):
                lines.append(f'            <ProfileData key="{attr(key)}" value="{attr(sections[section][key])}"/>')
            lines.append("        </Section>")
        lines.append("    </Profile>")
    lines.append("</Profiles>")
    return "\n".join(lines) + "\n"


def write_story_content(stage, demo):
    """res/scenes.ini into the game's files, and the sample players (never installed) into
    <demo>/profiles/<name>.xml, each a whole profiles.xml."""
    with open(os.path.join(stage, "res", "scenes.ini"), "w", encoding="utf-8", newline="") as f:
        f.write(SCENES_INI)
    folder = os.path.join(demo, "profiles")
    shutil.rmtree(folder, ignore_errors=True)
    for name, (current, players) in sorted(SAMPLE_PLAYERS.items()):
        write_text(os.path.join(folder, name + ".xml"), profiles_xml(current, players))


def files_below(folder):
    out = []
    for base, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            out.append(os.path.relpath(os.path.join(base, name), folder).replace(os.sep, "/"))
    return sorted(out)


def manifest(stage):
    """Every file with where the engine finds it: in the pack, or on disk below Resources."""
    rows = []
    for path in files_below(stage):
        in_pack = path.startswith("data.dat/") and not path.endswith(".psd")
        rows.append({"path": path, "where": "pack" if in_pack else "disk"})
    return rows


def install(stage, resources, tools):
    """Packs data.dat/ and puts the plain files in place; the old pack stays whole until the new
    one is complete."""
    pack_source = os.path.join(os.path.dirname(stage), "pack")
    shutil.rmtree(pack_source, ignore_errors=True)
    plain = os.path.join(os.path.dirname(stage), "plain")
    shutil.rmtree(plain, ignore_errors=True)
    os.makedirs(pack_source)
    os.makedirs(plain)
    for path in files_below(stage):
        in_pack = path.startswith("data.dat/") and not path.endswith(".psd")
        target = os.path.join(pack_source, path[len("data.dat/"):]) if in_pack else os.path.join(plain, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(os.path.join(stage, path), target)
    os.makedirs(resources, exist_ok=True)
    # cvpack writes under a temporary name and renames.
    run(os.path.join(tools, "cvpack"), [pack_source, os.path.join(resources, "data.dat.dat")],
        "data.dat.dat")
    for folder in ("data.dat", "res", "data", "logo"):
        target = os.path.join(resources, folder)
        shutil.rmtree(target, ignore_errors=True)
        if os.path.isdir(os.path.join(plain, folder)):
            shutil.copytree(os.path.join(plain, folder), target)
    shutil.rmtree(pack_source)
    shutil.rmtree(plain)


def write_json(path, value):
    write_text(path, json.dumps(value, indent=2, sort_keys=True) + "\n")


def docs_text():
    lines = [
        "# The demo game",
        "",
        "No original game data exists, so the project makes its own demo game: `tools/demo/make_demo.py`",
        "builds it with the project's tools when the game is built (the build folder's",
        "`Corvane.app/Contents/Resources`), and `tests/playthrough/playthrough.py` plays it headless.",
        "This page is written by `make_demo.py --docs docs/demo-game.md` from the generator's own table;",
        "do not edit it by hand.",
        "",
        "Everything under \"data.dat/\" is packed into `data.dat.dat`; \"res/\", \"data/\" and \"logo/\" stay",
        "plain folders, and layered pictures (\".psd\") lie as plain files at their \"data.dat/...\" path",
        "beside the pack, since they are read by their plain path. The build folder's `demo/layout.json`",
        "holds every screen's logical size, named rectangles with the colour expected there (or",
        "\"not uniform\" for text) and named click points; tests take positions only from it.",
        "`demo/manifest.json` lists every file with where the engine finds it.",
        "",
        "## Names the game's code looks for",
        "",
        "Paths are under \"data.dat/\" unless they begin with res/, data/ or logo/. \"By\" is the tracker",
        "issue that fills the row.",
        "",
        "| asset | names | by |",
        "|---|---|---|",
    ]
    for asset, names, by in NAMES:
        lines.append(f"| {asset} | {names} | {by} |")
    lines += [
        "",
        "## In the demo now",
        "",
        "| asset | files | made by |",
        "|---|---|---|",
        "| fonts | " + ", ".join(f"fonts/{n}" for n in FONT_NAMES) +
        " (BMFont XML with one page) | `cvfontgen ttf` from DejaVu: the number is the pixel size; Sans for "
        "Arial, MyriadPro and Franklin, Serif for Garamond and Cambria; B bold, I italic |",
        "| intro video | video/01_Intro.ogv, 682 x 384, 2 s at 25 frames a second | `cvtheoraenc` |",
        "| sound | sound/buttonPress.ogg | `cvsoundgen` |",
        "| music | " + ", ".join(f"{p[len('data.dat/'):]} ({hz} Hz)" for _, p, hz in MUSIC_TRACKS) +
        f", {MUSIC_SECONDS} s tones | `cvsoundgen` |",
        f"| ambient themes | res/ambient.xml: theme \"{AMBIENT_THEME}\", " +
        ", ".join(f"{AMBIENT_DIR[len('data.dat/'):]}{n} ({hz} Hz)" for n, hz in CHIRPS) +
        f", {CHIRP_SECONDS} s chirps | `cvsoundgen`, the generator |",
        "| particle effect | fx/fx.ptc with the emitters hint and dust; its atlas fx_atlas.png | "
        "`tools/fx_atlas.sh` |",
        f"| layered picture | {TEST_CARD[len('data.dat/'):]}.psd: the test card, four colour quadrants "
        "and a labelled centre block | `psd_fixtures.write_layered_file` |",
        f"| layer folder | {COLOUR_BARS[len('data.dat/'):]}: layers.xml and three colour bars | the generator |",
        f"| layer folder | {DEMO_WIDGETS[len('data.dat/'):]}: the start board: board/back; button/in, ac, pr "
        "(normal, over, pressed; different sizes); dialog/back (swallows presses), dialog/close/in, ac, pr "
        "| the generator |",
        f"| layer folder | {DEMO_LAYERS[len('data.dat/'):]}: pictures for the widget and frame screens: "
        "opaque, half (alpha 128), hole (a transparent 16 x 16 square in the middle), wide (100 x 50 with a "
        "transparent 20 x 10 hole) | the generator |",
        f"| mesh scene | {MESH_SCENE[len('data.dat/'):]}.scn with {MESH_LIBRARY[len('data.dat/'):]}.lib and "
        "images/card_a.png, card_b.png: two flat cards, A moving in z through B over 4 s (A over B before "
        "2 s, B over A after); the start board's corner (tracker 21) | `tools/demo/lwscene.py` |",
        f"| scene | {CABIN[len('data.dat/'):]}.xml, the start scene, over the layer folder "
        f"{CABIN[len('data.dat/'):]}: {', '.join(CABIN_ITEMS)} with their states, the close-up fields box and desk (the desk: a "
        "looping clock of six frames, a ping-pong pendulum with an end group, a cat that idles and waves, dust "
        "after the desk's back, a note in the text font) | "
        "the generator |",
        f"| dialog effects | data/game.xml: Game/DialogEffects with the Anim effect StartDialogSlide for "
        f"StartDialog (preloaded); {DIALOG_SHOW[len('data.dat/'):]}.scn: y {DIALOG_SHOW_FROM_Y:g} to 0 and "
        f"dissolve 1 to 0 over {DIALOG_SHOW_SECONDS:g} s; {DIALOG_HIDE[len('data.dat/'):]}.scn: dissolve 0 to "
        f"1 over {DIALOG_HIDE_SECONDS:g} s | `tools/demo/lwscene.py` |",
        "| configuration | res/game.xml: Main/StartScene | the generator |",
        "| texts | res/en_lang.xml: Interface/game_title, TextLayers/desk_note | the generator |",
        "",
        "## Standing rules",
        "",
        "- Whatever an issue builds that the game shows or plays joins the demo (generator and layout) and",
        "  the playthrough (steps and checks) in the same change.",
        "- Every new reader of outside data gets a target in the fuzz harness.",
        "- Every new module library joins the allowed order of the module-graph test.",
        "",
        "## Layered pictures and the pack",
        "",
        "While the pack stands for \"data.dat/\", the pack alone answers whether a \"data.dat/\" path exists,",
        "with one exception for picture sets: a layered picture is decoded only from its plain path, so a",
        "set that is no layer folder in the pack is looked for as a plain \".psd\" file at its \"data.dat/...\"",
        "path beside the pack. A layer folder in the pack wins over a \".psd\" of the same name.",
        "",
        "Regenerate by hand (byte for byte the same):",
        "`python3 tools/demo/make_demo.py --tools build/tools --resources build/Corvane.app/Contents/Resources"
        " --demo build/demo`.",
        "",
    ]
    return "\n".join(lines)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tools")
    parser.add_argument("--resources")
    parser.add_argument("--demo")
    parser.add_argument("--docs")
    args = parser.parse_args(argv)
    if args.docs:
        write_text(args.docs, docs_text())
        return 0
    if not (args.tools and args.resources and args.demo):
        parser.error("--tools, --resources and --demo go together")
    os.makedirs(args.demo, exist_ok=True)
    work = tempfile.mkdtemp(prefix="make_demo.", dir=args.demo)
    try:
        stage = os.path.join(work, "stage")
        os.makedirs(stage)
        layout = build(stage, os.path.abspath(args.tools))
        write_story_content(stage, args.demo)
        rows = manifest(stage)
        install(stage, args.resources, os.path.abspath(args.tools))
        write_json(os.path.join(args.demo, "manifest.json"), rows)
        write_json(os.path.join(args.demo, "layout.json"), layout)
    except (Failure, OSError, ValueError) as e:
        print(f"make_demo: {e}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"make_demo: {len(rows)} files into {args.resources}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
