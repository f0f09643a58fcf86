"""What a player sees of the demo, checked over a generated (unpacked) tree: every text legible on the
picture behind it, every label inside what it labels, the close-ups' backs inside their frames, the
hidden-object list's places on its paper and clear of the board's buttons, tutorial boxes clear of the
close buttons, no colour that reads as a missing texture, and the cursors' hot spots at their centres.

The places come from the generator's tables (make_demo.TEXT_PLACES and friends), the rectangles and
pixels from the tree's own layer files, so a damaged tree is found out:

    check_look(tree_root, table) -> {check name: [problems]}
"""

import os
import re
import xml.etree.ElementTree as ElementTree

from PIL import Image

MIN_CONTRAST = 4.5
MISSING_TEXTURE = ((255, 0, 255),)
# How close a pixel must come to a missing-texture colour to read as one.
MISSING_TOLERANCE = 16


# ---- pictures

def read_png(path):
    """A picture as an RGBA Pillow image; ValueError when it cannot be read."""
    try:
        with Image.open(path) as image:
            image.load()
            return image.convert("RGBA")
    except (OSError, SyntaxError, ValueError) as e:
        raise ValueError(str(e) or "not a picture")


def colours(image):
    """{colour: count} of the opaque pixels of an RGBA image."""
    out = {}
    for count, (r, g, b, a) in image.getcolors(image.width * image.height):
        if a >= 128:
            out[(r, g, b)] = out.get((r, g, b), 0) + count
    return out


def dominant_colour(image):
    counts = colours(image)
    return max(counts.items(), key=lambda kv: (kv[1], kv[0]))[0] if counts else None


def luminance(rgb):
    def channel(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def blend(ink, back, alpha):
    return tuple(round(i * alpha + b * (1 - alpha)) for i, b in zip(ink, back))


# ---- the tree

class Sets:
    """Layer rectangles and pictures of a tree's picture sets (layer folders), read once each."""

    def __init__(self, root):
        self.root = root
        self._rects = {}
        self._pixels = {}
        self.problems = []

    def rects(self, folder):
        if folder not in self._rects:
            rects = {}
            try:
                element = ElementTree.parse(os.path.join(self.root, *folder.split("/"), "layers.xml")).getroot()
                for layer in element.findall("Layer"):
                    try:
                        rects[layer.get("name")] = tuple(int(layer.get(k)) for k in ("x", "y", "width", "height"))
                    except (TypeError, ValueError):
                        self.problems.append(f"{folder}/layers.xml: layer {layer.get('name')} has no whole rectangle")
            except (OSError, ElementTree.ParseError) as e:
                self.problems.append(f"{folder}: no readable layers.xml: {e}")
            self._rects[folder] = rects
        return self._rects[folder]

    def rect(self, folder, layer):
        return self.rects(folder).get(layer)

    def pixels(self, relative):
        """A picture by its path below the root (".png" added) as an RGBA image, or None."""
        if relative not in self._pixels:
            try:
                self._pixels[relative] = read_png(os.path.join(self.root, *relative.split("/")) + ".png")
            except (OSError, ValueError) as e:
                self.problems.append(f"{relative}.png: not readable: {e}")
                self._pixels[relative] = None
        return self._pixels[relative]

    def colour(self, folder, layer):
        picture = self.pixels(f"{folder}/{layer}")
        return dominant_colour(picture) if picture else None


class Font:
    """A bitmap font's advances and kerning, as the game's font measures a line."""

    def __init__(self, path):
        root = ElementTree.parse(path).getroot()
        self.line_height = int(root.find("common").get("lineHeight"))
        self.advance = {int(c.get("id")): int(float(c.get("xadvance"))) for c in root.iter("char")}
        # Where each glyph's pixels stand below the line's top: (yoffset, yoffset + height).
        self.rows = {int(c.get("id")): (int(c.get("yoffset", 0)), int(c.get("yoffset", 0)) + int(c.get("height", 0)))
                     for c in root.iter("char") if int(c.get("height", 0)) > 0}
        self.kerning = {(int(k.get("first")), int(k.get("second"))): int(float(k.get("amount")))
                        for k in root.iter("kerning")}

    def width(self, text):
        total, prev = 0, None
        for ch in text:
            code = ord(ch)
            total += self.advance.get(code, 0) + (self.kerning.get((prev, code), 0) if prev is not None else 0)
            prev = code
        return total

    def ink_rows(self, text):
        """The rows below the line's top that a line's glyphs fill: (first, end), or None for no ink."""
        rows = [self.rows[ord(ch)] for ch in text if ord(ch) in self.rows]
        return (min(r[0] for r in rows), max(r[1] for r in rows)) if rows else None

    def lines(self, text, width):
        """The lines a text breaks into at that width, by words, as the game's font wraps a paragraph."""
        out = []
        for paragraph in text.split("\n"):
            line = ""
            for word in paragraph.split(" "):
                trial = f"{line} {word}" if line else word
                if line and self.width(trial) > width:
                    out.append(line)
                    line = word
                else:
                    line = trial
            out.append(line)
        return out


def languages(root):
    """{code: {(section, id): text}} of every language file of the tree."""
    out = {}
    folder = os.path.join(root, "res")
    for name in sorted(os.listdir(folder)) if os.path.isdir(folder) else []:
        m = re.fullmatch(r"(\w+)_lang\.xml", name)
        if not m:
            continue
        try:
            element = ElementTree.parse(os.path.join(folder, name)).getroot()
        except ElementTree.ParseError:
            continue
        out[m[1]] = {(s.tag, t.get("id")): t.text or "" for s in element for t in s.findall("T")}
    return out


def inside(inner, outer):
    ix, iy, iw, ih = inner
    ox, oy, ow, oh = outer
    return ox <= ix and oy <= iy and ix + iw <= ox + ow and iy + ih <= oy + oh


def overlap(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


# ---- the checks

def backing_colour(sets, backing):
    """The colour behind a text: a picture's commonest colour, a flat colour, or a picture's colour
    under a shade (black at that opacity)."""
    kind = backing[0]
    if kind == "picture":
        return sets.colour(backing[1], backing[2])
    if kind == "colour":
        return tuple(backing[1])
    if kind == "shaded":
        under = sets.colour(backing[1], backing[2])
        return None if under is None else tuple(round(c * (1 - backing[3])) for c in under)
    raise ValueError(f"unknown backing {kind}")


def check_contrast(tree, table):
    """Every text of the table against each picture it is drawn over: 4.5 : 1 at least."""
    sets, problems = tree["sets"], []
    for place in table["texts"]:
        for backing in place["over"]:
            back = backing_colour(sets, backing)
            if back is None:
                problems.append(f"{place['name']}: no picture {'/'.join(backing[1:3])} to read")
                continue
            for ink in place["colours"]:
                shown = blend(ink, back, place.get("alpha", 1.0))
                ratio = contrast(shown, back)
                if ratio < MIN_CONTRAST:
                    problems.append(f"{place['name']}: text {list(shown)} on {'/'.join(map(str, backing[1:3]))} "
                                    f"{list(back)} has a contrast of {ratio:.2f} : 1, below {MIN_CONTRAST}")
    return problems


def place_width(sets, place):
    fit = place.get("fit")
    if fit is None:
        return None
    if isinstance(fit, (int, float)):
        return fit
    rect = sets.rect(fit[0], fit[1])
    return None if rect is None else rect[2] - 2 * place.get("margin", 0)


def check_widths(tree, table):
    """Every label, in every language, fits the width of what it labels on one line; a wrapped text
    takes no more lines than its box holds."""
    sets, problems = tree["sets"], []
    for place in table["texts"]:
        width = place_width(sets, place)
        if width is None or "font" not in place:
            continue
        font = tree["font"](place["font"])
        if font is None:
            problems.append(f"{place['name']}: no font {place['font']}")
            continue
        for code, texts in sorted(tree["languages"].items()):
            for key in place["ids"]:
                text = texts.get(tuple(key.split("/", 1)))
                if text is None:
                    continue
                if place.get("lines"):
                    lines = font.lines(text, width)
                    if len(lines) > place["lines"]:
                        problems.append(f"{place['name']}: {code} {key} {text!r} takes {len(lines)} lines of "
                                        f"{width} px, {place['lines']} fit")
                    continue
                w = font.width(text)
                if w > width:
                    problems.append(f"{place['name']}: {code} {key} {text!r} is {w} px wide, {width} px fit")
    for sample in table.get("samples", []):
        font = tree["font"](sample["font"])
        width = place_width(sets, sample)
        if font and width is not None and font.width(sample["text"]) > width:
            problems.append(f"{sample['name']}: {sample['text']!r} is {font.width(sample['text'])} px wide, "
                            f"{width} px fit")
    return problems


def check_frames(tree, table):
    """Close-up backs inside their frames; the list's places on its paper and clear of the board's
    buttons; tutorial boxes clear of the close buttons of the close-ups their steps point into; a
    minigame's instruction panel clear of the field."""
    sets, problems = tree["sets"], []
    for closeup in table["closeups"]:
        back = sets.rect(closeup["set"], closeup["back"])
        if back is None:
            problems.append(f"{closeup['set']}: no layer {closeup['back']}")
            continue
        frame = table["frame"](sets)(back)
        if not inside(back, frame):
            problems.append(f"{closeup['set']}: {closeup['back']} {list(back)} is not inside its frame {list(frame)}")
    board = table["board"]
    paper = board["paper"](sets)
    buttons = board["buttons"](sets)
    for name, slot in table["list_slots"](tree).items():
        if paper is None or not inside(slot, paper):
            problems.append(f"list {name} {list(slot)} is not on the paper {list(paper) if paper else None}")
        for button, rect in sorted(buttons.items()):
            if overlap(slot, rect):
                problems.append(f"list {name} {list(slot)} lies under the board's {button} {list(rect)}")
    for step in table["tutorial_steps"](sets):
        if step["close"] is not None and overlap(step["box"], step["close"]):
            problems.append(f"tutorial step {step['name']}: its box {list(step['box'])} covers the close button "
                            f"{list(step['close'])}")
    for name, panel, field in table["instruction_panels"](sets):
        if panel is not None and field is not None and overlap(panel, field):
            problems.append(f"{name}: the instruction panel {list(panel)} overlaps the field {list(field)}")
    return problems


def pictures_below(root):
    for base, dirs, names in os.walk(root):
        dirs.sort()
        for name in sorted(names):
            if name.endswith(".png"):
                yield os.path.relpath(os.path.join(base, name), root).replace(os.sep, "/")[:-4]


def check_markers(tree, table):
    """No picture holds a colour that reads as a missing texture."""
    sets, problems = tree["sets"], []
    for relative in pictures_below(tree["root"]):
        if relative.startswith(tuple(table.get("marker_exempt", ()))):
            continue
        picture = sets.pixels(relative)
        if picture is None:
            continue
        seen = colours(picture)
        for colour in MISSING_TEXTURE:
            if any(all(abs(c[k] - colour[k]) <= MISSING_TOLERANCE for k in range(3)) for c in seen):
                problems.append(f"{relative}.png uses {list(colour)}, which reads as a missing texture")
                break
    return problems


def check_cursors(tree, table):
    """Each cursor picture has its size and its hot spot at the centre: an arrow's tip (opaque there,
    clear up-left of it), a magnifier's lens (its ring as far off the centre on all four sides)."""
    sets, problems = tree["sets"], []
    for cursor in table["cursors"]:
        picture = sets.pixels(cursor["path"])
        if picture is None:
            continue
        w, h = picture.size
        pixels = picture.tobytes()
        if [w, h] != list(cursor["size"]):
            problems.append(f"{cursor['path']}: {w} x {h}, {cursor['size'][0]} x {cursor['size'][1]} expected")
            continue
        cx, cy = cursor["hot_spot"]
        alpha = lambda x, y: pixels[4 * (y * w + x) + 3] if 0 <= x < w and 0 <= y < h else 0  # noqa: E731
        if cursor["kind"] == "tip":
            clear = all(alpha(x, y) == 0 for y in range(cy - 12, cy - 1) for x in range(cx - 12, cx - 1))
            if not alpha(cx, cy) or not clear:
                problems.append(f"{cursor['path']}: the arrow's tip is not at {cx}, {cy}")
        else:
            def reach(dx, dy):
                for d in range(1, max(w, h)):
                    if alpha(cx + dx * d, cy + dy * d) == 255:
                        return d
                return None
            sides = [reach(1, 0), reach(-1, 0), reach(0, 1), reach(0, -1)]
            if None in sides or max(sides) - min(sides) > 2:
                problems.append(f"{cursor['path']}: the lens is not centred on {cx}, {cy} (ring at {sides})")
    return problems


CHECKS = [("contrast", check_contrast), ("widths", check_widths), ("frames", check_frames),
          ("markers", check_markers), ("cursors", check_cursors)]


def check_look(root, table):
    """{check: [problems]} over a tree; "reading" holds what could not be read."""
    fonts = {}

    def font(name):
        if name not in fonts:
            try:
                fonts[name] = Font(os.path.join(root, "data.dat", "fonts", name + ".fnt"))
            except (OSError, ElementTree.ParseError, AttributeError, TypeError, ValueError):
                fonts[name] = None
        return fonts[name]

    sets = Sets(root)
    tree = {"root": root, "sets": sets, "font": font, "languages": languages(root)}
    out = {name: check(tree, table) for name, check in CHECKS}
    out["reading"] = sets.problems
    return out
