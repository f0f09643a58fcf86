"""The third puzzle room of the demo game: the safe's lock, the laser scales and the statues, opened
from zones of the room like the first room's close-ups. Here are their pictures, named as the puzzles
look them up, the solve scripts' points, the scales' turns replayed on a model of the board and the
statues' mixed start replayed with the copy of the C library's rand()."""

import math

import minigames
from draw import Image, ImageDraw, font

ROOM = "mg_room_3"
# The statues are mixed with this seed in the scripted run (CORVANE_MINIGAME_SEED).
STATUE_SEED = 56
# Wider than the first room's close-ups: ten statues stand 90 px apart.
BACK = (12, 34, 1000, 700)

# field, mask, type, zone colour
PUZZLES = [("safe", "safe/", "safe_mg", (150, 150, 170)), ("scales", "scales/", "scales_mg", (80, 170, 120)),
           ("statue", "statue/", "statue_mg", (190, 160, 110))]

# The puzzles' effects, each its own tone (the safe has none).
SOUNDS = [("click_element", 3190), ("open_laser", 3250), ("win_laser", 3310), ("true_element", 3370),
          ("move_element", 3430), ("win_statue", 3490)]

# The scales' particle effects: (name, colour, start, middle and end size), as the effect file lists them.
FX_EFFECTS = [("light_5", "FFF0C0", 24, 48, 32), ("ls_green", "60FF80", 16, 40, 24),
              ("ls_blue", "6090FF", 16, 40, 24), ("ls_red", "FF6060", 16, 40, 24)]

TEXTS = {"safe_mg": "Turn the dials to open the safe, one combination after the other.",
         "scales_mg": "Turn the discs until every laser crosses its row.",
         "statue_mg": "Swap the torsos and the heads back onto their statues."}

HINTS = {f"{ROOM}.main/solved_{field}": "Solved." for field, _, _, _ in PUZZLES}


def rgba(image):
    return image.convert("RGBA").tobytes()


# [SECTION] The safe: three concentric rings around one centre, each with a notch at its zero

SAFE_CENTRE = (512, 384)
# dial: (inner radius, outer radius, colour)
DIALS = [(150, 195, (170, 150, 110)), (100, 145, (140, 150, 170)), (40, 95, (120, 160, 130))]
# The position each dial must show, step by step; counter-clockwise on the screen raises it.
SAFE_STEPS = [[1, 3, 6, 2], [2, 0, 5, 6], [8, 5, 0, 1]]
SAFE_MARKS = ["activ_3", "activ_1", "activ_6", "activ_2"]
SAFE_MARK_COLOURS = [(250, 220, 80), (250, 140, 60), (120, 230, 250), (230, 120, 250)]
SAFE_FRAME = 440
SAFE_HOLE = 200


def ring_pixels(inner, outer, colour):
    size = 2 * outer
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    d.ellipse([0, 0, size - 1, size - 1], fill=(*colour, 255))
    d.ellipse([outer - inner, outer - inner, outer + inner - 1, outer + inner - 1], fill=(0, 0, 0, 0))
    # The notch: a dark bar across the ring, straight up at position 0.
    d.rectangle([outer - 5, 0, outer + 4, outer - inner - 1], fill=(*minigames.BACK_COLOUR, 255))
    return rgba(image)


def frame_pixels():
    image = Image.new("RGBA", (SAFE_FRAME, SAFE_FRAME), (60, 62, 70, 255))
    d = ImageDraw.Draw(image)
    c = SAFE_FRAME // 2
    d.ellipse([c - SAFE_HOLE, c - SAFE_HOLE, c + SAFE_HOLE - 1, c + SAFE_HOLE - 1], fill=(0, 0, 0, 0))
    return rgba(image)


def mark_rect(d):
    """Where a dial's lit marks lie: on its notch's ring, straight up (they turn with the dial)."""
    inner, outer, _ = DIALS[d]
    middle = (inner + outer) // 2
    return (SAFE_CENTRE[0] - 10, SAFE_CENTRE[1] - middle - 10, 20, 20)


def indicator_rect(i):
    return (SAFE_CENTRE[0] - 110 + i * 60, SAFE_CENTRE[1] + SAFE_FRAME // 2 + 20, 40, 24)


def safe_layers():
    cx, cy = SAFE_CENTRE
    rows = []
    for d, (inner, outer, colour) in enumerate(DIALS):
        rows.append((f"{d + 1}_circle/circle", (cx - outer, cy - outer, 2 * outer, 2 * outer),
                     ring_pixels(inner, outer, colour)))
        rows += [(f"{d + 1}_circle/{mark}", mark_rect(d), SAFE_MARK_COLOURS[k]) for k, mark in enumerate(SAFE_MARKS)]
    rows += [(f"indicator/0{i + 1}", indicator_rect(i), (110, 240, 120)) for i in range(4)]
    rows.append(("frame", (cx - SAFE_FRAME // 2, cy - SAFE_FRAME // 2, SAFE_FRAME, SAFE_FRAME), frame_pixels()))
    return rows


def on_ring(d, bearing_deg):
    """A point on dial d's ring (0 to 2) at that bearing (clockwise from straight up)."""
    inner, outer, _ = DIALS[d]
    r = (inner + outer) / 2
    a = math.radians(bearing_deg)
    return [round(SAFE_CENTRE[0] + r * math.sin(a)), round(SAFE_CENTRE[1] - r * math.cos(a))]


# Every turn starts at this bearing; a 9 degree step of the drag is a quarter of a position.
SAFE_GRIP = 45
SAFE_STEP_DEG = 9


def safe_script():
    """The dials' turns: (dial, positions, the step it sets), the refusal first (dial 1 to 4 at step 2,
    which sends every dial home), then the four steps. A turn goes the shorter way."""
    at, turns = [0, 0, 0], []

    def turn_to(d, position, step):
        delta = (position - at[d]) % 10
        delta = delta - 10 if delta > 5 else delta
        turns.append((d, delta, step))
        at[d] = position

    for d in range(3):
        turn_to(d, SAFE_STEPS[d][0], 1)
    turn_to(0, 4, 2)
    at[:] = [0, 0, 0]
    for step in range(4):
        for d in range(3):
            turn_to(d, SAFE_STEPS[d][step], step + 1)
    return turns


def safe_marks():
    """Where a shot of the safe tells its state: the first indicator lit or out, and each dial's notch
    straight up (the dial at its start) in the notch's colour."""
    x, y, w, h = indicator_rect(0)
    inside = [x + 4, y + 4, w - 8, h - 8]
    marks = {"indicator_1_lit": {"rect": inside, "colour": [110, 240, 120]},
             "indicator_1_out": {"rect": inside, "colour": list(minigames.BACK_COLOUR)}}
    for d, (inner, outer, _) in enumerate(DIALS):
        marks[f"notch_{d + 1}"] = {"rect": [SAFE_CENTRE[0] - 3, SAFE_CENTRE[1] - outer + 4, 6, outer - inner - 8],
                                   "colour": list(minigames.BACK_COLOUR)}
    return marks


def safe_bearings(positions):
    """The bearings of one turn's pointer: the grip, then along the ring in 9 degree steps
    (counter-clockwise, against the bearing, for a higher position)."""
    steps = positions * 36 // SAFE_STEP_DEG
    sign = -1 if steps > 0 else 1
    return [SAFE_GRIP + sign * SAFE_STEP_DEG * k for k in range(abs(steps) + 1)]


# [SECTION] The laser scales: twelve discs, gems on the edges between them

DISC = 140
DISC_X = [230, 410, 590, 770]
DISC_Y = [204, 384, 564]
DISC_COLOURS = [(70, 160, 90), (70, 110, 190), (180, 70, 70)]
DISC_NAMES = [f"{colour}/{i + 1}" for i, colour in enumerate(["green"] * 4 + ["blue"] * 4 + ["red"] * 4)]
GEM = (30, 14)
GEM_COLOURS = {"white": (235, 235, 235), "green": (60, 230, 90), "blue": (70, 120, 250), "red": (240, 60, 60)}
LAYOUT = " g w b r r0w1w2w3b w r w w g4w5w6w7r w w w w b8r9gAbBg g w w b "
# The row's colour its laser lets through, by the layout's letters.
ROW_LETTERS = "gbr"
EDGE = 90
# The turns that win, found by a search over the board and replayed below on its model: a number is
# a click on disc N (a clockwise quarter), "N<" a counter-clockwise drag over it.
SCALES_TURNS = ("1< 4 5 6< 8 12 3 3 4 7 9 10< 6< 11< 7 3 8 8 12 12 8 8 4 1 5 9 10< 5 5 1< 7 11 12< 11< 5 6 5 6 7 "
                "3< 4 4 3 9< 10 10 9").split()


def disc_centre(i):
    return (DISC_X[i % 4], DISC_Y[i // 4])


def disc_pixels(i):
    image = Image.new("RGBA", (DISC, DISC), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    colour = DISC_COLOURS[i // 4]
    d.ellipse([0, 0, DISC - 1, DISC - 1], fill=(*colour, 255), outline=(*minigames.BACK_COLOUR, 255), width=3)
    # A bar straight up and the disc's number, so that a turn shows.
    d.rectangle([DISC // 2 - 4, 6, DISC // 2 + 3, 36], fill=(240, 240, 220, 255))
    text = str(i + 1)
    f = font(30)
    left, top, right, bottom = d.textbbox((0, 0), text, font=f)
    d.text(((DISC - (right - left)) // 2 - left, (DISC - (bottom - top)) // 2 - top), text, font=f,
           fill=(250, 250, 240, 255))
    return rgba(image)


def scales_layers():
    rows = [(name, (x - DISC // 2, y - DISC // 2, DISC, DISC), disc_pixels(i))
            for i, (name, (x, y)) in enumerate(zip(DISC_NAMES, map(disc_centre, range(12))))]
    # The gems' own pictures lie aside: the puzzle places each gem itself.
    rows += [(f"gems/{name}", (40 + k * 40, 700, *GEM), colour) for k, (name, colour) in enumerate(GEM_COLOURS.items())]
    return rows


def scales_gems():
    """The board's gems as [x, y, letter] at the middle of their edges, by the layout."""
    gems = []
    for column in range(9):
        for row in range(7):
            letter = LAYOUT[row * 9 + column]
            if letter not in "gwbr":
                continue
            if row == 0:
                disc_row, disc_column, dx, dy = 1, column, 0, -EDGE
            elif column % 2:
                disc_row, disc_column, dx, dy = row - 1, column, 0, EDGE
            elif column == 0:
                disc_row, disc_column, dx, dy = row, 1, -EDGE, 0
            else:
                disc_row, disc_column, dx, dy = row, column - 1, EDGE, 0
            x, y = disc_centre(int(LAYOUT[disc_row * 9 + disc_column], 16))
            gems.append([x + dx, y + dy, letter])
    return gems


def scales_turn(gems, i, clockwise):
    """Disc i carries its four gems a quarter turn."""
    cx, cy = disc_centre(i)
    around = [g for g in gems if (abs(g[0] - cx), abs(g[1] - cy)) in ((0, EDGE), (EDGE, 0))]
    assert len(around) == 4, f"disc {i + 1} has {len(around)} gems around it"
    for g in around:
        dx, dy = g[0] - cx, g[1] - cy
        dx, dy = (-dy, dx) if clockwise else (dy, -dx)
        g[0], g[1] = cx + dx, cy + dy


def lasers_through(gems):
    return [all(g[2] == ROW_LETTERS[r] for g in gems if g[1] == DISC_Y[r]) for r in range(3)]


def scales_solution():
    """The winning turns as (disc index, clockwise), checked on the model: no laser gets through at the
    start, all three after the last turn and not before it."""
    gems = scales_gems()
    assert len(gems) == 31 and not any(lasers_through(gems))
    turns = [(int(t.rstrip("<")) - 1, not t.endswith("<")) for t in SCALES_TURNS]
    for n, (i, clockwise) in enumerate(turns):
        assert not all(lasers_through(gems)), f"won before turn {n + 1}"
        scales_turn(gems, i, clockwise)
    assert all(lasers_through(gems)), "the scales' turns do not win"
    return turns


def scales_gap(i):
    """A point between four discs beside disc i: on none of them."""
    x, y = disc_centre(i)
    return [x + (EDGE if i % 4 < 3 else -EDGE), y + (EDGE if i // 4 < 2 else -EDGE)]


# [SECTION] The statues: feet, torso and head stacked, ten statues 90 px apart

STATUES = 10
STATUE_GAP = 90
# part: (left from the statue's left edge, top, width, height)
STATUE_PARTS = {"head": (10, 200, 60, 70), "torso": (0, 270, 80, 120), "feet": (0, 390, 80, 130)}
STATUE_COLOURS = {"head": (200, 170, 140), "torso": (150, 130, 160), "feet": (120, 110, 100)}
STATUE_WHOLE = (215, 190, 120)
# The part types the puzzle mixes, by its type numbers.
MIXED = {1: "torso", 2: "head"}


def statue_left(i):
    """Statue i's left edge (1 to 10)."""
    return SAFE_CENTRE[0] - STATUES * STATUE_GAP // 2 + 5 + (i - 1) * STATUE_GAP


def statue_rect(i, part):
    dx, y, w, h = STATUE_PARTS[part]
    return (statue_left(i) + dx, y, w, h)


def part_pixels(w, h, colour, number=None):
    image = Image.new("RGBA", (w, h), (*colour, 255))
    d = ImageDraw.Draw(image)
    d.rectangle([0, 0, w - 1, h - 1], outline=(*minigames.BACK_COLOUR, 255), width=2)
    if number is not None:
        text = str(number)
        f = font(24)
        left, top, right, bottom = d.textbbox((0, 0), text, font=f)
        d.text(((w - (right - left)) // 2 - left, (h - (bottom - top)) // 2 - top), text, font=f,
               fill=(40, 30, 20, 255))
    return rgba(image)


def statue_names(i):
    return {"total": f"QL_statues/{i:03d}/total", "feet": f"QL_statues/{i:03d}/feet",
            "torso": f"QL_statues/torso/0_{i}", "head": f"QL_statues/head/{i}"}


def statue_layers():
    rows = []
    for i in range(1, STATUES + 1):
        names = statue_names(i)
        top = STATUE_PARTS["head"][1]
        bottom = STATUE_PARTS["feet"][1] + STATUE_PARTS["feet"][3]
        rows.append((names["total"], (statue_left(i), top, 80, bottom - top),
                     part_pixels(80, bottom - top, STATUE_WHOLE, i)))
        for part in ("feet", "torso", "head"):
            x, y, w, h = statue_rect(i, part)
            rows.append((names[part], (x, y, w, h), part_pixels(w, h, STATUE_COLOURS[part], None if part == "feet" else i)))
    return rows


def statue_board(seed=STATUE_SEED):
    """Whose part stands on each statue after the puzzle's hundred passes: {type: [owner per statue]}
    (statues 0 to 9). A pass drawing one statue twice draws no third number."""
    rand, board = minigames.CRand(seed), {1: list(range(STATUES)), 2: list(range(STATUES))}
    for _ in range(100):
        a, b = rand.rand() % STATUES, rand.rand() % STATUES
        if a == b:
            continue
        kind = board[1 + (rand.rand() & 1)]
        kind[a], kind[b] = kind[b], kind[a]
    return board


def statue_solution(seed=STATUE_SEED):
    """Drags (part, from statue, to statue) that sort the board, a selection sort per type: for each
    statue whose part is not its own, its own part goes from where it stands onto that one."""
    board, drags = statue_board(seed), []
    for kind, part in MIXED.items():
        owners = board[kind]
        for s in range(STATUES):
            if owners[s] == s:
                continue
            j = owners.index(s)
            drags.append((part, j, s))
            owners[s], owners[j] = owners[j], owners[s]
    assert all(owners == list(range(STATUES)) for owners in board.values())
    return drags


def statue_refusal(seed=STATUE_SEED):
    """A loose torso and a loose head: the torso dropped on the head flies back."""
    board = statue_board(seed)
    torso = next(s for s in range(STATUES) if board[1][s] != s)
    head = next(s for s in range(STATUES) if board[2][s] != s and s != torso)
    return torso, head


def statue_marks(seed=STATUE_SEED):
    """Where a shot after the refusal tells that nothing traded places: the top strip of the refused
    torso back on its statue and of the head it was dropped on, each in its part's colour (both loose,
    so drawn undimmed)."""
    torso, head = statue_refusal(seed)
    marks = {}
    for name, statue, part in (("torso_back", torso, "torso"), ("head_stays", head, "head")):
        x, y, w, _ = statue_rect(statue + 1, part)
        marks[name] = {"rect": [x + 6, y + 6, w - 12, 12], "colour": list(STATUE_COLOURS[part])}
    return marks


PIECES = {"safe": safe_layers, "scales": scales_layers, "statue": statue_layers}
TAKEN_PREFIXES = {"safe": ("1_circle/", "2_circle/", "3_circle/", "indicator/", "frame"),
                  "scales": ("green/", "blue/", "red/", "gems/"), "statue": ("QL_statues/",)}


# [SECTION] The layout's points for the solve scripts

def centre(rect):
    x, y, w, h = rect
    return [x + w // 2, y + h // 2]


def room_points():
    points = {}
    for turn in {(d, SAFE_GRIP + k * SAFE_STEP_DEG) for d in range(3) for k in range(-20, 21)}:
        d, bearing = turn
        points[f"safe_{d + 1}_at_{bearing % 360:03d}"] = on_ring(d, bearing)
    # Off every dial: the pointer left there takes no dial.
    points["safe_aside"] = [BACK[0] + 40, BACK[1] + 40]
    for i in range(12):
        x, y = disc_centre(i)
        points[f"scales_disc_{i + 1}"] = [x, y]
        points[f"scales_disc_{i + 1}_top"] = [x, y - 40]
        points[f"scales_disc_{i + 1}_top_left"] = [x - 5, y - 40]
        points[f"scales_disc_{i + 1}_left"] = [x - 40, y]
        points[f"scales_disc_{i + 1}_gap"] = scales_gap(i)
    for i in range(1, STATUES + 1):
        for part in MIXED.values():
            points[f"statue_{i}_{part}"] = centre(statue_rect(i, part))
    return dict(sorted(points.items()))


def safe_point(d, bearing):
    return f"safe_{d + 1}_at_{bearing % 360:03d}"


def names_rows():
    """The generator's names table rows of the puzzles (relative to each close-up's mask)."""
    return [
        ("safe circles", f"scenes/{ROOM} safe/: 1_circle/circle, 2_circle/circle, 3_circle/circle (rings around "
         f"one centre, radii 150-195, 100-145, 40-95), N_circle/activ_3, activ_1, activ_6, activ_2, "
         "indicator/01-04, frame (a hole over the dials), back"),
        ("laser scales", f"scenes/{ROOM} scales/: green/1-4, blue/5-8, red/9-12 (140 px discs 180 apart), "
         "gems/white, gems/green, gems/blue, gems/red (30 x 14), back; effects light_5, ls_green, ls_blue, ls_red; "
         "sounds click_element, open_laser, win_laser"),
        ("statues", f"scenes/{ROOM} statue/: QL_statues/NNN/feet, QL_statues/NNN/total, QL_statues/torso/0_N, "
         "QL_statues/head/N (N = 1-10, 90 px apart), back; sounds true_element, move_element, win_statue"),
    ]


ROOMS = [minigames.puzzle_room(ROOM, PUZZLES, PIECES, TAKEN_PREFIXES, BACK, room_points)]


def player(progress):
    return minigames.player(progress, ROOM)
