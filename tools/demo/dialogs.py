"""The game's dialog sets of the demo: the in-game menu, the options dialog and the credits, with
their texts and the layout the playthrough clicks and checks by. Buttons are plain boxes, each
button a colour of its own and its over and pressed pictures lighter and darker."""

import os

import look

GAME_MENU = "data.dat/gui/game_menu"
OPTIONS = "data.dat/gui/options_final"
CREDITS = "data.dat/gui/credits"

MENU_BACK = (40, 36, 60)
# name, picture prefix, rectangle, normal colour
MENU_BUTTONS = [
    ("close", "close/", (664, 146, 36, 36), (200, 60, 60)),
    ("resume", "resume/resume_", (412, 240, 200, 60), (60, 140, 90)),
    ("options", "options/options_", (412, 330, 200, 60), (60, 100, 170)),
    ("menu", "menu/menu_", (412, 420, 200, 60), (170, 120, 50)),
]
MENU_RECT = (312, 134, 400, 500)

# "back" stands off the set's origin: the dialog shows it where the set has it.
OPTIONS_BACK = ((152, 84, 720, 600), (34, 44, 60))
OPTIONS_TITLE = ((412, 96, 200, 36), (80, 90, 130))
OPTIONS_LOGO = ((752, 620, 100, 50), (210, 200, 70))
# The text rows: placeholder, y. The "sound" text stands on placeholders/music, beside the sound
# slider, and "music" on placeholders/sound, beside the music slider, as the game draws them.
PLACEHOLDERS = [("options", 140), ("cursor", 200), ("music", 260), ("sound", 320), ("ambient", 380),
                ("changemode", 440), ("wightscreen", 500)]
PLACEHOLDER_X, PLACEHOLDER_W, PLACEHOLDER_H = 190, 220, 40
TRACK_X, TRACK_W, TRACK_H = 470, 300, 12
TRACKS = [("sound", 274, (150, 150, 160)), ("music", 334, (140, 150, 170)), ("ambient", 394, (160, 150, 140))]
DOT = 20
OPTION_BUTTONS = [
    ("cursor_on", "buttons/cursor_on/cursor_", (470, 200, 40, 40), (60, 180, 90), "ac"),
    ("cursor_off", "buttons/cursor_off/cursor_", (470, 200, 40, 40), (180, 60, 60), "ac"),
    ("changemode", "buttons/changemode/changemode_", (470, 440, 200, 40), (70, 90, 150), "pr"),
    ("wide_on", "buttons/wightscreen_on/wightscreen_", (470, 500, 40, 40), (100, 100, 100), "ac"),
    ("wide_off", "buttons/wightscreen_off/wightscreen_", (470, 500, 40, 40), (110, 110, 110), "ac"),
    ("close", "buttons/close/close_", (560, 610, 160, 48), (150, 60, 110), "pr"),
]

CREDITS_BACK = (24, 30, 44)
# The credits board's own numbers: the text's top starts at the screen's bottom edge and climbs
# 50 px a second, its lines centred on x 512 in the font "MyriadPro31".
CREDITS_START_Y, CREDITS_SPEED, CREDITS_FONT = 768, 50, "MyriadPro31"

TEXTS = {
    "Interface": {
        "option": "Options", "customcursor": "Game cursor", "music": "Music", "ambient": "Ambience",
        "sound": "Sound", "close": "Close", "fullscreen": "Full screen", "windowed": "Window",
        "resume": "Resume", "options": "Options", "MainMenu": "Main menu", "Pause": "Pause",
        "MacNoWindowed": "The window does not fit this screen.",
    },
    "Credits": {
        "Text1": "\\n".join([
            "Vellmoor", "", "A demo adventure", "made by the project's own tools", "", "Story", "the demo generator",
            "", "Pictures", "plain boxes in distinct colours", "", "Music and sounds", "generated tones", "",
            "Fonts", "DejaVu", "", "Thanks for playing", "", "The end"]),
    },
}
CODE_TEXTS = [("Interface", i) for i in TEXTS["Interface"]] + [("Credits", "Text1")]


def lighter(c, d=30):
    return tuple(min(255, v + d) for v in c)


def darker(c, d=30):
    return tuple(max(0, v - d) for v in c)


def button_layers(prefix, rect, colour, pressed="pr"):
    layers = [(prefix + "in", rect, colour), (prefix + "ac", rect, lighter(colour))]
    if pressed == "pr":
        layers.append((prefix + "pr", rect, darker(colour)))
    return layers


def top_strip(rect):
    x, y, w, _ = rect
    return [x + 4, y + 2, w - 8, 6]


def centre(rect):
    x, y, w, h = rect
    return [x + w // 2, y + h // 2]


def write_sets(stage, write_layer_folder):
    """The three picture sets below stage; returns the layout's screens."""
    menu = [("back", MENU_RECT, MENU_BACK)]
    for _, prefix, rect, colour in MENU_BUTTONS:
        menu += button_layers(prefix, rect, colour)
    write_layer_folder(os.path.join(stage, GAME_MENU), menu)

    back_rect, back_colour = OPTIONS_BACK
    options = [("back", back_rect, back_colour), ("title", *OPTIONS_TITLE), ("astralax_logo", *OPTIONS_LOGO)]
    options += [(f"placeholders/{name}", (PLACEHOLDER_X, y, PLACEHOLDER_W, PLACEHOLDER_H), back_colour)
                for name, y in PLACEHOLDERS]
    for _, prefix, rect, colour, pressed in OPTION_BUTTONS:
        options += button_layers(prefix, rect, colour, pressed)
    options += [(f"scroll/{name}_line", (TRACK_X, y, TRACK_W, TRACK_H), colour) for name, y, colour in TRACKS]
    options.append(("scroll/dot_in", (TRACK_X, TRACKS[0][1] - 4, DOT, DOT), (240, 240, 240)))
    write_layer_folder(os.path.join(stage, OPTIONS), options)

    write_layer_folder(os.path.join(stage, CREDITS), [("back", (0, 0, 1024, 768), CREDITS_BACK)])
    fonts = os.path.join(stage, "data.dat", "fonts")
    return {"game_menu": game_menu_screen(), "options": options_screen(), "credits": credits_screen(fonts)}


def game_menu_screen():
    x, y, w, h = MENU_RECT
    rects = {"back": {"rect": [x + 8, y + 360, w - 16, 120], "colour": list(MENU_BACK)}}
    points = {}
    for name, _, rect, colour in MENU_BUTTONS:
        rects[name] = {"rect": top_strip(rect), "colour": list(colour)}
        points[name] = centre(rect)
    return {"size": [1024, 768], "picture_set": GAME_MENU, "rects": rects, "points": points,
            "views": {"open": ["back", "resume", "options", "menu"]}, "shade": 0.8}


def knob(track_y, value):
    """The knob's middle at a value: the slider keeps half a knob in from the track's left end."""
    left = TRACK_X + DOT // 2
    right = left + TRACK_W - 2 - DOT // 2
    return [round(left + (right - left) * value) + 2, track_y + TRACK_H // 2]


def options_screen():
    (bx, by, bw, bh), back_colour = OPTIONS_BACK
    rects = {"back": {"rect": [bx + 8, by + bh - 60, 300, 40], "colour": list(back_colour)}}
    # A place on the back clear of every control, for the pointer to rest.
    points = {"back_point": [bx + 100, by + bh - 40]}
    for name, _, rect, colour, _ in OPTION_BUTTONS:
        rects[name] = {"rect": top_strip(rect), "colour": list(colour)}
        points[name] = centre(rect)
    for name, y, colour in TRACKS:
        points[f"{name}_knob"] = knob(y, 0.5)
        points[f"{name}_left"] = [TRACK_X, y + TRACK_H // 2]
        points[f"{name}_right"] = [TRACK_X + TRACK_W - 1, y + TRACK_H // 2]
        points[f"{name}_middle"] = knob(y, 0.5)
    return {"size": [1024, 768], "picture_set": OPTIONS, "rects": rects, "points": points,
            "views": {"custom cursor": ["back", "cursor_on", "close"], "system cursor": ["back", "cursor_off", "close"]}}


def credits_screen(fonts):
    """The back, and where the first line's glyphs stand while the text's top is at the start: "text"
    from their first row to their last, with "above" and "below" the bare rows just outside them (the
    second line is empty), so that a picture tells how far the text has climbed to the pixel."""
    font = look.Font(os.path.join(fonts, CREDITS_FONT + ".fnt"))
    first = TEXTS["Credits"]["Text1"].split("\\n")[0]
    width = font.width(first)
    top, end = font.ink_rows(first)
    x, y = 512 - width // 2, CREDITS_START_Y
    back = list(CREDITS_BACK)
    return {"size": [1024, 768], "picture_set": CREDITS,
            "rects": {"back": {"rect": [20, 20, 200, 200], "colour": back},
                      "text": {"rect": [x, y + top, width, end - top], "colour": "not uniform"},
                      "above": {"rect": [x, y + top - 6, width, 5], "colour": back, "share": 0.995},
                      "below": {"rect": [x, y + end + 1, width, 5], "colour": back, "share": 0.995}},
            "points": {"any": [100, 100]}, "speed": CREDITS_SPEED}


NAMES_ROWS = [
    ("in-game menu", "gui/game_menu: back, close/, resume/resume_, options/options_, menu/menu_ {in,ac,pr}; texts "
     "Interface/resume, options, MainMenu"),
    ("options dialog", "gui/options_final: back, title, astralax_logo, placeholders/{options,wightscreen,cursor,sound,"
     "ambient,music,changemode}, buttons/close/close_, buttons/changemode/changemode_ {in,ac,pr}, "
     "buttons/{wightscreen_on,wightscreen_off}/wightscreen_, buttons/{cursor_on,cursor_off}/cursor_ {in,ac}, "
     "scroll/{sound,music,ambient}_line, scroll/dot_in; texts Interface/option, customcursor, music, ambient, sound, "
     "close, fullscreen, windowed, MacNoWindowed"),
    ("credits", "gui/credits: back; text Credits/Text1"),
    ("pause overlay", "text Interface/Pause in fonts/MyriadPro31"),
]


def docs_rows():
    return [
        f"| layer folder | {GAME_MENU[len('data.dat/'):]}: the in-game menu: back at {list(MENU_RECT)} and the "
        "close, resume, options and main-menu buttons, each a colour of its own | the generator |",
        f"| layer folder | {OPTIONS[len('data.dat/'):]}: the options dialog, its back at {list(OPTIONS_BACK[0])} off "
        "the set's origin; placeholders/music beside the sound slider and placeholders/sound beside the music "
        "slider, since the game writes \"sound\" on the one and \"music\" on the other | the generator |",
        f"| layer folder | {CREDITS[len('data.dat/'):]}: the credits' back; Credits/Text1 is twenty lines | "
        "the generator |",
    ]
