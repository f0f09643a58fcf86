"""The puzzle room of the demo game: five close-ups opened from zones of the room, one puzzle each,
their pictures named as the puzzles look them up, the solve scripts' points and the chip swap's
start board replayed with a copy of the C library's rand()."""

ROOM = "mg_room_1"
# The chip swap's scramble is seeded in the scripted run (CORVANE_MINIGAME_SEED).
CHIP_SEED = 54
BACK = (112, 34, 800, 700)
BACK_COLOUR = (30, 34, 44)
SOLVED_COLOUR = (90, 230, 110)

# field, mask, type, zone colour
PUZZLES = [("mg35", "mg35/", "35_mg", (200, 90, 60)), ("intercom", "intercom/", "mg_intercom", (60, 140, 200)),
           ("cash", "cash/", "mg_cash", (200, 180, 60)), ("fish", "fish/", "fish_mg", (60, 180, 150)),
           ("disk", "disk/", "37_mg", (170, 90, 200))]

# The puzzles' effects, each its own tone.
SOUNDS = [("click_button", 2050), ("summa", 2110), ("win_kassa", 2170), ("odinakoviy_zvuk", 2230),
          ("razniy_zvuk", 2290), ("pobeda", 2350)]

# The standing texts of the close-ups, keyed by their types.
TEXTS = {"35_mg": "Drag a chip onto another to swap them.",
         "mg_intercom": "Wire the entry to the exit; the charge must not drop below zero.",
         "mg_cash": "Swap the keys until every line shows its sum.",
         "fish_mg": "Find the pairs.",
         "37_mg": "Put the chips into the disk's sectors."}

# A press on a solved mark says what it is.
HINTS = {f"{ROOM}.main/solved_{field}": "Solved." for field, _, _, _ in PUZZLES}


class CRand:
    """The C library's rand() after srand(seed): the additive feedback generator of its default state."""

    def __init__(self, seed=1):
        seed = (seed & 0xFFFFFFFF) or 1
        r = [seed]
        for i in range(1, 31):
            prev = r[i - 1] if r[i - 1] < 2**31 else r[i - 1] - 2**32
            hi = abs(prev) // 127773 * (1 if prev >= 0 else -1)  # C division truncates
            word = 16807 * (prev - hi * 127773) - 2836 * hi
            r.append(word + 2147483647 if word < 0 else word)
        r += r[0:3]
        self.r = r
        for _ in range(310):
            self.rand()

    def rand(self):
        value = (self.r[-31] + self.r[-3]) & 0xFFFFFFFF
        self.r.append(value)
        del self.r[0]
        return value >> 1


def colour_of(n, base):
    """A flat colour per piece number, stepped away from the base colour."""
    return tuple((c + 37 * n * (k + 1)) % 200 + 40 for k, c in enumerate(base))


# [SECTION] The pieces of each puzzle: (layer name below the mask, rect, colour)

CHIP = 64
CHIP_ORIGIN = (352, 224)


def chip_place(p):
    return (CHIP_ORIGIN[0] + p % 5 * CHIP, CHIP_ORIGIN[1] + p // 5 * CHIP)


def chip_layers():
    return [(f"chips/{n:02d}", (*chip_place(n - 1), CHIP, CHIP), colour_of(n, (180, 60, 40))) for n in range(1, 26)]


def chip_board(seed=CHIP_SEED):
    """The place of each chip after the puzzle's hundred draws."""
    rand, places = CRand(seed), list(range(25))
    for _ in range(100):
        i, j = rand.rand() % 25, rand.rand() % 25
        if i != j:
            places[i], places[j] = places[j], places[i]
    return places


def chip_solution(seed=CHIP_SEED):
    """Drags (from place, to place) that sort the board: for each place whose chip is away, the chip
    that belongs there goes onto it."""
    places, drags = chip_board(seed), []
    for p in range(25):
        if places[p] == p:
            continue
        q = places.index(p)  # the chip lying on place p
        drags.append((places[p], p))
        places[q], places[p] = places[p], p
    return drags


GRID = 60
POINT = 20
POINT_ORIGIN = (332, 184)
# The entry and the exit have no pictures; where their wires are drawn from.
ENTRY_AT = (POINT_ORIGIN[0] + GRID, POINT_ORIGIN[1] - GRID)
EXIT_AT = (POINT_ORIGIN[0] + 3 * GRID, POINT_ORIGIN[1] + 7 * GRID)
WIRING = [(0, 2), (1, 2), (2, 3), (3, 4), (4, 36), (1, 37), (5, 35), (35, 6), (3, 7), (36, 8), (37, 10), (5, 11),
          (6, 7), (8, 9), (9, 40), (9, 29), (10, 38), (38, 11), (11, 12), (12, 39), (10, 15), (12, 13), (13, 14),
          (40, 14), (14, 43), (15, 16), (16, 41), (41, 17), (17, 42), (15, 20), (42, 18), (43, 19), (18, 19),
          (19, 22), (20, 44), (44, 21), (21, 45), (18, 23), (22, 46), (46, 24), (23, 25), (23, 27), (24, 28),
          (25, 26), (25, 47), (26, 47), (26, 48), (27, 28), (28, 29), (48, 30), (27, 31), (29, 34), (30, 32),
          (30, 49), (49, 31), (32, 33), (33, 34), (32, 50), (33, 50)]


def point_name(i):
    return f"red/{i}" if i <= 34 else f"green/{i}"


def point_at(i):
    """A point's location (its picture's corner, the middle of its hit square)."""
    if i == 0:
        return ENTRY_AT
    if i == 50:
        return EXIT_AT
    return (POINT_ORIGIN[0] + (i - 1) % 7 * GRID, POINT_ORIGIN[1] + (i - 1) // 7 * GRID)


def intercom_layers():
    rows = []
    for n, (a, b) in enumerate(WIRING, 1):
        (ax, ay), (bx, by) = point_at(a), point_at(b)
        # A bar along the longer leg, from a's location.
        if abs(bx - ax) >= abs(by - ay):
            rect = (min(ax, bx), ay - 2, abs(bx - ax) or 4, 4)
        else:
            rect = (ax - 2, min(ay, by), 4, abs(by - ay))
        rows.append((f"path/{n}", rect, (230, 200, 80)))
    rows += [(point_name(i), (*point_at(i), POINT, POINT), (200, 60, 60) if i <= 34 else (60, 200, 90))
             for i in range(1, 50)]
    rows += [("red/red_light", (40, 40, 24, 24), (255, 120, 120)), ("green/green_light", (70, 40, 24, 24), (120, 255, 140))]
    return rows


SLOT = 80
SLOT_ORIGIN = (362, 184)
# The button that starts in each slot, row by row.
CASH_START = [2, 8, 3, 1, 4, 5, 6, 9, 7]
# Drags of the solve script, slots as (row, column): 5 8 3 / 9 2 4 / 1 6 7.
CASH_SOLUTION = [((1, 2), (0, 0)), ((1, 2), (1, 1)), ((2, 1), (1, 0)), ((2, 1), (2, 0))]


def slot_at(row, column):
    return (SLOT_ORIGIN[0] + column * 100, SLOT_ORIGIN[1] + row * 100)


def cash_layers():
    rows = [(f"button/{d:02d}", (*slot_at(s // 3, s % 3), SLOT, SLOT), colour_of(d, (160, 140, 40)))
            for s, d in enumerate(CASH_START)]
    for c, target in enumerate((15, 16, 14)):
        rows.append((f"sums/{target}_v_act", (slot_at(0, c)[0], 484, SLOT, 16), (250, 240, 120)))
    for r, target in enumerate((16, 15, 14)):
        rows.append((f"sums/{target}_h_act", (662, slot_at(r, 0)[1], 16, SLOT), (250, 240, 120)))
    return rows


CARD = (70, 90)
CARD_ORIGIN = (272, 104)


def card_names():
    """The 30 faces in the puzzle's order: each card, then its partner."""
    return [name for k in range(1, 16) for name in (f"pairs/{k}", f"pairs/{k}-{k}")]


def card_at(j):
    """Card j of that order lies on cell 11 j mod 30 of the 6 x 5 grid: partners never side by side."""
    cell = j * 11 % 30
    return (CARD_ORIGIN[0] + cell % 6 * 80, CARD_ORIGIN[1] + cell // 6 * 100)


def fish_layers():
    # The backs lie under the faces as field layers: a closed face is transparent.
    rows = [(f"cardback/{j + 1}", (*card_at(j), *CARD), (90, 90, 110)) for j in range(30)]
    rows += [(name, (*card_at(j), *CARD), colour_of(j // 2 + 1, (40, 160, 130))) for j, name in enumerate(card_names())]
    return rows


DISK_CHIP = 70


def disk_chip_at(row, n):
    return (212 + (n - 1) * 90, 134 + (row - 1) * 110)


def sector_at(i):
    return (600, 74 + (i - 1) * 210)


def disk_layers():
    rows = []
    for i in range(1, 4):
        x, y = sector_at(i)
        rows.append((f"disk/sector_{i}/{i}_full", (x, y, 180, 160), (120, 100, 180)))
        rows += [(f"disk/sector_{i}/{i}_{p}_2", (x + (p - 1) * 60, y, 60, 160), colour_of(10 * i + p, (90, 60, 160)))
                 for p in range(1, 4)]
    rows += [(f"chips/{r:02d}_{n}", (*disk_chip_at(r, n), DISK_CHIP, DISK_CHIP), colour_of(3 * r + n, (150, 80, 190)))
             for r in range(1, 4) for n in range(1, 4)]
    # One decoy over the first sector chip; the rest on free ground.
    x, y = disk_chip_at(1, 1)
    rows.append(("chips/04_1", (x + 30, y + 30, DISK_CHIP, DISK_CHIP), (110, 110, 110)))
    rows += [(f"chips/04_{n}", (212 + (n - 2) * 90, 480, DISK_CHIP, DISK_CHIP), (110, 110, 110)) for n in range(2, 5)]
    rows += [(f"chips/05_{n}", (212 + (n - 1) * 90, 580, DISK_CHIP, DISK_CHIP), (130, 130, 130)) for n in range(1, 3)]
    return rows


PIECES = {"mg35": chip_layers, "intercom": intercom_layers, "cash": cash_layers, "fish": fish_layers,
          "disk": disk_layers}
# The names each puzzle takes for itself (the rest of a close-up are its field layers).
TAKEN_PREFIXES = {"mg35": ("chips/",), "intercom": ("path/", "red/", "green/"), "cash": ("button/", "sums/"),
                  "fish": ("pairs/",), "disk": ("disk/", "chips/")}


# [SECTION] The room

def zone_rect(i):
    return (80 + i * 180, 300, 140, 140)


def solved_rect(i):
    x, y, w, _ = zone_rect(i)
    return (x + 40, y - 70, 60, 40)


def room_layers(puzzles=PUZZLES, pieces=PIECES, back=BACK):
    rows = [("main/bg", (0, 0, 1024, 768), (70, 66, 60))]
    for i, (field, _, _, colour) in enumerate(puzzles):
        rows.append((f"main/zone_{field}", zone_rect(i), colour))
        rows.append((f"main/solved_{field}", solved_rect(i), SOLVED_COLOUR))
    for field, mask, _, _ in puzzles:
        rows.append((mask + "back", back, BACK_COLOUR))
        rows += [(mask + name, rect, colour) for name, rect, colour in pieces[field]()]
    return rows


def room_items(puzzles=PUZZLES):
    items = []
    for field, _, _, _ in puzzles:
        items.append((f"zone_{field}", None, None, "", [
            ("normal", f'image="main/zone_{field}"', f'<OnClick><AddPopupField field_name="{field}"/></OnClick>')]))
        items.append((f"solved_{field}", None, "off", "", [("off", "", ""), ("on", f'image="main/solved_{field}"', "")]))
    return items


def room_fields(room=ROOM, puzzles=PUZZLES):
    # Frameless: the close-ups are the back's size, not the interface frame's.
    return [("main", "main/", 'type="scene"', "")] + [
        (field, mask, f'type="{kind}" border="0"',
         f'<OnWin><RemovePopupField field_name="{field}"/>'
         f'<SetState item="{room}:solved_{field}" new_state="on"/></OnWin>')
        for field, mask, kind, _ in puzzles]


def taken_layers(puzzles=PUZZLES, pieces=PIECES, prefixes=TAKEN_PREFIXES):
    return [mask + name for field, mask, _, _ in puzzles for name, _, _ in pieces[field]()
            if name.startswith(prefixes[field])]


def puzzle_room(room, puzzles, pieces, prefixes, back, points):
    """A puzzle room's scene: its zones open the close-ups, each win shows its solved mark."""
    return {"name": room, "ambient": "platform", "layers": room_layers(puzzles, pieces, back),
            "items": room_items(puzzles), "fields": room_fields(room, puzzles), "children": [],
            "taken": taken_layers(puzzles, pieces, prefixes), "points": points}


# [SECTION] The layout's points for the solve scripts

def centre(rect):
    x, y, w, h = rect
    return [x + w // 2, y + h // 2]


def room_points():
    points = {}
    for p in range(25):
        points[f"mg35_place_{p:02d}"] = centre((*chip_place(p), CHIP, CHIP))
    for i in range(1, 50):
        points["intercom_" + point_name(i).replace("/", "_")] = list(point_at(i))
    for r in range(3):
        for c in range(3):
            points[f"cash_slot_{r}{c}"] = centre((*slot_at(r, c), SLOT, SLOT))
    points["cash_outside"] = [BACK[0] + 20, BACK[1] + BACK[3] - 20]
    for j, name in enumerate(card_names()):
        points["fish_" + name.replace("/", "_").replace("-", "_")] = centre((*card_at(j), *CARD))
    for r in range(1, 4):
        for n in range(1, 4):
            x, y = disk_chip_at(r, n)
            # The first chip through the decoy over it.
            points[f"disk_{r:02d}_{n}"] = [x + 50, y + 50] if (r, n) == (1, 1) else [x + 10, y + 10]
    points["disk_decoy"] = centre((212, 580, DISK_CHIP, DISK_CHIP))
    return points


ROOMS = [puzzle_room(ROOM, PUZZLES, PIECES, TAKEN_PREFIXES, BACK, room_points)]


def names_rows():
    """The generator's names table rows of the puzzles (relative to each close-up's mask)."""
    return [
        ("chip swap", f"scenes/{ROOM} mg35/: chips/01-chips/25 (5 x 5, home order row by row), back"),
        ("intercom wiring", f"scenes/{ROOM} intercom/: red/1-red/34, green/35-green/49, red/red_light, "
         "green/green_light, path/1-path/59, back"),
        ("cash register", f"scenes/{ROOM} cash/: button/01-button/09, sums/15_v_act, 16_v_act, 14_v_act, 16_h_act, "
         "15_h_act, 14_h_act, back; sounds click_button, summa, win_kassa"),
        ("memory pairs", f"scenes/{ROOM} fish/: pairs/1-pairs/15 and pairs/1-1-pairs/15-15, cardback/1-30, back; "
         "sounds odinakoviy_zvuk, razniy_zvuk, pobeda"),
        ("disk sectors", f"scenes/{ROOM} disk/: chips/01_1-03_3 (sector chips), decoys chips/04_1-04_4, 05_1, 05_2, "
         "disk/sector_N/N_full, N_1_2, N_2_2, N_3_2 (N = 1-3), back"),
    ]


def player(progress, room=ROOM, name="Mira"):
    """The sample player who stands in a puzzle room."""
    return (name, {name: progress(opened=("cabin_2048", room),
                                  main={"SkipTutorialAsk": "1", "LastScene": f"scene:{room}"})})
