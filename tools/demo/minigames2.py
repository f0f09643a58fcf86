"""The second puzzle room of the demo game: the cogwheel, antenna, gate chips and colour sequence
close-ups opened from zones of the room, their pictures named as the puzzles look them up, and the
solve scripts' points; the antenna's scramble replayed with the C library's rand()."""

import minigames
from minigames import BACK, BACK_COLOUR, CRand, centre, colour_of

ROOM = "mg_room_2"
# The antenna's scramble is seeded in the scripted run (CORVANE_MINIGAME_SEED).
ANTENNA_SEED = 55

# field, mask, type, zone colour
PUZZLES = [("cog", "cog/", "mg_cogwheel", (170, 120, 70)), ("ant", "ant/", "mg_antenna", (70, 120, 190)),
           ("gate", "gate/", "mg_chip", (90, 170, 90)), ("guitar", "guitar/", "guitar_mg", (190, 80, 130))]

# The puzzles' effects and the strings' notes, each its own tone.
SOUNDS = [("use_mehanizm_bad", 2410), ("use_mehanizm_true", 2470), ("install_gear", 2530), ("true_signal", 2590),
          ("sputnik_win", 2650), ("gate_flip", 2710), ("gate_complete", 2770), ("gate_failed", 2830),
          ("win_gate", 2890), ("red", 2950), ("green", 3010), ("yellow", 3070), ("blue", 3130)]

TEXTS = {"mg_cogwheel": "Put the gears on the hooks, then pull the lever.",
         "mg_antenna": "Turn the satellites until the signal reaches the goal.",
         "mg_chip": "Turn every chip in one stroke.",
         "guitar_mg": "Repeat the melody on the strings."}

HINTS = {f"{ROOM}.main/solved_{field}": "Solved." for field, _, _, _ in PUZZLES}


def rgba(w, h, pixel):
    """A picture's RGBA bytes from pixel(x, y) -> (r, g, b, a)."""
    out = bytearray()
    for y in range(h):
        for x in range(w):
            out += bytes(pixel(x, y))
    return bytes(out)


def disc(size, colour):
    """A disc filling the square, with a darker spoke upward so that its turning shows."""
    r = size / 2
    dark = tuple(c // 2 for c in colour)

    def pixel(x, y):
        dx, dy = x + 0.5 - r, y + 0.5 - r
        if dx * dx + dy * dy > r * r:
            return (0, 0, 0, 0)
        return (*(dark if abs(dx) < 3 and dy < 0 else colour), 255)
    return rgba(size, size, pixel)


def spots(rect, points, size, colour):
    """A transparent picture over rect with a square spot of that size around each point."""
    x0, y0, w, h = rect
    half = size // 2
    inside = {(px - x0 + dx, py - y0 + dy) for px, py in points for dx in range(-half, half) for dy in range(-half, half)}
    return rgba(w, h, lambda x, y: (*colour, 255) if (x, y) in inside else (0, 0, 0, 0))


# [SECTION] The cogwheel: fourteen hooks on a serpentine path 56 px a step

GEAR = 64
COG_STEP = 56
COG_ORIGIN = (300, 150)
COG_PATH = [(0, 0), (1, 0), (2, 0), (3, 0), (4, 0), (4, 1), (4, 2), (3, 2), (2, 2), (1, 2), (0, 2), (0, 3), (0, 4),
            (1, 4)]
COG_RECTS = ["gear_anim/_lever_rect", "gear_anim/gears/_gear_01_3_rect"] + [
    f"gear_anim/gears/_gear_{n}_rect" for n in ("02", "03", "04", "05_2", "06_1", "07", "08", "09", "10", "11", "12")] + [
    "gear_anim/gears/_gear_00_rect"]
COG_GEARS = {1: "01_3", 5: "05_2", 6: "06_1"}
COG_MOVABLE = [2, 3, 4, 7, 8, 9, 10, 11, 12]
LEVER = (200, 470, 320, 140)


def hook_at(i):
    gx, gy = COG_PATH[i]
    return (COG_ORIGIN[0] + gx * COG_STEP, COG_ORIGIN[1] + gy * COG_STEP)


def hook_rect(i):
    x, y = hook_at(i)
    return (x - GEAR // 2, y - GEAR // 2, GEAR, GEAR)


def loose_rect(k):
    """Where loose gear k (0 to 8) lies on the board at the right."""
    return (640 + k % 3 * 80, 150 + k // 3 * 80, GEAR, GEAR)


def cog_layers():
    rows = []
    for i in range(14):
        colour = colour_of(i, (150, 110, 60))
        rows.append((COG_RECTS[i], hook_rect(i), disc(GEAR, (120, 120, 120))))
        if i in COG_GEARS:
            rows.append((f"gear_anim/gears/gear_{COG_GEARS[i]}", hook_rect(i), disc(GEAR, colour)))
        if i in COG_MOVABLE:
            rows.append((f"gear_anim/gears/gear_{i:02d}", hook_rect(i), disc(GEAR, colour)))
            rows.append((f"gear_board/gear_{i:02d}", loose_rect(COG_MOVABLE.index(i)), disc(GEAR, colour)))
            rows.append((f"gear_board/_gear_{i:02d}_rect", loose_rect(COG_MOVABLE.index(i)), (90, 90, 90)))
    area = (COG_ORIGIN[0] - GEAR // 2, COG_ORIGIN[1] - GEAR // 2, 4 * COG_STEP + GEAR, 4 * COG_STEP + GEAR)
    rows += [("gear_board/hooks", area, spots(area, [hook_at(i) for i in range(14)], 8, (40, 40, 40))),
             ("gear_anim/gears/gear_00", hook_rect(13), disc(GEAR, (230, 200, 80))),
             ("gear_anim/gears/_item_02", (560, 560, 60, 40), (130, 100, 70)),
             ("gear_anim/lever_gear", hook_rect(0), disc(GEAR, (200, 90, 60))),
             ("gear_anim/lever", LEVER, (160, 70, 50))]
    return rows


# [SECTION] The antenna: the start point, 14 satellites and the goal on a zigzag

def station_at(i):
    return (150 + 50 * i, 300 if i % 2 == 0 else 380)


ANT_BLOCKS = [(200, 480, 90, 70), (480, 560, 120, 60), (700, 120, 80, 90)]


def obstacles():
    x0, y0, _, _ = BACK
    return lambda x, y: (60, 50, 40, 255) if any(
        bx <= x + x0 < bx + bw and by <= y + y0 < by + bh for bx, by, bw, bh in ANT_BLOCKS) else (0, 0, 0, 0)


def satellite(colour):
    """A dish pointing up its beam: a disc with a bright spoke."""
    return disc(36, colour)


def antenna_draws(seed=ANTENNA_SEED):
    """Each satellite's eighths of a turn from the first frame's scramble, satellites 1 to 14."""
    rand = CRand(seed)
    return [rand.rand() % 8 for _ in range(14)]


def antenna_clicks(seed=ANTENNA_SEED):
    """How often each satellite is pressed to undo the scramble: (satellite, presses)."""
    return [(i, (8 - k) % 8) for i, k in enumerate(antenna_draws(seed), 1)]


def ant_layers():
    w, h = BACK[2], BACK[3]
    rows = [("mini_game/_obstacles_hide", BACK, rgba(w, h, obstacles()))]
    rows += [(f"rocks/{n}", rect, (60, 50, 40)) for n, rect in enumerate(ANT_BLOCKS, 1)]
    rows += [("mini_game/sattelite_inactive", (120, 640, 36, 36), satellite((120, 120, 140))),
             ("mini_game/sattelite_active", (160, 640, 36, 36), satellite((120, 220, 250))),
             ("mini_game/wave", (200, 640, 16, 6), (160, 230, 255))]
    x, y = station_at(0)
    rows.append(("mini_game/_start_point_hide", (x - 10, y - 10, 20, 20), (230, 230, 120)))
    for i in range(1, 15):
        x, y = station_at(i)
        rows.append((f"mini_game/sattelites_hide/{i}", (x - 10, y - 10, 20, 20), (100, 100, 100)))
    x, y = station_at(15)
    rows += [("mini_game/_goal_point_hide", (x - 10, y - 10, 20, 20), (230, 120, 120)),
             ("mini_game/persei_ac", (x - 20, y - 20, 40, 40), (250, 150, 90))]
    rows += [(f"indicator/{n}", (150 + 40 * n, 660, 24, 24), (120, 240, 120)) for n in range(1, 16)]
    # Its own pixels: the generator would draw a layer named "lamp" as the story's lamp.
    rows.append(("indicator/lamp", (150 + 40 * 16, 656, 32, 32), rgba(32, 32, lambda x, y: (250, 240, 120, 255))))
    return rows


# [SECTION] The gate chips: 60 places on a 10 x 6 grid 52 px apart

CHIP = 48
GATE_STEP = 52
# Below the room's zones: the release of the click that opens the close-up lands off the board.
GATE_ORIGIN = (280, 400)
# The strokes of the solve script, one per board.
GATE_REFUSAL = "r0c0 r1c0 r2c0 r3c0 r4c0"
GATE_STROKES = [
    "r0c0 r1c0 r2c0 r3c0 r4c0 r5c0 r5c1 r5c2 r5c3 r5c4 r4c4 r4c3 r4c2 r4c1 r3c1 r2c1 r1c1 r0c1 r0c2 r1c2 r1c3 r0c3 "
    "r0c4 r1c4 r2c4 r2c5 r3c5 r3c6 r3c7 r3c8 r3c9 r2c9 r2c8 r2c7 r1c7 r1c8 r1c9 r0c9 r0c8",
    "r2c3 r2c2 r3c2 r3c3 r3c4 r3c5 r3c6 r3c7 r3c8 r3c9 r4c9 r5c9 r5c8 r5c7 r5c6 r4c6 r4c5 r4c4 r4c3 r5c3 r5c2 r4c2 "
    "r4c1 r5c1 r5c0 r4c0 r3c0 r2c0 r1c0 r1c1 r1c2 r0c2 r0c3 r0c4 r0c5 r0c6 r0c7 r0c8 r0c9 r1c9 r1c8 r1c7 r2c7"]


def place_at(row, column):
    return (GATE_ORIGIN[0] + column * GATE_STEP, GATE_ORIGIN[1] + row * GATE_STEP)


def gate_layers():
    rows = [(f"mg_chip/chip_anim/{n:02d}", (130 + n * 60, 600, CHIP, CHIP), colour_of(n, (60, 140, 60)))
            for n in range(1, 7)]
    rows[0] = (rows[0][0], rows[0][1], (70, 110, 70))
    rows[5] = (rows[5][0], rows[5][1], (200, 240, 120))
    rows += [(f"mg_chip/points/{i + 1:02d}", (*place_at(i // 10, i % 10), 4, 4), (250, 250, 250)) for i in range(60)]
    return rows


# [SECTION] The colour sequence: four strings, their lit pictures, the lightning and the stars

STRING = (60, 420)
GUITAR_COLOURS = ["r", "g", "y", "b"]
STRING_COLOURS = [(150, 50, 50), (50, 140, 60), (160, 150, 40), (50, 70, 160)]
LIT_NAMES = ["red", "green", "yellow", "blue"]
LIT_COLOURS = [(255, 110, 110), (120, 255, 130), (255, 245, 110), (120, 150, 255)]
MELODY = [0, 1, 1, 3, 0, 2, 3, 2]
STAR = (800, 560, 30, 30)


def string_rect(colour):
    return (362 + 100 * colour, 160, *STRING)


def guitar_layers():
    rows = [(GUITAR_COLOURS[c], string_rect(c), STRING_COLOURS[c]) for c in range(4)]
    rows += [(LIT_NAMES[c], string_rect(c), LIT_COLOURS[c]) for c in range(4)]
    rows += [("lightning", (130, 60, 40, 90), (250, 250, 200)), ("star_off", STAR, (80, 80, 90)),
             ("star_on", STAR, (250, 220, 80))]
    return rows


FRAME = 1 / 60


def caption_seconds(dt=FRAME):
    """A caption's time from its showing to the next state: its scale zooms to 2, then on to 4, each
    frame a tenth of the way left but at least dt, as the puzzle does it."""
    scale, target, frames = 0.0, 2.0, 0
    while True:
        frames += 1
        step = max(abs(target - scale) / 10, dt)
        scale = target if step > abs(target - scale) else scale + step
        if scale == target:
            if target == 4.0:
                return frames * dt
            target = 4.0


def guitar_script(start, margin=1.0, gap=0.15, judge=1.0):
    """The clicks after the start click at time start: (time, colour). The refusal first (green at
    stage 1), then each stage's notes; each turn waits for the countdown, the notes and "Repeat"."""
    caption = caption_seconds()
    clicks, stage = [], start
    turn = stage + 4 * caption + 1 + caption
    clicks.append((turn + margin, 1))
    stage = turn + margin + judge + caption  # "Fail. Try again", then one note again
    for level in range(1, 9):
        turn = stage + 4 * caption + level + caption
        times = [turn + margin + gap * k for k in range(level)]
        clicks += list(zip(times, MELODY[:level]))
        stage = times[-1] + judge
    return clicks


PIECES = {"cog": cog_layers, "ant": ant_layers, "gate": gate_layers, "guitar": guitar_layers}


def taken_layers():
    """Every piece but the back and the antenna's rocks is the puzzle's own."""
    return [mask + name for field, mask, _, _ in PUZZLES for name, _, _ in PIECES[field]()
            if not name.startswith("rocks/")]


ROOMS = [{"name": ROOM, "ambient": "platform", "layers": minigames.room_layers(PUZZLES, PIECES),
          "items": minigames.room_items(PUZZLES), "fields": minigames.room_fields(ROOM, PUZZLES), "children": [],
          "taken": taken_layers(), "points": lambda: room_points()}]


# [SECTION] The layout's points for the solve scripts

def room_points():
    points = {}
    for i in range(14):
        points[f"cog_hook_{i:02d}"] = list(hook_at(i))
    for k in range(9):
        points[f"cog_loose_{k}"] = centre(loose_rect(k))
    points["cog_lever"] = [LEVER[0] + 40, LEVER[1] + 40]
    # 60 from hook 2, farther from every other.
    x, y = hook_at(2)
    points["cog_away"] = [x, y - 60]
    for i in range(16):
        points[f"ant_{i:02d}"] = list(station_at(i))
    x, y = station_at(1)
    points["ant_miss"] = [x, y + 25]
    for r in range(6):
        for c in range(10):
            points[f"gate_r{r}c{c}"] = list(place_at(r, c))
    # One place up from r0c8, off the board.
    x, y = place_at(0, 8)
    points["gate_off"] = [x, y - GATE_STEP]
    for c, name in enumerate(GUITAR_COLOURS):
        points[f"guitar_{name}"] = centre(string_rect(c))
    points["guitar_start"] = [BACK[0] + 40, BACK[1] + 40]
    return points


def names_rows():
    """The generator's names table rows of the puzzles (relative to each close-up's mask)."""
    return [
        ("cogwheel", f"scenes/{ROOM} cog/: gear_anim/lever, gear_anim/_lever_rect, gear_anim/gears/_gear_NN_rect "
         "(01_3, 02-04, 05_2, 06_1, 07-12, 00), gear_anim/gears/gear_NN, gear_board/gear_NN and _gear_NN_rect "
         "(the movable 02-04, 07-12), gear_board/hooks, gear_anim/gears/gear_00, _item_02, gear_anim/lever_gear, "
         "back; sounds install_gear, use_mehanizm_bad, use_mehanizm_true"),
        ("antenna", f"scenes/{ROOM} ant/: mini_game/_obstacles_hide, sattelite_inactive, sattelite_active, wave, "
         "_start_point_hide, sattelites_hide/1-14, _goal_point_hide, persei_ac, indicator/1-15, indicator/lamp, "
         "rocks/1-3, back; sounds true_signal, sputnik_win"),
        ("gate chips", f"scenes/{ROOM} gate/: mg_chip/chip_anim/01-06, mg_chip/points/01-60, back; sounds gate_flip, "
         "gate_complete, gate_failed, win_gate"),
        ("colour sequence", f"scenes/{ROOM} guitar/: r, g, y, b, red, green, yellow, blue, lightning, star_off, "
         "star_on, back; sounds red, green, yellow, blue; font fonts/Arial36"),
    ]


def player(progress):
    """The sample player who stands in the second puzzle room."""
    return minigames.player(progress, ROOM, "Nora")


def layout():
    """The scripted run's start: the antenna's seed and presses, the guitar's melody."""
    return {"antenna_seed": ANTENNA_SEED, "antenna_clicks": antenna_clicks(), "guitar_melody": MELODY}

