#!/usr/bin/env python3
"""Makes the demo game: the data the game runs on when no real game data exists.

Usage: make_demo.py --tools DIR --resources DIR --demo DIR [--tree DIR]
       make_demo.py --docs FILE
       make_demo.py --bad-input DIR --from TREE
       make_demo.py --skin-metrics

The first form builds every asset with the project's own tools (found in --tools), packs everything
under "data.dat/" into <resources>/data.dat.dat, puts the plain folders ("res/", "data/", "logo/",
"tidelink/") and the layered pictures (".psd", read by their plain path) beside it, and writes into --demo (a
folder of the build, never of the bundle) layout.json, the positions and colours the playthrough
checks, manifest.json, every file with where the engine finds it, and tidelink_remote/, the remote
cross-promotion site the playthrough's loopback service offers; --tree keeps the whole tree
unpacked (with the sample players in profiles/) for the content check. The second form writes the
content authors' page from the table of names below; the third copies a tree and damages it in the
ways the loaders' tests read (story.BAD_INPUT, listed in DIR/bad_input.json).

Art is flat colour and text, so what a screen must show follows from the layout. Output is the same
byte for byte on every run: fixed seeds, no time stamps, files in name order.
"""

# Index of this file
#   [SECTION] Names and fonts
#   [SECTION] Interface pictures
#   [SECTION] The start scene, the board and its windows
#   [SECTION] The desk close-up
#   [SECTION] Writers
#   [SECTION] What the player sees
#   [SECTION] Building the stage
#   [SECTION] The game's own cursor
#   [SECTION] Journal texts
#   [SECTION] Story tables and sample players
#   [SECTION] Installing, the manifest and the authors' page

import argparse
import json
import math
import os
import re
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
import draw  # noqa: E402
import look  # noqa: E402
import lwscene  # noqa: E402
import media  # noqa: E402
import minigames  # noqa: E402
import minigames2  # noqa: E402
import minigames_room3  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "tests", "Support"))
import site_fixtures  # noqa: E402
import story  # noqa: E402
import tidelink_site  # noqa: E402
import dialogs  # noqa: E402

LOGICAL_SIZE = (1024, 768)

# [SECTION] Names and fonts
# The names the game's code looks for: (asset, names). Paths are under "data.dat/" unless they begin
# with res/, data/ or logo/.
NAMES = [
    ("fonts", "fonts/Arial36, Arial24, Arial20, Arial16, MyriadPro31, Garamond26B, Franklin18, Cambria18BI, "
     "Franklin21"),
    ("intro video", "video/01_Intro.ogv"),
    ("dialog effects", 'data/game.xml `Game/DialogEffects`, its ".scn" files'),
    ("main menu", "gui/main_menu_final: back, island, front, fog, light, logo_back, logos/en, logos/de, "
     "welcome_, options_, bonus_, exit_, play_ {in,ac}; texts Interface/MainMenuWelcome, MainMenuWelcomeGuest, "
     "MainMenuOptions, MainMenuBonus, MainMenuExit, MainMenuPlay, ExitCaption, CreatePlayer, GameComplete; "
     "Credits/Text1"),
    ("players dialog", "gui/profiles_final: back, title, placeholders/profile, buttons/{close,create,rename,delete}/"
     "<name>_{in,ac,pr}, profiles/profile1..5/profile_{in,ac,pr} (pr: the selection marker); texts "
     "Interface/CreatePlayer, RenamePlayer, DeletePlayer, EmptyPlayer, Profiles, close, create, rename, delete"),
    ("comic", "gui/comix_final: back, 01 .. 10, title, text, close/, arrow_left/, arrow_right/ {in,ac,pr}; texts "
     "Comix/Title0 .. Title9, Text0 .. Text9"),
    ("ambient themes", "res/ambient.xml and its sounds"),
    ("question dialog", "gui/dialog_yes_no_final: back, text, profile, profile_text, yes/changemode_{in,ac,pr}, "
     "no/changemode_{in,ac,pr}; texts Interface/yes, no, ok, GameComplete"),
    ("scenes", "scenes/<name>.xml and picture set scenes/<name>"),
    ("interface set", "gui/interface_final: closeup_frame/frame, closeup_frame/close/{in,ac}, and the in-game board's "
     "int/back, int/{book,menu,map,restart,chest}/{in,ac,pr}, int/skip/{button,ac,pr,back,bar}, "
     "int/map/ac_anim/1-10, int/hint/{back,hint_ac,hint_empty,maska,surface,glow}, int/chest/glow, "
     "int/svaya, int/minigame_back, int/items/{paper_back,frame}: pictures 164 px right of where "
     "the board shows them (layout \"board\")"),
    ("journal texts", "book_new/headKK, recKK, recKK_1, recKK_2 ...: record r is shown from key KK = r + 1 (its "
     "heading, its first page, then its further pages while they exist), and the journal counts record r's pages "
     "from key r's own recKK_n texts; so a record's second text is the next key's _1, and key 1's rec01_1, "
     "rec01_2 give record 1 its count"),
    ("other sets", "gui/map_final; gui/progress_final; gui/journal_final; gui/qstdialog; gui/skip_button; "
     "gui/tutorial, gui/tutorial/question_dialog"),
    ("cursors and images (single image files, not sets)", "images/cursor_arrow, cursor_ac1, cursor_ac2, "
     "cursor_door, cursor_item, cursor_magn, cursor_red; "
     "images/door; images/gear; loading; gui/black_hole; the exit-arrow image"),
    ("particle effects", "fx/fx.ptc (our format) with hint, hint_active, totem, flash_book, arrow_over, bottle, h_pool, "
     "hog_map, startopen1, startopen2, eye, " + ", ".join(n for n, *_ in minigames_room3.FX_EFFECTS) +
     "; the main menu's vol_2, water_1, light_aw_1, light_aw_2, fog_1, light_1, light_2"),
    ("movies", 'movie/<name>.scn with its ".lib" and images/ (written by tools/demo/lwscene.py)'),
    ("mesh corner", "movie/demo_cards.scn, movie/cards.lib, movie/images/"),
    ("music", "music/track_menu.ogg, cluster1_1, cluster1_2, cluster2_1, cluster3_1, cluster4_1 (.ogg)"),
    ("sounds", "sound/ + res/sounds.ini: buttonEnter, buttonPress, hog_click, 01_Intro, insert_artefact, "
     "magic_totem1, magic_totem2, move_artefact, take_item"),
    ("tables", "res/scenes.ini, logo/logo.ini with its pictures"),
    ("configuration and texts", "res/game.xml, res/en_lang.xml and res/de_lang.xml: the sections and keys each reader names"),
    ("scene names", "cabin_2048 (start), cabin_hog_03_final, viewing_platform_final, pir_hotel_final, jungle_03_fin, "
     "beach_right_side with item \"artefact\"; the 15 HOG names of the fixed table (only "
     "cabin_hog_03_final is a scene)"),
    ("player data", 'profiles.xml samples, placeholder player "Player01234567890123456789"'),
    ("tidelink/ (plain folder of Contents/Resources)", "the cross-promotion site's packaged copy: site list "
     "site-com.ambrel.vellmoor.mac.txt, config-com.ambrel.vellmoor.mac.txt (the keys: "
     + ", ".join(k for k, _ in tidelink_site.CONFIG) + "), the skin ui.png and ui@2x.png (grip, arrows, "
     "spinner strip, busy text and \"new\" marker at the rectangles `make_demo.py --skin-metrics` reports), "
     "banner1, banner2 and close (.png and @2x.png), " + ", ".join(tidelink_site.PAGES) + ", all at "
     "revision 1 with their CRC-32"),
] + dialogs.NAMES_ROWS + minigames.names_rows() + minigames2.names_rows() + minigames_room3.names_rows()

# The game's bundle identifier: the cross-promotion site names its list and per-game file by it.
GAME_ID = "com.ambrel.vellmoor.mac"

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


# [SECTION] Interface pictures: test card, menus, dialogs, tutorial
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

# The main menu's pictures, a layer folder: the back, the island's pieces, the logo on its band in
# English and in German, and five buttons of a normal and an over picture each (the over one smaller;
# the menu's buttons show it pressed too). The captions lie in the buttons' middle, so the checks take
# each button's top strip. The effects play left and right of the island and on the water below 450,
# so the checks keep to places they leave alone.
MAIN_MENU = "data.dat/gui/main_menu_final"
MENU_BACK = (28, 60, 52)
MENU_BUTTON_COLOURS = {"in": (60, 90, 160), "ac": (70, 100, 180)}
MENU_BUTTONS = [("welcome", (392, 280, 240, 72)), ("options", (392, 450, 240, 60)), ("play", (392, 530, 240, 60)),
                ("bonus", (392, 610, 240, 60)), ("exit", (392, 690, 240, 60))]
MENU_LOGO_BAND = (312, 60, 400, 140)
MENU_LOGO = "VELLMOOR"
MENU_LOGO_COLOURS = {"en": (230, 220, 170), "de": (170, 210, 240)}
MENU_ISLAND = [("island", (40, 300, 300, 110), (70, 90, 50)), ("front", (0, 716, 360, 52), (40, 50, 40)),
               ("fog", (0, 430, 360, 20), (120, 130, 130)), ("light", (120, 392, 40, 20), (200, 180, 90))]


def menu_button_layers():
    layers = []
    for name, (x, y, w, h) in MENU_BUTTONS:
        c = MENU_BUTTON_COLOURS
        layers += [(f"{name}_in", (x, y, w, h), c["in"]), (f"{name}_ac", (x + 4, y + 4, w - 8, h - 8), c["ac"])]
    return layers


def main_menu_layers():
    bx, by, bw, bh = MENU_LOGO_BAND
    logos = []
    for language, colour in MENU_LOGO_COLOURS.items():
        lw, lh, logo = label_layer(MENU_LOGO, 6, colour)
        logos.append((f"logos/{language}", (bx + (bw - lw) // 2, by + (bh - lh) // 2, lw, lh), logo))
    return [("back", (0, 0, *LOGICAL_SIZE), MENU_BACK)] + MENU_ISLAND + \
        [("logo_back", MENU_LOGO_BAND, (16, 34, 30))] + logos + menu_button_layers()


def main_menu_screen():
    """The main menu's checks: the back right of the buttons, the logo band's top, each button's top strip in
    the colour of its state, a letter of each logo, and the water band the splashes fall into."""
    c = MENU_BUTTON_COLOURS
    rects = {"back": {"rect": [820, 350, 150, 66], "colour": list(MENU_BACK)},
             "logo_band": {"rect": [MENU_LOGO_BAND[0] + 4, MENU_LOGO_BAND[1] + 4, MENU_LOGO_BAND[2] - 8, 8],
                           "colour": [16, 34, 30]}}
    # The logo's first letter, V: its left stroke at the top.
    bx, by, bw, bh = MENU_LOGO_BAND
    lw, lh = (len(MENU_LOGO) * 6 - 1) * 6, 7 * 6
    for language, colour in MENU_LOGO_COLOURS.items():
        rects["logo_" + language] = {"rect": [bx + (bw - lw) // 2 + 1, by + (bh - lh) // 2 + 1, 4, 4],
                                     "colour": list(colour)}
    points = {"empty": [100, 700]}
    for name, (x, y, w, h) in MENU_BUTTONS:
        rects[name] = {"rect": [x + 4, y + 2, w - 8, 8], "colour": list(c["in"])}
        rects[name + "_over"] = {"rect": [x + 8, y + 6, w - 16, 8], "colour": list(c["ac"])}
        # Pressed, the over picture shrinks a little about the button's middle.
        rects[name + "_pressed"] = {"rect": [x + 16, y + 9, w - 32, 6], "colour": list(c["ac"])}
        points[name] = [x + w // 2, y + h // 2]
    views = {
        "normal": ["back", "logo_band", "play", "bonus", "exit"],
        "over": ["back", "logo_band", "play_over", "bonus", "exit"],
        "pressed": ["back", "logo_band", "play_pressed", "bonus", "exit"],
        # Below a question: the buttons outside it.
        "below": ["back", "bonus", "exit"],
        "english": ["logo_en"],
        "german": ["logo_de"],
    }
    # Where splashes land: the water band below the island, left of the buttons.
    water = [0, 470, 380, 240]
    return {"size": list(LOGICAL_SIZE), "picture_set": MAIN_MENU, "rects": rects, "points": points,
            "views": views, "water": water}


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


# The question dialog, a layer folder: the game centres "back" on the 1024 x 768 screen and places the
# rest relative to it. "text" and "profile_text" only give rectangles (the caption area and the typed
# line), so they share the colour of what lies below them; the buttons' three pictures are one size.
QUESTION_DIALOG = "data.dat/gui/dialog_yes_no_final"
QUESTION_LAYERS = [
    ("back", (0, 0, 560, 260), (46, 34, 70)),
    ("text", (30, 24, 500, 80), (46, 34, 70)),
    ("profile", (40, 116, 480, 44), (20, 16, 30)),
    ("profile_text", (52, 120, 456, 36), (20, 16, 30)),
    ("yes/changemode_in", (90, 180, 150, 56), (60, 90, 160)),
    ("yes/changemode_ac", (90, 180, 150, 56), (70, 100, 180)),
    ("yes/changemode_pr", (90, 180, 150, 56), (150, 80, 20)),
    ("no/changemode_in", (320, 180, 150, 56), (60, 90, 160)),
    ("no/changemode_ac", (320, 180, 150, 56), (70, 100, 180)),
    ("no/changemode_pr", (320, 180, 150, 56), (150, 80, 20)),
]
# The captions of its buttons, joining the story's texts (which hold its GameComplete question).
QUESTION_TEXTS = {"yes": "Yes", "no": "No", "ok": "OK"}


def question_dialog_screen(stage):
    """The question dialog's pictures; returns its layout screen. The captions lie in the buttons'
    middle, so the checks take each button's top strip and a strip of the back below the caption."""
    write_layer_folder(os.path.join(stage, QUESTION_DIALOG), QUESTION_LAYERS)
    r = {name: rect for name, rect, _ in QUESTION_LAYERS}
    c = {name: colour for name, _, colour in QUESTION_LAYERS}
    _, _, bw, bh = r["back"]
    dx, dy = (LOGICAL_SIZE[0] - bw) // 2, (LOGICAL_SIZE[1] - bh) // 2

    def top_strip(name):
        x, y, w, _ = r[name]
        return [dx + x + 4, dy + y + 2, w - 8, 8]

    def centre(name):
        x, y, w, h = r[name]
        return [dx + x + w // 2, dy + y + h // 2]

    # The single-button form: the yes pictures as ok, moved so that their centre lies on the dialog's
    # vertical middle.
    yx, yy, yw, yh = r["yes/changemode_in"]
    half_slide = round(-DIALOG_SHOW_FROM_Y / 2)
    ok_dx = (bw - yw) // 2 + yw // 2 - (yx + yw // 2)

    def ok_strip():
        x, y, w, h = top_strip("yes/changemode_in")
        return [x + ok_dx, y, w, h]

    rects = {
        "back": {"rect": [dx + 4, dy + 108, 30, 60], "colour": list(c["back"])},
        "yes": {"rect": top_strip("yes/changemode_in"), "colour": list(c["yes/changemode_in"])},
        "yes_over": {"rect": top_strip("yes/changemode_ac"), "colour": list(c["yes/changemode_ac"])},
        "no": {"rect": top_strip("no/changemode_in"), "colour": list(c["no/changemode_in"])},
        "ok": {"rect": ok_strip(), "colour": list(c["yes/changemode_in"])},
        "ok_over": {"rect": ok_strip(), "colour": list(c["yes/changemode_ac"])},
        # Halfway through the slide-in (the dialog half its slide above its place): the typed line has
        # moved with the dialog, and where it ends up the main menu still shows, whose animated layers
        # leave no single colour there: none of the line's own.
        "line_sliding": {"rect": [dx + r["profile_text"][0] + 4, dy + r["profile_text"][1] + 4 - half_slide,
                                  100, 28], "colour": "not uniform"},
        "line_place_empty": {"rect": [dx + r["profile_text"][0] + 4, dy + r["profile_text"][1] + 4, 80, 28],
                             "colour": list(c["profile_text"]), "at_most": 0.05},
    }
    views = {"normal": ["back", "yes", "no"], "yes_over": ["back", "yes_over", "no"], "single": ["back", "ok"],
             "ok_over": ["back", "ok_over"], "sliding": ["line_sliding", "line_place_empty"]}
    yes_centre = centre("yes/changemode_in")
    points = {"yes": yes_centre, "no": centre("no/changemode_in"), "ok": [yes_centre[0] + ok_dx, yes_centre[1]]}
    return {"size": list(LOGICAL_SIZE), "picture_set": QUESTION_DIALOG, "dialog_rect": [dx, dy, bw, bh],
            "rects": rects, "points": points, "views": views, "texts": dict(QUESTION_TEXTS)}


# The players dialog, a layer folder in the dialog's own coordinates (the game centres it from
# "back"): the title band with the caption's place, five slots whose pressed picture is the selection
# marker, and four captioned buttons along the bottom.
PROFILES = "data.dat/gui/profiles_final"
PROFILE_BUTTON_COLOURS = {"in": (90, 70, 40), "ac": (110, 90, 50), "pr": (140, 110, 60)}
PROFILE_SLOT_COLOURS = {"in": (50, 60, 80), "ac": (60, 74, 96), "pr": (150, 120, 40)}


def profiles_layers():
    layers = [("back", (0, 0, 560, 520), (34, 40, 52)), ("title", (20, 12, 520, 56), (24, 28, 40)),
              ("placeholders/profile", (20, 12, 520, 56), (24, 28, 40))]
    for slot in range(1, 6):
        y = 80 + 62 * (slot - 1)
        for state, colour in PROFILE_SLOT_COLOURS.items():
            inset = 0 if state == "pr" else 3
            layers.append((f"profiles/profile{slot}/profile_{state}", (80 + inset, y + inset, 400 - 2 * inset,
                                                                        54 - 2 * inset), colour))
    for i, name in enumerate(("close", "create", "rename", "delete")):
        x = 20 + 132 * i
        for state, colour in PROFILE_BUTTON_COLOURS.items():
            layers.append((f"buttons/{name}/{name}_{state}", (x, 400, 124, 52), colour))
    return layers


def profiles_screen(stage):
    """The players dialog's pictures; returns its layout screen: each slot's and button's middle and
    top strip on the screen, and the marker's strip of each slot."""
    layers = profiles_layers()
    write_layer_folder(os.path.join(stage, PROFILES), layers)
    r = {name: rect for name, rect, _ in layers}
    _, _, bw, bh = r["back"]
    dx, dy = (LOGICAL_SIZE[0] - bw) // 2, (LOGICAL_SIZE[1] - bh) // 2
    rects, points = {"back": {"rect": [dx + 4, dy + 470, 40, 30], "colour": [34, 40, 52]}}, {}
    for slot in range(1, 6):
        x, y, w, h = r[f"profiles/profile{slot}/profile_pr"]
        points[f"slot{slot}"] = [dx + x + w // 2, dy + y + h // 2]
        rects[f"marker{slot}"] = {"rect": [dx + x + 1, dy + y + 1, w - 2, 1], "colour": list(PROFILE_SLOT_COLOURS["pr"])}
    for name in ("close", "create", "rename", "delete"):
        x, y, w, h = r[f"buttons/{name}/{name}_in"]
        points[name] = [dx + x + w // 2, dy + y + h // 2]
        rects[name] = {"rect": [dx + x + 4, dy + y + 2, w - 8, 6], "colour": list(PROFILE_BUTTON_COLOURS["in"])}
    return {"size": list(LOGICAL_SIZE), "picture_set": PROFILES, "dialog_rect": [dx, dy, bw, bh], "rects": rects,
            "points": points, "views": {"normal": ["back", "close", "create", "rename", "delete"]}}


# The comic, a layer folder in screen coordinates: a frame, ten pages of ten colours each with its
# number in large digits, the title's and the text's places, and the arrows and close button.
COMIX = "data.dat/gui/comix_final"
COMIX_PAGES = [(200, 60, 60), (200, 130, 50), (190, 190, 60), (90, 170, 70), (50, 150, 150), (60, 90, 190),
               (120, 70, 180), (180, 70, 150), (140, 100, 70), (110, 110, 110)]
COMIX_PAGE = (112, 110, 800, 470)
COMIX_BUTTONS = {"close": (940, 20, 60, 60), "arrow_left": (30, 320, 60, 80), "arrow_right": (934, 320, 60, 80)}
COMIX_BUTTON_COLOURS = {"in": (200, 190, 150), "ac": (225, 215, 175), "pr": (160, 150, 110)}


def comix_layers():
    layers = [("back", (0, 0, *LOGICAL_SIZE), (232, 222, 196))]
    px, py, pw, ph = COMIX_PAGE
    for i, colour in enumerate(COMIX_PAGES):
        lw, lh, digits = label_layer(str(i + 1), 16, (250, 250, 240))
        page = bytearray(bytes([*colour, 255]) * (pw * ph))
        ox, oy = (pw - lw) // 2, (ph - lh) // 2
        for y in range(lh):
            for x in range(lw):
                if digits[(y * lw + x) * 4 + 3]:
                    page[((oy + y) * pw + ox + x) * 4:((oy + y) * pw + ox + x) * 4 + 4] = digits[(y * lw + x) * 4:
                                                                                             (y * lw + x) * 4 + 4]
        layers.append((f"{i + 1:02d}", COMIX_PAGE, bytes(page)))
    layers += [("title", (112, 40, 800, 60), (232, 222, 196)), ("text", (112, 600, 800, 140), (232, 222, 196))]
    for group, rect in COMIX_BUTTONS.items():
        for state, colour in COMIX_BUTTON_COLOURS.items():
            layers.append((f"{group}/{state}", rect, colour))
    return layers


def comix_screen(stage):
    """The comic's pictures; returns its layout screen: a patch of each page's colour beside its
    digits, the arrows' and the close button's middles and top strips."""
    write_layer_folder(os.path.join(stage, COMIX), comix_layers())
    px, py, pw, ph = COMIX_PAGE
    rects = {f"page{i}": {"rect": [px + 10, py + 10, 60, 60], "colour": list(c)} for i, c in enumerate(COMIX_PAGES)}
    points = {}
    for group, (x, y, w, h) in COMIX_BUTTONS.items():
        rects[group] = {"rect": [x + 4, y + 2, w - 8, 6], "colour": list(COMIX_BUTTON_COLOURS["in"])}
        # A hidden button leaves the frame's colour.
        rects["no_" + group] = {"rect": [x + 4, y + 2, w - 8, 6], "colour": [232, 222, 196]}
        points[group] = [x + w // 2, y + h // 2]
    views = {f"page{i}": [f"page{i}", "close"] for i in range(len(COMIX_PAGES))}
    views["page0"] += ["no_arrow_left", "no_arrow_right"]
    return {"size": list(LOGICAL_SIZE), "picture_set": COMIX, "rects": rects, "points": points, "views": views}


# The texts of the menus and the comic.
MENU_TEXTS = {"MainMenuWelcome": "Welcome", "MainMenuWelcomeGuest": "Guest", "MainMenuOptions": "Options",
              "RenamePlayer": "New name", "DeletePlayer": "Delete this player?", "EmptyPlayer": "Empty",
              "Profiles": "Players", "create": "Create", "rename": "Rename", "delete": "Delete", "close": "Close"}
COMIX_TEXTS = {**{f"Title{i}": f"Page {i + 1}" for i in range(10)},
               **{f"Text{i}": f"The story, part {i + 1}." for i in range(10)}}


def question_dialog_docs():
    """The question dialog's row of the demo page."""
    return (f"| layer folder | {QUESTION_DIALOG[len('data.dat/'):]}: the question dialog: back (centred by the "
            "game), text and profile_text (rectangles only), profile (the text field's frame), yes/changemode_ "
            "and no/changemode_ in, ac, pr; its texts Interface/" + ", ".join(QUESTION_TEXTS) +
            " in the language files; the dialog's effects are the start dialog's | the generator |")


# The tutorial's speech box: the game centres "_back" on each step's box centre and keeps the other
# pictures where they lie beside it; "text" and "skip_rect" only give rectangles. The unticked box
# (in, over ac) and the ticked one (pr) stand on the same backdrop (sh).
TUTORIAL_BOX = "data.dat/gui/tutorial"
TUTORIAL_BOX_LAYERS = [
    ("_back", (0, 0, 420, 150), (52, 40, 30)),
    ("text", (20, 14, 380, 84), (52, 40, 30)),
    ("skip_rect", (48, 112, 360, 26), (52, 40, 30)),
    ("skip_sh", (16, 112, 26, 26), (150, 120, 80)),
    ("skip_in", (19, 115, 20, 20), (250, 246, 230)),
    ("skip_ac", (19, 115, 20, 20), (255, 250, 160)),
    ("skip_pr", (19, 115, 20, 20), (60, 150, 60)),
]
# The start-tutorial question, centred on the screen by the game.
TUTORIAL_QUESTION = "data.dat/gui/tutorial/question_dialog"
TUTORIAL_QUESTION_LAYERS = [
    ("back", (0, 0, 440, 220), (50, 70, 60)),
    ("text", (30, 24, 380, 90), (50, 70, 60)),
    ("yes/changemode_in", (50, 140, 140, 50), (60, 120, 80)),
    ("yes/changemode_ac", (50, 140, 140, 50), (40, 100, 60)),
    ("yes/changemode_pr", (50, 140, 140, 50), (140, 100, 20)),
    ("no/changemode_in", (250, 140, 140, 50), (120, 70, 60)),
    ("no/changemode_ac", (250, 140, 140, 50), (150, 80, 70)),
    ("no/changemode_pr", (250, 140, 140, 50), (140, 100, 20)),
]
# The talk window's frame. The corners are tall: the theme lines start 25 px under the text's height
# and the frame ends 200 px above where the corners and the lines would put it, so a text height of
# 200 or more (the keeper's longest answer) keeps the sides' stretch positive. "text" gives the text
# area only; "line" is the separator, "back" the translucent fill.
DIALOGUE = "data.dat/gui/qstdialog"
DIALOGUE_LAYERS = [
    ("frame/corne_01", (0, 0, 24, 240), (120, 90, 50)),
    ("frame/corne_02", (476, 0, 24, 240), (120, 90, 50)),
    ("frame/corne_03", (476, 240, 24, 60), (120, 90, 50)),
    ("frame/corne_04", (0, 240, 24, 60), (120, 90, 50)),
    ("frame/up", (24, 0, 452, 12), (120, 90, 50)),
    ("frame/bottom", (24, 288, 452, 12), (120, 90, 50)),
    ("frame/left", (0, 240, 12, 1), (120, 90, 50)),
    ("frame/right", (488, 240, 12, 1), (120, 90, 50)),
    ("line", (40, 0, 420, 2), (200, 170, 110)),
    ("back", (4, 4, 492, 292), (30, 24, 20)),
    ("text", (40, 28, 420, 40), (30, 24, 20)),
]
DIALOGUE_LINE_PITCH = 25
DIALOGUE_HIT_WIDTH = 400


def tutorial_screens(stage):
    """The tutorial box, its question and the talk window's pictures; returns their layout screens."""
    write_layer_folder(os.path.join(stage, TUTORIAL_BOX), TUTORIAL_BOX_LAYERS)
    write_layer_folder(os.path.join(stage, TUTORIAL_QUESTION), TUTORIAL_QUESTION_LAYERS)
    write_layer_folder(os.path.join(stage, DIALOGUE), DIALOGUE_LAYERS)
    box = {name: (rect, colour) for name, rect, colour in TUTORIAL_BOX_LAYERS}
    (_, _, bw, bh), back = box["_back"]
    steps = {}
    for step, centre in TUTORIAL_CENTRES.items():
        cx, cy = next(rect for name, rect, *_ in CABIN_LAYERS if name == centre)[:2]
        x, y = cx - bw // 2, cy - bh // 2
        (tx, ty, tw, th), tick = box["skip_in"]
        steps[step] = {"rect": [x, y, bw, bh], "colour": list(back), "tick": [x + tx, y + ty, tw, th],
                       "tick_colour": list(tick), "ticked_colour": list(box["skip_pr"][1])}
    # Checks: the back's right margin beside the text and the label, and the unticked box.
    (lx, _, lw, _), _ = box["skip_rect"]
    (ux, _, uw, _), _ = box["text"]
    margin = max(lx + lw, ux + uw) + 2
    rects = {}
    for step, r in steps.items():
        x, y, _, _ = r["rect"]
        rects[f"{step}_back"] = {"rect": [x + margin, y + 8, bw - margin - 4, bh - 16], "colour": r["colour"]}
        tx, ty, tw, th = r["tick"]
        rects[f"{step}_tick"] = {"rect": [tx + 4, ty + 4, tw - 8, th - 8], "colour": r["tick_colour"]}
        rects[f"{step}_ticked"] = {"rect": [tx + 4, ty + 4, tw - 8, th - 8], "colour": r["ticked_colour"]}
    # The chest's close-up: its close button, and a strip of its back clear of the key, its arrow and
    # the second step's box, which stays while the tutorial keeps the close-up open.
    chest_back = next(rect for name, rect, *_ in CABIN_LAYERS if name == "chest_closeup/back")
    cx, cy, cw, ch = close_button_rect(chest_back)
    rects["chest_closeup_open"] = {"rect": [chest_back[0] + 40, chest_back[1] + chest_back[3] - 60, 60, 20],
                                   "colour": list(next(c for n, _, c, *_ in CABIN_LAYERS if n == "chest_closeup/back"))}
    views = {step: [f"{step}_back", f"{step}_tick"] for step in steps}
    views["key_closeup"] = ["key_back", "chest_closeup_open"]
    views["chest_ticked"] = ["chest_back", "chest_ticked"]
    question = {name: (rect, colour) for name, rect, colour in TUTORIAL_QUESTION_LAYERS}
    (_, _, qw, qh), _ = question["back"]
    qx, qy = (LOGICAL_SIZE[0] - qw) // 2, (LOGICAL_SIZE[1] - qh) // 2

    def centre(name):
        (x, y, w, h), _ = question[name]
        return [qx + x + w // 2, qy + y + h // 2]

    frame = {name: rect for name, rect, _ in DIALOGUE_LAYERS}
    tx, ty = frame["text"][0] - frame["frame/corne_01"][0], frame["text"][1] - frame["frame/corne_01"][1]
    # The keeper's window: its text height is that of its longest text (by characters) in the dialogue
    # font, whose lines are never wrapped, plus 50; line k of the enabled themes lies k pitches below.
    keeper = next(c for c in story.PIR_HOTEL["children"] if c.startswith("<Dialog"))
    px, py = map(int, re.search(r'pos="(-?\d+),(-?\d+)"', keeper).groups())
    ids = re.findall(r'(?:start_text|text)="(\w+)"', keeper) + ["keeper_start2"]
    longest = max((story.TEXTS["Dialog"][i] for i in ids), key=len)
    size = int(re.search(r'<info [^>]*size="(\d+)"', open(os.path.join(stage, "data.dat", "fonts", "Franklin21.fnt"),
                                                         encoding="utf-8").read())[1])
    height = size * (longest.count("\n") + 1) + 50
    x0, y0 = px + tx, py + ty
    lines = [y0 + height + DIALOGUE_LINE_PITCH * k for k in range(2)]
    keeper_window = {"pos": [px, py], "text_origin": [x0, y0], "text_height": height,
                     # ask_way (once the amulet enables it) above weather.
                     "lines": {"ask_way": [x0, lines[0], DIALOGUE_HIT_WIDTH, DIALOGUE_LINE_PITCH],
                               "weather": [x0, lines[1], DIALOGUE_HIT_WIDTH, DIALOGUE_LINE_PITCH]},
                     "corner": {"rect": [px + 4, py + 20, frame["frame/corne_01"][2] - 8, 100],
                                "colour": list(DIALOGUE_LAYERS[0][2])},
                     # The fill between the text's right edge and the right corner, where nothing else
                     # is drawn: its own colour, unmixed with the scene, shows the window opaque.
                     "back": {"rect": [x0 + frame["text"][2] + 3, y0 + 12,
                                       frame["frame/corne_02"][0] - frame["text"][0] - frame["text"][2] - 6, 150],
                              "colour": list(next(c for n, _, c in DIALOGUE_LAYERS if n == "back"))}}
    return {
        "tutorial_box": {"size": list(LOGICAL_SIZE), "picture_set": TUTORIAL_BOX, "steps": steps, "rects": rects,
                         "views": views,
                         "points": {**{f"{step}_tick": [r["tick"][0] + r["tick"][2] // 2, r["tick"][1] + r["tick"][3] // 2]
                                       for step, r in steps.items()}, "chest_close": [cx + cw // 2, cy + ch // 2]}},
        "tutorial_question": {"size": list(LOGICAL_SIZE), "picture_set": TUTORIAL_QUESTION,
                              "dialog_rect": [qx, qy, qw, qh], "points": {"yes": centre("yes/changemode_in"),
                                                                          "no": centre("no/changemode_in")}},
        # The text area's corner is the window's position moved by the text's offset in the frame; theme
        # line k starts the text's height plus k pitches below it.
        "dialogue": {"size": list(LOGICAL_SIZE), "picture_set": DIALOGUE, "text_offset": [tx, ty],
                     "text_width": frame["text"][2], "line_pitch": DIALOGUE_LINE_PITCH,
                     "hit_width": DIALOGUE_HIT_WIDTH, "line_colour": [255, 255, 255], "hover_colour": [0, 255, 0],
                     "keeper": keeper_window, "rects": {"keeper_corner": keeper_window["corner"],
                                                        "keeper_back": keeper_window["back"]},
                     "views": {"keeper": ["keeper_corner"], "keeper_opaque": ["keeper_corner", "keeper_back"]},
                     "points": {f"keeper_{theme}": [x + 60, y + h // 2]
                                for theme, (x, y, _, h) in keeper_window["lines"].items()}},
    }


def tutorial_docs():
    """The tutorial's and the talk window's rows of the demo page."""
    names = lambda layers: ", ".join(n for n, _, _ in layers)  # noqa: E731
    return [
        f"| layer folder | {TUTORIAL_BOX[len('data.dat/'):]}: the tutorial box ({names(TUTORIAL_BOX_LAYERS)}); the "
        "back is centred on each step's box centre, the rest keeps its place beside it; texts Tutorial/<step>, "
        "Tutorial/SkipTutorial | the generator |",
        f"| layer folder | {TUTORIAL_QUESTION[len('data.dat/'):]}: the start-tutorial question "
        f"({names(TUTORIAL_QUESTION_LAYERS)}), centred on the screen; texts Tutorial/start, Interface/yes, no "
        "| the generator |",
        f"| layer folder | {DIALOGUE[len('data.dat/'):]}: the talk window's frame ({names(DIALOGUE_LAYERS)}); tall "
        "corners so that a text of 200 px or more keeps the sides' stretch positive | the generator |",
    ]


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


# [SECTION] The start scene, the board and its windows
# The start scene: its picture set as a layer folder inside the pack (a ".psd" beside the pack is not
# found while the pack stands for "data.dat/"), and the scene file. Rows in list order, which is the
# picture's layer index: (name, (x, y, w, h), colour, field, name flags as the engine reads them).
CABIN = "data.dat/scenes/cabin_2048"
# The tutorial's arrows are drawn as arrows of this colour; the other hidden markers (places only) are
# of a colour that cannot pass for a missing texture.
ARROW_COLOUR = story.ARROW_COLOUR
MARKER_COLOUR = story.MARKER_COLOUR
CABIN_LAYERS = [
    ("main/bg", (0, 0, 1024, 768), (72, 52, 36), "main", "none"),
    ("main/window_fx", (60, 80, 200, 160), (150, 190, 220), "main", "fx"),
    ("main/_shadow", (300, 560, 420, 60), (40, 28, 20), "main", "disabled"),
    ("main/table", (380, 420, 260, 140), (120, 84, 50), "main", "none"),
    ("main/door", (700, 180, 160, 380), (96, 60, 30), "main", "none"),
    # The close-up's back lies under its key: a field draws its layers in the picture's order.
    ("chest_closeup/back", (262, 134, 420, 360), (80, 50, 30), "chest_closeup", "brect"),
    ("main/box", (520, 430, 90, 70), (140, 100, 60), "main", "none"),
    ("main/door_over01", (690, 170, 180, 400), (250, 230, 160), "main", "ontop"),
    ("main/marker_hide", (0, 0, 16, 16), MARKER_COLOUR, "main", "hide"),
    ("box/back", (262, 134, 420, 360), (60, 44, 30), "box", "brect"),
    ("box/lid", (400, 300, 200, 120), (160, 120, 70), "box", "none"),
    ("main/sea", (70, 150, 180, 80), (30, 90, 150), "main", "none"),
    ("main/lamp", (900, 120, 60, 90), (200, 170, 90), "main", "none"),
    ("main/lamp_light_light_light", (890, 110, 80, 110), (255, 240, 180), "main", "none"),
    ("main/door_open", (700, 180, 160, 380), (30, 20, 10), "main", "none"),
    ("box/lid_open", (400, 250, 200, 50), (170, 130, 80), "box", "none"),
    # The story's: the chest and its close-up, the shelf of the actions the story does not need, the
    # sparkle that leads into the hidden-object scene, the creaking floor board (clear of the pool
    # panel, whose place takes the pointer even while the panel is slid away), the tutorial's arrow.
    ("main/chest", (120, 470, 160, 110), (130, 80, 40), "main", "none"),
    ("chest_closeup/key", (480, 360, 60, 30), (230, 190, 60), "chest_closeup", "none"),
    ("main/shelf", (300, 120, 200, 40), (110, 90, 70), "main", "none"),
    # Far from the door: an open door's exit takes every press within half its diagonal of its middle.
    ("main/sparkle", (300, 300, 40, 40), (250, 250, 200), "main", "none"),
    ("main/floor", (200, 625, 300, 50), (90, 66, 44), "main", "none"),
    ("main/tutor_arrow_hide", (180, 420, 24, 24), ARROW_COLOUR, "main", "hide"),
]

SHELF_ACTIONS = [
    '<ToHOG name="shelf_to_hog" scene_name="cabin_hog_03_final" item1="shell" hog_item="lamp"/>',
    '<ToMovie name="shelf_to_movie" movie_name="demo_cards" next_scene="cabin_2048"><OnDone/></ToMovie>',
    '<Movie name="shelf_movie" movie_name="demo_cards"/>',
    '<AddQuest name="shelf_add_quest" id="shelf" text="quest_shelf" caption="quest_shelf_caption"/>',
    '<CompleteQuest name="shelf_complete_quest" id="shelf" text="quest_shelf" caption="quest_shelf_caption"/>',
    '<EnableTutorial name="shelf_enable_tutorial" enable="1"/>',
    '<AddParticles name="shelf_particles" particles_name="hint" pos="400,140"/>',
    '<AddCoin name="shelf_add_coin" item="shelf" num="1"/>',
    '<ClearBlood name="shelf_clear_blood" num="1"/>',
    '<ClearBlood name="shelf_clear_blood_0" num="0"/>',
    '<MsgBubble name="shelf_dust" text="shelf_dust"/>',
]

# Items: name -> (start state, field, states). A state: (name, attributes, child elements, its layers
# as (picture layer, kind, z, flags) in reading order, click group, uses as (target, state, group)).
# z is the picture layer's index x 100, plus one for each state layer over the same picture before.
CABIN_ITEMS = {
    "door": ("closed", "main", [
        # Locked, the door only says so; open, its exit zone leads to the beach.
        ("closed", 'image="main/door"', '<OnClick><MsgBubble text="door_locked"/></OnClick>',
         [("main/door", "image", 400, "none")], "door.closed_OnClick", []),
        ("open", 'exit="main/door_over01"', '<Image image="main/door_open" fade_time="0.25"/>'
         '<OnClick><ToScene scene_name="beach_right_side"/></OnClick>',
         [("main/door_over01", "image", 700, "ontop,hidden,exit"), ("main/door_open", "image", 1400, "hidden")],
         "door.open_OnClick", []),
        ("off", None, None, [], "", []),
    ]),
    # The key lies in the chest; taken, it waits in the pool for the door (or the box's lid).
    "key": ("normal", "chest_closeup", [
        # Taken, the key leaves the close-up, which closes behind it. Outside a hidden-object scene
        # ToPool runs none of its children, so the record and the sound follow it.
        ("normal", 'image="chest_closeup/key"', '<OnClick><ToPool new_state="pool"/><MsgBook record="1"/>'
         '<Sound sound_name="take_item"/><RemovePopupField field_name="chest_closeup"/></OnClick>',
         [("chest_closeup/key", "image", 1700, "none")], "key.normal_OnClick", []),
        # The pool draws the key's flight and its cell from this state's picture.
        ("pool", 'image="chest_closeup/key"', '<OnUse target_item="lid" target_item_state="normal">'
         '<SetState item="lid" new_state="open"/></OnUse><OnUse target_item="door" target_item_state="closed">'
         '<SetState item="door" new_state="open"/><Sound sound_name="door_open"/><RemoveFromPool/><AddProgress/>'
         '</OnUse>', [("chest_closeup/key", "image", 1701, "hidden")], "",
         [("cabin_2048:lid", "normal", "key.pool_OnUse00"), ("cabin_2048:door", "closed", "key.pool_OnUse01")]),
        ("off", None, None, [], "", []),
    ]),
    "chest": ("normal", "main", [
        ("normal", 'image="main/chest"', '<OnClick><AddPopupField field_name="chest_closeup"/></OnClick>',
         [("main/chest", "image", 1600, "none")], "chest.normal_OnClick", []),
        ("off", None, None, [], "", []),
    ]),
    "sparkle": ("normal", "main", [
        ("normal", 'image="main/sparkle"', '<OnClick><ToScene scene_name="cabin_hog_03_final" '
         'romashka_name="list1"/></OnClick>', [("main/sparkle", "image", 1900, "none")], "sparkle.normal_OnClick", []),
        ("off", None, None, [], "", []),
    ]),
    "floor": ("normal", "main", [
        ("normal", 'image="main/floor"', '<OnClick><UseAction name="common_creak"/></OnClick>',
         [("main/floor", "image", 2000, "none")], "floor.normal_OnClick", []),
        ("off", None, None, [], "", []),
    ]),
    # The shelf holds, each under its own name, the actions the story has no use for.
    "shelf": ("normal", "main", [
        # A flavour click that leads nowhere: the hint never offers it.
        ("normal", 'image="main/shelf" no_hint="1"', "<OnClick>" + "".join(SHELF_ACTIONS) + "</OnClick>",
         [("main/shelf", "image", 1800, "none")], "shelf.normal_OnClick", []),
        ("off", None, None, [], "", []),
    ]),
    "box": ("normal", "main", [
        ("normal", 'image="main/box"', '<OnClick><AddPopupField field_name="box"/></OnClick>',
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
CABIN_FIELDS = [("main", "main/", "scene"), ("box", "box/", "closeup"), ("chest_closeup", "chest_closeup/", "closeup")]


# The welcome, and a floor board that creaks a while after the player comes in (the same group runs
# when the board is clicked); the tutorial's three steps: the chest, the key, the key on the door (a use
# names its target as the field reports it, with the scene's name).
CABIN_CHILDREN = [
    # The rattle is told only while the key is still in the chest.
    '<OnEnter><CheckState item1="key" state1="normal"><Action name="chest_rattle"><MsgBubble text="cabin_welcome"/>'
    '</Action></CheckState><Action name="common_creak"><Wait time_min="1" time_max="3">'
    '<SoundRnd><Sound sound_name="creak_1"/><Sound sound_name="creak_2"/></SoundRnd></Wait></Action></OnEnter>',
    '<Tutorial>'
    '<Click item_name="chest" item_state="normal" lang_id="cabin_chest" arrow="main/tutor_arrow_hide" '
    'dialog_center="main/tutor_box_chest_hide"/>'
    '<Click item_name="key" item_state="normal" lang_id="cabin_key" arrow="main/tutor_arrow_key_hide" '
    'dialog_center="main/tutor_box_key_hide"/>'
    '<Use drag_name="key" drag_state="pool" item_name="cabin_2048:door" item_state="closed" lang_id="cabin_door" '
    'arrow="main/tutor_arrow_door_hide" dialog_center="main/tutor_box_door_hide"/>'
    '</Tutorial>',
]

# The start scene's two further close-ups: the framed desk with its own items and the visible group
# "ink", and the frameless cupboard. Their picture layers follow the others in the picture's order.
CLOSEUP_LAYERS = [
    ("desk/back", (300, 180, 420, 360), (90, 70, 50), "desk", "brect"),
    ("desk/drawer", (360, 420, 140, 60), (150, 110, 60), "desk", "none"),
    ("desk/letter", (540, 240, 120, 90), (235, 225, 200), "desk", "none"),
    ("desk/inkpot", (420, 260, 40, 50), (30, 30, 80), "desk", "none"),
    ("cupboard/back", (80, 300, 240, 200), (70, 90, 60), "cupboard", "brect"),
    ("cupboard/jar", (140, 340, 60, 80), (180, 200, 150), "cupboard", "none"),
    # A frameless minigame of the plain kind: its skip button counts down five seconds.
    ("puzzle/back", (560, 120, 200, 120), (60, 60, 110), "puzzle", "brect"),
]
CABIN_LAYERS += CLOSEUP_LAYERS
# The tutorial's steps in order and the layer whose corner is each box's centre.
TUTORIAL_CENTRES = {"chest": "main/tutor_box_chest_hide", "key": "main/tutor_box_key_hide",
                    "door": "main/tutor_box_door_hide"}


def cabin_z(name):
    """A picture layer's drawing order: its index in the picture times 100."""
    return 100 * next(i for i, (n, *_) in enumerate(CABIN_LAYERS) if n == name)


CLOSEUP_ITEMS = {
    "drawer": ("normal", "desk", [
        ("normal", 'image="desk/drawer"', "", [("desk/drawer", "image", cabin_z("desk/drawer"), "none")], "", []),
        ("off", None, None, [], "", []),
    ]),
    "letter": ("normal", "desk", [
        ("normal", 'image="desk/letter"', "", [("desk/letter", "image", cabin_z("desk/letter"), "none")], "", []),
        ("off", None, None, [], "", []),
    ]),
}
PUZZLE_SKIP_SECONDS = 5
CLOSEUP_FIELDS = [("desk", "desk/", "closeup"), ("cupboard", "cupboard/", "closeup"),
                  ("puzzle", "puzzle/", "minigame")]
# What a click on the desk's items says.
CLOSEUP_HINTS = {"cabin_2048.desk/drawer": "The drawer is stuck.", "cabin_2048.desk/letter": "An old letter."}
# A field's further attributes and children in the scene file.
FIELD_EXTRAS = {"desk": ("", '<VisibleGroup name="ink" mask="desk/ink"/>'), "cupboard": (' border="0"', ""),
                "puzzle": (f' border="0" skip_time="{PUZZLE_SKIP_SECONDS:g}"', "<OnWin/>")}
CABIN_ITEMS.update(CLOSEUP_ITEMS)
CABIN_FIELDS += CLOSEUP_FIELDS

# The interface set's close-up frame: drawn at the field's rectangle less (30, 37), its middle open
# to a rectangle of the desk's size.
INTERFACE = "data.dat/gui/interface_final"
FRAME_OFFSET = (30, 37)
FRAME_SIZE = (480, 434)
FRAME_COLOUR = (200, 170, 110)
FRAME_HOLE = (30, 37, 420, 360)
# The close button's normal and over pictures in the interface layout. A button is built at the
# game's frame margins (-82, 0): x + 2 x -82 - 5, y + 70, and moves with its close-up's rectangle
# less (257, 129); so this lands inside the desk's top-right corner, over its back picture.
CLOSE_RECT = (812, 65, 28, 28)
CLOSE_COLOURS = {"in": (170, 40, 40), "ac": (230, 90, 90)}
CLOSE_MARGINS = (-82, 0)


# The in-game board's pictures, placed as the screen shows them: the board moves every picture by
# twice the interface margin (-82), so a layer lies 164 px right of where it is seen. (layer, screen
# rectangle, colour); a button's three pictures share its rectangle, the over picture lighter.
BOARD_OFFSET = 2 * CLOSE_MARGINS[0]
BOARD_BUTTONS = [
    # (button, picture prefix, normal suffix, screen rectangle, colour)
    # Clear of the hidden-object list's places, which run from x 245 to 790 above y 745; the minigame's
    # two buttons stand above the chest, wide enough for their captions in every language.
    ("journal", "int/book/", "in", (10, 728, 60, 36), (60, 120, 200)),
    ("menu", "int/menu/", "in", (76, 728, 150, 36), (90, 30, 80)),
    ("map", "int/map/", "in", (846, 728, 60, 36), (60, 180, 80)),
    ("restart", "int/restart/", "in", (846, 644, 170, 36), (90, 45, 10)),
    ("skip", "int/skip/", "button", (846, 596, 170, 36), (20, 60, 60)),
    ("chest", "int/chest/", "in", (950, 700, 64, 64), (170, 120, 40)),
]
BOARD_HINT = ((796, 700, 40, 64), (230, 220, 120))
# The bottle's parts, so that its filling can be seen: the full liquid under the empty glass, which the
# bottle draws down to the fill's level; the surface a strip the bottle moves to that level; the mask
# and the glow of a charged bottle rims with the liquid's window cut out. (part, screen rectangle,
# colour, the window in the picture or None).
HINT_WINDOW = (4, 6, 32, 52)
_HX, _HY = BOARD_HINT[0][:2]
HINT_PARTS = [("hint_ac", (_HX + 4, _HY + 6, 32, 52), (60, 140, 220), None),
              ("hint_empty", (_HX + 4, _HY + 6, 32, 52), (200, 200, 210), None),
              ("surface", (_HX + 4, _HY + 6, 32, 4), (250, 250, 250), None),
              ("maska", BOARD_HINT[0], (255, 255, 170), HINT_WINDOW),
              ("glow", BOARD_HINT[0], (250, 120, 40), HINT_WINDOW)]
BOARD_IMAGES = [
    ("int/back", (0, 764, 1024, 4), (30, 24, 20)),
    ("int/skip/back", (840, 592, 182, 44), (10, 40, 40)),
    ("int/skip/bar", (846, 588, 170, 3), (250, 250, 120)),
    # The instruction's panel and the list's paper under the list's eight places, below the fields.
    ("int/minigame_back", (230, 664, 576, 104), (70, 56, 40)),
    ("int/items/paper_back", (240, 676, 556, 76), (40, 30, 24)),
    ("int/items/frame", (240, 670, 556, 4), (150, 110, 60)),
    ("int/chest/glow", (950, 700, 64, 64), (250, 210, 90)),
    ("int/svaya", (944, 694, 76, 4), (90, 70, 50)),
]
# The map button's ten hover frames, each its own colour over the button's rectangle.
BOARD_MAP_FRAMES = [(f"int/map/ac_anim/{n}", (40 + 20 * n, 200 - 10 * n, 60 + 15 * n)) for n in range(1, 11)]


# The inventory panel as the screen shows it shown: the back, six cells of 60 px 4 px apart inside
# the panel's clip (277, 670, 502, 120), and the two arrow decorations. The panel stands at the back's
# picture place less (164, 5), its cells at theirs less (164, 5); hidden it is 100 px lower.
PANEL_BACK = ((280, 680, 460, 88), (90, 60, 40))
PANEL_CELL = ((290, 690, 60, 60), (150, 110, 70))
PANEL_ARROWS = [("int/items/left/in", (282, 700, 6, 40), (200, 180, 120)),
                ("int/items/right/in", (732, 700, 6, 40), (200, 180, 120))]


def panel_rows():
    """The panel's layers of the interface set at their picture places."""
    up = lambda r: (r[0] - BOARD_OFFSET, r[1] + 5, r[2], r[3])  # noqa: E731
    (bx, by, bw, _), back = PANEL_BACK
    return [("int/items/back", (bx - BOARD_OFFSET, by + 5, bw, LOGICAL_SIZE[1] - by - 5), back),
            ("int/items/cell", up(PANEL_CELL[0]), PANEL_CELL[1])] + [(n, up(r), c) for n, r, c in PANEL_ARROWS]


def pool_layout():
    """Where the panel shows, for the playthrough: its rectangle (flights aim at its point at half the
    width and 0.9 of the height), its back, and the middle of each of the six cells."""
    (x, y, w, _), back = PANEL_BACK
    height = LOGICAL_SIZE[1] - y - 5
    (cx, cy, cw, ch), cell = PANEL_CELL
    points = {f"slot{i + 1}": [cx + 64 * i + cw // 2, cy + ch // 2] for i in range(6)}
    return {"panel": [x, y, w, height], "back": {"rect": [x, y, w, height - 4], "colour": list(back)},
            "cell": {"rect": [cx, cy, cw, ch], "colour": list(cell)}, "points": points}


def lighter(rgb, by=50):
    return tuple(min(255, c + by) for c in rgb)


# A board button's over and pressed pictures: a step lighter each, kept dark enough for the white
# caption over them.
BOARD_STEP = 30


def board_over(rgb):
    return lighter(rgb, BOARD_STEP)


def board_rows():
    """The board's layers of the interface set at their picture places (screen rectangle moved 164 px
    right)."""
    moved = lambda r: (r[0] - BOARD_OFFSET, r[1], r[2], r[3])  # noqa: E731
    rows = []
    for _, prefix, normal, rect, colour in BOARD_BUTTONS:
        rows += [(prefix + normal, moved(rect), colour), (prefix + "ac", moved(rect), board_over(colour)),
                 (prefix + "pr", moved(rect), board_over(board_over(colour)))]
    map_rect = next(r for b, _, _, r, _ in BOARD_BUTTONS if b == "map")
    rows += [(name, moved(map_rect), colour) for name, colour in BOARD_MAP_FRAMES]
    rect, colour = BOARD_HINT
    rows.append(("int/hint/back", moved(rect), colour))
    rows += [(f"int/hint/{n}", moved(r), layer_picture_pixels(r[2], r[3], c, 255, window) if window else c)
             for n, r, c, window in HINT_PARTS]
    rows += [(name, moved(rect), colour) for name, rect, colour in BOARD_IMAGES]
    return rows


# The board's message banner across the top of the screen: black at 0.6 over the scene, its white
# text centred between the game's margins of 202 px; the strip beside the text lies over the start
# scene's back.
BANNER_SHADE = 0.6
BANNER_MARGIN = 202
BANNER_STRIP = (20, 6, 150, 14)


def banner_layout():
    back = next(c for n, _, c, *_ in CABIN_LAYERS if n == "main/bg")
    return {"rect": list(BANNER_STRIP), "colour": [round(c * (1 - BANNER_SHADE)) for c in back],
            "text": [BANNER_MARGIN, 2, LOGICAL_SIZE[0] - 2 * BANNER_MARGIN, 40], "text_colour": [255, 255, 255]}


def board_layout():
    """Where the board's buttons and pictures show on the screen, for the playthrough."""
    buttons = {b: {"rect": list(r), "colour": list(c), "over": list(board_over(c)), "layer": prefix + normal}
               for b, prefix, normal, r, c in BOARD_BUTTONS}
    buttons["hint"] = {"rect": list(BOARD_HINT[0]), "colour": list(BOARD_HINT[1]), "layer": "int/hint/back"}
    # The fill picture is drawn 2 px above its picture place; the rim is the mask's, or the glow's once
    # the bottle is charged. The checks keep left of the inventory panel, which covers the bottle's
    # right edge.
    parts = {n: {"rect": list(r), "colour": list(c)} for n, r, c, _ in HINT_PARTS}
    x, y, w, h = BOARD_HINT[0]
    wx, wy, ww, wh = HINT_WINDOW
    px, _, pw, _ = PANEL_BACK[0]
    panel = px if x < px < x + w else LOGICAL_SIZE[0]
    bottle = {"liquid": [x + wx, y + wy, min(ww, panel - 4 - x - wx), wh], "fill_top": y + wy - 2, "full": parts["hint_ac"]["colour"],
              "empty": parts["hint_empty"]["colour"], "surface": parts["surface"]["colour"],
              "rim": {"rect": [x + 1, y + 1, min(w - 2, panel - 4 - x), wy - 2], "colour": parts["maska"]["colour"],
                      "glow": parts["glow"]["colour"]}}
    return {"offset": BOARD_OFFSET, "buttons": buttons, "bottle": bottle, "banner": banner_layout(),
            "map_frames": [{"layer": n, "colour": list(c)} for n, c in BOARD_MAP_FRAMES],
            "images": {n: {"rect": list(r), "colour": list(c)} for n, r, c in BOARD_IMAGES}}


def write_interface_set(stage):
    """The close-up frame and close button and the in-game board's pictures drawn for real; the set's
    other listed layers keep the story's labelled placeholders."""
    w, h = FRAME_SIZE
    own = [("closeup_frame/frame", (0, 0, w, h), layer_picture_pixels(w, h, FRAME_COLOUR, 255, FRAME_HOLE))]
    own += [(f"closeup_frame/close/{k}", CLOSE_RECT, c) for k, c in CLOSE_COLOURS.items()]
    own += board_rows() + panel_rows()
    names = {name for name, _, _ in own}
    others = [row for path, rows in story.set_placeholders() if path == INTERFACE for row in rows if row[0] not in names]
    write_layer_folder(os.path.join(stage, INTERFACE), others + own)


# The journal drawn for real: a parchment spread, the two text and number areas, the buttons and a
# picture per record key (records/NN for record NN - 1), each of its own colour. The pictures are laid
# out for the left page; the right page shows them moved across by the areas' distance. Key 7 (a record
# of one page) has no "t" layer, so its text starts 10 px below its picture. The text areas count from
# the back's corner but are drawn from the screen's, so the back fills the screen from its corner.
JOURNAL = "data.dat/gui/journal_final"
JOURNAL_BACK = ((0, 0, 1024, 768), (230, 215, 180))
JOURNAL_TEXT = {"text_left": (152, 124, 320, 400), "text_right": (552, 124, 320, 400)}
JOURNAL_NUMBERS = {"number_left": (272, 570, 80, 30), "number_right": (672, 570, 80, 30)}
JOURNAL_BUTTONS = {"close": ((862, 74, 36, 36), (170, 40, 40)), "arrow_left": ((132, 566, 60, 36), (60, 90, 140)),
                   "arrow_right": ((832, 566, 60, 36), (60, 90, 140))}
JOURNAL_PICTURE = (192, 134, 240, 120)
JOURNAL_PICTURE_TEXT = (152, 270, 320, 250)
JOURNAL_KEYS = range(1, 10)
JOURNAL_NO_TEXT_LAYER = {7}


def journal_picture_colour(key):
    return ((40 * key) % 200 + 40, (70 * key + 90) % 200 + 30, (110 * key + 20) % 200 + 40)


def journal_rows():
    rows = [("_back", *JOURNAL_BACK)]
    rows += [(n, r, lighter(JOURNAL_BACK[1])) for n, r in {**JOURNAL_TEXT, **JOURNAL_NUMBERS}.items()]
    for name, (rect, colour) in JOURNAL_BUTTONS.items():
        rows += [(f"buttons/{name}/in", rect, colour), (f"buttons/{name}/ac", rect, lighter(colour)),
                 (f"buttons/{name}/pr", rect, lighter(lighter(colour)))]
    rows += [(f"records/{k:02d}", JOURNAL_PICTURE, journal_picture_colour(k)) for k in JOURNAL_KEYS]
    rows += [(f"records/{k:02d}t", JOURNAL_PICTURE_TEXT, lighter(JOURNAL_BACK[1])) for k in JOURNAL_KEYS
             if k not in JOURNAL_NO_TEXT_LAYER]
    return rows


def journal_layout():
    """Where the journal shows its pages, for the playthrough: its back, the number areas, the buttons'
    middles, per record key the picture on a left and on a right page (2 px inside each), and the first
    line of a page's text below a picture with its "t" layer (a strip across its middle)."""
    inner = lambda r: [r[0] + 2, r[1] + 2, r[2] - 4, r[3] - 4]  # noqa: E731
    dx = JOURNAL_TEXT["text_right"][0] - JOURNAL_TEXT["text_left"][0]
    x, y, w, h = JOURNAL_PICTURE
    tx, ty, tw, _ = JOURNAL_PICTURE_TEXT
    return {"size": list(LOGICAL_SIZE), "back": {"rect": list(JOURNAL_BACK[0]), "colour": list(JOURNAL_BACK[1])},
            "numbers": {n: list(r) for n, r in JOURNAL_NUMBERS.items()},
            "pictures": {f"{k:02d}": {"left": inner((x, y, w, h)), "right": inner((x + dx, y, w, h)),
                                      "colour": list(journal_picture_colour(k))} for k in JOURNAL_KEYS},
            "points": {n: [r[0] + r[2] // 2, r[1] + r[3] // 2] for n, (r, _) in JOURNAL_BUTTONS.items()},
            "text": {"left": [tx + tw // 2 - 40, ty + 2, 80, 12], "right": [tx + dx + tw // 2 - 40, ty + 2, 80, 12]},
            "fade_updates": 34}


# The progress totem drawn for real: its back, the totem, ten tablets in two columns (1 to 5 on the
# left), the opening and closing frames in a strip above the artefact's place, and the artefacts.
TOTEM = "data.dat/gui/progress_final"
TOTEM_BACK = ((262, 40, 500, 640), (70, 50, 35))
TOTEM_CLOSE = ((712, 50, 36, 36), (170, 40, 40))
TOTEM_POLE = ((432, 120, 160, 440), (150, 130, 90))
TOTEM_SMALL = (482, 300, 60, 60)
TOTEM_BIG = (452, 250, 120, 120)
TOTEM_FRAMES = (452, 140, 120, 40)


def totem_tablet_rect(n):
    return (292 if n <= 5 else 672, 120 + (n - 1) % 5 * 100, 60, 60)


def totem_colour(i):
    return ((60 * i + 200) % 160 + 90, (45 * i + 180) % 160 + 90, (35 * i) % 100 + 20)


def totem_rows():
    rows = [("back", *TOTEM_BACK)]
    rect, colour = TOTEM_CLOSE
    rows += [("close/in", rect, colour), ("close/ac", rect, lighter(colour)), ("close/pr", rect, lighter(lighter(colour)))]
    rows.append(("artifact/artifact", *TOTEM_POLE))
    rows += [(f"artifact/small/{a}", TOTEM_SMALL, totem_colour(i)) for i, a in enumerate(story.TOTEM_ARTEFACTS)]
    rows.append(("artifact/zaplatka_items", (452, 570, 120, 20), (120, 100, 70)))
    rows += [(f"artifact/tablet_{n}", totem_tablet_rect(n), totem_colour(n - 1)) for n in range(1, 11)]
    rows += [(f"artifact/anim_open/frame_{n}", TOTEM_FRAMES, (100 + 15 * n, 80, 60)) for n in range(1, 8)]
    rows.append(("artifact/zaplatka_glow", (452, 184, 120, 12), (250, 230, 150)))
    rows += [(f"artifact/anim_close/frame_{n}", TOTEM_FRAMES, (100, 80 + 15 * n, 60)) for n in range(1, 7)]
    rows += [(f"big/{a}_big", TOTEM_BIG, lighter(totem_colour(i))) for i, a in enumerate(story.TOTEM_ARTEFACTS)]
    return rows


def totem_layout():
    """Where the totem window shows, for the playthrough: its back, each tablet lit (2 px inside), the
    point to drop an artefact on (on the back, clear of every picture), the rising artefact's middle
    and the close button's."""
    inner = lambda r: [r[0] + 2, r[1] + 2, r[2] - 4, r[3] - 4]  # noqa: E731
    x, y, w, h = TOTEM_SMALL
    cx, cy, cw, ch = TOTEM_CLOSE[0]
    return {"size": list(LOGICAL_SIZE), "back": {"rect": list(TOTEM_BACK[0]), "colour": list(TOTEM_BACK[1])},
            "tablets": {a.split("_")[1]: {"rect": inner(totem_tablet_rect(n + 1)), "colour": list(totem_colour(n))}
                        for n, a in enumerate(story.TOTEM_ARTEFACTS)},
            "points": {"drop": [380, 640], "artefact": [x + w // 2, y + h // 2], "close": [cx + cw // 2, cy + ch // 2]}}


def journal_first_lines(fonts, record):
    """The widths of the first lines of a record's first two pages as the journal writes them (its
    font, wrapped at the text layer's width): what the first spread shows of that record."""
    font = look.Font(os.path.join(fonts, JOURNAL_FONT + ".fnt"))
    _, first, further = JOURNAL_RECORDS[record]
    width = JOURNAL_PICTURE_TEXT[2]
    return {"left": font.width(font.lines(first, width)[0]), "right": font.width(font.lines(further[0], width)[0]),
            "top": JOURNAL_PICTURE_TEXT[1]}


def window_sets_docs_rows():
    return [
        "| journal pictures | gui/journal_final drawn for real instead of placeholders: the back filling the screen "
        f"from its corner, the text and number areas, the three buttons, records/01 to /{JOURNAL_KEYS[-1]:02d} "
        "each of its own colour with a \"t\" text layer below it (none for records/" +
        ", ".join(f"{k:02d}" for k in sorted(JOURNAL_NO_TEXT_LAYER)) + "), in layout.json `screens/journal` | the generator |",
        "| totem pictures | gui/progress_final drawn for real instead of placeholders: the back, the totem, ten tablets "
        "in two columns, the opening and closing frames in a strip above the artefact's place, the artefacts small "
        "and large, in layout.json `screens/totem` | the generator |",
        "| journal and totem players | demo/profiles/journal.xml: Emma on the beach after the cabin, records 1 and 2 "
        "(four journal pages), the artefact in the pool; demo/profiles/totem.xml: Finn at the pier hotel with the "
        "artefact in the pool and the totem opened, nothing set into it (not installed) | the generator |",
    ]


def write_window_sets(stage):
    write_layer_folder(os.path.join(stage, JOURNAL), journal_rows())
    write_layer_folder(os.path.join(stage, TOTEM), totem_rows())


def close_button_rect(field_rect):
    """Where a framed close-up's close button is drawn."""
    x, y, w, h = CLOSE_RECT
    fx, fy = CLOSE_MARGINS
    return [x + 2 * fx - 5 + field_rect[0] - 257, y + fy + 70 + field_rect[1] - 129, w, h]


def locked_telescope_screen():
    """The viewing platform's telescope minigame, whose close button its scene takes away: the lens,
    and the close-up's back where a framed close-up's close button would stand."""
    layers = {n: (r, c) for n, r, c in story.VIEWING_PLATFORM["layers"]}
    back, back_colour = layers["telescope_mg/back"]
    (lx, ly, lw, lh), lens_colour = layers["telescope_mg/lens"]
    bx, by, bw, bh = close_button_rect(back)
    # The close-up frame's opening is the desk's size, smaller than this back: drawn, the frame's right
    # and bottom bars would cross the back there.
    fx, fy = back[0] - FRAME_OFFSET[0] + FRAME_HOLE[0] + FRAME_HOLE[2], back[1] - FRAME_OFFSET[1] + FRAME_HOLE[1] + FRAME_HOLE[3]
    bar = FRAME_SIZE[0] - FRAME_HOLE[0] - FRAME_HOLE[2]
    return {"size": list(LOGICAL_SIZE), "scene": story.VIEWING_PLATFORM["name"], "field": "telescope_mg",
            "rects": {"lens": {"rect": [lx + 2, ly + 2, lw - 4, lh - 4], "colour": list(lens_colour)},
                      "no_close_button": {"rect": [bx + 2, by + 2, bw - 4, bh - 4], "colour": list(back_colour)},
                      "no_frame_right": {"rect": [fx + 2, ly, bar - 4, lh], "colour": list(back_colour)},
                      "no_frame_below": {"rect": [lx, fy + 2, lw, 20], "colour": list(back_colour)}},
            "views": {"locked": ["lens", "no_close_button", "no_frame_right", "no_frame_below"]},
            "points": {"close": [bx + bw // 2, by + bh // 2]}}


def closeup_screens():
    """The start scene as cvscene draws it: main with each item at its rectangle, and the desk open
    with its frame; each check rectangle keeps 2 px off its edges."""
    layers = {n: (r, c) for n, r, c, _, _ in CABIN_LAYERS}
    inner = lambda r: [r[0] + 2, r[1] + 2, r[2] - 4, r[3] - 4]  # noqa: E731
    main = {name: {"rect": inner(layers[name][0]), "colour": list(layers[name][1])}
            for name in ("main/chest", "main/box", "main/door", "main/lamp")}
    main["hidden_marker"] = {"rect": inner(layers["main/marker_hide"][0]), "colour": list(layers["main/bg"][1])}
    dx, dy, dw, dh = layers["desk/back"][0]
    fx, fy = dx - FRAME_OFFSET[0], dy - FRAME_OFFSET[1]
    fw, fh = FRAME_SIZE
    frame = {"rect": [fx, fy, fw, fh], "colour": list(FRAME_COLOUR)}
    desk = {name.replace("/", "_"): {"rect": inner(layers[name][0]), "colour": list(layers[name][1])}
            for name in ("desk/drawer", "desk/letter", "desk/inkpot")}
    desk["desk_back"] = {"rect": [dx + 2, dy + 2, 50, 50], "colour": list(layers["desk/back"][1])}
    desk["frame_top"] = {"rect": [fx + 2, fy + 2, fw - 4, FRAME_OFFSET[1] - 4], "colour": list(FRAME_COLOUR)}
    desk["frame_left"] = {"rect": [fx + 2, dy + 2, FRAME_OFFSET[0] - 4, dh - 4], "colour": list(FRAME_COLOUR)}
    bx, by, bw, bh = close_button_rect(layers["desk/back"][0])
    desk["close_button"] = {"rect": [bx + 2, by + 2, bw - 4, bh - 4], "colour": list(CLOSE_COLOURS["in"])}
    sx, sy, sw, sh = layers["cupboard/back"][0]
    cupboard = {"cupboard_jar": {"rect": inner(layers["cupboard/jar"][0]), "colour": list(layers["cupboard/jar"][1])},
                "cupboard_back": {"rect": [sx + 2, sy + 2, 40, 30], "colour": list(layers["cupboard/back"][1])},
                # No frame around a frameless close-up: the scene shows beside it.
                "beside_cupboard": {"rect": [sx - 28, sy + 60, 24, 40], "colour": list(layers["main/bg"][1])}}
    size = list(LOGICAL_SIZE)
    return {
        "cabin_main": {"size": size, "scene": "cabin_2048", "rects": main,
                       "points": {"box": [565, 465], "outside_desk": [20, 700]}},
        "cabin_desk": {"size": size, "scene": "cabin_2048", "field": "desk", "frame": frame, "rects": desk,
                       "points": {"letter": [600, 280], "close": [bx + bw // 2, by + bh // 2]}},
        "cabin_cupboard": {"size": size, "scene": "cabin_2048", "field": "cupboard", "rects": cupboard, "points": {}},
        "platform_telescope": locked_telescope_screen(),
        # A frameless field's skip button stays where the interface set puts it, moved by the margins.
        "cabin_puzzle": {"size": size, "scene": "cabin_2048", "field": "puzzle", "skip_seconds": PUZZLE_SKIP_SECONDS,
                         "points": {"skip": [CLOSE_RECT[0] + 2 * CLOSE_MARGINS[0] - 5 + CLOSE_RECT[2] // 2,
                                             CLOSE_RECT[1] + CLOSE_MARGINS[1] + 70 + CLOSE_RECT[3] // 2]},
                         "rects": {}},
    }


# [SECTION] The desk close-up: a clock that stands still until the player winds it with a click, then
# loops; the ticking wakes the cat, which then idles and now and then waves; a swinging pendulum
# whose swing ends with a chime, dust over the desk's back and a note written on a card. Frames
# are listed last first, as a layered picture holds them (the engine takes them in set order, which
# runs from the end of the list).
DESK_CLOCK_COLOURS = [(220, 60, 60), (220, 160, 40), (200, 210, 50), (60, 190, 80), (50, 120, 220),
                      (160, 70, 200)]
DESK_CLOCK_RECT = (620, 420, 64, 64)
DESK_CLOCK_FRAME_TIME = 0.1
DESK_PENDULUM = [(520, 350, 20, 80), (540, 346, 20, 84), (560, 350, 20, 80)]
DESK_CAT_IDLE = [(320, 340, 48, 40), (320, 342, 48, 38)]
DESK_CAT_WAVE = [(320, 320, 48, 60), (324, 316, 48, 64), (320, 320, 48, 60)]
DESK_CAT_COLOURS = {"idle": (90, 90, 90), "wave": (120, 120, 120)}
# The still clock's face and the sleeping cat, over their first frames.
DESK_CLOCK_STILL_COLOUR = (150, 150, 165)
DESK_CAT_ASLEEP_COLOUR = (60, 60, 75)
DESK_DUST_POINT = (700, 220)
# The desk's back, where the close-up's rectangle begins.
DESK_BACK = (300, 180)
DESK_NOTE_RECT = (360, 188, 175, 66)
DESK_NOTE_TEXT = "Back at noon, the key is under the clock"


def desk_layer_rows():
    """The desk's moving pictures, in the CABIN_LAYERS form, inside the desk's back and clear of its
    items."""
    rows = [(f"desk/clock/{i}", DESK_CLOCK_RECT, DESK_CLOCK_COLOURS[i - 1], "desk", "none")
             for i in range(len(DESK_CLOCK_COLOURS), 0, -1)]
    rows += [(f"desk/pendulum/{i}", DESK_PENDULUM[i - 1], (200, 180, 120), "desk", "none")
             for i in range(len(DESK_PENDULUM), 0, -1)]
    rows += [(f"desk/cat/idle/{i}", DESK_CAT_IDLE[i - 1], DESK_CAT_COLOURS["idle"], "desk", "none")
             for i in range(len(DESK_CAT_IDLE), 0, -1)]
    rows += [(f"desk/cat/wave/{i}", DESK_CAT_WAVE[i - 1], DESK_CAT_COLOURS["wave"], "desk", "none")
             for i in range(len(DESK_CAT_WAVE), 0, -1)]
    rows.append(("desk/note", DESK_NOTE_RECT, (240, 232, 205), "desk", "none"))
    rows.append(("desk/clock_still", DESK_CLOCK_RECT, DESK_CLOCK_STILL_COLOUR, "desk", "none"))
    rows.append(("desk/cat_asleep", DESK_CAT_IDLE[0], DESK_CAT_ASLEEP_COLOUR, "desk", "none"))
    return rows


def desk_items():
    """The desk's items in the CABIN_ITEMS form; a state layer's fifth entry is where the layer
    stands (the corner of its frames' union, the effect's point)."""
    index = {name: i for i, (name, _, _, _, _) in enumerate(CABIN_LAYERS)}

    def first(mask):  # the frame the engine meets first: the last listed
        return max((n for n in index if n.startswith(mask)), key=lambda n: index[n])

    def corner(*rects):
        return [min(r[0] for r in rects), min(r[1] for r in rects)]

    # A layer's animation starts when its state is entered, so the clock and the cat start in still
    # states and the wind enters their moving ones.
    return {
        "clock": ("still", "desk", [
            ("still", 'image="desk/clock_still" no_hint="1"', '<OnClick><SetState item="clock" new_state="ticking"/>'
             '<SetState item="cat" new_state="awake"/></OnClick>',
             [("desk/clock_still", "image", index["desk/clock_still"] * 100, "none")], "clock.still_OnClick", []),
            ("ticking", 'no_hint="1"', f'<Anim anim_mask="desk/clock/" loop="1" '
             f'anim_frame_time="{DESK_CLOCK_FRAME_TIME}"/>',
             [("desk/clock/", "anim", index[first("desk/clock/")] * 100, "hidden", list(DESK_CLOCK_RECT[:2]))],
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
        "cat": ("asleep", "desk", [
            ("asleep", 'image="desk/cat_asleep" no_hint="1"', "",
             [("desk/cat_asleep", "image", index["desk/cat_asleep"] * 100, "none")], "", []),
            ("awake", 'no_hint="1"', '<MultiAnim time1="1.5" time2="1"><AnimItem anim_mask="desk/cat/idle/" '
             'loop="1" anim_frame_time="0.4"/><AnimItem anim_mask="desk/cat/wave/" anim_frame_time="0.15"/>'
             '</MultiAnim>',
             [("desk/cat/idle/", "multianim", index[first("desk/cat/idle/")] * 100, "hidden",
               corner(*DESK_CAT_IDLE, *DESK_CAT_WAVE))],
             "", []),
            ("off", None, None, [], "", []),
        ]),
        "dust": ("normal", "desk", [
            ("normal", 'no_hint="1"', f'<Particles particles_name="dust" x="{DESK_DUST_POINT[0] - DESK_BACK[0]}" '
             f'y="{DESK_DUST_POINT[1] - DESK_BACK[1]}" align_layer="desk/back" insert_after="desk/back"/>',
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
    x, y, w, h = DESK_CLOCK_RECT
    return {"clock": {"rect": list(DESK_CLOCK_RECT), "colours": [list(c) for c in DESK_CLOCK_COLOURS],
                      "frame_time": DESK_CLOCK_FRAME_TIME, "still": list(DESK_CLOCK_STILL_COLOUR),
                      "wind": [x + w // 2, y + h // 2]},
            "cat": {"rects": [list(r) for r in DESK_CAT_IDLE + DESK_CAT_WAVE],
                    "colours": {k: list(c) for k, c in DESK_CAT_COLOURS.items()},
                    "asleep": list(DESK_CAT_ASLEEP_COLOUR)},
            "dust": {"point": list(DESK_DUST_POINT), "radius": 24},
            "note": {"rect": list(DESK_NOTE_RECT), "text": DESK_NOTE_TEXT, "font": "Cambria18BI"}}


# The dust over the desk: a glow of its own among the named effects.
DESK_DUST_EFFECT = ("dust", "E8E0C8", 8, 16, 12)
story.TEXTS.setdefault("TextLayers", {})["desk_note"] = DESK_NOTE_TEXT


CABIN_LAYERS += desk_layer_rows()
# The tutorial's further arrows (over the key in its close-up and over the door) and the centres of its
# three boxes, clear of what each step asks the player to click.
TUTORIAL_LAYERS = [
    ("main/tutor_arrow_key_hide", (498, 330, 24, 24), ARROW_COLOUR, "main", "hide"),
    ("main/tutor_arrow_door_hide", (768, 150, 24, 24), ARROW_COLOUR, "main", "hide"),
    # The key's box stands left of the close-up's close button, the door's left of the door.
    ("main/tutor_box_chest_hide", (300, 330, 16, 16), MARKER_COLOUR, "main", "hide"),
    ("main/tutor_box_key_hide", (430, 250, 16, 16), MARKER_COLOUR, "main", "hide"),
    ("main/tutor_box_door_hide", (470, 300, 16, 16), MARKER_COLOUR, "main", "hide"),
]
CABIN_LAYERS += TUTORIAL_LAYERS
CABIN_ITEMS.update(desk_items())


def cabin_item_xml(name):
    start, _, states = CABIN_ITEMS[name]
    body = "".join(f'<State name="{state}"{" " + attrs if attrs else ""}>{children}</State>'
                   for state, attrs, children, _, _, _ in states if attrs is not None)
    start_attr = f' start_state="{start}"' if start != "normal" else ""
    return f'<Item name="{name}"{start_attr}>{body}</Item>'


def cabin_scene_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<Scene ambient_sounds="cabin">'] + \
        [f"  {c}" for c in CABIN_CHILDREN]
    lines += [f"  {cabin_item_xml(n)}" for n, (_, field, _) in CABIN_ITEMS.items() if field == "main"]
    for field, mask, kind in CABIN_FIELDS:
        items = "".join(cabin_item_xml(n) for n, (_, f, _) in CABIN_ITEMS.items() if f == field and field != "main")
        attrs, children = FIELD_EXTRAS.get(field, ("", ""))
        body = items + children
        lines.append(f'  <Field name="{field}" mask="{mask}" type="{kind}"{attrs}>{body}</Field>'
                     if body else f'  <Field name="{field}" mask="{mask}" type="{kind}"{attrs}/>')
    lines.append("</Scene>")
    return "\n".join(lines) + "\n"


def cabin_layout():
    """What the scene loader must read from the start scene."""
    used = {l[0] for _, _, states in CABIN_ITEMS.values() for s in states for l in s[3]} | desk_claims()
    actions = ["OnEnter", "chest_rattle", "common_creak", *desk_end_groups()] + [g for _, _, states in CABIN_ITEMS.values() for s in states
                             for g in ([s[4]] if s[4] else []) + [u[2] for u in s[5]]]
    points, rects = story.item_marks({n: (r, c) for n, r, c, _, _ in CABIN_LAYERS}, {
        # Only pictures show their colour: a flip-book, an effect or a text draws something else.
        name: sorted([(s[0], [l[0] for l in s[3] if "exit" not in l[3] and l[1] in ("image", "sea")])
                      for s in states],
                     key=lambda sl: sl[0] != start) for name, (start, _, states) in CABIN_ITEMS.items()})
    return {
        "points": points, "rects": rects,
        "background": list(next(c for n, _, c, _, _ in CABIN_LAYERS if n == "main/bg")),
        "picture_set": CABIN,
        "outlines": outlines([(n, r, c) for n, r, c, _, _ in CABIN_LAYERS], CABIN),
        "layers": [{"name": n, "rect": list(r), "z": i * 100, "field": f, "flags": flags, "used": n in used}
                   for i, (n, r, _, f, flags) in enumerate(CABIN_LAYERS)],
        "items": {name: {"start": start, "field": field, "states": {
            s[0]: {"layers": [list(l) for l in s[3]], "click": s[4], "exit": any("exit" in l[3] for l in s[3]),
                   "uses": [list(u) for u in s[5]]} for s in states}}
            for name, (start, field, states) in CABIN_ITEMS.items()},
        "fields": [{"name": n, "mask": m} for n, m, _ in CABIN_FIELDS],
        "actions": sorted(actions),
        # The action types' own names join the list as their readers come.
        "actions_at_least": True,
        "events": {"enter": "OnEnter"},
        "popups": 1,
    }


# 5 x 7 block letters for the label, rows from the top.
GLYPHS = {
    # The comic's page numbers.
    "0": [".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."],
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": ["####.", "....#", "....#", ".###.", "....#", "....#", "####."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "5": ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    "6": [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    "7": ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    "8": [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
    "9": [".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."],
    "T": ["#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."],
    "E": ["#####", "#....", "#....", "####.", "#....", "#....", "#####"],
    "S": [".####", "#....", "#....", ".###.", "....#", "....#", "####."],
    "C": [".####", "#....", "#....", "#....", "#....", "#....", ".####"],
    "A": [".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
    "D": ["####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."],
    "V": ["#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."],
    "L": ["#....", "#....", "#....", "#....", "#....", "#....", "#####"],
    "M": ["#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"],
    "O": [".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."],
    " ": ["....."] * 7,
}


# [SECTION] Writers: pictures, the mesh scene, dialog effects, particles, sounds
# The mesh corner: a scene of two cards of one library, each with a flat picture; card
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


# The things of the scenes drawn as pictures of what they are, by their layer's leaf name: the kind of
# drawing (draw.thing) each gets. Every other layer (backs, the sea, markers) is flat.
THINGS = {"door": "door", "door_open": "door_open", "chest": "chest", "totem_chest": "chest", "box": "box",
          "lid": "lid", "lid_open": "lid_open", "shelf": "shelf", "table": "table", "floor": "floor", "rail": "rail",
          "key": "key", "lamp": "lamp", "lamp_light_light_light": "lamp_lit", "lamp_fly": "lamp", "ladder": "ladder",
          "ladder_hung": "ladder", "coin": "coin", "lens": "lens", "totem_sun": "sun", "amulet": "amulet",
          "artefact": "artefact", "idol": "idol", "crab": "crab", "keeper": "keeper", "shell": "shell",
          "shell_turned": "shell_turned", "feather": "feather", "rope1": "rope", "rope2": "rope", "path": "path",
          "bottle": "bottle", "telescope": "telescope", "totem": "totem", "hook": "hook", "drawer": "drawer",
          "letter": "letter", "inkpot": "inkpot", "jar": "jar", "window_fx": "window", "sparkle": "sparkle"}


# Pictures the pool shows fitted into its cells, where the playthrough looks at their middles: outlined
# only, without details (the key, and the lamp the list gives); the pool's own pictures of the carried
# artefact and amulet, which the pool shows to their edges, stay flat.
POOL_PICTURES = {"chest_closeup/key", story.HOG_SCENE + ":main/lamp", story.HOG_SCENE + ":main/lamp_fly"}


def thing_kind(name, folder=""):
    kind = THINGS.get(name.rsplit("/", 1)[-1]) if "/" in name and not name.startswith("inventory/") else None
    scene = os.path.basename(folder.replace(os.sep, "/"))
    if kind and (name in POOL_PICTURES or f"{scene}:{name}" in POOL_PICTURES or kind not in draw.DRAWERS):
        return "plain"
    return kind


# Interface pieces drawn as a fill within a border of 2 px, so that a button reads as a button: the
# buttons' pictures and the backs of the windows of these sets. (The main menu's pressed rim and the
# hint bottle's parts are looked at to their edges, so they stay flat.)
BORDERED_SETS = ("gui/interface_final", "gui/dialog_yes_no_final", "gui/tutorial", "gui/map_final",
                 "gui/journal_final", "gui/progress_final", "gui/qstdialog")
BORDER_WIDTH = 2


def bordered(folder, name):
    leaf = name.rsplit("/", 1)[-1]
    if not folder.replace(os.sep, "/").endswith(BORDERED_SETS) or name.startswith("int/hint/"):
        return False
    return leaf in ("in", "ac", "pr", "button", "back", "_back") or leaf.startswith("changemode_")


# The backs of the story's places, drawn as the room, the shore or the pier they are (and the table's
# shadow on the floor): (scene, layer).
PLACES = {("cabin_2048", "main/bg"): "cabin", ("cabin_2048", "main/_shadow"): "shadow",
          (story.HOG_SCENE, "main/bg"): "attic",
          ("beach_right_side", "main/bg"): "beach", ("beach_right_side", "main/water"): "sea",
          ("viewing_platform_final", "main/bg"): "platform", ("pir_hotel_final", "main/bg"): "pier"}


def drawn_image(name, w, h, colour, folder=""):
    """The drawing of a thing or a place, or None for a layer that is flat or drawn otherwise."""
    if bordered(folder, name) or name.rsplit("/", 1)[-1].startswith("tutor_arrow") or isinstance(colour, bytes):
        return None
    place = PLACES.get((os.path.basename(folder.replace(os.sep, "/")), name))
    if place:
        return draw.place_image(place, w, h, tuple(colour))
    kind = thing_kind(name, folder)
    return draw.thing_image(kind, w, h, tuple(colour)) if kind else None


def layer_pixels(name, w, h, colour, folder=""):
    """A layer's picture from its colour: a tutorial arrow is drawn as an arrow of that colour, a thing
    as a picture of itself with an outline, a place's back as the place, an interface piece with a
    border, anything else is flat."""
    if bordered(folder, name) and min(w, h) > 4 * BORDER_WIDTH:
        return draw.panel(w, h, colour, draw.outline_colour(colour), width=BORDER_WIDTH)
    if name.rsplit("/", 1)[-1].startswith("tutor_arrow"):
        return draw.arrow_down(w, h, colour)
    image = drawn_image(name, w, h, colour, folder)
    return image.tobytes() if image else flat(w, h, colour)


def outlines(layers, folder):
    """Where each drawn thing shows its outline: an upright strip of it, 2 px wide, in the outline's
    colour. layers: (name, rect, colour) rows of the picture set in folder."""
    out = {}
    for name, (x, y, w, h), colour in layers:
        kind = thing_kind(name, folder)
        strip = draw.outline_strip(kind, w, h, colour) if kind and not isinstance(colour, bytes) else None
        if strip:
            sx, sy, sw, sh = strip
            out[name] = {"rect": [x + sx, y + sy, sw, sh], "colour": list(draw.outline_colour(colour))}
    return out


def with_shares(checks, layers, folder):
    """Gives each check of a drawn thing's colour the part of its rectangle that the drawing leaves in
    that colour (less a margin for the screen's sampling), so that a picture with shading and details
    is still looked at for its own colour. checks: name -> {"rect", "colour"}; layers: (name, rect,
    colour) rows of the picture set in folder, bottom first."""
    for check in checks.values():
        if not isinstance(check.get("colour"), list) or "share" in check:
            continue
        cx, cy, cw, ch = check["rect"]
        for name, (x, y, w, h), colour in reversed(layers):
            image = drawn_image(name, w, h, colour, folder)
            if image and list(colour) == check["colour"] and \
                    x <= cx and y <= cy and cx + cw <= x + w and cy + ch <= y + h:
                share = draw.fill_share(image, colour, (cx - x, cy - y, cw, ch))
                if share < 0.1:
                    raise ValueError(f"{name}: its drawing leaves too little of its colour to be looked at")
                if share < 0.99:
                    check["share"] = math.floor(share * 90) / 100
                break
    return checks


def write_layer_folder(folder, layers):
    """A picture set as a folder: layers.xml and one PNG per layer, groups as subfolders."""
    lines = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "<Layers>"]
    for index, (name, (x, y, w, h), content) in enumerate(layers):
        target = os.path.join(folder, *name.split("/")) + ".png"
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            # A colour, or the picture's own RGBA pixels.
            f.write(png(w, h, content if isinstance(content, bytes) else layer_pixels(name, w, h, content, folder)))
        lines.append(f"  <Layer name=\"{name}\" x=\"{x}\" y=\"{y}\" width=\"{w}\" height=\"{h}\" "
                     f"opacity=\"255\" ind=\"{index}\"/>")
    lines.append("</Layers>")
    write_text(os.path.join(folder, "layers.xml"), "\n".join(lines) + "\n")


def write_png(path, w, h, content):
    """A picture file of a flat colour, or of its own RGBA pixels."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png(w, h, content if isinstance(content, bytes) else flat(w, h, content)))


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def write_tidelink_site(stage):
    """The cross-promotion site as the game ships it: the library installs it from here on the first
    start, with no network."""
    site_fixtures.write_site(os.path.join(stage, "tidelink"), GAME_ID, tidelink_site.files(GAME_ID, png))


# The remote site the playthrough's loopback service offers: the packaged site at revision 2 with
# one banner changed, which a second start installs and marks as new.
TIDELINK_CHANGED_BANNER = ("banner1@2x.png", (200, 30, 160))


def tidelink_remote_files():
    """The remote site's files as (name, revision, bytes)."""
    name, rgb = TIDELINK_CHANGED_BANNER
    out = []
    for file, _, data in tidelink_site.files(GAME_ID, png):
        if file == name:
            w, h, _ = tidelink_site.banner(1, 2)
            data = png(w, h, flat(w, h, rgb))
        out.append((file, 2 if file == name else 1, data))
    return out


def write_tidelink_remote(demo):
    """The remote site beside the layout, never in the bundle: a list and its files."""
    folder = os.path.join(demo, "tidelink_remote")
    shutil.rmtree(folder, ignore_errors=True)
    site_fixtures.write_site(folder, GAME_ID, tidelink_remote_files())


def tidelink_screen():
    """Where the more-games page draws on the logical screen (a 1024 x 768 viewport: UI scale 2, the
    "@2x" skin): the grip at the bottom, centred, shifted and aligned as the configuration says, its
    foot past the lower edge by the skin's overlap; a strip of its face left of its caption; the "new"
    marker centred a tenth in from the grip's top right; the remote site of the playthrough's service."""
    scale = 2
    sw, sh = LOGICAL_SIZE
    config = dict(tidelink_site.CONFIG)
    rects = tidelink_site.skin_rects(scale)
    _, _, gw, gh = rects["grip"]
    overlap = tidelink_site.BASE_METRICS[7] * scale
    x = (sw - gw) // 2 + scale * int(config["ui.grip.shift"]) + int(config["ui.grip.align"]) * sw // 2
    y = sh - gh + overlap
    cx, cy = x + gw * 9 // 10, y + gh // 10
    # The menu's buttons lie above the pages: what shows of the grip is below the lowest button over it.
    shown = max([by + bh for _, (bx, by, bw, bh) in MENU_BUTTONS if bx < x + gw and x < bx + bw and by + bh > y],
                default=y)
    name, rgb = TIDELINK_CHANGED_BANNER
    return {"size": [sw, sh], "grip": [x, y, gw, sh - y],
            "rects": {"grip": {"rect": [x + 4, shown + 2, 8, sh - shown - 4], "colour": list(tidelink_site.GRIP_RGB)},
                      # The marker's top, above the button; below the "!" and inside its ring.
                      "new_marker": {"rect": [cx - 6, cy - 24, 6, 5], "colour": list(tidelink_site.MARKER_RGB)}},
            "points": {"grip": [x + gw // 4, (shown + sh) // 2]},
            "views": {"closed": ["grip"], "updated": ["grip", "new_marker"]},
            "banners": {str(n): list(rgb) for n, rgb in tidelink_site.BANNER_RGB.items()},
            "remote": {"folder": "tidelink_remote", "revision": 2, "changed": name, "colour": list(rgb)}}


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
# The question dialog stands centred: its effects slide and fade it at its own corner, since an
# animation places the dialog's layer where its channels say.
QUESTION_SHOW = "data.dat/gui/effects/question_show"
QUESTION_HIDE = "data.dat/gui/effects/question_hide"


def write_dialog_effects(stage):
    """The show and hide animations of StartDialog and data/game.xml naming them."""
    show = lwscene.SceneObject("dialog", channels={
        lwscene.POS_Y: lwscene.linear((0.0, DIALOG_SHOW_FROM_Y), (DIALOG_SHOW_SECONDS, 0.0)),
        lwscene.DISSOLVE: lwscene.linear((0.0, 1.0), (DIALOG_SHOW_SECONDS, 0.0))})
    hide = lwscene.SceneObject("dialog", channels={
        lwscene.DISSOLVE: lwscene.linear((0.0, 0.0), (DIALOG_HIDE_SECONDS, 1.0))})
    qw, qh = next(rect for name, rect, _ in QUESTION_LAYERS if name == "back")[2:]
    qx, qy = (LOGICAL_SIZE[0] - qw) // 2, (LOGICAL_SIZE[1] - qh) // 2
    question_show = lwscene.SceneObject("dialog", channels={
        lwscene.POS_X: lwscene.constant(float(qx)),
        lwscene.POS_Y: lwscene.linear((0.0, qy + DIALOG_SHOW_FROM_Y), (DIALOG_SHOW_SECONDS, float(qy))),
        lwscene.DISSOLVE: lwscene.linear((0.0, 1.0), (DIALOG_SHOW_SECONDS, 0.0))})
    question_hide = lwscene.SceneObject("dialog", channels={
        lwscene.POS_X: lwscene.constant(float(qx)), lwscene.POS_Y: lwscene.constant(float(qy)),
        lwscene.DISSOLVE: lwscene.linear((0.0, 0.0), (DIALOG_HIDE_SECONDS, 1.0))})
    for path, seconds, obj in ((DIALOG_SHOW, DIALOG_SHOW_SECONDS, show), (DIALOG_HIDE, DIALOG_HIDE_SECONDS, hide),
                               (QUESTION_SHOW, DIALOG_SHOW_SECONDS, question_show),
                               (QUESTION_HIDE, DIALOG_HIDE_SECONDS, question_hide)):
        target = os.path.join(stage, path + ".scn")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(lwscene.scene_bytes(os.path.basename(path), 0.0, seconds, [obj]))
    write_text(os.path.join(stage, "data", "game.xml"), f"""<?xml version="1.0" encoding="UTF-8"?>
<Game>
  <DialogEffects>
    <Data>
      <Anim name="StartDialogSlide" show_anim_data="{DIALOG_SHOW}.scn" hide_anim_data="{DIALOG_HIDE}.scn" preload="1"/>
      <Anim name="QuestionSlide" show_anim_data="{QUESTION_SHOW}.scn" hide_anim_data="{QUESTION_HIDE}.scn" preload="1"/>
    </Data>
    <Dialogs>
      <StartDialog effects="StartDialogSlide"/>
      <DialogYesNo effects="QuestionSlide"/>
    </Dialogs>
  </DialogEffects>
</Game>
""")


# The effects the game asks for by name: a looping glow each, told apart by colour and size. The hint
# is the halo that marks a spot.
FX_EFFECTS = [("hint", "FFE890", 32, 56, 40), ("hint_active", "FFB040", 40, 64, 48),
              ("totem", "F0D060", 48, 80, 56), ("flash_book", "FFFFFF", 24, 72, 24),
              ("arrow_over", "90E0FF", 16, 32, 24), ("bottle", "60C0A0", 24, 40, 32),
              ("h_pool", "E0A0FF", 24, 48, 32), ("hog_map", "FF9090", 24, 40, 32),
              ("startopen1", "A0FFA0", 32, 64, 40), ("startopen2", "A0A0FF", 32, 64, 40),
              ("eye", "FFFFA0", 16, 40, 24),
              # The main menu's: smoke over the volcano, a splash, the wandering and flickering lights, fog.
              ("vol_2", "B0B0B0", 12, 20, 16), ("water_1", "E0F4FF", 16, 28, 20), ("light_aw_1", "FFF0B0", 12, 20, 12),
              ("light_aw_2", "FFE0A0", 12, 20, 12), ("fog_1", "C0C8C8", 16, 24, 20), ("light_1", "FFD070", 8, 14, 8),
              ("light_2", "FFC060", 10, 18, 10)]
FX_EFFECTS.append(DESK_DUST_EFFECT)
FX_EFFECTS += minigames_room3.FX_EFFECTS


def fx_ptc():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<effects version="1" name="fx">',
             '  <atlas file="fx_atlas.png" width="64" height="64"/>']
    for seed, (name, rgb, start, middle, end) in enumerate(FX_EFFECTS, 5):
        lines += [
            f'  <emitter name="{name}" duration="2000" interval1="1000" loop="1" seed="{seed}">',
            '    <particles name="halo" atlas="0" blend="add" max="16" rate="6" life="2000" life_var="200"',
            '               speed="6" spread="360" size_var="0.1">',
            '      <frame x="0" y="32" w="64" h="32"/>',
            f'      <size t="0" v="{start}"/>', f'      <size t="0.5" v="{middle}"/>', f'      <size t="1" v="{end}"/>',
            f'      <color t="0" argb="00{rgb}"/>', f'      <color t="0.5" argb="C0{rgb}"/>',
            f'      <color t="1" argb="00{rgb}"/>',
            '    </particles>', '  </emitter>']
    return "\n".join(lines + ["</effects>", ""])


def write_sound(stage, cvsoundgen, path, args):
    target = os.path.join(stage, path)
    os.makedirs(os.path.dirname(target), exist_ok=True)
    run(cvsoundgen, [target, *args], path)


# The sound demo: the menu track, the chapters' tracks (the map's clusters 1 to 4; cluster 1 plays two
# in turn) and an ambient theme of two chirps, each known by its pitch. Every pitch is a multiple of
# 10 Hz, so it fills the recording's 100 ms windows with whole periods.
MUSIC_TRACKS = [("menu", "data.dat/music/track_menu.ogg", 440), ("cluster1_1", "data.dat/music/cluster1_1.ogg", 520),
                ("cluster1_2", "data.dat/music/cluster1_2.ogg", 580),
                ("cluster2_1", "data.dat/music/cluster2_1.ogg", 620),
                ("cluster3_1", "data.dat/music/cluster3_1.ogg", 700),
                ("cluster4_1", "data.dat/music/cluster4_1.ogg", 760)]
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
    lines.append("  </Theme>")
    # The story scenes' themes (their ambient_sounds), slower chirps of the same two sounds.
    for theme in story.AMBIENT_THEMES:
        lines.append(f'  <Theme name="{theme}">')
        lines += [f"    <{key}>{value}</{key}>" for key, value in {**AMBIENT_PARAMS, "Pause": "2/4"}.items()]
        lines += [f"    <Sound><File>{name}</File></Sound>" for name, _ in CHIRPS]
        lines.append("  </Theme>")
    lines += ["</AmbientSound>", ""]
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


# [SECTION] What the player sees: the table the look checks (look.py) read with the tree

WHITE = (255, 255, 255)
# The list's colour for a find named in the scene ("in"), as the game draws it.
LIST_IN_COLOUR = (57, 160, 255)
# The list's eight places: the game writes place j centred at (300 + 145 (j % 4), 685 + 35 (j / 4)), and
# "everything found" centred on (518, 719).
LIST_PLACES = [(300 + 145 * (j % 4), 685 + 35 * (j // 4)) for j in range(8)]
LIST_DONE = (518, 719)
# A name of the 21 characters the name question takes.
LONGEST_NAME = "Wilhelmina Rosenkranz"
# The fonts of the game's font slots the texts below are drawn in.
BUTTON_FONT = "Garamond26B"
LIST_FONT = "Franklin18"
MESSAGE_FONT = "Arial16"
NOTICE_FONT = "Arial24"
JOURNAL_FONT = "Cambria18BI"
JOURNAL_INK = (83, 44, 51)


def _set(path):
    return path[len("data.dat/"):] if path.startswith("data.dat/") else path


def _states(folder, *names):
    return [("picture", "data.dat/" + _set(folder), n) for n in names]


def look_texts():
    """Every text the demo shows: its ids, font, colours, the pictures it is drawn over and what it must
    fit (a layer's width, or a width; with "lines", the lines of its box)."""
    interface = INTERFACE
    texts = [
        {"name": "tutorial text", "ids": [f"Tutorial/{k}" for k in ("cabin_chest", "cabin_key", "cabin_door",
                                                                    "beach_artefact")],
         "font": BUTTON_FONT, "colours": [WHITE], "over": _states(TUTORIAL_BOX, "_back"),
         "fit": (TUTORIAL_BOX, "text"), "lines": 2},
        {"name": "tutorial skip label", "ids": ["Tutorial/SkipTutorial"], "font": BUTTON_FONT, "colours": [WHITE],
         "over": _states(TUTORIAL_BOX, "_back"), "fit": (TUTORIAL_BOX, "skip_rect")},
        {"name": "tutorial question", "ids": ["Tutorial/start"], "colours": [WHITE],
         "over": _states(TUTORIAL_QUESTION, "back")},
        {"name": "tutorial question buttons", "ids": ["Interface/yes", "Interface/no"], "font": BUTTON_FONT,
         "colours": [WHITE], "over": _states(TUTORIAL_QUESTION, *(f"{b}/changemode_{k}" for b in ("yes", "no")
                                                                  for k in ("in", "ac", "pr"))),
         "fit": (TUTORIAL_QUESTION, "yes/changemode_in")},
        {"name": "question", "ids": ["Interface/GameComplete", "Interface/ExitCaption", "Interface/CreatePlayer"],
         "colours": [WHITE], "over": _states(QUESTION_DIALOG, "back")},
        {"name": "question buttons", "ids": ["Interface/yes", "Interface/no", "Interface/ok"], "font": BUTTON_FONT,
         "colours": [WHITE], "over": _states(QUESTION_DIALOG, *(f"{b}/changemode_{k}" for b in ("yes", "no")
                                                                for k in ("in", "ac", "pr"))),
         "fit": (QUESTION_DIALOG, "yes/changemode_in")},
        {"name": "typed name", "ids": [], "colours": [WHITE], "over": _states(QUESTION_DIALOG, "profile_text")},
        {"name": "main menu buttons", "ids": ["Interface/MainMenuPlay", "Interface/MainMenuBonus",
                                              "Interface/MainMenuExit", "Interface/MainMenuOptions",
                                              "Interface/MainMenuWelcome", "Interface/MainMenuWelcomeGuest"], "font": BUTTON_FONT, "colours": [WHITE],
         "over": _states(MAIN_MENU, *(f"{b}_{k}" for b, _ in MENU_BUTTONS for k in ("in", "ac"))),
         "fit": (MAIN_MENU, "play_ac")},
        {"name": "list", "ids": [f"Hog/{k}" for k in story.hog_texts()], "colours": [WHITE, LIST_IN_COLOUR],
         "over": _states(interface, "int/items/paper_back")},
        {"name": "minigame instruction", "ids": [f"PermanentTutor/{k}" for k in story.TEXTS["PermanentTutor"]],
         "font": MESSAGE_FONT, "colours": [WHITE], "over": _states(interface, "int/items/paper_back"),
         "fit": (interface, "int/items/paper_back"), "margin": 40, "lines": 3},
        {"name": "map legend", "ids": ["Interface/gear_legend", "Interface/hog_legend"], "font": LIST_FONT,
         "colours": [WHITE], "over": _states("data.dat/gui/map_final", "back"), "fit": ("data.dat/gui/map_final", "text1")},
        {"name": "map notice", "ids": ["Interface/unload_data"], "font": NOTICE_FONT, "colours": [WHITE],
         "over": _states("data.dat/gui/map_final", "back"), "fit": ("data.dat/gui/map_final", "back")},
        {"name": "journal", "ids": [f"book_new/{k}" for k in sorted(story.TEXTS["book_new"])], "colours": [JOURNAL_INK],
         "over": _states(JOURNAL, "_back")},
        {"name": "talk", "ids": [f"Dialog/{k}" for k in sorted(story.TEXTS["Dialog"])], "colours": [WHITE],
         "over": _states(DIALOGUE, "back")},
        {"name": "subtitles", "ids": [f"Subtitles/{k}" for k in story.TEXTS["Subtitles"]], "font": NOTICE_FONT,
         "colours": [story.SUBTITLE_COLOUR], "fit": story.SUBTITLE_BOX[2], "lines": 2,
         "over": [("colour", story.decoded(c)) for c in story.VIDEO_COLOURS]},
        # Half-bright until the pointer is on it.
        {"name": "video skip caption", "ids": ["Interface/FieldSkip"], "font": BUTTON_FONT, "colours": [WHITE],
         "alpha": 0.5, "over": [("colour", story.decoded(c)) for c in story.VIDEO_COLOURS]},
        {"name": "message bubbles", "ids": [f"MsgBubble/{k}" for k in sorted(story.TEXTS["MsgBubble"])],
         "font": NOTICE_FONT, "colours": [WHITE], "fit": LOGICAL_SIZE[0] - 2 * BANNER_MARGIN,
         "over": [("shaded", f"data.dat/scenes/{n}", "main/bg", BANNER_SHADE) for n in story.STORY_SCENES]},
    ]
    for button, prefix, normal, _, _ in BOARD_BUTTONS:
        caption = {"menu": "IngameMenu", "restart": "RestartButton", "skip": "SkipButton"}.get(button)
        if caption:
            texts.append({"name": f"board {button} caption", "ids": [f"Interface/{caption}"], "font": BUTTON_FONT,
                          "colours": [WHITE], "over": _states(interface, *(prefix + k for k in (normal, "ac", "pr"))),
                          "fit": (interface, prefix + normal)})
    return texts


def list_boxes(tree):
    """The boxes of the list's eight places and of its "everything found", each as wide as the widest
    text the list can put there in any language."""
    font = tree["font"](LIST_FONT)
    if font is None:
        return {}
    widest, done = 0, 0
    for texts in tree["languages"].values():
        for tag, items in story.HOG_FINDS:
            name = texts.get(("Hog", f"{story.HOG_SCENE}_{story.HOG_LIST}_{tag}"), "")
            widest = max(widest, font.width(f"{len(items)} x {name}" if len(items) > 1 else name))
        done = max(done, font.width(texts.get(("Hog", f"{story.HOG_SCENE}_{story.HOG_LIST}"), "")))
    h = font.line_height
    boxes = {f"place {j}": (x - widest // 2, y, widest, h) for j, (x, y) in enumerate(LIST_PLACES)}
    boxes["everything found"] = (LIST_DONE[0] - done // 2, LIST_DONE[1] - h // 2, done, h)
    return boxes


def _board_rect(sets, layer):
    rect = sets.rect(INTERFACE, layer)
    return None if rect is None else (rect[0] + BOARD_OFFSET, rect[1], rect[2], rect[3])


def look_board_buttons(sets):
    out = {b: _board_rect(sets, prefix + normal) for b, prefix, normal, _, _ in BOARD_BUTTONS}
    out["hint"] = _board_rect(sets, "int/hint/back")
    return {b: r for b, r in out.items() if r is not None}


def look_tutorial_steps(sets):
    """Each cabin tutorial step's box (the back centred on its centre marker's corner) and, for a step
    into a close-up, that close-up's close button."""
    back = sets.rect(TUTORIAL_BOX, "_back")
    out = []
    for step, marker in TUTORIAL_CENTRES.items():
        corner = sets.rect(CABIN, marker)
        if back is None or corner is None:
            continue
        box = (corner[0] - back[2] // 2, corner[1] - back[3] // 2, back[2], back[3])
        field = CABIN_ITEMS[step][1]
        field_back = sets.rect(CABIN, f"{field}/back") if field != "main" else None
        out.append({"name": step, "box": box, "close": tuple(close_button_rect(field_back)) if field_back else None})
    return out


def look_instruction_panels(sets):
    panel = _board_rect(sets, "int/minigame_back")
    out = [("the telescope", panel, sets.rect("data.dat/scenes/" + story.VIEWING_PLATFORM["name"], "telescope_mg/back")),
           ("the cabin's puzzle", panel, sets.rect(CABIN, "puzzle/back"))]
    return out


def look_frame(sets):
    def frame_of(back):
        frame = sets.rect(INTERFACE, "closeup_frame/frame")
        w, h = (frame[2], frame[3]) if frame else FRAME_SIZE
        return (back[0] - FRAME_OFFSET[0], back[1] - FRAME_OFFSET[1], w, h)
    return frame_of


def look_table(sets=None):
    """The look checks' table; functions take the tree's layer rectangles."""
    return {
        "texts": look_texts(),
        "samples": [{"name": "the name question's field", "text": LONGEST_NAME, "font": BUTTON_FONT,
                     "fit": (QUESTION_DIALOG, "profile_text")}],
        "closeups": [{"set": CABIN, "back": f"{field}/back", "frame_of": None}
                     for field, _, kind in CABIN_FIELDS if kind == "closeup" and FIELD_EXTRAS.get(field, ("",))[0] == ""],
        "board": {"paper": lambda s: _board_rect(s, "int/items/paper_back"), "buttons": look_board_buttons},
        "list_slots": list_boxes,
        "tutorial_steps": look_tutorial_steps,
        "instruction_panels": look_instruction_panels,
        "frame": look_frame,
        "cursors": [{"path": f"data.dat/images/cursor_{n}", "size": [CURSOR_SIZE, CURSOR_SIZE],
                     "hot_spot": [CURSOR_SIZE // 2, CURSOR_SIZE // 2], "kind": "centre" if n == "magn" else "tip"}
                    for n in CURSOR_PICTURES],
    }


# [SECTION] Building the stage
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
    run(tool("cvtheoraenc"), [video, "--size", "682x384", "--frames", "50", "--fps", "25/1", "--pattern", story.VIDEO_PATTERN,
                              "--quality", "32"], "data.dat/video/01_Intro.ogv")

    write_sound(stage, tool("cvsoundgen"), "data.dat/sound/buttonPress.ogg", ["--chord", "660,990", "--seconds", "0.15"])
    sound = write_sound_demo(stage, tool("cvsoundgen"))

    fx = os.path.join(stage, "data.dat", "fx")
    os.makedirs(fx)
    write_text(os.path.join(fx, "fx.ptc"), fx_ptc())
    run(os.path.join(ROOT, "tools", "fx_atlas.sh"), [os.path.join(fx, "fx_atlas.png")], "data.dat/fx/fx_atlas.png")

    os.makedirs(os.path.join(stage, "data.dat", "gui"))
    card_rects, card_points = write_test_card(os.path.join(stage, TEST_CARD + ".psd"))
    write_layer_folder(os.path.join(stage, COLOUR_BARS), [(n, r, c) for n, r, c in BARS])
    write_layer_folder(os.path.join(stage, MAIN_MENU), main_menu_layers())
    mesh_screens = write_mesh_scene(stage)
    write_layer_folder(os.path.join(stage, CABIN), [(n, r, c) for n, r, c, _, _ in CABIN_LAYERS])
    write_text(os.path.join(stage, CABIN + ".xml"), cabin_scene_xml())
    write_dialog_effects(stage)
    write_interface_set(stage)
    write_window_sets(stage)
    tutorial = tutorial_screens(stage)

    story.TEXTS["Interface"].update(QUESTION_TEXTS)
    story.TEXTS["Interface"].update(MENU_TEXTS)
    story.TEXTS.setdefault("Comix", {}).update(COMIX_TEXTS)
    for section, texts in dialogs.TEXTS.items():
        story.TEXTS[section].update(texts)
    dialog_screens = dialogs.write_sets(stage, write_layer_folder)
    story.TEXTS["Hint"].update(media.HINT_TEXTS)
    story.TEXTS["Hint"].update(CLOSEUP_HINTS)
    story.TEXTS["Hint"].update(minigames.HINTS)
    story.TEXTS["Hint"].update(minigames2.HINTS)
    story.TEXTS["Hint"].update(minigames_room3.HINTS)
    # The plain minigame's standing text, keyed by its type.
    story.TEXTS["PermanentTutor"]["minigame"] = "Solve the puzzle, or skip it when the button is full."
    story.TEXTS["PermanentTutor"].update(minigames.TEXTS)
    story.TEXTS["PermanentTutor"].update(minigames2.TEXTS)
    story.TEXTS["PermanentTutor"].update(minigames_room3.TEXTS)
    add_journal_texts()
    story_layout, story_scenes = story.write_story(stage, run, tools, write_layer_folder, write_text, write_png)
    media_layout = media.write_media(stage, run, tools, write_layer_folder, write_text)
    write_tidelink_site(stage)

    sw, sh = LOGICAL_SIZE
    layout = {
        "logical_size": [sw, sh],
        "sound": sound,
        "screens": {
            # What the game shows first: the main menu.
            "main_menu": main_menu_screen(),
            "test_card": {"size": [sw, sh], "picture_set": TEST_CARD + ".psd", "rects": card_rects,
                          "points": card_points},
            "colour_bars": {"size": [192, 96], "picture_set": COLOUR_BARS,
                            "rects": {n.split("/")[1]: {"rect": list(r), "colour": list(c)} for n, r, c in BARS},
                            "points": {}},
            **mesh_screens,
            "demo_layers": write_demo_layers(stage),
            "desk": desk_screen(),
            "question_dialog": question_dialog_screen(stage),
            # The cross-promotion pages over the main menu.
            "tidelink": tidelink_screen(),
            "profiles": profiles_screen(stage),
            "comix": comix_screen(stage),
            **dialog_screens,
            **tutorial,
            **closeup_screens(),
            # The chapter map over the scene, opened by the board's map button; its notice's width in its
            # font, so that a picture tells the text by its length.
            "map": dict(story.map_layout(), notice_width=look.Font(os.path.join(fonts, NOTICE_FONT + ".fnt")).width(
                story.TEXTS["Interface"]["unload_data"])),
            # The journal and the progress totem, opened by the board's journal and chest buttons.
            "journal": dict(journal_layout(), record_1=journal_first_lines(fonts, 1)),
            "totem": totem_layout(),
        },
        "story": story_layout,
        # The videos' colours a second, as the game shows them.
        "video_colours": [list(story.decoded(c)) for c in story.VIDEO_COLOURS],
        "media": media_layout,
        "game_shell": write_game_shell(stage),
        "board": board_layout(),
        "pool": pool_layout(),
        # The puzzle room's scripted start: the chip swap's seed and the drags that sort its board.
        "minigames": {"chip_seed": minigames.CHIP_SEED, "chip_drags": minigames.chip_solution(),
                      "cash_drags": minigames.CASH_SOLUTION},
        "minigames_2": minigames2.layout(),
        # The third puzzle room's: the safe's turns, the scales' turns checked on the board's model, the
        # statues' seed and the drags that sort them.
        "minigames_room3": {"safe_turns": minigames_room3.safe_script(), "safe_marks": minigames_room3.safe_marks(),
                            "scales_turns": minigames_room3.scales_solution(),
                            "statue_seed": minigames_room3.STATUE_SEED,
                            "statue_drags": minigames_room3.statue_solution(),
                            "statue_marks": minigames_room3.statue_marks()},
        "scenes": {"cabin_2048": cabin_layout(),
                   **{n: dict(l, outlines=outlines(next(s["layers"] for s in story.SCENES if s["name"] == n),
                                                   "data.dat/scenes/" + n))
                      for n, l in story_scenes.items()}},
    }
    sets = {"cabin_2048": (CABIN, [(n, r, c) for n, r, c, _, _ in CABIN_LAYERS]),
            **{s["name"]: ("data.dat/scenes/" + s["name"], s["layers"]) for s in story.SCENES}}
    for name, scene in layout["scenes"].items():
        for checks in (scene.get("rects", {}), scene.get("state_marks", {})) if name in sets else ():
            with_shares(checks, sets[name][1], sets[name][0])
    # The finds of the list, moved or fitted into the pool, are looked at where they keep their colour.
    hog_folder, hog_layers = sets[story.HOG_SCENE]
    layout["scenes"][story.HOG_SCENE]["cores"] = {
        name.split("/")[-1]: list(draw.core(image, colour)) for name, (_, _, w, h), colour in hog_layers
        for image in [drawn_image(name, w, h, colour, hog_folder)]
        if image and thing_kind(name, hog_folder) and draw.core(image, colour)}
    for screen in layout["screens"].values():
        if isinstance(screen, dict) and screen.get("scene") in sets and isinstance(screen.get("rects"), dict):
            with_shares(screen["rects"], sets[screen["scene"]][1], sets[screen["scene"]][0])
    return layout


# [SECTION] The game's own cursor and the player who uses it

# The seven cursor pictures (field order of the game's cursor). The game draws a cursor at half size
# moved by (-50, -50), so a 200 x 200 picture has its hot spot at its centre: the arrows' tip, the
# magnifier's lens. Each arrow has its own fill colour; "body" is a rectangle of the picture inside
# the arrow's fill.
CURSOR_SIZE = 200
CURSOR_ARROWS = {"arrow": (245, 245, 240), "ac1": (250, 210, 90), "ac2": (250, 170, 60), "door": (120, 220, 120),
                 "item": (120, 190, 250), "red": (230, 60, 50)}
CURSOR_PICTURES = ["arrow", "ac1", "ac2", "door", "item", "magn", "red"]
CURSOR_BODY = (102, 122, 14, 24)
CURSOR_MAGNIFIER = {"glass": (170, 210, 230), "rim": (60, 50, 40), "handle": (120, 80, 40)}


def cursor_pixels(name):
    if name == "magn":
        return draw.cursor_magnifier(CURSOR_SIZE, **CURSOR_MAGNIFIER)
    return draw.cursor_arrow(CURSOR_SIZE, CURSOR_ARROWS[name])


def write_game_shell(stage):
    """The cursor pictures (in place of any placeholder); returns their layout: each picture's size,
    hot spot and the arrows' fill, and how the game draws them (half size, 50 logical pixels up-left
    of the pointer)."""
    pictures = {}
    for name in CURSOR_PICTURES:
        path = os.path.join(stage, "data.dat", "images", f"cursor_{name}.png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png(CURSOR_SIZE, CURSOR_SIZE, cursor_pixels(name)))
        pictures[name] = {"path": f"data.dat/images/cursor_{name}", "size": [CURSOR_SIZE, CURSOR_SIZE],
                          "hot_spot": [CURSOR_SIZE // 2, CURSOR_SIZE // 2], "kind": "centre" if name == "magn" else "tip"}
        if name in CURSOR_ARROWS:
            pictures[name]["body"] = {"rect": list(CURSOR_BODY), "colour": list(CURSOR_ARROWS[name])}
    return {"cursor": {"pictures": pictures, "scale": 0.5, "offset": [-50, -50]}}


def game_shell_docs_rows():
    return [
        "| cursor pictures | " + ", ".join(f"images/cursor_{n}" for n in CURSOR_PICTURES) +
        f" ({CURSOR_SIZE} x {CURSOR_SIZE}, drawn arrows of their own colours with the tip at the centre and a "
        "magnifier whose lens is centred, since the game draws a cursor at half size 50 px up-left of the "
        "pointer; in layout.json `game_shell/cursor`) | the generator |",
        "| player with the game's cursor | demo/profiles/custom_cursor.xml: the six players, the current one "
        "with \"CustomCursor\" = \"1\" (not installed) | the generator |",
    ]


def write_cursor_sample(demo):
    """<demo>/profiles/custom_cursor.xml: the six players, the current one with the game's cursor on."""
    current, players = SAMPLE_PLAYERS["six_players"]
    players = {name: {section: dict(values) for section, values in sections.items()}
               for name, sections in players.items()}
    players[current]["Main"]["CustomCursor"] = "1"
    write_text(os.path.join(demo, "profiles", "custom_cursor.xml"), profiles_xml(current, players))


# [SECTION] Journal texts

# The journal's texts by the rule of the names table's journal row (NAMES). (record: heading, first
# page, further pages)
JOURNAL_RECORDS = {
    1: ("The cabin", "The key was in grandfather's chest.", ["It fits the cabin door."]),
    2: ("The beach", "Something old was buried in the sand.", ["An artefact lay in the sand of the beach."]),
    3: ("The pier", "Lights over the water at night.", ["A signal flashed from the hotel pier."]),
    4: ("The keeper", "He knew the path through the jungle.", ["The keeper showed me the way."]),
    5: ("The ladder", "It was long enough at last.", ["The ladder reached the hook."]),
    6: ("The idol", "The journey's end.", ["The jungle idol. The journey ends here."]),
    8: ("The sun tablet", "The totem took the sun artefact and gave back an amulet.", ["The sun tablet is lit."]),
}
# Counted only: the pages key r's texts give record r, shown as record r - 1's further pages when that
# record exists.
JOURNAL_COUNTED = {1: ["The key was in grandfather's chest.", "It fits the cabin door."],
                   8: ["The sun tablet is lit."]}


def journal_texts():
    texts = {}
    for record, (heading, first, further) in JOURNAL_RECORDS.items():
        key = record + 1
        texts[f"head{key:02d}"] = heading
        texts[f"rec{key:02d}"] = first
        for n, page in enumerate(further, 1):
            texts[f"rec{key:02d}_{n}"] = page
    for key, pages in JOURNAL_COUNTED.items():
        for n, page in enumerate(pages, 1):
            texts.setdefault(f"rec{key:02d}_{n}", page)
    return texts


def journal_docs():
    """The journal texts' row of the demo page."""
    return ("| texts | book_new/" + ", ".join(sorted(journal_texts())) + ": the journal's texts of the records " +
            ", ".join(str(r) for r in JOURNAL_RECORDS) + " by the rule of the names table's journal row | the generator |")


def add_journal_texts():
    story.TEXTS["book_new"].update(journal_texts())


# [SECTION] Story tables and sample players

SCENES_MAP = story.SCENES_MAP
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


# Every scene uses the pool "1", so a player has the one story part "1". A journal record is
# (number, pages), the pages counted as the journal does (one more than its texts).
CHAPTER3_POOL = ('<Pool drag_item="pir_hotel_final:ladder" drop_action="ladder.normal_OnClick_00_OnDrop">\n'
                 '    <PoolPlace item="pir_hotel_final:amulet" item_state="pool"/>\n</Pool>\n')
# The start scene as its state save leaves it: the door open, the key used up.
CHAPTER3_CABIN = ('<Scene is_blood="0" is_photo_mode="0" is_auto_photo="0" is_cinema_mode="0" cur_romashka="" '
                  'cur_dlg="">\n    <Item state="open" name="door"/>\n    <Item state="off" name="key"/>\n</Scene>\n')
# The pier after the talk with the keeper: the amulet (in the pool, so in its pool state) opened it,
# and the way asked there is done.
PIER_TALK_POOL = '<Pool>\n    <PoolPlace item="pir_hotel_final:amulet" item_state="pool"/>\n</Pool>\n'
PIER_TALK_SCENE = ('<Scene is_blood="0" is_photo_mode="0" is_auto_photo="0" is_cinema_mode="0" cur_romashka="" '
                   'cur_dlg="">\n    <Item state="pool" name="amulet" />\n'
                   '    <Dialog id="keeper" start_text="keeper_start2" activ_theme="0">\n'
                   '        <Theme id="ask_way" enable="1" complete="1"/>\n'
                   '        <Theme id="weather" enable="1" complete="0"/>\n    </Dialog>\n</Scene>\n')
# The beach's artefact taken into the pool.
ARTEFACT_POOL = '<Pool>\n    <PoolPlace item="beach_right_side:artefact" item_state="pool"/>\n</Pool>\n'
# The story's player on the beach, as the game saves her there: the cabin's tutorial done, the key used
# on the door (one progress part), the hidden-object list complete with the lamp in the pool, journal
# record 1, the cabin and the beach open on the map. The texts are the game's own (a list item of parts
# stores its parts' state, its own flag stays 0).
BEACH_POOL = '<Pool>\n    <PoolPlace item="cabin_hog_03_final:lamp" item_state="pool" />\n</Pool>\n'
BEACH_CABIN = ('<Scene is_blood="0" is_photo_mode="0" is_auto_photo="0" is_cinema_mode="0" cur_romashka="" '
               'cur_dlg="">\n    <Item state="open" name="door" />\n    <Item state="off" name="key" />\n</Scene>\n')
BEACH_HOG = ('<Scene is_blood="0" is_photo_mode="0" is_auto_photo="0" is_cinema_mode="0" cur_romashka="list1" '
             'cur_dlg="">\n' + "".join(
                 f'    <Item state="{"pool" if item == "lamp" else "off"}" name="{item}" />\n' for item in sorted(
                     ["shell", "coin", "feather", "bottle", "rope1", "rope2", "lens", "lamp"])) +
             '    <Romashka name="list1" done="1">\n' + "".join(
                 f'        <RomashkaItem name="{item}" complete="1" />\n' if item else
                 '        <RomashkaItem name="" complete="0">\n'
                 '            <RomashkaItemPart name="rope1" complete="1" />\n'
                 '            <RomashkaItemPart name="rope2" complete="1" />\n        </RomashkaItem>\n'
                 for item in ["shell", "coin", "feather", "bottle", None, "lens"]) +
             '    </Romashka>\n</Scene>\n')
# Nine entries, more than the six cells show: the eight pictures of the hidden-object scene as they
# lie there, then the amulet.
NINE_POOL = "<Pool>\n" + "".join(
    f'    <PoolPlace item="{story.HOG_SCENE}:{item}" item_state="normal"/>\n'
    for item in ["shell", "coin", "feather", "bottle", "rope1", "rope2", "lens", "lamp"]) + \
    '    <PoolPlace item="pir_hotel_final:amulet" item_state="pool"/>\n</Pool>\n'
SAMPLE_PLAYERS = {
    "fresh": ("Anna", {"Anna": progress()}),
    # In chapter 3: the key used and gone, the amulet in the pool and the ladder held (a pending drag),
    # records 1 to 3, the totem's first artefact placed.
    "chapter3": ("Bruno", {"Bruno": progress(
        opened=("cabin_2048", "beach_right_side", "viewing_platform_final", "pir_hotel_final"),
        main={"Progress": "0.6", "Parts": "1", "CurTutor": ",beach_right_side,1,cabin_2048,3",
              "IsShowTutorial": "1", "SkipTutorialAsk": "1", "MapCurCluster": "2", "Pools": "1",
              "Totem": "1,0,0,0,0,0,0,0,0,0", "TotemOpen": "1",
              "LastScene": "scene:pir_hotel_final", "LastSceneRomashka": ""},
        Levels={"TimePlayed": "1834.5"},
        Notebook={"1": "4,1,0,1,3,2,2,3,2"},
        Pools={"1": CHAPTER3_POOL},
        Scenes={"cabin_2048": CHAPTER3_CABIN},
        Heart={"1": "1,3,1,4,1"})}),
    # On the beach after the cabin with the artefact taken: records 1 and 2, whose journal texts make four
    # pages, the journal at its first spread with something new in it.
    "journal": ("Emma", {"Emma": progress(
        opened=("cabin_2048", "beach_right_side"),
        main={"Progress": "0.2", "Parts": "1", "SkipTutorialAsk": "1", "TotemOpen": "1", "Pools": "1",
              "LastScene": "scene:beach_right_side", "LastSceneRomashka": ""},
        Notebook={"1": "0,1,0,1,3,2,2"},
        Pools={"1": ARTEFACT_POOL},
        Scenes={"cabin_2048": CHAPTER3_CABIN},
        Heart={"1": "0"})}),
    # At the pier hotel with the artefact in the pool and the totem opened, nothing set into it yet.
    "totem": ("Finn", {"Finn": progress(
        opened=("cabin_2048", "beach_right_side", "viewing_platform_final", "pir_hotel_final"),
        main={"Progress": "0.4", "Parts": "1", "SkipTutorialAsk": "1", "MapCurCluster": "2", "TotemOpen": "1", "Pools": "1",
              "Totem": "0,0,0,0,0,0,0,0,0,0", "LastScene": "scene:pir_hotel_final", "LastSceneRomashka": ""},
        Notebook={"1": "0,0,0,1,3,2,2,3,2"},
        Pools={"1": ARTEFACT_POOL},
        Scenes={"cabin_2048": CHAPTER3_CABIN},
        Heart={"1": "0"})}),
    "beach": ("Erik", {"Erik": progress(
        opened=("cabin_2048", "beach_right_side"),
        main={"Progress": "0.2", "Parts": "1", "CurTutor": ",cabin_2048,3", "IsShowTutorial": "1",
              "SkipTutorialAsk": "1", "Pools": "1", "LastScene": "scene:beach_right_side", "LastSceneRomashka": "",
              "Totem": "0,0,0,0,0,0,0,0,0,0", "TotemOpen": "0"},
        Levels={"TimePlayed": "95"},
        Notebook={"1": "0,1,0,1,3"},
        Pools={"1": BEACH_POOL},
        Scenes={"cabin_2048": BEACH_CABIN, "cabin_hog_03_final": BEACH_HOG},
        Heart={"1": "0"})}),
    "complete": ("Clara", {"Clara": progress(
        opened=tuple(n for _, _, n in SCENES_MAP),
        main={"Progress": "1", "Parts": "1", "IsGameComplete": "1", "IsMedalonComplete": "1",
              "IsWasMedalonCompleteAction": "1", "IsFirstVideoPlay": "1", "SkipTutorialAsk": "1",
              "IsTutorialDialogComplete": "1", "MapCurCluster": "3", "LastScene": "scene:jungle_03_fin"},
        Levels={"TimePlayed": "5400"},
        Notebook={"1": "10,0,1,1,3,2,2,3,2,4,2,5,2,6,2"},
        Heart={"1": "1,3,1,4,1"})}),
    # On the viewing platform with the telescope's minigame still to play.
    "platform": ("Greta", {"Greta": progress(
        opened=("cabin_2048", "beach_right_side", "viewing_platform_final"),
        main={"Progress": "0.4", "Parts": "1", "SkipTutorialAsk": "1", "MapCurCluster": "1",
              "LastScene": "scene:viewing_platform_final"},
        Notebook={"1": "0,1,0,1,3,2,2"}, Heart={"1": "0,3,0"})}),
    # Five players and the placeholder as the current one (with the record a load and save of it leaves):
    # no free slot for a new player.
    "five_players": (PLACEHOLDER_PLAYER, {PLACEHOLDER_PLAYER: progress(), **{
        name: progress() for name in ("Anna", "Bruno", "Clara", "Dora", "Emil")}}),
    # Six players, the placeholder among them; the current one plays in expert mode.
    "six_players": ("Dora", {
        PLACEHOLDER_PLAYER: {},
        "Anna": progress(),
        "Bruno": progress(opened=("cabin_2048",), main={"LastScene": "scene:cabin_2048"}),
        "Dora": progress(opened=("cabin_2048", "beach_right_side"),
                         main={"Progress": "0.2", "Parts": "1", "IsExpertMode": "1", "SkipTutorialAsk": "1",
                               "LastScene": "scene:beach_right_side,junk"},
                         Notebook={"1": "0,1,0,1,3"}, Heart={"1": "0,3,0"}),
        "J\u00fcrgen": progress(),
        "Zo\u00eb": progress(main={"IsExpertMode": "1"}),
    }),
    # On the beach with nine entries in the pool.
    "nine_in_pool": ("Nina", {"Nina": progress(
        opened=("cabin_2048", "beach_right_side"),
        main={"Progress": "0.2", "Parts": "1", "SkipTutorialAsk": "1", "Pools": "1",
              "LastScene": "scene:beach_right_side"},
        Pools={"1": NINE_POOL}, Notebook={"1": "0,0,0"}, Heart={"1": "0"})}),
    # In the cabin, the key still in the chest, with two entries in the pool: a taken item goes into
    # the third place.
    "two_in_pool": ("Felix", {"Felix": progress(
        opened=("cabin_2048",),
        main={"SkipTutorialAsk": "1", "Pools": "1", "LastScene": "scene:cabin_2048"},
        Pools={"1": '<Pool>\n    <PoolPlace item="pir_hotel_final:amulet" item_state="pool"/>\n'
                    '    <PoolPlace item="beach_right_side:artefact" item_state="pool"/>\n</Pool>\n'})}),
}
# Scene states the story walk restores by name.
SAVED_SCENES = {"door_open": CHAPTER3_CABIN}


def pier_talk_player():
    """Bruno's progress at the pier, with the keeper's talk stored as the amulet and the way asked left
    it, and the ladder not held."""
    bruno = SAMPLE_PLAYERS["chapter3"][1]["Bruno"]
    player = {section: dict(values) for section, values in bruno.items()}
    player["Pools"] = {"1": PIER_TALK_POOL}
    player["Scenes"]["pir_hotel_final"] = PIER_TALK_SCENE
    return player


SAMPLE_PLAYERS["pier_talk"] = ("Greta", {"Greta": pier_talk_player()})
SAMPLE_PLAYERS[minigames.ROOM] = minigames.player(progress)
SAMPLE_PLAYERS[minigames2.ROOM] = minigames2.player(progress)
SAMPLE_PLAYERS[minigames_room3.ROOM] = minigames_room3.player(progress)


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
    """The sample players (never installed) into <demo>/profiles/<name>.xml, each a whole
    profiles.xml."""
    folder = os.path.join(demo, "profiles")
    shutil.rmtree(folder, ignore_errors=True)
    for name, (current, players) in sorted(SAMPLE_PLAYERS.items()):
        write_text(os.path.join(folder, name + ".xml"), profiles_xml(current, players))


# [SECTION] Installing, the manifest and the authors' page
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
    for folder in ("data.dat", "res", "data", "logo", "tidelink"):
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
        "Everything under \"data.dat/\" is packed into `data.dat.dat`; \"res/\", \"data/\", \"logo/\" and \"tidelink/\" stay",
        "plain folders, and layered pictures (\".psd\") lie as plain files at their \"data.dat/...\" path",
        "beside the pack, since they are read by their plain path. The build folder's `demo/layout.json`",
        "holds every screen's logical size, named rectangles with the colour expected there (or",
        "\"not uniform\" for text) and named click points; tests take positions only from it.",
        "`demo/manifest.json` lists every file with where the engine finds it. `demo/tidelink_remote/` is the",
        "cross-promotion site the playthrough's loopback service offers: the packaged site at revision 2 with",
        "one banner changed (layout.json `screens/tidelink/remote`).",
        "",
        "## Words used here",
        "",
        "- A *list* is a hidden-object list: the names of the things to find in a hidden-object scene, shown on",
        "  the paper at the bottom of the screen (its scene file calls it `Romashka`).",
        "- A *close-up* is a field that opens over its scene (the chest's inside, the box); a *minigame* is a",
        "  close-up of the puzzle kind, with its own skip button.",
        "- A *dialogue* is a talk with a character (the keeper at the pier): the character's text and the",
        "  player's answers as lines to click.",
        "- The *medallion scene* is the game's last scene (the jungle's idol), named by `MedalonScene` in",
        "  res/game.xml.",
        "- The *pool* is the inventory along the bottom edge, where taken items wait to be used.",
        "",
        "Scenes and close-ups marked *test-only* below are in the data for the tests and tools; no click of",
        "the story leads to them.",
        "",
        "## Names the game's code looks for",
        "",
        "Paths are under \"data.dat/\" unless they begin with res/, data/ or logo/.",
        "",
        "| asset | names |",
        "|---|---|",
    ]
    for asset, names in NAMES:
        lines.append(f"| {asset} | {names} |")
    lines += [
        "",
        "## In the demo now",
        "",
        "| asset | files | made by |",
        "|---|---|---|",
        "| fonts | " + ", ".join(f"fonts/{n}" for n in FONT_NAMES) +
        " (BMFont XML with one page) | `cvfontgen ttf` from DejaVu: the number is the pixel size; Sans for "
        "Arial, MyriadPro and Franklin, Serif for Garamond and Cambria; B bold, I italic |",
        "| intro video | video/01_Intro.ogv, 682 x 384, 2 s at 25 frames a second, one dark colour a second | `cvtheoraenc` |",
        "| sound | sound/buttonPress.ogg | `cvsoundgen` |",
        "| music | " + ", ".join(f"{p[len('data.dat/'):]} ({hz} Hz)" for _, p, hz in MUSIC_TRACKS) +
        f", {MUSIC_SECONDS} s tones | `cvsoundgen` |",
        f"| ambient themes | res/ambient.xml: theme \"{AMBIENT_THEME}\", " +
        ", ".join(f"{AMBIENT_DIR[len('data.dat/'):]}{n} ({hz} Hz)" for n, hz in CHIRPS) +
        f", {CHIRP_SECONDS} s chirps; the story scenes' themes " + ", ".join(story.AMBIENT_THEMES) +
        " with the same chirps, 2 to 4 s apart | `cvsoundgen`, the generator |",
        "| particle effects | fx/fx.ptc with the emitters " + ", ".join(n for n, *_ in FX_EFFECTS) +
        " (looping glows of their own colours); its atlas fx_atlas.png | `tools/fx_atlas.sh` |",
        f"| layered picture | {TEST_CARD[len('data.dat/'):]}.psd: the test card, four colour quadrants "
        "and a labelled centre block | `psd_fixtures.write_layered_file` |",
        f"| layer folder | {COLOUR_BARS[len('data.dat/'):]}: layers.xml and three colour bars | the generator |",
        f"| layer folder | {MAIN_MENU[len('data.dat/'):]}: the main menu: back, "
        + ", ".join(n for n, *_ in MENU_ISLAND) + ", logo_back, logos/en and logos/de (the "
        f"title \"{MENU_LOGO}\" in block letters of two colours); " + ", ".join(f"{n}_in, ac" for n, _ in MENU_BUTTONS) +
        " (normal, over; the over one smaller) | the generator |",
        f"| layer folder | {PROFILES[len('data.dat/'):]}: the players dialog (centred by the game): back, title, "
        "placeholders/profile, profiles/profile1 .. 5/profile_in, ac, pr (pr: the selection marker), "
        "buttons/close, create, rename, delete/<name>_in, ac, pr | the generator |",
        f"| layer folder | {COMIX[len('data.dat/'):]}: the comic: back, pages 01 .. 10 (ten colours, each with "
        "its number in block digits), title, text, close/, arrow_left/, arrow_right/ in, ac, pr | the generator |",
        f"| layer folder | {DEMO_LAYERS[len('data.dat/'):]}: pictures for the widget and frame screens: "
        "opaque, half (alpha 128), hole (a transparent 16 x 16 square in the middle), wide (100 x 50 with a "
        "transparent 20 x 10 hole) | the generator |",
        f"| mesh scene | {MESH_SCENE[len('data.dat/'):]}.scn with {MESH_LIBRARY[len('data.dat/'):]}.lib and "
        "images/card_a.png, card_b.png: two flat cards, A moving in z through B over 4 s (A over B before "
        "2 s, B over A after) (test-only) | `tools/demo/lwscene.py` |",
        f"| scene | {CABIN[len('data.dat/'):]}.xml, the start scene, over the layer folder "
        f"{CABIN[len('data.dat/'):]}: {', '.join(CABIN_ITEMS)} with their states, the close-up fields box, chest_closeup, and the test-only desk (framed, with the visible "
        "group ink; a still clock that a click winds into a loop of six frames and whose ticking wakes a cat that then "
        "idles and waves, a ping-pong pendulum with an end group, dust after the desk's back, a note in the text font), cupboard (frameless) and puzzle (a frameless minigame) | the generator |",
        f"| layer folder | {INTERFACE[len('data.dat/'):]}: closeup_frame/frame, {FRAME_SIZE[0]} x {FRAME_SIZE[1]} "
        f"open in the middle, drawn at a close-up's rectangle less ({FRAME_OFFSET[0]}, {FRAME_OFFSET[1]}); "
        "closeup_frame/close/in and ac, the close button inside the desk's top-right corner | the generator |",
        f"| dialog effects | data/game.xml: Game/DialogEffects with the Anim effect StartDialogSlide for "
        f"StartDialog (preloaded); {DIALOG_SHOW[len('data.dat/'):]}.scn: y "
        f"{DIALOG_SHOW_FROM_Y:g} to 0 and "
        f"dissolve 1 to 0 over {DIALOG_SHOW_SECONDS:g} s; {DIALOG_HIDE[len('data.dat/'):]}.scn: dissolve 0 to "
        f"1 over {DIALOG_HIDE_SECONDS:g} s; QuestionSlide for DialogYesNo: the same at the centred question's "
        f"corner ({QUESTION_SHOW[len('data.dat/'):]}.scn, {QUESTION_HIDE[len('data.dat/'):]}.scn) | "
        "`tools/demo/lwscene.py` |",
        question_dialog_docs(),
        *dialogs.docs_rows(),
        *tutorial_docs(),
        journal_docs(),
        *window_sets_docs_rows(),
        *story.docs_now_rows(),
        *media.docs_rows(),
        *game_shell_docs_rows(),
        "",
        *story.docs_sections(),
        "## Standing rules",
        "",
        "- Whatever the game learns to show or play joins the demo (generator and layout) and the",
        "  playthrough (steps and checks) in the same change.",
        "- Every text the demo shows is in `make_demo.look_texts()`, with the pictures it is drawn over and",
        "  what it must fit; `tools/demo/look.py` checks them over the generated tree (contrast of 4.5 : 1 at",
        "  least, widths measured with the game's font metrics in every language), the close-ups' backs",
        "  inside their frames, the list's places on its paper and clear of the board's buttons, tutorial",
        "  boxes clear of close buttons, no missing-texture magenta, and the cursors' hot spots.",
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
    parser.add_argument("--tree")
    parser.add_argument("--bad-input")
    parser.add_argument("--from", dest="source")
    parser.add_argument("--skin-metrics", action="store_true",
                        help="print the cross-promotion skins' sizes and rectangles as JSON")
    args = parser.parse_args(argv)
    if args.skin_metrics:
        print(tidelink_site.metrics_json())
        return 0
    if args.docs:
        write_text(args.docs, docs_text())
        return 0
    if args.bad_input:
        if not args.source or not os.path.isdir(args.source):
            parser.error("--bad-input needs --from, a tree made with --tree")
        rows = story.write_bad_input(args.source, args.bad_input)
        print(f"make_demo: {len(rows)} faults into {args.bad_input}")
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
        write_cursor_sample(args.demo)
        write_tidelink_remote(args.demo)
        rows = manifest(stage)
        if args.tree:
            shutil.rmtree(args.tree, ignore_errors=True)
            shutil.copytree(stage, args.tree)
            shutil.copytree(os.path.join(args.demo, "profiles"), os.path.join(args.tree, "profiles"))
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
