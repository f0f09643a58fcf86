"""The demo's drawn pictures: markers, logos, titles, cursors and framed panels, drawn with Pillow
(Debian's python3-pil) and handed back as raw RGBA bytes, rows from the top, for the generator's own
PNG writer. Nothing here depends on time or chance, so the same call gives the same bytes.
"""

import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:  # pragma: no cover - the message is the point
    sys.exit("make_demo: Pillow is missing (Debian package python3-pil; run tools/bootstrap.sh)")

DEJAVU = "/usr/share/fonts/truetype/dejavu"
OUTLINE = (28, 20, 14)


def _rgba(image):
    return image.convert("RGBA").tobytes()


def _darker(rgb, by=60):
    return tuple(max(0, c - by) for c in rgb)


def font(size, bold=True, serif=False):
    name = ("DejaVuSerif" if serif else "DejaVuSans") + ("-Bold" if bold else "") + ".ttf"
    return ImageFont.truetype(f"{DEJAVU}/{name}", size)


def arrow_down(w, h, fill, outline=OUTLINE):
    """An arrow pointing down at the middle of the picture's bottom edge: a shaft and a head, outlined."""
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    shaft = max(2, w // 3)
    head = h * 5 // 9
    cx = w // 2
    points = [(cx - shaft // 2, 0), (cx + shaft // 2, 0), (cx + shaft // 2, head), (w - 1, head),
              (cx, h - 1), (0, head), (cx - shaft // 2, head)]
    d.polygon(points, fill=(*fill, 255), outline=(*outline, 255))
    return _rgba(image)


def title_band(w, h, title, back, ink, border, size):
    """A band of the back colour with a border and the title centred on it in bold serif letters with a
    dark shadow."""
    image = Image.new("RGBA", (w, h), (*back, 255))
    d = ImageDraw.Draw(image)
    d.rectangle([0, 0, w - 1, h - 1], outline=(*border, 255), width=max(2, h // 30))
    f = font(size, serif=True)
    left, top, right, bottom = d.textbbox((0, 0), title, font=f)
    x, y = (w - (right - left)) // 2 - left, (h - (bottom - top)) // 2 - top
    d.text((x + 3, y + 3), title, font=f, fill=(*_darker(back, 80), 255))
    d.text((x, y), title, font=f, fill=(*ink, 255))
    return _rgba(image)


def panel(w, h, fill, border, width=3, radius=0, hole=None):
    """A filled panel with a border of its own colour (and a lighter inner line), optionally rounded;
    hole (x, y, w, h) is cut out fully transparent, with the border drawn round it too."""
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    box = [0, 0, w - 1, h - 1]
    if radius:
        d.rounded_rectangle(box, radius=radius, fill=(*fill, 255), outline=(*border, 255), width=width)
    else:
        d.rectangle(box, fill=(*fill, 255), outline=(*border, 255), width=width)
    if hole:
        hx, hy, hw, hh = hole
        d.rectangle([hx - width, hy - width, hx + hw + width - 1, hy + hh + width - 1], outline=(*border, 255),
                    width=width)
        d.rectangle([hx, hy, hx + hw - 1, hy + hh - 1], fill=(0, 0, 0, 0))
    return _rgba(image)


def cursor_arrow(size, fill, outline=OUTLINE):
    """A pointer arrow whose tip is the picture's centre, pointing up-left; the rest transparent."""
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    c = size // 2
    s = size // 200 or 1
    points = [(c, c), (c, c + 70 * s), (c + 18 * s, c + 54 * s), (c + 32 * s, c + 84 * s), (c + 44 * s, c + 78 * s),
              (c + 30 * s, c + 50 * s), (c + 52 * s, c + 50 * s)]
    d.polygon(points, fill=(*fill, 255), outline=(*outline, 255))
    return _rgba(image)


def cursor_magnifier(size, glass, rim, handle):
    """A magnifier whose lens is centred on the picture's centre: a ring round a tinted glass and a
    handle running down-right."""
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    c = size // 2
    r = size // 5
    d.line([(c + r * 7 // 10, c + r * 7 // 10), (c + r * 2, c + r * 2)], fill=(*handle, 255), width=max(4, r // 3))
    d.ellipse([c - r, c - r, c + r, c + r], fill=(*glass, 160), outline=(*rim, 255), width=max(3, r // 5))
    return _rgba(image)


def outline_colour(fill):
    """The outline of a thing of that fill: darker, or lighter for a dark one."""
    if sum(fill) > 150:
        return tuple(max(0, c - 70) for c in fill)
    return tuple(min(255, c + 70) for c in fill)


# Outlines lie in a thing's outer 2 px; its details are thin, so that its fill still covers nearly all of
# its picture 2 px in from the edges.
OUTLINE_WIDTH = 2


def thing(kind, w, h, fill):
    """A thing's picture: its fill, an outline and a few thin details of its kind (door, chest, key ...)."""
    image = Image.new("RGBA", (w, h), (*fill, 255))
    d = ImageDraw.Draw(image)
    line = (*outline_colour(fill), 255)
    d.rectangle([0, 0, w - 1, h - 1], outline=line, width=OUTLINE_WIDTH)
    gold, dark = (230, 190, 60, 255), (*_darker(fill, 50), 255)
    if kind == "door":
        for top, bottom in ((h // 10, h * 9 // 20), (h * 11 // 20, h * 9 // 10)):
            d.rectangle([w // 6, top, w * 5 // 6, bottom], outline=dark, width=1)
        d.ellipse([w - 20, h // 2 - 5, w - 10, h // 2 + 5], fill=gold)
    elif kind == "chest":
        lid = h * 2 // 5
        d.line([(OUTLINE_WIDTH, lid), (w - OUTLINE_WIDTH - 1, lid)], fill=line, width=1)
        d.rectangle([w // 2 - 5, lid - 5, w // 2 + 5, lid + 7], fill=gold)
    elif kind in ("box", "lid"):
        d.line([(OUTLINE_WIDTH, h // 3), (w - OUTLINE_WIDTH - 1, h // 3)], fill=dark, width=1)
    elif kind in ("shelf", "table", "floor", "rail"):
        for y in range(h // 2, h - OUTLINE_WIDTH, h) if h < 60 else range(h // 3, h - OUTLINE_WIDTH, h // 3):
            d.line([(OUTLINE_WIDTH, y), (w - OUTLINE_WIDTH - 1, y)], fill=dark, width=1)
    elif kind == "key":
        d.ellipse([6, h // 2 - 3, 12, h // 2 + 3], fill=dark)
        d.line([(w * 2 // 3, h - OUTLINE_WIDTH - 1), (w - OUTLINE_WIDTH - 1, h - OUTLINE_WIDTH - 1)], fill=dark)
    elif kind == "ladder":
        for y in range(h // 8, h - OUTLINE_WIDTH, max(10, h // 8)):
            d.line([(OUTLINE_WIDTH, y), (w - OUTLINE_WIDTH - 1, y)], fill=dark, width=1)
    elif kind in ("coin", "lens", "sun", "amulet", "artefact", "idol"):
        r = min(w, h) // 4
        if min(w, h) < 50:
            d.rectangle([w // 2 - 2, h // 2 - 2, w // 2 + 1, h // 2 + 1], fill=dark)
        else:
            d.ellipse([w // 2 - r, h // 2 - r, w // 2 + r, h // 2 + r], outline=dark, width=1)
    elif kind in ("crab", "keeper"):
        for x in (w // 3, w * 2 // 3):
            d.rectangle([x - 1, h // 4, x + 1, h // 4 + 2], fill=(20, 20, 20, 255))
    elif kind in ("shell", "feather", "rope", "path", "trees"):
        for k in (1, 2, 3) if w >= 50 else (2,):
            d.line([(k * w // 4 - w // 16, h * 3 // 4), (k * w // 4, h // 4)], fill=dark, width=1)
    elif kind in ("bottle", "lamp", "telescope", "totem"):
        d.rectangle([w // 2 - 2, OUTLINE_WIDTH, w // 2 + 2, h // 6], outline=dark, width=1)
    return _rgba(image)
