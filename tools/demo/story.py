"""The demo adventure: five locations in four chapters, a hidden-object scene, a close-up, a minigame,
a story video and an ending, written with the names the game's code looks for.

make_demo.py calls write_story for the story's scenes, texts, sounds and tables; the start
scene cabin_2048 itself is make_demo's table (CABIN_LAYERS, CABIN_ITEMS), since the scene tests read it
in detail. check_tree(tree) is the content check over a generated (unpacked) tree, and
write_bad_input(tree, out) makes the damaged variant of a tree that the loaders' tests read.
"""

# Index of this file
#   [SECTION] The story's names
#   [SECTION] Texts
#   [SECTION] Configuration
#   [SECTION] Scenes
#   [SECTION] Writing
#   [SECTION] The authors' page
#   [SECTION] The content check
#   [SECTION] The bad-input variant

import json
import os
import re
import shutil
import xml.etree.ElementTree as ElementTree

import media
import minigames
import minigames2
import minigames_room3

# [SECTION] The story's names

START_SCENE = "cabin_2048"
HOG_SCENE = "cabin_hog_03_final"
HOG_LIST = "list1"
GAME_TITLE = "Vellmoor"
# Every progress part is one location's AddProgress, so the ending reaches 1.
PROGRESS_PARTS = 5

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
STORY_SCENES = [START_SCENE, HOG_SCENE] + [n for _, _, n in SCENES_MAP[1:]]

# The tutorial's arrows are drawn in this colour; hidden place markers take the other, neither of which
# reads as a missing texture.
ARROW_COLOUR = (250, 200, 60)
MARKER_COLOUR = (120, 200, 90)


def buttons(*prefixes):
    return [f"{p}{state}" for p in prefixes for state in ("in", "ac", "pr")]


# The map: (chapter, number) -> (x, y) of each location's 120 x 90 button. The start scene's has no
# grey picture: nothing opens it on the map (the player starts there), so it stays a button. Chapter 1
# has a third place the table names no scene for yet: a grey picture only.
MAP_BACK = (112, 84, 800, 600)
MAP_LOCATION_SIZE = (120, 90)
MAP_LOCATIONS = {(1, 1): (200, 420), (1, 2): (460, 300), (1, 3): (700, 160),
                 (2, 1): (300, 250), (3, 1): (420, 330), (4, 1): (520, 260)}
MAP_NO_GREY = {(1, 1)}
MAP_COLOURS = {"in": (150, 120, 70), "ac": (200, 170, 110), "gr": (110, 110, 110)}
# A dark chart, so that the white notice and legend read on it.
MAP_BACK_COLOUR = (50, 64, 58)
MAP_FRAME = [("back", MAP_BACK, MAP_BACK_COLOUR), ("title", (362, 100, 300, 40), (160, 120, 80)),
             ("close/in", (862, 100, 30, 30), (170, 40, 40)), ("close/ac", (862, 100, 30, 30), (230, 90, 90)),
             ("close/pr", (862, 100, 30, 30), (120, 20, 20)), ("gear", (140, 600, 32, 32), (90, 90, 90)),
             ("hog", (140, 640, 32, 32), (200, 60, 60)), ("text1", (182, 600, 220, 32), MAP_BACK_COLOUR),
             ("text2", (182, 640, 220, 32), MAP_BACK_COLOUR)]
MAP_PATH_COLOUR = (120, 90, 50)


def map_paths():
    """Between two locations of a chapter one path picture, named by the first's number."""
    out = []
    for (c, k), (x, y) in sorted(MAP_LOCATIONS.items()):
        after = MAP_LOCATIONS.get((c, k + 1))
        if after:
            x0, x1 = sorted((x + 60, after[0] + 60))
            y0, y1 = sorted((y + 45, after[1] + 45))
            out.append((f"chapter_{c}/{k}", (x0, y0, max(8, x1 - x0), max(8, y1 - y0)), MAP_PATH_COLOUR))
    return out


def map_set_rows():
    """The map's pictures with their places: its frame, and for each chapter its locations (a button,
    with a grey picture but one) numbered from 1, and the paths between them."""
    rows = list(MAP_FRAME)
    w, h = MAP_LOCATION_SIZE
    for (c, k), (x, y) in sorted(MAP_LOCATIONS.items()):
        for part in ("in", "ac") + (() if (c, k) in MAP_NO_GREY else ("gr",)):
            rows.append((f"chapter_{c}/{k}/{part}", (x, y, w, h), MAP_COLOURS[part]))
    return rows + map_paths()


def map_layers():
    return [name for name, _, _ in map_set_rows()]


def map_layout():
    """Where the map shows what, for the playthrough: each location's rectangle and its centre, the
    close button, the notice and the gear the map draws on an open location with a hint (59 px in from
    its bottom-right corner)."""
    w, h = MAP_LOCATION_SIZE
    table = {(c, k): n for c, k, n in SCENES_MAP}
    rects, points = {}, {}
    for (c, k), (x, y) in sorted(MAP_LOCATIONS.items()):
        key = table.get((c, k), f"chapter_{c}_{k}")
        grey = (c, k) not in MAP_NO_GREY
        rects[key] = {"rect": [x + 4, y + 4, w - 8, h - 8], "chapter": c,
                      "colour": list(MAP_COLOURS["in"]), "grey": list(MAP_COLOURS["gr"]) if grey else None}
        # The gear is the placeholder picture "images/gear" (64 x 64) from 59 px in.
        rects[key + ".gear"] = {"rect": [x + w - 59 + 4, y + h - 59 + 4, 16, 16],
                                "colour": list(placeholder_colour(len("images/gear")))}
        points[key] = [x + w // 2, y + h // 2]
    cx, cy, cw, chh = MAP_FRAME[2][1]
    points["close"] = [cx + cw // 2, cy + chh // 2]
    bx, by, bw, bh = MAP_BACK
    points["notice"] = [bx + bw // 2, by + bh // 2]
    return {"size": [1024, 768], "points": points, "rects": rects, "back": list(MAP_BACK),
            "back_colour": list(MAP_BACK_COLOUR), "fade_updates": 34}


def interface_layers():
    """The in-game board's pictures: its back, the buttons (the map's with its ten animation frames, the
    hint bottle's parts), the close-up frame and the five interface images."""
    return (["int/back", *buttons("int/chest/"), "int/chest/glow", *buttons("int/book/", "int/menu/", "int/map/")] +
            [f"int/map/ac_anim/{n}" for n in range(1, 11)] +
            [f"int/hint/{n}" for n in ("back", "hint_ac", "hint_empty", "maska", "surface", "glow")] +
            [*buttons("int/restart/"), "int/skip/button", "int/skip/ac", "int/skip/pr", "int/skip/back", "int/skip/bar",
             "int/minigame_back", "int/items/paper_back", "int/items/frame", "int/svaya",
             "closeup_frame/frame", "closeup_frame/close/in", "closeup_frame/close/ac"])


TOTEM_ARTEFACTS = ["1_sun", "2_wind", "3_rain", "4_sea", "5_mount", "6_flower", "7_moon", "8_tree", "9_man", "10_totem"]


def totem_layers():
    """The progress totem: its frame, the artefacts small and large, their tablets, the patches and
    the opening and closing frames."""
    return (["back", *buttons("close/"), "artifact/artifact"] + [f"artifact/small/{a}" for a in TOTEM_ARTEFACTS] +
            ["artifact/zaplatka_items"] + [f"artifact/tablet_{n}" for n in range(1, 11)] +
            [f"artifact/anim_open/frame_{n}" for n in range(1, 8)] + ["artifact/zaplatka_glow"] +
            [f"artifact/anim_close/frame_{n}" for n in range(1, 7)] + [f"big/{a}_big" for a in TOTEM_ARTEFACTS])


# The picture sets the game's screens open: (screen, set under data.dat/, its layers, tracker issue that
# draws it). Listed layers get a labelled placeholder when no other part of the generator writes the
# set; an empty list means the drawing issue names them.
PICTURE_SETS = [
    ("in-game board", "gui/interface_final", interface_layers(), "27, 29, 36, 39"),
    ("map", "gui/map_final", map_layers(), "41"),
    ("progress totem", "gui/progress_final", totem_layers(), "43"),
    ("journal", "gui/journal_final", ["_back", "text_left", "text_right", "number_left", "number_right",
                                      *buttons("buttons/close/", "buttons/arrow_left/", "buttons/arrow_right/")] +
     [f"records/{n:02d}" for n in range(1, 10)] + [f"records/{n:02d}t" for n in range(1, 10) if n != 7], "43"),
    ("dialogue", "gui/qstdialog", ["frame/corne_01", "frame/corne_02", "frame/corne_03", "frame/corne_04",
                                   "frame/up", "frame/bottom", "frame/left", "frame/right", "line", "back",
                                   "text"], "42"),
    ("video skip", "gui/skip_button", buttons("button/"), "44"),
    ("tutorial box", "gui/tutorial", ["_back", "text", "skip_rect", "skip_in", "skip_ac", "skip_pr", "skip_sh"],
     "42"),
    ("tutorial question", "gui/tutorial/question_dialog",
     ["back", "text", *buttons("yes/changemode_", "no/changemode_")], "42"),
    ("main menu", "gui/main_menu_final", ["back", "play_in", "play_ac"], "37"),
    ("yes/no dialog", "gui/dialog_yes_no_final", [], "36"),
    ("players", "gui/profiles_final", [], "37"),
    ("options", "gui/options_final", [], "36"),
    ("game menu", "gui/game_menu", [], "39"),
    ("comic", "gui/comix_final", [], "43"),
    ("credits", "gui/credits", [], "37"),
]
PLACEHOLDER_SIZE = (64, 32)

# Sounds the story and the interface play: sounds.ini key -> tone (Hz), so that a recording tells
# them apart; each file is named after its key.
SOUNDS = [
    ("buttonEnter", 1210), ("hog_click", 1270), ("01_Intro", 1330), ("insert_artefact", 1390),
    ("magic_totem1", 1450), ("magic_totem2", 1510), ("move_artefact", 1570), ("take_item", 1630),
    ("creak_1", 1690), ("creak_2", 1750), ("crab_click", 1810), ("door_open", 1870), ("signal", 1930),
    ("found_item", 1990),
] + minigames.SOUNDS + minigames2.SOUNDS + minigames_room3.SOUNDS
SOUND_SECONDS = 0.25
# buttonPress.ogg is a chord of its own (make_demo).
SOUNDS_INI_EXTRA = [("buttonPress", "buttonPress.ogg")]

# The story video and its subtitles.
STORY_VIDEO = "signal"
# Long enough that a skip a second in ends it well before its own end.
STORY_VIDEO_SECONDS = 3
VIDEO_SIZE = "682x384"
# Subtitle files beside the videos: file -> lines (text id in section "Subtitles", start s, end s).
SUBTITLES = {
    # Two lines at once for a while, the second too short to reach full opacity.
    "data.dat/video/sub.txt": [("intro_1", 0.2, 1.2), ("intro_2", 0.8, 1.4)],
    f"data.dat/video/{STORY_VIDEO}.txt": [("signal_1", 0.1, 0.9)],
}
SUBTITLE_COLOUR = (255, 240, 200)
# The videos show one dark colour a second, as Y, Cb, Cr (cvtheoraenc's "dusk"), under light subtitles
# and the white "Skip" caption.
VIDEO_PATTERN = "dusk"
VIDEO_COLOURS = [(30, 124, 145), (30, 112, 112), (30, 145, 124), (30, 112, 136), (30, 136, 140), (30, 136, 112)]


def decoded(ycbcr):
    """A video colour as the game's decoder turns it into RGB."""
    y, cb, cr = ycbcr

    def table(c, i):
        return (c * i - (128 * c - 32768)) >> 16
    clamp = lambda v: min(max(v, 0), 255)  # noqa: E731
    return (clamp(y + table(113443, cr)), clamp(y - table(45744, cr) - table(22020, cb)), clamp(y + table(113508, cb)))
SUBTITLE_BOX = (112, 600, 800)

# The splash logos before the intro video: logo/logo.ini and its pictures (name, size, colour, title).
# The game draws a logo at its own position, the screen's corner, so each picture is the whole screen
# with its band centred on black; LOGO_CLEAR is a strip of the band clear of its border and title.
LOGO_SIZE = (1024, 768)
LOGO_BAND = (256, 256, 512, 256)
LOGO_CLEAR = (276, 276, 472, 24)
LOGOS = [("logo_hollin.png", LOGO_SIZE, (200, 60, 40), "Hollin"),
         ("logo_vellmoor.png", LOGO_SIZE, (40, 80, 160), "Vellmoor")]

# Single pictures the game opens by path (no sets): (path under data.dat/, size, tracker issue).
SINGLE_IMAGES = [("images/cursor_" + n, (32, 32), "35") for n in ("arrow", "ac1", "ac2", "door", "item", "magn",
                                                                  "red")] + [
    ("images/door", (64, 64), "27"), ("images/gear", (64, 64), "41"), ("loading", (1024, 768), "35"),
    ("gui/black_hole", (64, 64), "28")]

# [SECTION] Texts: section -> id -> English. The German file holds the same ids with "DE " before the text.

def hog_texts():
    texts = {f"{HOG_SCENE}_{HOG_LIST}": "Everything found!"}
    for tag, _ in HOG_FINDS:
        texts[f"{HOG_SCENE}_{HOG_LIST}_{tag}"] = tag.capitalize()
    return texts


# The hidden-object list: (tag, the items that make it up).
HOG_FINDS = [("shell", ["shell"]), ("coin", ["coin"]), ("feather", ["feather"]), ("bottle", ["bottle"]),
             ("rope", ["rope1", "rope2"]), ("lens", ["lens"])]

TEXTS = {
    "Interface": {
        "game_title": GAME_TITLE,
        # Over the dialog's single OK: the story plays again for a new player.
        "GameComplete": "The story is over. A new player plays it again.",
        "FieldSkip": "Skip",
        "NoMoreHints": "No more hints here",
        "Tarnwick": "Solve the puzzle first",
        # What the map shows where a scene has no locations.
        "unload_data": "No map of this place",
        "gear_legend": "Locations",
        "hog_legend": "Hidden objects",
        "Player": "Player",
        "IngameMenu": "Menu",
        "RestartButton": "Restart",
        "SkipButton": "Skip",
        "MainMenuPlay": "Play",
        "MainMenuBonus": "Credits",
        "MainMenuExit": "Exit",
        "ExitCaption": "Quit the game?",
        "CreatePlayer": "Your name",
    },
    "Credits": {
        "Text1": "Vellmoor. A demo adventure made by the project's own tools.",
    },
    "MsgBubble": {
        "cabin_welcome": "Something rattles in grandfather's chest.",
        "door_locked": "The door is locked.",
        "too_dark": "Too dark to go on without a lamp.",
        "keeper_silent": "The keeper will not talk to a stranger.",
        "shelf_dust": "Only dust on the shelf.",
    },
    "Tutorial": {
        "start": "Do you want to play the tutorial?",
        "SkipTutorial": "Skip the tutorial",
        "cabin_chest": "Click the chest to look inside.",
        "cabin_key": "Take the key.",
        "cabin_door": "Use the key on the door.",
        "beach_artefact": "Something glints in the sand.",
    },
    "book_new": {
        # The records' texts follow make_demo's one rule for them (JOURNAL_RECORDS).
        "head": "Journal",
    },
    "book_old": {
        "rec01_1": "An old page from the boat's log.",
    },
    "Dialog": {
        "keeper_start": "Who are you?",
        "keeper_start2": "Ah, you carry the amulet.",
        "keeper_ask_way": "Which way to the jungle?",
        # Eight short lines, never wrapped, so the talk window's text height is known: its frame wants
        # 200 px of it.
        "keeper_way": "Climb from the pier,\nthe ladder is yours.\nBehind the hotel the path\nruns up through the "
                      "dunes.\nKeep the sea at your back,\nfollow the old stones,\nand never leave the path\n"
                      "when the drums begin.",
        "keeper_weather": "Nice weather today.",
        "keeper_weather_answer": "It will rain by night.",
    },
    "Hog": hog_texts(),
    "QuestLog": {
        "quest_shelf": "Look at the shelf",
        "quest_shelf_caption": "The shelf",
    },
    "PoolItems": {
        "cabin_2048:key_pool": "Key",
        "cabin_hog_03_final:lamp_pool": "Lamp",
        "beach_right_side:artefact_pool": "Artefact",
        "pir_hotel_final:amulet_pool": "Amulet",
        # The finds and the lamp as a sample player holds them, drawn as they lie in the scene, and the
        # finds as they fly to the pool.
        **{f"{HOG_SCENE}:{item}_normal": item.rstrip("12").capitalize()
           for item in ["shell", "coin", "feather", "bottle", "rope1", "rope2", "lens", "lamp"]},
        **{f"{HOG_SCENE}:{item}_pool": item.rstrip("12").capitalize()
           for _, items in HOG_FINDS for item in items},
    },
    "Hint": {
        "cabin_2048.main/sea": "The sea, far below the window.",
        "cabin_2048.main/lamp": "Grandfather's lamp, long empty.",
        "cabin_2048.main/lamp_light_light_light": "The lamp burns.",
        "cabin_2048.box/lid": "The lid of the box is locked.",
        "cabin_2048.box/lid_open": "The box is empty.",
        # Asked for the key's picture in the pool.
        "cabin_2048.chest_closeup/key": "Grandfather's key.",
        "jungle_03_fin.main/idol": "The idol of Vellmoor.",
        "pir_hotel_final.main/totem": "A totem with an empty socket.",
        "pir_hotel_final.inventory/amulet": "The amulet from the totem.",
        "beach_right_side.inventory/artefact": "The artefact from the sand.",
        # Asked when the board's story flow prepares every scene's hints.
        "cabin_2048.main/door": "The door to the beach.",
        "beach_right_side.main/path": "A path into the dark.",
        "pir_hotel_final.main/keeper": "The keeper of the pier.",
        # Asked for the ladder's picture while it is carried.
        "pir_hotel_final.main/ladder": "A ladder, long enough for the hook.",
        "WrongUse1": "That does not work.",
        "WrongUse2": "No.",
        "WrongUse3": "Try something else.",
    },
    "PermanentTutor": {
        # The field is the plain minigame: it has no win, so its skip is the way on.
        "telescope_mg": "This puzzle cannot be solved yet. Skip it once the skip button is full.",
    },
    "Subtitles": {
        "intro_1": "Grandfather left me his cabin.",
        "intro_2": "And a map to Vellmoor.",
        "signal_1": "A light answers from the pier.",
    },
}


def lang_xml(prefix=""):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Lang>"]
    for section in sorted(TEXTS):
        lines.append(f"  <{section}>")
        for key in sorted(TEXTS[section]):
            lines.append(f'    <T id="{xml_attr(key)}">{xml_text(prefix + TEXTS[section][key])}</T>')
        lines.append(f"  </{section}>")
    lines.append("</Lang>")
    return "\n".join(lines) + "\n"


LANGUAGES = [("en", ""), ("de", "DE "), ("fr", "FR ")]

# [SECTION] Configuration

# res/game.xml: (section, key, value) as the game looks them up, section first. The story's values,
# the others at the game's defaults; the two scene names of the scenario name story scenes.
CONFIG = [
    ("Main", "StartScene", START_SCENE),
    ("Main", "HintTime", "10"),
    ("ShowStartTutorialDialog", "Game", "1"),
    ("TimeZoom", "SceneExit", "0.5"),
    ("ProgressParts", "Game", str(PROGRESS_PARTS)),
    ("DefaultExpert", "GameModes", "0"),
    ("CasualHintTime", "GameModes", "1"),
    ("ExpertHintTime", "GameModes", "1"),
    ("IsCasualHintSparks", "GameModes", "0"),
    ("IsExpertHintSparks", "GameModes", "0"),
    ("IsCasualHiliteHogEnterArea", "GameModes", "0"),
    ("IsExpertHiliteHogEnterArea", "GameModes", "0"),
    ("IsCasualCanSkipMinigame", "GameModes", "0"),
    ("IsExpertCanSkipMinigame", "GameModes", "0"),
    ("IsCasualHiliteItemsInHog", "GameModes", "0"),
    ("IsExpertHiliteItemsInHog", "GameModes", "0"),
    ("StartScene", "Game", START_SCENE),
    ("MedalonScene", "Game", "jungle_03_fin"),
    ("MinigameSkipTime", "Game", "120"),
    ("GenerateHintIds", "Game", "1"),
    # Every scene of the game, for its preparation when a player's game starts.
    ("Clusters", "Scenes", ",".join(STORY_SCENES + [media.SCENE] + [r["name"] for r in minigames.ROOMS + minigames2.ROOMS + minigames_room3.ROOMS])),
]
# Lookups whose value is a scene name (the content check resolves them).
CONFIG_SCENES = [("Main", "StartScene"), ("StartScene", "Game"), ("MedalonScene", "Game")]


def game_xml():
    sections = {}
    for section, key, value in CONFIG:
        sections.setdefault(section, []).append((key, value))
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Ini>"]
    for name, keys in sections.items():
        lines.append(f'  <Section name="{name}">')
        lines += [f'    <IniData key="{k}" value="{xml_attr(v)}"/>' for k, v in keys]
        lines.append("  </Section>")
    lines.append("</Ini>")
    return "\n".join(lines) + "\n"


def subtitles_text(lines):
    """Records of 12 fields (colour, start and end as minutes and seconds, box, text id), each ended
    by a comma."""
    r, g, b = SUBTITLE_COLOUR
    x, y, w = SUBTITLE_BOX
    return "".join(f"{r},{g},{b},0,{start:g},0,{end:g},{x},{y},{w},0,{key},\n" for key, start, end in lines)


def read_subtitles(text):
    """The text ids of a subtitle file, read as the game reads it (empty fields between records skipped)."""
    fields = [f.strip(" \t") for f in text.split(",")]
    ids, at = [], 0
    while at < len(fields):
        if not fields[at]:
            at += 1
            continue
        record = fields[at:at + 12]
        if len(record) == 12:
            ids.append(record[11].strip())
        at += 12
    return ids


def sounds_ini():
    rows = sorted([(name, name + ".ogg") for name, _ in SOUNDS] + SOUNDS_INI_EXTRA)
    return "# sound name = file below data.dat/sound/\n" + "".join(f"{n}={f}\n" for n, f in rows)


# [SECTION] Scenes (apart from the start scene)
#
# A scene: picture layers [(name, rect, colour)], in the set's order (its z is index x 100); items
# [(name, field or None, start state or None, item attributes, states)], a state (name, attributes,
# children); fields [(name, mask, attributes, children)]; scene attributes and further children (events,
# lists, dialogues, tutorial). Every picture layer is drawn by at most one state, so a state layer's z
# is its picture's.

def flat_state(name, image, body="", attrs=""):
    a = f'image="{image}"' if image else ""
    return (name, (a + " " + attrs).strip(), body)


BEACH = {
    "name": "beach_right_side", "ambient": "beach",
    "layers": [
        ("main/bg", (0, 0, 1024, 768), (210, 190, 140)),
        ("main/water", (0, 0, 1024, 240), (40, 110, 170)),
        ("main/artefact", (300, 520, 60, 40), (200, 60, 200)),
        ("main/totem_chest", (620, 420, 120, 100), (110, 70, 40)),
        ("main/path", (860, 200, 140, 360), (90, 120, 60)),
        ("main/crab", (140, 600, 80, 50), (220, 80, 40)),
        ("main/shell", (560, 640, 40, 30), (240, 220, 230)),
        ("main/shell_turned", (560, 640, 40, 30), (180, 150, 160)),
        ("main/tutor_arrow_hide", (330, 480, 24, 24), ARROW_COLOUR),
        # The artefact's picture in the pool, in a close-up that never opens.
        ("inventory/artefact", (482, 364, 60, 40), (200, 60, 200)),
    ],
    "items": [
        ("artefact", None, None, 'artefact="pir_hotel_final:amulet" artefact_num="0"', [
            # Outside a hidden-object scene ToPool runs none of its children: the rest of the click
            # stands beside it.
            flat_state("normal", "main/artefact",
                       '<OnClick><ToPool new_state="pool"/><ShowVisibleGroup group_name="totem"/>'
                       '<MsgBook record="2"/><Sound sound_name="take_item"/></OnClick>'),
            flat_state("pool", "inventory/artefact",
                       '<OnUse target_item="pir_hotel_final:totem" target_item_state="normal">'
                       '<SetState item="pir_hotel_final:totem" new_state="lit"/>'
                       '<Sound sound_name="insert_artefact"/><RemoveFromPool/>'
                       '<ToPool item="pir_hotel_final:amulet" new_state="pool"/></OnUse>'),
        ]),
        ("path", None, None, "", [
            flat_state("normal", "main/path",
                       '<OnClick><CheckState item1="cabin_hog_03_final:lamp" state1="pool"><AddProgress/>'
                       '<ToScene scene_name="viewing_platform_final"/>'
                       '<Else><MsgBubble text="too_dark"/></Else></CheckState></OnClick>'),
        ]),
        ("crab", None, None, "", [
            flat_state("normal", "main/crab",
                       '<OnClick><Shake time="0.6"><Sound sound_name="crab_click"/></Shake></OnClick>'),
        ]),
        # Waits to be turned over: the hint the beach keeps, so the map shows its gear.
        ("shell", None, None, "", [
            flat_state("normal", "main/shell", '<OnClick><SetState new_state="turned"/></OnClick>'),
            flat_state("turned", "main/shell_turned", "", 'no_hint="1"'),
        ]),
    ],
    "fields": [("main", "main/", 'type="scene"', '<VisibleGroup name="totem" mask="main/totem"/>'),
               ("inventory", "inventory/", 'type="closeup"', "")],
    "children": [
        '<OnCompleteLoad><CheckState item1="artefact" state1="normal"><HideVisibleGroup group_name="totem"/>'
        '</CheckState></OnCompleteLoad>',
        # Nothing to do on entering, but the group shows when the board enters the beach.
        '<OnEnter/>',
        '<Tutorial><Click item_name="artefact" item_state="normal" lang_id="beach_artefact" '
        'arrow="main/tutor_arrow_hide" dialog_center="main/tutor_arrow_hide"/></Tutorial>',
    ],
}

VIEWING_PLATFORM = {
    "name": "viewing_platform_final", "ambient": "platform",
    "layers": [
        ("main/bg", (0, 0, 1024, 768), (120, 150, 190)),
        ("main/rail", (0, 560, 1024, 40), (80, 80, 90)),
        ("main/telescope", (460, 360, 100, 200), (60, 60, 70)),
        ("telescope_mg/back", (262, 134, 500, 500), (20, 20, 40)),
        ("telescope_mg/lens", (412, 284, 200, 200), (150, 200, 230)),
    ],
    "items": [
        ("telescope", None, None, "", [
            flat_state("normal", "main/telescope",
                       '<OnClick><AddPopupField field_name="telescope_mg"/>'
                       '<SetMinigameMode field_name="telescope_mg"/>'
                       '<DisablePopupClose field_name="telescope_mg"/></OnClick>'),
        ]),
    ],
    # A field of the type "minigame" until the minigames give the telescope a puzzle of its own. Drawn
    # without the close-up frame, whose opening is the desk's size, not the field's 500 x 500.
    "fields": [("main", "main/", 'type="scene"', ""),
               ("telescope_mg", "telescope_mg/", 'type="minigame" message="telescope_mg" border="0"',
                '<OnWin><RemovePopupField field_name="telescope_mg"/><MovieMode set="on"/>'
                f'<ToVideo video_name="{STORY_VIDEO}.ogv" next_scene="pir_hotel_final" sound_name="signal">'
                '<OnDone><MovieMode set="off"/><MsgBook record="3"/><AddProgress/></OnDone></ToVideo></OnWin>')],
    "children": [],
}

PIR_HOTEL = {
    "name": "pir_hotel_final", "ambient": "pier",
    "layers": [
        ("main/bg", (0, 0, 1024, 768), (70, 90, 110)),
        ("main/totem", (120, 300, 120, 260), (150, 130, 90)),
        ("main/totem_sun", (140, 320, 80, 80), (250, 210, 60)),
        ("main/keeper", (460, 280, 120, 300), (90, 50, 60)),
        ("main/ladder", (700, 500, 60, 200), (160, 110, 60)),
        ("main/hook", (820, 120, 40, 40), (170, 170, 180)),
        ("main/ladder_hung", (810, 150, 60, 360), (170, 120, 70)),
        # The pool draws the amulet from its picture in a close-up that never opens, so the scene
        # does not show it while it is carried.
        ("inventory/amulet", (492, 364, 40, 40), (60, 200, 120)),
    ],
    "items": [
        ("totem", None, None, "", [
            flat_state("normal", "main/totem"),
            # Lit, the totem keeps its body and shows its sun above it.
            flat_state("lit", "main/totem",
                       '<Image image="main/totem_sun"/><OnClick><MsgBook record="4"/></OnClick>'),
        ]),
        # The amulet takes the artefact's place in the pool; it has no place in the scene.
        ("amulet", "inventory", "off", "", [
            flat_state("pool", "inventory/amulet",
                       '<OnUse target_item="keeper" target_item_state="normal"><AddDialog dialog="keeper"/>'
                       '<EnableTheme dialog="keeper" theme="ask_way" enabled="1"/>'
                       '<SetStartDialogText dialog="keeper" text="keeper_start2"/></OnUse>'),
        ]),
        ("keeper", None, None, "", [
            flat_state("normal", "main/keeper", '<OnClick><MsgBubble text="keeper_silent"/></OnClick>'),
        ]),
        ("ladder", None, None, "", [
            flat_state("normal", "main/ladder",
                       '<OnClick><Drag new_state="held"><OnDrop><SetState new_state="hung"/>'
                       '<MsgBook record="5"/></OnDrop></Drag></OnClick>'),
            # Carried, the ladder's own picture follows the pointer; the scene hides it meanwhile.
            flat_state("held", "main/ladder"),
            flat_state("hung", "main/ladder_hung",
                       '<OnClick><AddProgress/><ToScene scene_name="jungle_03_fin"/></OnClick>'),
        ]),
        ("hook", None, None, "", [flat_state("normal", "main/hook", "", 'no_hint="1"')]),
    ],
    "fields": [("main", "main/", 'type="scene"', ""), ("inventory", "inventory/", 'type="closeup"', "")],
    "children": [
        '<Dialog name="keeper" id="keeper" pos="262,200" start_text="keeper_start">'
        '<Theme id="ask_way" enabled="0" caption="keeper_ask_way" text="keeper_way">'
        '<RemoveDialog/><ForceHint/></Theme>'
        '<Theme id="weather" enabled="1" caption="keeper_weather" text="keeper_weather_answer"/></Dialog>',
    ],
}

JUNGLE = {
    "name": "jungle_03_fin", "ambient": "jungle",
    "layers": [
        ("main/bg", (0, 0, 1024, 768), (30, 90, 40)),
        ("main/trees", (0, 0, 1024, 300), (20, 60, 25)),
        ("main/idol", (440, 300, 140, 260), (180, 160, 60)),
    ],
    "items": [("idol", None, None, "", [flat_state("normal", "main/idol")])],
    "fields": [("main", "main/", 'type="scene"', "")],
    "children": [
        '<OnEnter><Wait time="2"><MsgBook record="6"/><AddProgress/><TextEvent event="the_end"/></Wait></OnEnter>',
    ],
}

# The hidden-object scene: six finds, the rope in two parts; completing the list sends the lamp to the
# pool. Its cluster comes from the game's fixed table, so it is in no line of res/scenes.ini.
HOG_LAYERS = [("main/bg", (0, 0, 1024, 768), (60, 50, 70))] + [
    (f"main/{item}", (80 + 130 * i, 200 + 60 * (i % 3), 60, 50), (100 + 20 * i, 200 - 15 * i, 80 + 10 * i))
    for i, item in enumerate(["shell", "coin", "feather", "bottle", "rope1", "rope2", "lens"])] + [
    ("main/lamp", (900, 600, 60, 90), (200, 170, 90)), ("main/lamp_fly", (900, 600, 60, 90), (255, 230, 120))]

HOG = {
    "name": HOG_SCENE, "ambient": "cabin", "attrs": f'is_frog="1" exit_scene="{START_SCENE}"',
    "layers": HOG_LAYERS,
    # A find goes to the pool through ToPool, which marks it found in the list; it flies and lingers in
    # its "pool" state, as does everything a hidden-object scene sends to the pool (its fly state unused).
    "items": [(item, None, None, "", [
        flat_state("normal", f"main/{item}",
                   '<OnClick><ToPool new_state="off"><Sound sound_name="found_item"/></ToPool></OnClick>'),
        flat_state("pool", f"main/{item}", "", 'no_hint="1"')])
        for _, items in HOG_FINDS for item in items] + [
        ("lamp", None, None, "", [flat_state("normal", "main/lamp", "", 'no_hint="1"'),
                                  # Lit while it flies into the pool.
                                  flat_state("pool", "main/lamp_fly", "", 'no_hint="1"'),
                                  flat_state("fly", "main/lamp_fly", "", 'no_hint="1"')])],
    "fields": [("main", "main/", 'type="scene"', "")],
    "children": [
        '<OnEnter><HogMode pos="0,668"/></OnEnter>',
        f'<Romashka name="{HOG_LIST}" pos="0,668">' + "".join(
            f'<RomashkaItem tag="{tag}" item="{items[0]}" in="1"/>' if len(items) == 1 else
            f'<RomashkaItem tag="{tag}">' + "".join(f'<RomashkaItemPart item="{i}"/>' for i in items) +
            "</RomashkaItem>" for tag, items in HOG_FINDS) +
        # Done, the list's sparkle in the cabin goes out.
        '<Complete><ToPool item="lamp" new_state="pool" state_fly="fly"/>'
        f'<SetState item="{START_SCENE}:sparkle" new_state="off"/></Complete></Romashka>',
    ],
}

SCENES = [HOG, BEACH, VIEWING_PLATFORM, PIR_HOTEL, JUNGLE] + minigames.ROOMS + minigames2.ROOMS + minigames_room3.ROOMS
# The ambient themes the story scenes name (the start scene's "cabin" among them).
AMBIENT_THEMES = sorted({"cabin"} | {s["ambient"] for s in SCENES})


def xml_attr(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def item_xml(item):
    name, _, start, attrs, states = item
    head = f'<Item name="{name}"' + (f' start_state="{start}"' if start else "") + (f" {attrs}" if attrs else "")
    body = "".join(f'<State name="{s}"{" " + a if a else ""}>{c}</State>' for s, a, c in states)
    return f"{head}>{body}</Item>"


def scene_xml(scene):
    attrs = f' {scene["attrs"]}' if scene.get("attrs") else ""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f'<Scene ambient_sounds="{scene["ambient"]}"{attrs}>']
    lines += [f"  {c}" for c in scene["children"]]
    lines += [f"  {item_xml(i)}" for i in scene["items"] if i[1] is None]
    for name, mask, attrs, children in scene["fields"]:
        inner = "".join(item_xml(i) for i in scene["items"] if i[1] == name) + children
        lines.append(f'  <Field name="{name}" mask="{mask}" {attrs}>{inner}</Field>' if inner
                     else f'  <Field name="{name}" mask="{mask}" {attrs}/>')
    lines.append("</Scene>")
    return "\n".join(lines) + "\n"


def name_flags(name):
    """The flags a picture layer's name gives it, as the scene loader reports them."""
    leaf = name.rsplit("/", 1)[-1]
    flags = []
    if name.endswith("_fx"):
        flags.append("fx")
    if name.endswith("_hide"):
        flags.append("hide")
    if leaf.startswith("_"):
        flags.append("disabled")
    if re.search(r"_over..$", name):
        flags.append("ontop")
    if name.endswith("/back") or name.endswith("/_back"):
        flags.append("brect")
    return flags


def state_layers(state):
    """A state's picture layers in reading order: (layer, kind, is exit)."""
    name, attrs, children = state
    element = ElementTree.fromstring(f"<State {attrs}>{children}</State>")
    out = []
    if element.get("image"):
        out.append((element.get("image"), "image", False))
    if element.get("exit"):
        out.append((element.get("exit"), "image", True))
    for child in element:
        if child.tag in ("Image", "SeaBack"):
            out.append((child.get("image"), "sea" if child.tag == "SeaBack" else "image", False))
    return out, element


def item_marks(layers, items):
    """Each item's click point (the centre of its start state's first picture, else of its first
    state that has one) and the rectangle, 4 pixels in, where that picture shows its colour; and a
    point "<item>.<state>" for each state with a picture.
    layers: name -> (rect, colour); items: name -> [(state, [layer names])], start state first."""
    points, rects = {}, {}
    for item, states in items.items():
        for state, names in states:
            if names:
                (x, y, w, h), _ = layers[names[0]]
                points[f"{item}.{state}"] = [x + w // 2, y + h // 2]
        layer = next((ls[0] for _, ls in states if ls), None)
        if layer is None:
            continue
        (x, y, w, h), colour = layers[layer]
        points[item] = [x + w // 2, y + h // 2]
        rects[item] = {"rect": [x + 4, y + 4, w - 8, h - 8], "colour": list(colour)}
    return points, rects


def hog_panel_layout():
    """Where the list's panel shows its names (at most eight, four columns), and the shot's checks."""
    panel, rects = [], {}
    for j, (tag, items) in enumerate(HOG_FINDS[:8]):
        shown = tag.capitalize()
        x, y = 300 + 145 * (j % 4), 685 + 35 * (j // 4)
        panel.append({"text": f"{len(items)} x {shown}" if len(items) > 1 else shown, "at": [x, y]})
        rects[f"slot{j}_{tag}"] = {"rect": [x - 15, y + 2, 30, 16], "colour": "not uniform"}
    return {"list": HOG_LIST, "panel": panel,
            "screen": {"size": [1024, 768], "picture_set": "data.dat/scenes/" + HOG_SCENE, "rects": rects,
                       "points": {}}}


def scene_layout(scene):
    """What the scene loader must read from a story scene, in the layout's scene form. The action list
    holds the event groups every reader registers; the action types' own names come on top."""
    name = scene["name"]
    index = {n: i for i, (n, _, _) in enumerate(scene["layers"])}
    fields = sorted((f[0], f[1]) for f in scene["fields"])
    field_of = {n: next((f for f, m in fields if n.startswith(m)), None) for n, _, _ in scene["layers"]}
    # The pictures a puzzle takes for itself are claimed too.
    used, items, actions = set(scene.get("taken", [])), {}, []
    # A picture claimed again by a later state layer is read one place higher each time.
    claims = {}
    for item_name, _, start, _, states in scene["items"]:
        declared = {s[0] for s in states}
        start = start or ("normal" if "normal" in declared else "off")
        out = {}
        for state in states:
            layers, element = state_layers(state)
            rows = []
            for layer, kind, is_exit in layers:
                used.add(layer)
                flags = name_flags(layer) + (["hidden"] if is_exit or state[0] != start else []) + \
                    (["exit"] if is_exit else [])
                rows.append([layer, kind, index[layer] * 100 + claims.get(layer, 0), ",".join(flags) or "none"])
                claims[layer] = claims.get(layer, 0) + 1
            click = f"{item_name}.{state[0]}_OnClick" if element.find("OnClick") is not None else ""
            uses = []
            for n, use in enumerate(element.findall("OnUse")):
                target = use.get("target_item")
                uses.append([target if ":" in target else f"{name}:{target}", use.get("target_item_state"),
                             f"{item_name}.{state[0]}_OnUse{n:02d}"])
            actions += [click] if click else []
            actions += [u[2] for u in uses]
            out[state[0]] = {"layers": rows, "click": click, "exit": any(l[2] for l in layers), "uses": uses}
        out.setdefault("off", {"layers": [], "click": "", "exit": False, "uses": []})
        items[item_name] = {"start": start, "field": None, "states": out}
    root = ElementTree.fromstring(scene_xml(scene).split("\n", 1)[1])
    for tag in ("OnEnter", "OnCompleteLoad", "OnLeave", "OnPhotoDone"):
        if root.find(tag) is not None:
            actions.append(tag)
    for romashka in root.findall("Romashka"):
        if romashka.find("Complete") is not None:
            actions.append(f"{name}_{romashka.get('name')}_OnCompleteRomashka")
    points, rects = item_marks({n: (r, c) for n, r, c in scene["layers"]}, {
        i: sorted([(s, [l[0] for l in items[i]["states"][s]["layers"] if "exit" not in l[3]])
                   for s in items[i]["states"]], key=lambda sl: sl[0] != items[i]["start"]) for i in items})
    # Per state with pictures, its last (topmost) picture 4 px in: what a lit state adds, and what the
    # pool draws of a pool state.
    colours = {n: (r, c) for n, r, c in scene["layers"]}
    state_marks = {}
    for item_name, item in items.items():
        for state, entry in item["states"].items():
            shown = [l[0] for l in entry["layers"] if "exit" not in l[3]]
            if shown:
                (x, y, w, h), colour = colours[shown[-1]]
                state_marks[f"{item_name}.{state}"] = {"rect": [x + 4, y + 4, w - 8, h - 8], "colour": list(colour)}
    return {
        "points": points, "rects": rects, "state_marks": state_marks,
        "picture_set": "data.dat/scenes/" + name,
        "layers": [{"name": n, "rect": list(r), "z": i * 100, "field": field_of[n],
                    "flags": ",".join(name_flags(n)) or "none", "used": n in used}
                   for i, (n, r, _) in enumerate(scene["layers"])],
        "items": items,
        "fields": [{"name": n, "mask": m} for n, m in fields],
        "actions": sorted(actions),
        "actions_at_least": True,
        "events": {"enter": "OnEnter" if root.find("OnEnter") is not None else ""},
        "popups": 1,
        **({"hog": hog_panel_layout()} if name == HOG_SCENE else {}),
        **({"points": {**points, **scene["points"]()}} if scene.get("points") else {}),
    }


# [SECTION] Writing

def write_story(stage, run_tool, tools, write_layer_folder, write_text, write_png):
    """The story's scenes, texts, configuration, sounds, video and tables below stage; returns the
    layout's story section and scene entries."""
    for scene in SCENES:
        write_layer_folder(os.path.join(stage, "data.dat", "scenes", scene["name"]), scene["layers"])
        write_text(os.path.join(stage, "data.dat", "scenes", scene["name"] + ".xml"), scene_xml(scene))
    for code, prefix in LANGUAGES:
        write_text(os.path.join(stage, "res", f"{code}_lang.xml"), lang_xml(prefix))
    write_text(os.path.join(stage, "res", "game.xml"), game_xml())
    with open(os.path.join(stage, "res", "scenes.ini"), "w", encoding="utf-8", newline="") as f:
        f.write(SCENES_INI)
    write_text(os.path.join(stage, "res", "sounds.ini"), sounds_ini())
    for name, hz in SOUNDS:
        target = os.path.join(stage, "data.dat", "sound", name + ".ogg")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        run_tool(os.path.join(tools, "cvsoundgen"), [target, "--tone", str(hz), "--seconds", str(SOUND_SECONDS)],
                 f"data.dat/sound/{name}.ogg")
    video = os.path.join(stage, "data.dat", "video", STORY_VIDEO + ".ogv")
    os.makedirs(os.path.dirname(video), exist_ok=True)
    run_tool(os.path.join(tools, "cvtheoraenc"), [video, "--size", VIDEO_SIZE, "--frames", str(25 * STORY_VIDEO_SECONDS), "--fps", "25/1",
                                                  "--pattern", VIDEO_PATTERN, "--quality", "32"],
             f"data.dat/video/{STORY_VIDEO}.ogv")
    for path, lines in SUBTITLES.items():
        write_text(os.path.join(stage, *path.split("/")), subtitles_text(lines))
    write_text(os.path.join(stage, "logo", "logo.ini"), "LogoList;" + ",".join(n for n, *_ in LOGOS) + "\n")
    for name, (w, h), colour, title in LOGOS:
        write_png(os.path.join(stage, "logo", name), w, h, logo_pixels(w, h, colour, title))
    for path, (w, h), _ in SINGLE_IMAGES:
        target = os.path.join(stage, "data.dat", *path.split("/")) + ".png"
        if not os.path.exists(target):
            write_png(target, w, h, placeholder_colour(len(path)))
    write_layer_folder(os.path.join(stage, "data.dat", "gui", "map_final"), map_set_rows())
    for path, layers in set_placeholders():
        # A set that another part of the generator draws keeps its own pictures.
        if not os.path.exists(os.path.join(stage, path)):
            write_layer_folder(os.path.join(stage, path), layers)
    return {
        "sounds": {name: {"path": f"data.dat/sound/{name}.ogg", "hz": hz} for name, hz in SOUNDS},
        "languages": {code: {"file": f"res/{code}_lang.xml", "prefix": prefix} for code, prefix in LANGUAGES},
        "title": GAME_TITLE,
    }, {scene["name"]: scene_layout(scene) for scene in SCENES}


def logo_pixels(w, h, colour, title):
    """A logo picture: black, with the band of its colour centred and its title drawn on it."""
    import draw
    bx, by, bw, bh = LOGO_BAND
    band = draw.title_band(bw, bh, title, colour, (250, 240, 220), tuple(min(255, c + 60) for c in colour), 64)
    pixels = bytearray(bytes([0, 0, 0, 255]) * (w * h))
    for row in range(bh):
        at = ((by + row) * w + bx) * 4
        pixels[at:at + bw * 4] = band[row * bw * 4:(row + 1) * bw * 4]
    return bytes(pixels)


def placeholder_colour(i):
    return ((37 * (i + 1)) % 200 + 40, (91 * (i + 3)) % 200 + 40, (53 * (i + 5)) % 200 + 40)


# 3 x 5 letters for the placeholders' labels, rows from the top; other characters show as a block.
TINY_FONT = {"a": ".#.,#.#,###,#.#,#.#", "b": "##.,#.#,##.,#.#,##.", "c": ".##,#..,#..,#..,.##",
    "d": "##.,#.#,#.#,#.#,##.", "e": "###,#..,##.,#..,###", "f": "###,#..,##.,#..,#..",
    "g": ".##,#..,#.#,#.#,.##", "h": "#.#,#.#,###,#.#,#.#", "i": "###,.#.,.#.,.#.,###",
    "j": "..#,..#,..#,#.#,.#.", "k": "#.#,#.#,##.,#.#,#.#", "l": "#..,#..,#..,#..,###",
    "m": "#.#,###,###,#.#,#.#", "n": "##.,#.#,#.#,#.#,#.#", "o": ".#.,#.#,#.#,#.#,.#.",
    "p": "##.,#.#,##.,#..,#..", "q": ".#.,#.#,#.#,##.,.##", "r": "##.,#.#,##.,#.#,#.#",
    "s": ".##,#..,.#.,..#,##.", "t": "###,.#.,.#.,.#.,.#.", "u": "#.#,#.#,#.#,#.#,###",
    "v": "#.#,#.#,#.#,#.#,.#.", "w": "#.#,#.#,###,###,#.#", "x": "#.#,#.#,.#.,#.#,#.#",
    "y": "#.#,#.#,.#.,.#.,.#.", "z": "###,..#,.#.,#..,###", "0": "###,#.#,#.#,#.#,###",
    "1": ".#.,##.,.#.,.#.,###", "2": "##.,..#,.#.,#..,###", "3": "##.,..#,.#.,..#,##.",
    "4": "#.#,#.#,###,..#,..#", "5": "###,#..,##.,..#,##.", "6": ".##,#..,###,#.#,###",
    "7": "###,..#,.#.,.#.,.#.", "8": "###,#.#,###,#.#,###", "9": "###,#.#,###,..#,##.",
    "/": "..#,..#,.#.,#..,#..", "_": "...,...,...,...,###"}
LABEL_SCALE = 2


def glyph_rows(ch):
    return TINY_FONT.get(ch.lower(), "###,###,###,###,###").split(",")


def label_picture(text, rgb):
    """A placeholder picture: its colour with the layer's name written on it in block letters (black on a
    light colour, white on a dark one). Returns (width, height, RGBA bytes)."""
    step = 4 * LABEL_SCALE
    w, h = max(PLACEHOLDER_SIZE[0], len(text) * step + 2 * step), PLACEHOLDER_SIZE[1]
    ink = (0, 0, 0) if sum(rgb) > 380 else (255, 255, 255)
    pixels = bytearray(bytes([*rgb, 255]) * (w * h))
    top = (h - 5 * LABEL_SCALE) // 2
    for i, ch in enumerate(text):
        for gy, row in enumerate(glyph_rows(ch)):
            for gx, bit in enumerate(row):
                if bit != "#":
                    continue
                for y in range(top + gy * LABEL_SCALE, top + (gy + 1) * LABEL_SCALE):
                    for x in range(step + i * step + gx * LABEL_SCALE, step + i * step + (gx + 1) * LABEL_SCALE):
                        pixels[(y * w + x) * 4:(y * w + x) * 4 + 3] = bytes(ink)
    return w, h, bytes(pixels)


def set_placeholders():
    """(set path, [(layer, rect, labelled picture)]) for every picture set of the table with named
    layers; the pictures stand one per row of the set, each labelled with its name."""
    out = []
    for _, path, layers, _ in PICTURE_SETS:
        if not layers:
            continue
        rows = []
        for i, layer in enumerate(layers):
            w, h, pixels = label_picture(layer, placeholder_colour(i))
            rows.append((layer, (0, i * h, w, h), pixels))
        out.append(("data.dat/" + path, rows))
    return out


# [SECTION] The authors' page

# The story as the scenes play it: (scene, chapter, what the player does, leads to).
STORY_TABLE = [
    ("cabin_2048", "1", "OnEnter: while the key is in the chest, the bubble \"cabin_welcome\" (the named group "
     "\"chest_rattle\"); after 1-3 s, a random creak (the named group "
     "\"common_creak\", which the floor board's click runs again). Tutorial of 3 steps: click the chest: its "
     "close-up \"chest_closeup\" opens; click the key in it: the key goes to the pool with journal record 1 "
     "and the close-up closes; use "
     "the key on the door: the door opens, the key leaves the pool, a progress part. The sparkle leads into the "
     "hidden-object scene at list \"list1\" and goes out once the list is done. The shelf holds the actions the "
     "story has no use for, each named; it carries no_hint=\"1\", so the hint never offers it",
     "beach_right_side (the open door); cabin_hog_03_final"),
    ("cabin_hog_03_final", "hidden-object scene", "List \"list1\": shell, coin, feather, bottle, rope (two parts), lens; "
     "HogMode on entry; Complete sends the lamp to the pool and puts out the cabin's sparkle", "back to cabin_2048 (exit_scene)"),
    ("beach_right_side", "1", "Click the artefact in the sand: it goes to the pool, journal record 2, the totem "
     "chest (visible group \"totem\", hidden on load while the artefact lies there) appears. The path: CheckState "
     "lamp in the pool gives a progress part and the way on, Else the bubble \"too_dark\". The crab shakes and "
     "clicks", "viewing_platform_final"),
    ("viewing_platform_final", "2", "The telescope opens the field \"telescope_mg\" (type \"minigame\") in "
     "minigame mode without its close button; its OnWin (run by its skip: the plain minigame has no win of its own) closes it, turns the movie mode on and plays the video "
     "\"signal.ogv\" (its subtitles signal.txt) with its sound; OnDone: movie mode off, record 3, a progress part", "video, then pir_hotel_final"),
    ("pir_hotel_final", "3", "Use the artefact (artefact=\"pir_hotel_final:amulet\", artefact_num=\"0\") on the "
     "totem: its sun lights, the artefact leaves the pool and the amulet takes its place; the lit totem gives "
     "record 4. Use the amulet on the keeper: dialogue \"keeper\", theme \"ask_way\" enabled, a new opening text; "
     "the theme's group closes the dialogue and forces a hint. Drag the ladder: on its drop it hangs from the "
     "hook (record 5); the hung ladder gives a progress part", "jungle_03_fin"),
    ("jungle_03_fin", "4", "OnEnter: after 2 s record 6, the last progress part and the text event \"the_end\"",
     "credits, then the main menu; the next Play asks \"GameComplete\""),
]

# Where the story differs from its first design, and why.
DIFFERENCES = [
    "The short texts are message bubbles (MsgBubble, section \"MsgBubble\"), shown in the banner across the top.",
    "Journal records are numbers (MsgBook takes the integer value of its record); their texts follow the names "
    "table's journal row.",
    "The artefact is used on the totem (an OnUse of its pool state), since a Drag moves an item of the scene, "
    "not one of the pool; the Drag is the ladder's. The comic page is the totem window's.",
    "The key's uses belong to its pool state, as the key is used from the pool.",
    "An item in the pool shows its pool state in its scene too, so the pool pictures of the artefact and the "
    "amulet lie in a close-up \"inventory\" that never opens (as the key's lies in the chest's close-up); "
    "the lamp's pool picture is its lit picture in the hidden-object scene. The lit totem shows its sun over "
    "its body.",
    "The telescope's minigame field is drawn without the close-up frame (border=\"0\"): the frame's opening "
    "is the desk's size, not the field's 500 x 500.",
    "A Dialog element carries both \"name\" (read by today's scene loader) and \"id\".",
    "The hidden-object scene is a stand-in: its finds lie in a row.",
    "The cabin's bubble about the rattling chest is told only while the key is in the chest, the sparkle goes "
    "out once its list is done, and the shelf's flavour click carries no_hint=\"1\", so the hint never "
    "offers it.",
    "The telescope's field is the plain minigame, which has no win: its instruction tells the player to skip "
    "it, and the skip is the way on.",
]


def docs_now_rows():
    """Rows of the page's "In the demo now" table for what this module writes."""
    scenes = ", ".join(s["name"] for s in SCENES)
    return [
        f"| story scenes | scenes/<name>.xml over layer folders for {scenes} | the generator (tools/demo/story.py) |",
        "| configuration | res/game.xml: " + ", ".join(f"{s}/{k} = {v}" for s, k, v in CONFIG) + " | the generator |",
        "| texts | res/en_lang.xml and res/de_lang.xml (the same ids, \"DE \" before each text): sections "
        + ", ".join(sorted(TEXTS)) + " | the generator |",
        "| tables | res/scenes.ini (clusters 1 to 4, a comment, a CRLF line, a line with spaces); res/sounds.ini | "
        "the generator |",
        "| story sounds | " + ", ".join(f"sound/{n}.ogg ({hz} Hz)" for n, hz in SOUNDS) +
        f", {SOUND_SECONDS} s tones | `cvsoundgen` |",
        f"| story video | video/{STORY_VIDEO}.ogv, {VIDEO_SIZE.replace('x', ' x ')}, {STORY_VIDEO_SECONDS} s, one dark colour a second | `cvtheoraenc` |",
        "| subtitles | " + "; ".join(f"{p[len('data.dat/'):]}: " + ", ".join(k for k, _, _ in lines)
                                      for p, lines in SUBTITLES.items()) + " (section Subtitles) | the generator |",
        "| logos | logo/logo.ini: " + ", ".join(n for n, *_ in LOGOS) + f" ({LOGO_SIZE[0]} x {LOGO_SIZE[1]}: a band with "
        "its title drawn on it, centred on black, since the game draws a logo at the screen's corner) | the generator |",
        "| single pictures | " + ", ".join(p for p, _, _ in SINGLE_IMAGES) + " (.png placeholders) | the generator |",
        "| placeholder sets | " + "; ".join(f"{p[len('data.dat/'):]} ({len(l)} layers)" for p, l in set_placeholders())
        + ", a picture of its own colour per layer with the layer's name on it | the generator |",
    ]


# How the demo's pictures come about, for the authors' page: one paragraph a line.
PICTURES_TEXT = [
    "`tools/demo/draw.py` draws every picture with Pillow (Debian's python3-pil), the same bytes on every run. "
    "Each thing of a scene (door, chest, lamp, shelf, window, crab, telescope, totem ...) is a simple drawing of "
    "what it is in its layer's colour: an outline of `draw.outline_colour` of that colour, a shaded side, a "
    "highlight and its details (handle, lock, planks, rungs), transparent round its shape; the backs of the cabin, "
    "the shore, the viewing platform and the pier are drawn as those places, each in its own colour with the room, "
    "the sea or the deck drawn in. The layout's checks of a drawn picture carry a `share`: the part of their "
    "rectangle that the drawing leaves in its colour, less a tenth for the screen's sampling; `outlines` gives each "
    "thing an upright strip of its outline, and the finds of the list, which the pool fits into its cells, the part "
    "of the drawing about its centre that keeps its colour (`cores`). The key and the lamp the list gives, which "
    "the pool's rows look at across their middles, stay outlined pictures of their colours.",
    "",
    "The cabin lies in chapter 1's cluster, but the game keeps whatever music plays when the cabin or the "
    "hidden-object scene is entered, so a new game starts there with only its ambient chirps; the chapter's music "
    "starts on the beach.",
]


def docs_sections():
    lines = ["## The story", "",
             "Five locations in four chapters (res/scenes.ini), the hidden-object scene outside them. Every "
             "one of the 38 action names occurs in a scene.", "",
             "| scene | chapter | what the player does | leads to |", "|---|---|---|---|"]
    lines += [f"| {a} | {b} | {c} | {d} |" for a, b, c, d in STORY_TABLE]
    lines += ["", "Where the story differs from its first design:", ""]
    lines += [f"- {d}" for d in DIFFERENCES]
    lines += ["", "## Content check and bad input", "",
              "`tests/tools/demo_content_test.py` runs `story.check_tree` over the unpacked tree the build keeps in "
              "`demo/tree` (the pack's files and the plain folders, with the sample players in `profiles/`): "
              + "; ".join(name for name, _ in CHECKS) + ". `make_demo.py --bad-input DIR --from TREE` (the build's "
              "target `corvane_demo_bad_input` makes `demo/bad_input`) copies a tree and damages it; "
              "`bad_input.json` lists each fault for the loaders' tests:", "",
              "| fault | file | found by |", "|---|---|---|"]
    lines += [f"| {fault} | {path} | {check} |" for fault, path, _, check, _ in BAD_INPUT]
    lines += ["", "## How the pictures are drawn", "", *PICTURES_TEXT]
    lines += ["", "## Picture sets the screens open", "",
              "Layers listed get a placeholder until the generator draws the screen's pictures; the names stay.",
              "", "| screen | set | layers |", "|---|---|---|"]
    for screen, path, layers, _ in PICTURE_SETS:
        lines.append(f"| {screen} | {path} | {', '.join(layers) if layers else 'named by the screen that draws it'} |")
    return lines + [""]


# [SECTION] The content check over a generated tree (unpacked: data.dat/, res/, data/ ...)

# Elements whose children are actions, and the elements inside actions that are no actions.
GROUP_TAGS = {"OnEnter", "OnCompleteLoad", "OnLeave", "OnPhotoDone", "OnClick", "OnUse", "OnComplete", "Complete",
              "OnWin", "Theme", "Action", "Else", "OnDone", "OnDrop"}
# Actions whose child elements are a continuation group of actions.
CONTINUED = {"ToPool", "Wait", "Shake", "ToHOG", "Movie", "CheckState"}
WRAPPERS = GROUP_TAGS - {"Action"}
NOT_ACTIONS = {"UseAction"}
# Texts the game's code asks for: (section, id).
CODE_TEXTS = [("Interface", i) for i in ("game_title", "GameComplete", "FieldSkip", "NoMoreHints", "Tarnwick",
                                         "unload_data", "gear_legend", "hog_legend", "IngameMenu", "RestartButton",
                                         "SkipButton", "MainMenuPlay", "MainMenuBonus", "MainMenuExit",
                                         "ExitCaption", "CreatePlayer", "option", "customcursor", "music",
                                         "ambient", "sound", "close", "fullscreen", "windowed", "resume",
                                         "options", "MainMenu", "Pause", "MacNoWindowed")] + \
    [("Tutorial", "start"), ("Tutorial", "SkipTutorial"), ("book_new", "head"), ("Credits", "Text1")] + [("Hint", f"WrongUse{n}") for n in (1, 2, 3)]
# Sound names the game's code plays.
CODE_SOUNDS = ["buttonEnter", "buttonPress", "hog_click", "01_Intro", "insert_artefact", "magic_totem1",
               "magic_totem2", "move_artefact", "take_item"]


class Tree:
    """What the checks read of a tree: scenes, picture sets, texts, the sound table."""

    def __init__(self, root):
        self.root = root
        self.problems = []
        self.sound_problems = []
        self.scenes = {}
        folder = os.path.join(root, "data.dat", "scenes")
        for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
            if not name.endswith(".xml"):
                continue
            try:
                element = ElementTree.parse(os.path.join(folder, name)).getroot()
            except ElementTree.ParseError as e:
                self.problems.append(f"data.dat/scenes/{name}: does not parse: {e}")
                continue
            if element.tag != "Scene":
                self.problems.append(f"data.dat/scenes/{name}: root {element.tag}, Scene expected")
                continue
            self.scenes[name[:-4]] = element
        self.layers = {name: self.set_layers(f"data.dat/scenes/{name}") for name in self.scenes}
        self.texts = {code: self.lang(f"res/{code}_lang.xml") for code, _ in LANGUAGES}
        self.sounds = self.sound_table()

    def path(self, relative):
        return os.path.join(self.root, *relative.split("/"))

    def set_layers(self, relative):
        """The layer names of a picture set with their places in its drawing order (a later one draws
        over an earlier one): a layer folder whose every picture file exists, else a layered picture
        (".psd") beside it; None without either."""
        if not os.path.isdir(self.path(relative)) and os.path.isfile(self.path(relative + ".psd")):
            try:
                return {name: i for i, name in enumerate(psd_layer_names(self.path(relative + ".psd")))}
            except ValueError as e:
                self.problems.append(f"{relative}.psd: {e}")
                return None
        try:
            element = ElementTree.parse(self.path(relative + "/layers.xml")).getroot()
        except (OSError, ElementTree.ParseError) as e:
            self.problems.append(f"{relative}: no readable layers.xml: {e}")
            return None
        names = {}
        for i, layer in enumerate(element.findall("Layer")):
            name = layer.get("name", "")
            if not os.path.isfile(self.path(f"{relative}/{name}.png")):
                self.problems.append(f"{relative}: layer {name} has no picture file")
                continue
            index = layer.get("ind", "")
            names[name] = int(index) if index.isdigit() else i
        return names

    def lang(self, relative):
        try:
            element = ElementTree.parse(self.path(relative)).getroot()
        except (OSError, ElementTree.ParseError) as e:
            self.problems.append(f"{relative}: not readable: {e}")
            return {}
        return {(section.tag, t.get("id")): t.text or "" for section in element for t in section.findall("T")}

    def sound_table(self):
        """res/sounds.ini as the game reads it: name -> file; a line without "=" is a problem."""
        table = {}
        try:
            with open(self.path("res/sounds.ini"), encoding="utf-8-sig") as f:
                lines = f.read().split("\n")
        except OSError as e:
            self.problems.append(f"res/sounds.ini: not readable: {e}")
            return table
        for number, line in enumerate(lines, 1):
            line = line.strip(" \t").replace(" ", "").replace("\r", "")
            if not line or line.startswith("#"):
                continue
            if "=" not in line:
                self.sound_problems.append(f"res/sounds.ini:{number}: line without \"=\": {line}")
                continue
            name, file = line.split("=")[:2]
            table[name] = file
        return table


def psd_layer_names(path):
    """The image names of a layered picture as the picture sets read it: every pixel layer but the
    bottom one, named by its groups' path and its own name (version 1 files)."""
    with open(path, "rb") as f:
        data = f.read()

    def u(at, n):
        if at + n > len(data):
            raise ValueError(f"cut short at byte {at}")
        return int.from_bytes(data[at:at + n], "big", signed=n == 2)

    if data[:4] != b"8BPS" or u(4, 2) != 1:
        raise ValueError("not a version 1 layered picture")
    at = 26
    at += 4 + u(at, 4)              # colour mode data
    at += 4 + u(at, 4)              # image resources
    at += 4                         # layer and mask section length
    info_end = at + 4 + u(at, 4)
    at += 4
    if at >= info_end:
        return []
    count = abs(u(at, 2))
    at += 2
    records = []
    for _ in range(count):
        at += 16
        channels = u(at, 2)
        at += 2 + 6 * channels + 12
        extra = u(at, 4)
        at += 4
        end = at + extra
        at += 4 + u(at, 4)          # mask data
        at += 4 + u(at, 4)          # blending ranges
        length = data[at]
        name = data[at + 1:at + 1 + length].decode("latin-1")
        at += (1 + length + 3) // 4 * 4
        divider = None
        while at + 12 <= end and data[at:at + 4] in (b"8BIM", b"8B64"):
            key, size = data[at + 4:at + 8], u(at + 8, 4)
            if key == b"lsct":
                divider = u(at + 12, 4)
            elif key == b"luni":
                chars = u(at + 12, 4)
                name = data[at + 16:at + 16 + 2 * chars].decode("utf-16-be", errors="replace")
            at += 12 + size + (size & 1)
        at = end
        records.append((name, divider))
    # Records run from the bottom of the stack up: an end marker opens a group below its layers, the
    # group's own record above them closes it.
    stack, pixel = [[]], 0
    for name, divider in records:
        if divider == 3:
            stack.append([])
        elif divider in (1, 2):
            inner = stack.pop() if len(stack) > 1 else []
            stack[-1] += [f"{name}/{n}" for n in inner]
        else:
            pixel += 1
            if pixel > 1:
                stack[-1].append(name)
    return [n for level in stack for n in level]


def action_elements(scene):
    """The scene's action elements: the children of event groups, of nested groups and of the
    continuations (the wrappers Else, OnDone, OnDrop and SoundRnd's Sound elements are no actions)."""
    out = []

    def walk(element, in_group):
        for child in element:
            if in_group and child.tag not in WRAPPERS and not (child.tag == "Sound" and element.tag == "SoundRnd"):
                out.append(child)
            if child.tag in GROUP_TAGS:
                walk(child, True)
            else:
                walk(child, in_group and child.tag in CONTINUED)
    walk(scene, False)
    return out


# What each action needs to be read: attributes (a tuple: one of them) and child elements.
REQUIRED = {
    "SetState": ["new_state"], "ToPool": ["new_state"], "Drag": ["new_state", "<OnDrop>"],
    "ShowVisibleGroup": ["group_name"], "HideVisibleGroup": ["group_name"], "ToScene": ["scene_name"],
    "ToHOG": ["scene_name", "item1", "hog_item"], "Wait": [("time", "time_min")], "Shake": ["time"],
    "Sound": ["sound_name"], "MsgBubble": ["text"], "MsgBook": ["record"], "TextEvent": ["event"],
    "ClearBlood": [("num", "show_medal")], "AddParticles": ["particles_name"],
    "ToMovie": ["movie_name", "next_scene", "<OnDone>"], "ToVideo": ["video_name", "<OnDone>"],
    "Movie": ["movie_name"], "MovieMode": ["set"], "AddPopupField": ["field_name"],
    "DisablePopupClose": ["field_name"], "SetMinigameMode": ["field_name"], "AddCoin": ["item", "num"],
    "AddQuest": ["id", "text", "caption"], "CompleteQuest": ["id", "text", "caption"], "AddDialog": ["dialog"],
    "EnableTheme": ["dialog", "theme", "enabled"], "SetStartDialogText": ["dialog", "text"],
    "EnableTutorial": ["enable"], "UseAction": ["name"],
}


# The tutorial's steps and the attributes each is read with.
TUTORIAL_STEPS = {
    "Click": ["item_name", "item_state", "lang_id", "arrow", "dialog_center"],
    "Use": ["drag_name", "drag_state", "item_name", "item_state", "lang_id", "arrow", "dialog_center"],
    "UseHint": ["lang_id", "arrow", "dialog_center"],
}


def missing_parts(element):
    out = []
    for need in REQUIRED.get(element.tag, []):
        if isinstance(need, tuple):
            if not any(element.get(a) for a in need):
                out.append(" or ".join(need))
        elif need.startswith("<"):
            if element.find(need[1:-1]) is None:
                out.append(need)
        elif not element.get(need):
            out.append(need)
    return out


def check_tags(tree, tags):
    problems = []
    for name, scene in tree.scenes.items():
        for element in action_elements(scene):
            if element.tag not in tags and element.tag not in NOT_ACTIONS:
                problems.append(f"data.dat/scenes/{name}.xml: unknown action {element.tag}")
            for part in missing_parts(element):
                problems.append(f"data.dat/scenes/{name}.xml: {element.tag} without {part}")
            # Only a hidden-object scene runs what a ToPool holds.
            if element.tag == "ToPool" and len(element) and scene.get("is_frog") != "1":
                problems.append(f"data.dat/scenes/{name}.xml: ToPool holds actions that never run outside "
                                "a hidden-object scene")
    used = {e.tag for scene in tree.scenes.values() for e in action_elements(scene)}
    problems += [f"action {tag} occurs in no scene" for tag in tags if tag not in used]
    return problems


def check_layers(tree, tags):
    problems = []
    for name, scene in tree.scenes.items():
        layers = tree.layers.get(name)
        if layers is None:
            continue
        where = f"data.dat/scenes/{name}.xml"
        named = [(s.get(a), f"state {s.get('name')}") for s in scene.iter("State") for a in ("image", "exit") if s.get(a)]
        named += [(e.get("image"), e.tag) for tag in ("Image", "SeaBack") for e in scene.iter(tag)]
        named += [(e.get(a), f"tutorial {e.tag}") for t in scene.findall("Tutorial") for e in t
                  for a in ("arrow", "dialog_center")]
        problems += [f"{where}: {what} names the missing picture layer {layer}" for layer, what in named
                     if layer not in layers]
        masks = [(e.get("mask"), f"{e.tag} {e.get('name')}") for e in scene.iter() if e.tag in ("Field", "VisibleGroup")]
        problems += [f"{where}: {what} has no picture layer under {mask}" for mask, what in masks
                     if not any(layer.startswith(mask) for layer in layers)]
        # A field's back is drawn first: a picture of the field below it would never be seen.
        for field in scene.iter("Field"):
            back = (field.get("mask") or "") + "back"
            if back in layers:
                problems += [f"{where}: field {field.get('name')}'s {back} covers {layer}" for layer, i in
                             sorted(layers.items(), key=lambda kv: kv[1])
                             if layer.startswith(field.get("mask")) and i < layers[back]]
    return problems


def check_sets(tree, tags):
    """Every picture set of the names table holds the layers the table gives it."""
    problems = []
    for screen, path, layers, _ in PICTURE_SETS:
        if not layers:
            continue
        have = tree.set_layers("data.dat/" + path)
        if have is not None:
            problems += [f"data.dat/{path}: the {screen}'s layer {l} is missing" for l in layers if l not in have]
    return problems


def sound_names(tree):
    """(scene, sound name) of every sound a scene plays."""
    out = []
    for name, scene in tree.scenes.items():
        out += [(name, e.get("sound_name")) for e in scene.iter() if e.get("sound_name")]
    return out


def check_sounds(tree, tags):
    problems = list(tree.sound_problems)
    for scene, sound in sound_names(tree):
        if sound not in tree.sounds:
            problems.append(f"data.dat/scenes/{scene}.xml: sound {sound} is not in res/sounds.ini")
    problems += [f"res/sounds.ini: the game's sound {n} is missing" for n in CODE_SOUNDS if n not in tree.sounds]
    for name, file in sorted(tree.sounds.items()):
        if not os.path.isfile(tree.path(f"data.dat/sound/{file}")):
            problems.append(f"res/sounds.ini: {name}: data.dat/sound/{file} does not exist")
    return problems


def text_ids(tree):
    """(section, id, where) of every text a scene or the code asks for."""
    out = [(s, i, "the game") for s, i in CODE_TEXTS]
    folder = tree.path("data.dat/video")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        if name.endswith(".txt"):
            with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as f:
                out += [("Subtitles", key, f"data.dat/video/{name}") for key in read_subtitles(f.read())]
    for name, scene in tree.scenes.items():
        where = f"data.dat/scenes/{name}.xml"
        for e in scene.iter():
            if e.tag == "MsgBubble":
                out.append(("MsgBubble", e.get("text"), where))
            elif e.tag in ("AddQuest", "CompleteQuest"):
                out += [("QuestLog", e.get("text"), where), ("QuestLog", e.get("caption"), where)]
            elif e.tag == "MsgBook":
                out.append(("book_new", f"rec{int(e.get('record') or 0):02d}_1", where))
            elif e.tag == "Dialog":
                out.append(("Dialog", e.get("start_text"), where))
                for theme in e.findall("Theme"):
                    out += [("Dialog", theme.get("caption"), where), ("Dialog", theme.get("text"), where)]
            elif e.tag == "Field" and (e.get("type") == "minigame" or e.get("message")):
                # A minigame's standing hint, named by its message or else its type.
                out.append(("PermanentTutor", e.get("message") or e.get("type"), where))
            elif e.tag == "SetStartDialogText":
                out.append(("Dialog", e.get("text"), where))
            elif e.tag == "Romashka":
                out.append(("Hog", f"{name}_{e.get('name')}", where))
                out += [("Hog", f"{name}_{e.get('name')}_{i.get('tag')}", where) for i in e.findall("RomashkaItem")]
        for tutorial in scene.findall("Tutorial"):
            out += [("Tutorial", step.get("lang_id"), where) for step in tutorial]
        out += [("Hint", key, where) for key in description_ids(name, scene)]
        # An item's pool state names its entry in the pool, and what flies there from a hidden-object list.
        out += [("PoolItems", f"{name}:{item.get('name')}_pool", where) for item in scene.iter("Item")
                if any(state.get("name") == "pool" for state in item.findall("State"))]
    # A sample player's pool entries are named by their item and state.
    folder = tree.path("profiles")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        try:
            root = ElementTree.parse(os.path.join(folder, name)).getroot()
        except ElementTree.ParseError:
            continue
        for data in root.iterfind("Profile/Section[@name='Pools']/ProfileData"):
            try:
                places = ElementTree.fromstring(data.get("value") or "").findall("PoolPlace")
            except ElementTree.ParseError:
                continue
            out += [("PoolItems", f"{p.get('item')}_{p.get('item_state')}", f"profiles/{name}") for p in places
                    if p.get("item") and p.get("item_state")]
    # An id an element lacks is the action check's finding, not a missing text.
    return [(s, i, w) for s, i, w in out if i]


def description_ids(name, scene):
    """The description texts of the item states a click describes (no OnClick, no no_hint): the scene's
    name and the state's first picture the pointer can hit."""
    out = []
    for state in scene.iter("State"):
        if state.find("OnClick") is not None or state.get("no_hint") not in (None, "unchecked"):
            continue
        layers = [state.get("image")] + [c.get("image") for c in state if c.tag in ("Image", "SeaBack")]
        hit = [l for l in layers if l and not {"fx", "disabled"} & set(name_flags(l))]
        if hit:
            out.append(f"{name}.{hit[0]}")
    return out


def check_texts(tree, tags):
    problems = []
    for code, prefix in LANGUAGES:
        texts = tree.texts[code]
        for section, key, where in text_ids(tree):
            if (section, key) not in texts:
                problems.append(f"res/{code}_lang.xml: {section}/{key} (asked by {where}) is missing")
            elif not texts[(section, key)].startswith(prefix):
                problems.append(f"res/{code}_lang.xml: {section}/{key} does not begin with {prefix!r}")
    return problems


def named_actions(scene):
    names = {e.get("name") for e in action_elements(scene) if e.get("name") and e.tag != "UseAction"}
    return names | {t for t in ("OnEnter", "OnCompleteLoad", "OnLeave", "OnPhotoDone") if scene.find(t) is not None}


def items_of(scene):
    return {i.get("name"): {s.get("name") for s in i.findall("State")} | {"off"} for i in scene.iter("Item")}


def check_references(tree, tags):
    problems = []
    items = {name: items_of(scene) for name, scene in tree.scenes.items()}
    try:
        effects = {e.get("name") for e in ElementTree.parse(tree.path("data.dat/fx/fx.ptc")).getroot().iter("emitter")}
    except (OSError, ElementTree.ParseError) as e:
        problems.append(f"data.dat/fx/fx.ptc: not readable: {e}")
        effects = set()

    def item_ref(scene, ref, state, where):
        if not ref or ref == "???":
            return
        other, _, item = ref.rpartition(":")
        other = other or scene
        if other not in items:
            problems.append(f"{where}: {ref}: no scene {other}")
        elif item not in items[other]:
            problems.append(f"{where}: {ref}: no item {item} in {other}")
        elif state and state not in items[other][item]:
            problems.append(f"{where}: {ref}: no state {state}")

    for name, scene in tree.scenes.items():
        where = f"data.dat/scenes/{name}.xml"
        defined = named_actions(scene)
        fields = {f.get("name") for f in scene.iter("Field")}
        groups = {g.get("name") for g in scene.iter("VisibleGroup")}
        dialogs = {d.get("id"): {t.get("id") for t in d.findall("Theme")} for d in scene.iter("Dialog")}
        for e in scene.iter():
            if e.tag == "UseAction" and e.get("name") not in defined:
                problems.append(f"{where}: UseAction {e.get('name')} names no action of the scene")
            for attribute in ("scene_name", "next_scene"):
                target = e.get(attribute)
                if target and e.tag in tags and target not in tree.scenes:
                    problems.append(f"{where}: {e.tag} {attribute}={target}: no such scene")
            if e.tag == "ToScene" and e.get("romashka_name") and e.get("scene_name") in tree.scenes:
                lists = {r.get("name") for r in tree.scenes[e.get("scene_name")].iter("Romashka")}
                if e.get("romashka_name") not in lists:
                    problems.append(f"{where}: ToScene romashka_name={e.get('romashka_name')}: no such list")
            if e.tag in ("SetState", "ToPool", "Drag", "RemoveFromPool", "Shake"):
                target = e.get("item")
                item_ref(name, target, e.get("new_state") if e.tag == "SetState" else None, where)
            if e.tag == "CheckState":
                n = 1
                while e.get(f"item{n}"):
                    item_ref(name, e.get(f"item{n}"), e.get(f"state{n}"), where)
                    n += 1
            if e.tag == "OnUse":
                item_ref(name, e.get("target_item"), e.get("target_item_state"), where)
            if e.tag == "Item" and e.get("artefact"):
                item_ref(name, e.get("artefact"), None, where)
            if e.tag in ("AddPopupField", "RemovePopupField", "DisablePopupClose", "SetMinigameMode") and \
                    e.get("field_name") and e.get("field_name") not in fields:
                problems.append(f"{where}: {e.tag} field_name={e.get('field_name')}: no such field")
            if e.tag in ("ShowVisibleGroup", "HideVisibleGroup") and e.get("group_name") not in groups:
                problems.append(f"{where}: {e.tag} group_name={e.get('group_name')}: no such visible group")
            if e.tag in ("AddDialog", "EnableTheme", "SetStartDialogText") and e.get("dialog") not in dialogs:
                problems.append(f"{where}: {e.tag} dialog={e.get('dialog')}: no such dialogue")
            if e.tag == "EnableTheme" and e.get("dialog") in dialogs and e.get("theme") not in dialogs[e.get("dialog")]:
                problems.append(f"{where}: EnableTheme theme={e.get('theme')}: no such theme")
            # The video frame opens the name as it stands, its subtitles by the part before the first dot.
            if e.tag == "ToVideo" and not os.path.isfile(tree.path(f"data.dat/video/{e.get('video_name')}")):
                problems.append(f"{where}: ToVideo video_name={e.get('video_name')}: no video file")
            if e.tag == "AddParticles" and e.get("particles_name") not in effects:
                problems.append(f"{where}: AddParticles particles_name={e.get('particles_name')}: no such effect")
            if e.tag in ("ToMovie", "Movie") and not os.path.isfile(tree.path(f"data.dat/movie/{e.get('movie_name')}.scn")):
                problems.append(f"{where}: {e.tag} movie_name={e.get('movie_name')}: no movie file")
        for tutorial in scene.findall("Tutorial"):
            for step in tutorial:
                if step.tag not in TUTORIAL_STEPS:
                    problems.append(f"{where}: tutorial step {step.tag} is none of {', '.join(TUTORIAL_STEPS)}")
                    continue
                problems += [f"{where}: tutorial {step.tag} without {a}" for a in TUTORIAL_STEPS[step.tag]
                             if a not in step.attrib]
                for attribute in ("item_name", "drag_name"):
                    if step.get(attribute):
                        item_ref(name, step.get(attribute), None, where)
    try:
        with open(tree.path("res/scenes.ini"), encoding="utf-8") as f:
            listed = [line.replace(" ", "").replace("\r", "").split("=", 1)[1] for line in f.read().split("\n")
                      if "=" in line and not line.startswith("#")]
    except OSError as e:
        problems.append(f"res/scenes.ini: not readable: {e}")
        listed = []
    try:
        ini = ElementTree.parse(tree.path("res/game.xml")).getroot()
        config = {(s.get("name"), d.get("key")): d.get("value") for s in ini.findall("Section")
                  for d in s.findall("IniData")}
    except (OSError, ElementTree.ParseError) as e:
        problems.append(f"res/game.xml: not readable: {e}")
        config = {}
    try:
        themes = {t.get("name") for t in ElementTree.parse(tree.path("res/ambient.xml")).getroot().findall("Theme")}
    except (OSError, ElementTree.ParseError) as e:
        problems.append(f"res/ambient.xml: not readable: {e}")
        themes = set()
    problems += [f"data.dat/scenes/{n}.xml: ambient_sounds={s.get('ambient_sounds')}: no such theme in res/ambient.xml"
                 for n, s in tree.scenes.items() if s.get("ambient_sounds") not in themes]
    listed += [config.get(key, "") for key in CONFIG_SCENES] + config.get(("Clusters", "Scenes"), "").split(",")
    problems += [f"res/scenes.ini or res/game.xml: scene {n} does not exist" for n in listed if n not in tree.scenes]
    try:
        with open(tree.path("logo/logo.ini"), encoding="utf-8") as f:
            pieces = [p.strip(" \t") for p in f.read().split(";")]
    except OSError as e:
        problems.append(f"logo/logo.ini: not readable: {e}")
        pieces = []
    for piece in pieces:
        if piece and piece != "LogoList":
            problems += [f"logo/logo.ini: logo/{n} does not exist" for n in
                         (n.strip(" \t").rstrip("\r\n") for n in piece.split(",")) if not os.path.isfile(tree.path("logo/" + n))]
    return problems


def ogg_problem(path):
    """Why an Ogg file is damaged (a page cut short, a stream without its end), or None."""
    with open(path, "rb") as f:
        data = f.read()
    at, open_streams, pages = 0, set(), 0
    while at < len(data):
        if data[at:at + 4] != b"OggS" or at + 27 > len(data):
            return f"no page at byte {at}"
        kind, serial, segments = data[at + 5], int.from_bytes(data[at + 14:at + 18], "little"), data[at + 26]
        body = sum(data[at + 27:at + 27 + segments])
        end = at + 27 + segments + body
        if at + 27 + segments > len(data) or end > len(data):
            return f"page at byte {at} cut short ({len(data)} bytes)"
        if kind & 2:
            open_streams.add(serial)
        if kind & 4:
            open_streams.discard(serial)
        at, pages = end, pages + 1
    if not pages:
        return "empty"
    return f"streams {sorted(open_streams)} have no last page" if open_streams else None


def check_media(tree, tags):
    problems = []
    for base, _, names in sorted(os.walk(tree.root)):
        for name in sorted(names):
            if name.endswith((".ogg", ".ogv")):
                path = os.path.join(base, name)
                problem = ogg_problem(path)
                if problem:
                    problems.append(f"{os.path.relpath(path, tree.root)}: {problem}")
    return problems


def check_profiles(tree, tags):
    """Every player file parses; the pools and scene states it holds name items and states of the story."""
    problems = []
    items = {name: items_of(scene) for name, scene in tree.scenes.items()}

    def resolve(where, full, state):
        scene, _, item = full.rpartition(":")
        if item not in items.get(scene, {}):
            problems.append(f"{where}: {full} is no item of the story")
        elif state and state not in items[scene][item]:
            problems.append(f"{where}: {full} has no state {state}")

    folder = tree.path("profiles")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        try:
            root = ElementTree.parse(os.path.join(folder, name)).getroot()
        except ElementTree.ParseError as e:
            problems.append(f"profiles/{name}: does not parse: {e}")
            continue
        if root.tag != "Profiles" or not root.get("currentProfile"):
            problems.append(f"profiles/{name}: no Profiles element with currentProfile")
        for profile in root.findall("Profile"):
            where = f"profiles/{name}: {profile.get('name')}"
            for section in profile.findall("Section"):
                for data in section.findall("ProfileData"):
                    key, value = data.get("key"), data.get("value") or ""
                    if section.get("name") not in ("Pools", "Scenes") or not value:
                        continue
                    try:
                        saved = ElementTree.fromstring(value)
                    except ElementTree.ParseError as e:
                        problems.append(f"{where}: {section.get('name')}/{key} does not parse: {e}")
                        continue
                    if section.get("name") == "Pools":
                        for place in saved.findall("PoolPlace"):
                            resolve(where, place.get("item", ""), place.get("item_state"))
                        if saved.get("drag_item"):
                            resolve(where, saved.get("drag_item"), None)
                    elif key not in items:
                        problems.append(f"{where}: Scenes/{key} is no scene of the story")
                    else:
                        for item in saved.findall("Item"):
                            resolve(where, f"{key}:{item.get('name')}", item.get("state"))
    return problems


CHECKS = [("action tags", check_tags), ("picture layers", check_layers), ("picture sets", check_sets),
          ("sounds", check_sounds),
          ("texts", check_texts), ("references", check_references), ("media", check_media),
          ("profiles", check_profiles)]


def check_tree(root, tags):
    """{check name: [problems]} over a generated tree; tags: the action factory's element names."""
    tree = Tree(root)
    out = {"reading": tree.problems}
    for name, check in CHECKS:
        out[name] = check(tree, tags)
    return out


# [SECTION] The bad-input variant: each fault a loader must meet with a log line and a safe default.

def _append_to_group(path, text):
    with open(path, encoding="utf-8") as f:
        content = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(content.replace("<OnCompleteLoad>", "<OnCompleteLoad>" + text, 1))


def _drop_layer(folder, layer):
    path = os.path.join(folder, "layers.xml")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(l for l in lines if f'name="{layer}"' not in l))
    os.remove(os.path.join(folder, *layer.split("/")) + ".png")


def _truncate(path):
    size = os.path.getsize(path)
    with open(path, "r+b") as f:
        f.truncate(size // 2)


def _drop_texts(path, ids):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(l for l in lines if not any(f'id="{i}"' in l for i in ids)))


def _write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def _add_line(path, line):
    with open(path, "a", encoding="utf-8") as f:
        f.write(line + "\n")


def _replace(path, old, new):
    with open(path, encoding="utf-8") as f:
        content = f.read()
    with open(path, "w", encoding="utf-8") as f:
        f.write(content.replace(old, new, 1))


# (fault, file it damages, how, the check that finds it, what that check's line names)
BAD_INPUT = [
    ("a scene with an unknown tag", "data.dat/scenes/beach_right_side.xml",
     lambda p: _append_to_group(p, '<Teleport scene_name="nowhere"/>'), "action tags", "Teleport"),
    ("a missing picture layer", "data.dat/scenes/jungle_03_fin/layers.xml",
     lambda p: _drop_layer(os.path.dirname(p), "main/idol"), "picture layers", "main/idol"),
    ("a screen's picture set missing a layer", "data.dat/gui/journal_final/layers.xml",
     lambda p: _drop_layer(os.path.dirname(p), "records/06"), "picture sets", "records/06"),
    ("a missing sound file", "data.dat/sound/crab_click.ogg", os.remove, "sounds", "crab_click.ogg"),
    ("a truncated .ogg", "data.dat/sound/take_item.ogg", _truncate, "media", "take_item.ogg"),
    ("a truncated .ogv", f"data.dat/video/{STORY_VIDEO}.ogv", _truncate, "media", f"{STORY_VIDEO}.ogv"),
    ("a sounds.ini line without \"=\"", "res/sounds.ini", lambda p: _add_line(p, "creak_3 creak_3.ogg"), "sounds",
     "creak_3creak_3.ogg"),
    ("a language file missing ids", "res/de_lang.xml", lambda p: _drop_texts(p, ["too_dark", "game_title"]),
     "texts", "de_lang.xml"),
    ("a profiles.xml that does not parse", "profiles/profiles.xml",
     lambda p: _write(p, '<Profiles currentProfile="Anna">\n    <Profile name="Anna">\n'), "profiles",
     "profiles.xml"),
    ("a tutorial step without its text", "data.dat/scenes/cabin_2048.xml",
     lambda p: _replace(p, 'lang_id="cabin_door" ', ""), "references", "tutorial Use without lang_id"),
    ("an item reference that does not resolve", "data.dat/scenes/pir_hotel_final.xml",
     lambda p: _replace(p, 'target_item="keeper"', 'target_item="porter"'), "references", "porter"),
]


def write_bad_input(good, out):
    """A copy of the good tree with every fault of BAD_INPUT, and out/bad_input.json naming them."""
    shutil.rmtree(out, ignore_errors=True)
    shutil.copytree(good, out)
    rows = []
    for fault, path, damage, check, named in BAD_INPUT:
        damage(os.path.join(out, *path.split("/")))
        rows.append({"fault": fault, "path": path, "check": check, "named": named})
    with open(os.path.join(out, "bad_input.json"), "w", encoding="utf-8") as f:
        f.write(json.dumps(rows, indent=2) + "\n")
    return rows
