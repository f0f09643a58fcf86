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
# The second board button: the same pictures, moved down.
DIALOG_BUTTON_OFFSET = 120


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
        "dialog_back": {"rect": [272, 530, 160, 90], "colour": list(c["dialog/back"])},
        "dialog_close": {"rect": list(r["dialog/close/in"]), "colour": list(c["dialog/close/in"])},
    }
    points = {"button": centre(r["button/in"]), "dialog_button": centre(r["button/in"], dy),
              "dialog_close": centre(r["dialog/close/in"]), "empty": [100, 700]}
    # Which rectangles each moment of the board shows.
    views = {
        "normal": ["back", "button", "dialog_button"],
        "over": ["back", "button_over", "dialog_button"],
        "pressed": ["back", "button_pressed", "dialog_button"],
        "dialog": ["back", "button", "dialog_back", "dialog_close"],
    }
    return {"size": list(LOGICAL_SIZE), "picture_set": DEMO_WIDGETS, "rects": rects, "points": points,
            "views": views, "hit_mode_2": ["dialog/back"]}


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
    for index, (name, (x, y, w, h), rgb) in enumerate(layers):
        target = os.path.join(folder, *name.split("/")) + ".png"
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(png(w, h, flat(w, h, rgb)))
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
</Lang>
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
</effects>
"""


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

    for path, args in (("data.dat/sound/buttonPress.ogg", ["--chord", "660,990", "--seconds", "0.15"]),
                       ("data.dat/music/track_menu.ogg", ["--chord", "220,277.18,329.63", "--seconds", "6",
                                                          "--channels", "2", "--gain", "0.2"])):
        target = os.path.join(stage, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        run(tool("cvsoundgen"), [target, *args], path)

    fx = os.path.join(stage, "data.dat", "fx")
    os.makedirs(fx)
    write_text(os.path.join(fx, "fx.ptc"), FX_PTC)
    run(os.path.join(ROOT, "tools", "fx_atlas.sh"), [os.path.join(fx, "fx_atlas.png")], "data.dat/fx/fx_atlas.png")

    os.makedirs(os.path.join(stage, "data.dat", "gui"))
    card_rects, card_points = write_test_card(os.path.join(stage, TEST_CARD + ".psd"))
    write_layer_folder(os.path.join(stage, COLOUR_BARS), [(n, r, c) for n, r, c in BARS])
    write_layer_folder(os.path.join(stage, DEMO_WIDGETS), WIDGET_LAYERS)
    mesh_screens = write_mesh_scene(stage)
    write_dialog_effects(stage)

    write_text(os.path.join(stage, "res", "game.xml"), GAME_XML)
    write_text(os.path.join(stage, "res", "en_lang.xml"), EN_LANG_XML)

    sw, sh = LOGICAL_SIZE
    return {
        "logical_size": [sw, sh],
        "screens": {
            # What the game shows first: the start board.
            "start_board": start_board_screen(),
            "test_card": {"size": [sw, sh], "picture_set": TEST_CARD + ".psd", "rects": card_rects,
                          "points": card_points},
            "colour_bars": {"size": [192, 96], "picture_set": COLOUR_BARS,
                            "rects": {n.split("/")[1]: {"rect": list(r), "colour": list(c)} for n, r, c in BARS},
                            "points": {}},
            **mesh_screens,
        },
    }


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
        "| music | music/track_menu.ogg | `cvsoundgen` |",
        "| particle effect | fx/fx.ptc with the emitter hint; its atlas fx_atlas.png | `tools/fx_atlas.sh` |",
        f"| layered picture | {TEST_CARD[len('data.dat/'):]}.psd: the test card, four colour quadrants "
        "and a labelled centre block | `psd_fixtures.write_layered_file` |",
        f"| layer folder | {COLOUR_BARS[len('data.dat/'):]}: layers.xml and three colour bars | the generator |",
        f"| layer folder | {DEMO_WIDGETS[len('data.dat/'):]}: the start board: board/back; button/in, ac, pr "
        "(normal, over, pressed; different sizes); dialog/back (swallows presses), dialog/close/in, ac, pr "
        "| the generator |",
        f"| mesh scene | {MESH_SCENE[len('data.dat/'):]}.scn with {MESH_LIBRARY[len('data.dat/'):]}.lib and "
        "images/card_a.png, card_b.png: two flat cards, A moving in z through B over 4 s (A over B before "
        "2 s, B over A after); the start board's corner (tracker 21) | `tools/demo/lwscene.py` |",
        f"| dialog effects | data/game.xml: Game/DialogEffects with the Anim effect StartDialogSlide for "
        f"StartDialog (preloaded); {DIALOG_SHOW[len('data.dat/'):]}.scn: y {DIALOG_SHOW_FROM_Y:g} to 0 and "
        f"dissolve 1 to 0 over {DIALOG_SHOW_SECONDS:g} s; {DIALOG_HIDE[len('data.dat/'):]}.scn: dissolve 0 to "
        f"1 over {DIALOG_HIDE_SECONDS:g} s | `tools/demo/lwscene.py` |",
        "| configuration | res/game.xml: Main/StartScene | the generator |",
        "| texts | res/en_lang.xml: Interface/game_title | the generator |",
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
        "and a layered picture is decoded only from its plain path: a \".psd\" picture set beside the pack is",
        "found only when the game runs without the pack (a disk folder \"data.dat/\" in its place). Sets the",
        "game opens with the pack in place are layer folders.",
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
