"""The demo's drawn pictures: markers, logos, titles, cursors and framed panels, drawn with Pillow
(Debian's python3-pil) and handed back as raw RGBA bytes, rows from the top, for the generator's own
PNG writer. Nothing here depends on time or chance, so the same call gives the same bytes.
"""

import functools
import math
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


OUTLINE_WIDTH = 2

# Colours shared by every drawing, so that the pictures read as one set.
BRASS = (214, 172, 64)
IRON = (72, 72, 80)
WOOD_DARK = (70, 44, 24)
GLASS = (214, 226, 222)
SKIN = (226, 188, 156)
PAPER_INK = (60, 60, 110)
BOOKS = ((140, 50, 44), (52, 96, 70), (48, 70, 120), (170, 130, 50), (110, 60, 90))
CLEAR = (0, 0, 0, 0)


def _mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def _a(c):
    return (*c, 255) if len(c) == 3 else c


class _Pen:
    """A thing's picture being drawn: its fill, its outline, a shade and a light of the fill."""

    def __init__(self, w, h, fill):
        self.image = Image.new("RGBA", (w, h), CLEAR)
        self.d = ImageDraw.Draw(self.image)
        self.w, self.h = w, h
        self.fill = tuple(fill)
        self.line = outline_colour(fill)
        self.dark = _mix(fill, (0, 0, 0), 0.28)
        self.light = _mix(fill, (255, 255, 255), 0.28)

    def box(self, b, fill=None, outline=None, radius=0, width=OUTLINE_WIDTH):
        fill, outline = _a(fill or self.fill), _a(outline or self.line)
        b = [round(v) for v in b]
        if radius:
            self.d.rounded_rectangle(b, radius=round(radius), fill=fill, outline=outline, width=width)
        else:
            self.d.rectangle(b, fill=fill, outline=outline, width=width)

    def poly(self, points, fill=None, outline=None, width=OUTLINE_WIDTH):
        self.d.polygon([(round(x), round(y)) for x, y in points], fill=_a(fill or self.fill),
                       outline=_a(outline or self.line), width=width)

    def oval(self, b, fill=None, outline=None, width=OUTLINE_WIDTH):
        self.d.ellipse([round(v) for v in b], fill=_a(fill or self.fill), outline=_a(outline or self.line), width=width)

    def stroke(self, points, colour, width=1):
        self.d.line([(round(x), round(y)) for x, y in points], fill=_a(colour), width=width)

    def shade_band(self, b, top, bottom):
        """A band shaded from one colour to another, top to bottom: the simple shading of a round part."""
        x0, y0, x1, y1 = [round(v) for v in b]
        for y in range(y0, y1 + 1):
            self.d.line([(x0, y), (x1, y)], fill=_a(_mix(top, bottom, (y - y0) / max(1, y1 - y0))))


def _door(p):
    w, h = p.w, p.h
    f = max(8, w // 10)
    p.box([0, 0, w - 1, h - 1], WOOD_DARK)
    p.box([f, f, w - 1 - f, h - 1])
    p.box([f + 2, f + 2, f + 5, h - 3], p.light, p.light, width=1)
    p.box([w - f - 6, f + 2, w - f - 3, h - 3], p.dark, p.dark, width=1)
    for top, bottom in ((0.1, 0.42), (0.56, 0.9)):
        x0, y0, x1, y1 = w * 0.26, h * top, w * 0.74, h * bottom
        p.box([x0, y0, x1, y1], outline=p.dark, width=1)
        p.stroke([(x0 + 1, y1 - 1), (x0 + 1, y0 + 1), (x1 - 1, y0 + 1)], p.light, 2)
        p.stroke([(x1 - 1, y0 + 2), (x1 - 1, y1 - 1), (x0 + 2, y1 - 1)], p.dark, 2)
    for y in (h * 0.16, h * 0.8):
        p.box([f, y, f + 12, y + 10], IRON, IRON)
    kx, ky = w - f - 16, h // 2
    p.oval([kx - 6, ky - 6, kx + 6, ky + 6], BRASS, _mix(BRASS, (0, 0, 0), 0.5))
    p.oval([kx - 3, ky - 4, kx, ky - 1], _mix(BRASS, (255, 255, 255), 0.6), _mix(BRASS, (255, 255, 255), 0.6), 1)
    p.box([kx - 2, ky + 12, kx + 2, ky + 20], (20, 14, 10), (20, 14, 10), width=1)


def _door_open(p):
    w, h = p.w, p.h
    f = max(8, w // 10)
    p.box([0, 0, w - 1, h - 1], WOOD_DARK, _mix(WOOD_DARK, (0, 0, 0), 0.4))
    p.box([f, f, w - 1 - f, h - 1])
    # Moonlight falling in over the threshold, and the leaf swung in against the right post.
    p.poly([(f + 2, h - 2), (w - f - 3, h - 2), (w - f - 3 - w * 0.1, h * 0.9), (f + 2 + w * 0.1, h * 0.9)],
           _mix(p.fill, (150, 170, 200), 0.25), _mix(p.fill, (150, 170, 200), 0.25))
    lw = w * 0.2
    p.poly([(w - f - 1 - lw, f + h * 0.03), (w - f - 1, f), (w - f - 1, h - 1), (w - f - 1 - lw, h - 1 - h * 0.03)],
           (96, 60, 30), WOOD_DARK)
    p.stroke([(w - f - lw * 0.6, f + h * 0.1), (w - f - lw * 0.6, h - h * 0.1)], WOOD_DARK, 1)


def _chest(p):
    w, h = p.w, p.h
    lid = round(h * 0.42)
    p.box([0, 0, w - 1, lid + h // 5], radius=min(w, h) // 4)
    p.box([0, lid, w - 1, h - 1])
    p.shade_band([3, 3, w - 4, 3 + lid // 4], p.light, p.fill)
    p.box([2, h - 8, w - 3, h - 3], p.dark, p.dark, width=1)
    p.stroke([(2, lid + (h - lid) // 2), (w - 3, lid + (h - lid) // 2)], p.dark, 1)
    band = max(6, w // 16)
    for x in (w * 0.14, w * 0.86 - band):
        p.box([x, 1, x + band, h - 1], IRON, _mix(IRON, (0, 0, 0), 0.5))
        for y in (lid * 0.5, lid + (h - lid) * 0.5):
            p.oval([x + band / 2 - 1.5, y - 1.5, x + band / 2 + 1.5, y + 1.5], (150, 150, 160), (150, 150, 160), 1)
    cx = w // 2
    p.box([cx - 9, lid - 9, cx + 9, lid + 13], BRASS, _mix(BRASS, (0, 0, 0), 0.5))
    p.oval([cx - 3, lid - 1, cx + 3, lid + 5], (20, 14, 10), (20, 14, 10), 1)
    p.box([cx - 1, lid + 3, cx + 1, lid + 9], (20, 14, 10), (20, 14, 10), width=1)


def _box(p):
    w, h = p.w, p.h
    top, side = h * 0.3, w * 0.8
    p.poly([(0, top), (w - side, 0), (w - 1, 0), (side, top)], p.light)
    p.poly([(side, top), (w - 1, 0), (w - 1, h * 0.7), (side, h - 1)], p.dark)
    p.box([0, top, side, h - 1])
    p.stroke([(2, top + (h - top) * 0.3), (side - 2, top + (h - top) * 0.3)], p.dark, 1)
    cx = side / 2
    p.box([cx - 5, top - 2, cx + 5, top + 9], BRASS, _mix(BRASS, (0, 0, 0), 0.5))


def _drawer(p):
    w, h = p.w, p.h
    p.box([0, 0, w - 1, h - 1])
    p.box([5, 5, w - 6, h - 6], outline=p.dark, width=1)
    p.stroke([(6, h - 6), (6, 6), (w - 6, 6)], p.light, 1)
    cx, cy = w // 2, h // 2
    p.box([cx - 16, cy + 6, cx + 16, cy + 12], BRASS, _mix(BRASS, (0, 0, 0), 0.5), width=1)


def _letter(p):
    w, h = p.w, p.h
    fold = min(w, h) // 4
    p.poly([(0, 0), (w - 1 - fold, 0), (w - 1, fold), (w - 1, h - 1), (0, h - 1)])
    p.poly([(w - 1 - fold, 0), (w - 1 - fold, fold), (w - 1, fold)], p.dark)
    for k in range(4):
        y = h * 0.2 + k * h * 0.14
        p.stroke([(w * 0.12, y), (w * (0.75 if k % 2 else 0.62), y)], PAPER_INK, 1)
    p.oval([w * 0.62, h * 0.7, w * 0.62 + 14, h * 0.7 + 14], (170, 40, 40), (110, 20, 20))


def _hook(p):
    w, h = p.w, p.h
    p.box([w * 0.25, 0, w * 0.75, h * 0.28], (110, 110, 120))
    p.box([w * 0.43, h * 0.26, w * 0.57, h * 0.62])
    p.oval([w * 0.2, h * 0.4, w * 0.8, h - 1])
    p.oval([w * 0.36, h * 0.54, w * 0.64, h * 0.86], CLEAR, p.line)
    p.poly([(w * 0.5, h * 0.5), (w - 1, h * 0.35), (w - 1, h * 0.7)], CLEAR, CLEAR)


def _lid(p):
    w, h = p.w, p.h
    p.box([0, 0, w - 1, h - 1], radius=6)
    p.box([8, 8, w - 9, h - 9], outline=p.dark, width=1)
    p.box([11, 11, w - 12, h - 12], outline=p.light, width=1)
    for x, y in ((3, 3), (w - 13, 3), (3, h - 13), (w - 13, h - 13)):
        p.box([x, y, x + 10, y + 10], BRASS, _mix(BRASS, (0, 0, 0), 0.5), width=1)
    p.box([w // 2 - 8, h - 12, w // 2 + 8, h - 1], BRASS, _mix(BRASS, (0, 0, 0), 0.5))


def _lid_open(p):
    w, h = p.w, p.h
    p.box([0, 0, w - 1, h - 1], radius=4)
    p.shade_band([2, 2, w - 3, h // 3], p.light, p.fill)
    p.box([2, h - 8, w - 3, h - 3], p.dark, p.dark, width=1)


def _shelf(p):
    w, h = p.w, p.h
    top, bottom = round(h * 0.45), round(h * 0.8)
    x = 10
    for k, colour in enumerate(BOOKS):
        bw = 11 + (k * 7) % 6
        p.box([x, top - (h * 0.4 if k % 2 else h * 0.32), x + bw, top], colour, _mix(colour, (0, 0, 0), 0.5))
        x += bw + 1
    p.poly([(x + 6, top), (x + 10, top - h * 0.34), (x + 20, top - h * 0.3), (x + 17, top)], BOOKS[2])
    p.box([0, top, w - 1, bottom])
    p.stroke([(2, top + 2), (w - 3, top + 2)], p.light, 1)
    for bx in (w * 0.12, w * 0.84):
        p.poly([(bx, bottom), (bx + 14, bottom), (bx, h - 1)], p.dark)


def _table(p):
    w, h = p.w, p.h
    top, apron, leg = round(h * 0.12), round(h * 0.6), max(12, w // 16)
    for x in (w * 0.05, w * 0.95 - leg):
        p.box([x, apron - 2, x + leg, h - 1], p.dark)
        p.stroke([(x + 3, apron + 2), (x + 3, h - 4)], p.fill, 2)
    p.poly([(w * 0.03, 0), (w * 0.97, 0), (w - 1, top), (0, top)], p.light)
    p.box([0, top, w - 1, apron])
    p.stroke([(2, top + 6), (w - 3, top + 6)], p.dark, 1)
    p.box([w * 0.36, h * 0.24, w * 0.64, h * 0.5], outline=p.dark, width=1)
    p.oval([w * 0.5 - 4, h * 0.3, w * 0.5 + 4, h * 0.3 + 8], BRASS, _mix(BRASS, (0, 0, 0), 0.5), 1)


def _floor(p):
    w, h = p.w, p.h
    p.box([0, 0, w - 1, h - 1])
    for k in (1, 2):
        y = h * k // 3
        p.stroke([(2, y), (w - 3, y)], p.dark, 2)
    for k, y in enumerate((h // 6, h // 2, h * 5 // 6)):
        p.stroke([(w * (0.2 + 0.1 * k), y), (w * (0.45 + 0.1 * k), y)], p.light, 1)
        for x in (8, w - 10):
            p.oval([x - 2, y - 2, x + 2, y + 2], IRON, IRON, 1)
    p.stroke([(w * 0.55, h // 3 - 3), (w * 0.95, h // 3 - 3)], p.light, 2)


def _rail(p):
    w, h = p.w, p.h
    bar = round(h * 0.28)
    for x in range(w // 2 % 48 - 48, w + 48, 48):
        p.box([x - 5, bar - 2, x + 5, h - 1], p.dark)
    p.box([0, 0, w - 1, bar])
    p.stroke([(2, 3), (w - 3, 3)], p.light, 2)
    p.box([0, h - 8, w - 1, h - 1])


def _lamp(p, lit=False):
    w, h = p.w, p.h
    brass = p.fill if not lit else BRASS
    if lit:
        p.oval([0, 0, w - 1, h - 1])
        inset = w * 0.14
        x0, w1 = inset, w - 2 * inset
        y0, h1 = h * 0.14, h * 0.8
    else:
        x0, w1, y0, h1 = 0, w, 0, h
    X = lambda t: x0 + w1 * t  # noqa: E731
    Y = lambda t: y0 + h1 * t  # noqa: E731
    line = _mix(brass, (0, 0, 0), 0.5) if lit else p.line
    glass = (255, 246, 214) if lit else GLASS
    p.oval([X(0.72), Y(0.4), X(0.98), Y(0.72)], CLEAR, line, 3)
    p.oval([X(0.26), Y(0.1), X(0.74), Y(0.56)], glass, _mix(glass, (0, 0, 0), 0.45))
    p.box([X(0.36), Y(0.02), X(0.64), Y(0.12)], _mix(brass, (0, 0, 0), 0.25), line)
    if lit:
        p.poly([(X(0.5), Y(0.16)), (X(0.6), Y(0.38)), (X(0.5), Y(0.48)), (X(0.4), Y(0.38))], (250, 170, 50), (220, 110, 30))
        p.oval([X(0.46), Y(0.32), X(0.54), Y(0.44)], (255, 240, 150), (255, 240, 150), 1)
    else:
        p.stroke([(X(0.5), Y(0.38)), (X(0.5), Y(0.5))], (40, 30, 20), 2)
        p.stroke([(X(0.34), Y(0.2)), (X(0.34), Y(0.36))], (255, 255, 255), 2)
    p.box([X(0.08), Y(0.48), X(0.92), Y(0.86)], brass, line, radius=w1 * 0.16)
    p.stroke([(X(0.2), Y(0.58)), (X(0.4), Y(0.54))], _mix(brass, (255, 255, 255), 0.5), 2)
    p.poly([(X(0.28), Y(0.84)), (X(0.72), Y(0.84)), (X(0.86), Y(1) - 1), (X(0.14), Y(1) - 1)],
           _mix(brass, (0, 0, 0), 0.25), line)


def _window(p):
    w, h = p.w, p.h
    f = 10
    p.box([0, 0, w - 1, h - 1], WOOD_DARK)
    p.box([f, f, w - 1 - f, h - 1 - f])
    p.shade_band([f + 2, f + 2, w - 3 - f, f + (h - 2 * f) // 4], _mix(p.fill, (255, 255, 255), 0.2), p.fill)
    p.oval([w * 0.18, h * 0.16, w * 0.42, h * 0.3], (240, 244, 248), (240, 244, 248), 1)
    p.oval([w * 0.3, h * 0.12, w * 0.52, h * 0.28], (240, 244, 248), (240, 244, 248), 1)
    p.box([w // 2 - 3, f, w // 2 + 3, h - 1 - f], WOOD_DARK, WOOD_DARK, width=1)
    p.box([f, h * 0.4 - 3, w - 1 - f, h * 0.4 + 3], WOOD_DARK, WOOD_DARK, width=1)
    p.box([-4, h - f - 4, w + 3, h - 1], (96, 66, 40), WOOD_DARK)


def _path(p):
    w, h = p.w, p.h
    p.poly([(w * 0.1, 0), (w * 0.9, 0), (w - 1, h * 0.3), (w * 0.92, h * 0.7), (w - 1, h - 1), (0, h - 1),
            (w * 0.06, h * 0.6), (0, h * 0.25)])
    sand = (206, 184, 130)
    p.poly([(w * 0.42, 0), (w * 0.58, 0), (w * 0.62, h * 0.35), (w * 0.74, h * 0.7), (w * 0.8, h - 1),
            (w * 0.2, h - 1), (w * 0.3, h * 0.7), (w * 0.4, h * 0.35)], sand, _mix(sand, (0, 0, 0), 0.3))
    for k, (x, y) in enumerate(((0.45, 0.85), (0.62, 0.62), (0.48, 0.45), (0.55, 0.2), (0.36, 0.76))):
        r = 5 + k % 3
        p.oval([w * x - r, h * y - r * 0.6, w * x + r, h * y + r * 0.6], (150, 146, 140), (96, 92, 88), 1)
    for x, y in ((0.15, 0.4), (0.2, 0.8), (0.82, 0.5), (0.85, 0.85), (0.18, 0.15), (0.78, 0.2)):
        for dx in (-4, 0, 4):
            p.stroke([(w * x + dx, h * y), (w * x + dx * 1.6, h * y - 10)], p.dark, 2)


def _crab(p):
    w, h = p.w, p.h
    for side in (-1, 1):
        for k in range(3):
            x = w / 2 + side * w * (0.2 + 0.08 * k)
            p.stroke([(x, h * 0.62), (x + side * w * 0.12, h * (0.78 + 0.06 * k))], p.dark, 3)
        cx = w / 2 + side * w * 0.36
        p.stroke([(w / 2 + side * w * 0.2, h * 0.5), (cx, h * 0.3)], p.dark, 3)
        p.oval([cx - w * 0.13, h * 0.02, cx + w * 0.13, h * 0.4])
        p.poly([(cx, h * 0.2), (cx - side * w * 0.04, h * 0.0), (cx + side * w * 0.1, h * 0.0)], CLEAR, CLEAR)
        p.stroke([(w / 2 + side * 6, h * 0.35), (w / 2 + side * 7, h * 0.14)], p.dark, 2)
        p.oval([w / 2 + side * 7 - 3, h * 0.08, w / 2 + side * 7 + 3, h * 0.08 + 6], (20, 20, 20), (20, 20, 20), 1)
    p.oval([w * 0.2, h * 0.3, w * 0.8, h * 0.86])
    p.stroke([(w * 0.34, h * 0.42), (w * 0.5, h * 0.38), (w * 0.66, h * 0.42)], p.light, 2)


def _shell(p, turned=False):
    w, h = p.w, p.h
    hx = w / 2
    rim = [(hx + (w * 0.5 - 1) * math.cos(math.pi * (1 + t / 12)), h * 0.62 + (h * 0.62 - 1) * math.sin(math.pi * (1 + t / 12)))
           for t in range(13)]
    p.poly([(w * 0.34, h - 1), (w * 0.08, h * 0.62)] + rim[1:-1] + [(w * 0.92, h * 0.62), (w * 0.66, h - 1)])
    p.box([w * 0.3, h * 0.8, w * 0.7, h - 1], p.dark)
    if turned:
        p.oval([w * 0.3, h * 0.2, w * 0.7, h * 0.6], p.light, p.light, 1)
        return
    # Ribs fan out from the hinge; the middle keeps its colour, where a find is looked at.
    for x, y in rim[2:-2:2]:
        t = 0.2 if abs(x - hx) < w * 0.3 else 0.62
        p.stroke([(x, y + 2), (x + (hx - x) * t, y + 2 + (h * 0.82 - y - 2) * t)], p.dark, 1)


def _coin(p):
    w, h = p.w, p.h
    p.oval([0, 4, w - 1, h - 1], p.dark)
    p.oval([0, 0, w - 1, h - 5])
    p.oval([5, 4, w - 6, h - 9], outline=p.dark, width=2)
    for k in range(12):
        a = math.pi * k / 6
        x, y = w / 2 + math.cos(a) * (w / 2 - 8), (h - 5) / 2 + math.sin(a) * ((h - 5) / 2 - 7)
        p.oval([x - 1, y - 1, x + 1, y + 1], p.dark, p.dark, 1)
    p.d.arc([8, 6, w - 9, h - 11], 200, 250, fill=_a(p.light), width=3)


def _feather(p):
    w, h = p.w, p.h
    # A vane along a quill running from the bottom left to the top right, barbs slanting off it.
    ax, ay, bx, by = 4, h - 6, w - 4, 5
    length = math.hypot(bx - ax, by - ay)
    ux, uy = (bx - ax) / length, (by - ay) / length
    nx, ny = -uy, ux

    def at(t, off):
        return ax + ux * length * t + nx * off, ay + uy * length * t + ny * off
    width = h * 0.34
    side = [math.sin(math.pi * min(1.0, (t / 20) * 1.15)) * width for t in range(21)]
    p.poly([at(t / 20, side[t]) for t in range(2, 21)] + [at(t / 20, -side[t] * 0.8) for t in range(20, 1, -1)])
    for k in range(3, 19, 2):
        p.stroke([at(k / 20, 1), at(k / 20 + 0.06, side[k] * 0.9)], p.dark, 1)
        p.stroke([at(k / 20, -1), at(k / 20 + 0.06, -side[k] * 0.7)], p.dark, 1)
    p.stroke([at(0, 0), at(0.98, 0)], (236, 230, 214), 2)
    p.poly([at(0.62, side[12] + 1), at(0.56, side[11] * 0.4), at(0.66, side[13] * 0.5)], CLEAR, CLEAR)


def _bottle(p):
    w, h = p.w, p.h
    p.box([w * 0.84, h * 0.33, w - 1, h * 0.67], (150, 110, 70), (90, 60, 36), radius=2)
    p.box([w * 0.62, h * 0.36, w * 0.88, h * 0.64])
    p.box([0, h * 0.16, w * 0.7, h * 0.84], radius=h * 0.16)
    p.stroke([(w * 0.1, h * 0.26), (w * 0.55, h * 0.26)], p.light, 2)
    p.stroke([(w * 0.66, h * 0.42), (w * 0.82, h * 0.42)], p.light, 1)


def _rope(p):
    w, h = p.w, p.h
    p.box([w * 0.7, h * 0.6, w - 1, h * 0.78], radius=3)
    for k in range(4):
        x = w * (0.76 + 0.06 * k)
        p.stroke([(x, h * 0.62), (x + 3, h * 0.76)], p.dark, 1)
    p.oval([0, 0, w * 0.86, h - 1])
    for inset in (6, 12):
        p.oval([inset, inset * 0.8, w * 0.86 - inset, h - 1 - inset * 0.8], outline=p.dark, width=1)
    for k in range(10):
        a = math.pi * k / 5
        x, y = w * 0.43 + math.cos(a) * (w * 0.43 - 3), h / 2 + math.sin(a) * (h / 2 - 3)
        p.stroke([(x, y), (x + (w * 0.43 - x) * 0.12, y + (h / 2 - y) * 0.12 + 2)], p.dark, 1)


def _artefact(p):
    w, h = p.w, p.h
    p.oval([w * 0.08, 0, w * 0.92, h * 1.2])
    p.oval([w * 0.3, h * 0.22, w * 0.7, h * 0.82], outline=p.dark, width=2)
    p.oval([w * 0.42, h * 0.4, w * 0.58, h * 0.62], p.light, p.dark, 1)
    p.stroke([(w * 0.2, h * 0.3), (w * 0.26, h * 0.18)], p.light, 2)
    sand = (210, 190, 140)
    p.poly([(0, h - 1), (w * 0.2, h * 0.82), (w * 0.5, h * 0.9), (w * 0.8, h * 0.8), (w - 1, h - 1)], sand,
           _mix(sand, (0, 0, 0), 0.2))


def _telescope(p):
    w, h = p.w, p.h
    mx, my = w / 2, h * 0.56
    wood = (120, 84, 50)
    for foot in (w * 0.08, w * 0.5, w * 0.92):
        p.poly([(mx - 3, my), (mx + 3, my), (foot + 4, h - 1), (foot - 4, h - 1)], wood, _mix(wood, (0, 0, 0), 0.5))
    p.box([mx - 7, h * 0.44, mx + 7, h * 0.62])
    # The tube, aimed up at the sky and a little left, its brass rings round it.
    a = math.radians(20)
    dx, dy = math.sin(a), -math.cos(a)
    nx, ny = -dy, dx

    def ring(t, half):
        cx, cy = mx + dx * t, h * 0.48 + dy * t
        return [(cx + nx * half, cy + ny * half), (cx - nx * half, cy - ny * half)]
    length = h * 0.46
    near, far = ring(-length * 0.2, w * 0.15), ring(length * 0.8, w * 0.22)
    p.poly([near[0], far[0], far[1], near[1]])
    for t in (0.1, 0.45, 0.76):
        a0, a1 = ring(-length * 0.2 + length * t, w * (0.16 + 0.06 * t)), ring(-length * 0.2 + length * t + 5, w * (0.16 + 0.06 * t))
        p.poly([a0[0], a1[0], a1[1], a0[1]], BRASS, _mix(BRASS, (0, 0, 0), 0.5), 1)
    e0, e1 = ring(-length * 0.32, w * 0.06), ring(-length * 0.18, w * 0.06)
    p.poly([e0[0], e1[0], e1[1], e0[1]], BRASS, _mix(BRASS, (0, 0, 0), 0.5), 1)
    p.box([mx - 7, h * 0.44, mx + 7, h * 0.62])


def _lens(p):
    w, h = p.w, p.h
    rim = max(6, min(w, h) // 16)
    p.oval([0, 0, w - 1, h - 1], BRASS, _mix(BRASS, (0, 0, 0), 0.5))
    p.oval([rim, rim, w - 1 - rim, h - 1 - rim], outline=p.line)
    p.d.arc([rim * 2.5, rim * 2.5, w - 1 - rim * 2.5, h - 1 - rim * 2.5], 200, 250, fill=_a((250, 252, 255)), width=max(2, rim // 2))
    p.oval([w * 0.28, h * 0.28, w * 0.34, h * 0.34], (250, 252, 255), (250, 252, 255), 1)


def _totem(p):
    w, h = p.w, p.h
    x0, x1 = w * 0.2, w * 0.8
    p.poly([(0, h * 0.12), (x0, h * 0.04), (x0, h * 0.22)], p.dark)
    p.poly([(w - 1, h * 0.12), (x1, h * 0.04), (x1, h * 0.22)], p.dark)
    p.box([x0, 0, x1, h - 1])
    for k in range(3):
        top = h * k / 3
        if k:
            p.stroke([(x0 + 2, top), (x1 - 2, top)], p.line, 2)
        cy = top + h / 9
        for ex in (w * 0.38, w * 0.62):
            p.oval([ex - 7, cy - 5, ex + 7, cy + 5], (240, 232, 210), p.line)
            p.oval([ex - 2, cy - 2, ex + 2, cy + 2], (30, 24, 20), (30, 24, 20), 1)
        p.stroke([(w * 0.32, cy - 10), (w * 0.45, cy - 8)], p.dark, 3)
        p.stroke([(w * 0.55, cy - 8), (w * 0.68, cy - 10)], p.dark, 3)
        p.box([w * 0.4, cy + h / 14, w * 0.6, cy + h / 14 + 8], (120, 40, 30), p.line, width=1)
    p.stroke([(x0 + 4, 4), (x0 + 4, h - 5)], p.light, 3)


def _sun(p):
    w, h = p.w, p.h
    cx, cy, r = w / 2, h / 2, min(w, h) * 0.3
    for k in range(12):
        a = math.pi * k / 6
        tip = (cx + math.cos(a) * (min(w, h) / 2 - 1), cy + math.sin(a) * (min(w, h) / 2 - 1))
        left = (cx + math.cos(a - 0.2) * r, cy + math.sin(a - 0.2) * r)
        right = (cx + math.cos(a + 0.2) * r, cy + math.sin(a + 0.2) * r)
        p.poly([left, tip, right], p.dark if k % 2 else p.fill)
    p.oval([cx - r, cy - r, cx + r, cy + r])
    p.oval([cx - r * 0.7, cy - r * 0.7, cx - r * 0.2, cy - r * 0.2], p.light, p.light, 1)


def _keeper(p):
    w, h = p.w, p.h
    navy, boots = (40, 44, 70), (30, 24, 20)
    p.box([w * 0.3, h * 0.68, w * 0.48, h * 0.95], navy)
    p.box([w * 0.52, h * 0.68, w * 0.7, h * 0.95], navy)
    p.box([w * 0.26, h * 0.93, w * 0.5, h - 1], boots, radius=3)
    p.box([w * 0.5, h * 0.93, w * 0.74, h - 1], boots, radius=3)
    p.box([w * 0.04, h * 0.22, w * 0.22, h * 0.6], radius=8)
    p.box([w * 0.78, h * 0.22, w * 0.96, h * 0.6], radius=8)
    p.oval([w * 0.05, h * 0.57, w * 0.2, h * 0.63], SKIN, _mix(SKIN, (0, 0, 0), 0.4))
    p.oval([w * 0.8, h * 0.57, w * 0.95, h * 0.63], SKIN, _mix(SKIN, (0, 0, 0), 0.4))
    p.poly([(w * 0.2, h * 0.2), (w * 0.8, h * 0.2), (w * 0.84, h * 0.72), (w * 0.16, h * 0.72)])
    p.stroke([(w * 0.5, h * 0.22), (w * 0.5, h * 0.7)], p.dark, 2)
    for k in range(4):
        y = h * (0.3 + 0.1 * k)
        p.oval([w * 0.56 - 3, y - 3, w * 0.56 + 3, y + 3], BRASS, _mix(BRASS, (0, 0, 0), 0.5), 1)
    p.oval([w * 0.3, h * 0.04, w * 0.7, h * 0.2], SKIN, _mix(SKIN, (0, 0, 0), 0.4))
    p.poly([(w * 0.3, h * 0.14), (w * 0.7, h * 0.14), (w * 0.6, h * 0.23), (w * 0.4, h * 0.23)], (200, 200, 205),
           (140, 140, 150))
    for ex in (w * 0.42, w * 0.58):
        p.oval([ex - 2, h * 0.1 - 2, ex + 2, h * 0.1 + 2], (30, 24, 20), (30, 24, 20), 1)
    p.box([w * 0.26, h * 0.0, w * 0.74, h * 0.06], navy)
    p.box([w * 0.22, h * 0.05, w * 0.78, h * 0.075], navy)


def _ladder(p):
    # Rungs across an opaque back: the carried ladder is looked at where its rungs cross its middle.
    w, h = p.w, p.h
    p.box([0, 0, w - 1, h - 1])
    for y in range(h // 8, h - OUTLINE_WIDTH, max(10, h // 8)):
        p.stroke([(OUTLINE_WIDTH, y), (w - OUTLINE_WIDTH - 1, y)], p.dark, 1)


def _idol(p):
    w, h = p.w, p.h
    stone = p.fill
    p.box([w * 0.04, h * 0.88, w * 0.96, h - 1], p.dark)
    p.box([w * 0.2, h * 0.45, w * 0.8, h * 0.9], radius=10)
    p.box([w * 0.08, 0, w * 0.92, h * 0.5], radius=w // 5)
    for ex in (w * 0.32, w * 0.68):
        p.oval([ex - 12, h * 0.16, ex + 12, h * 0.26], (240, 232, 210), p.line)
        p.oval([ex - 5, h * 0.18, ex + 5, h * 0.24], (200, 30, 40), (110, 10, 20), 1)
    p.poly([(w * 0.5, h * 0.24), (w * 0.58, h * 0.34), (w * 0.42, h * 0.34)], p.dark)
    p.box([w * 0.3, h * 0.38, w * 0.7, h * 0.44], (60, 40, 20), p.line, width=1)
    p.stroke([(w * 0.3, h * 0.6), (w * 0.7, h * 0.6)], p.dark, 2)
    p.stroke([(w * 0.14, h * 0.06), (w * 0.14, h * 0.4)], _mix(stone, (255, 255, 255), 0.3), 3)


def _inkpot(p):
    w, h = p.w, p.h
    p.poly([(w * 0.6, h * 0.4), (w * 0.9, 0), (w - 1, h * 0.06), (w * 0.68, h * 0.42)], (240, 240, 236), (150, 150, 150), 1)
    p.box([0, h * 0.4, w - 1, h - 1], radius=6)
    p.box([w * 0.25, h * 0.28, w * 0.75, h * 0.42])
    p.stroke([(4, h * 0.5), (4, h * 0.85)], p.light, 2)


def _jar(p):
    w, h = p.w, p.h
    p.box([0, h * 0.18, w - 1, h - 1], radius=10)
    p.box([w * 0.12, 0, w * 0.88, h * 0.2], (130, 90, 50), (70, 44, 24))
    p.box([w * 0.2, h * 0.45, w * 0.8, h * 0.72], (236, 226, 196), _mix(p.fill, (0, 0, 0), 0.5), width=1)
    p.stroke([(w * 0.3, h * 0.55), (w * 0.7, h * 0.55)], PAPER_INK, 1)
    p.stroke([(w * 0.3, h * 0.63), (w * 0.62, h * 0.63)], PAPER_INK, 1)
    p.stroke([(5, h * 0.3), (5, h * 0.85)], p.light, 3)


def _sparkle(p):
    w, h = p.w, p.h
    cx, cy = w / 2, h / 2
    glow = _mix(p.fill, (255, 255, 255), 0.5)
    p.oval([cx - w * 0.3, cy - h * 0.3, cx + w * 0.3, cy + h * 0.3], glow, glow, 1)
    p.poly([(cx, 0), (cx + w * 0.12, cy - h * 0.12), (w - 1, cy), (cx + w * 0.12, cy + h * 0.12), (cx, h - 1),
            (cx - w * 0.12, cy + h * 0.12), (0, cy), (cx - w * 0.12, cy - h * 0.12)])
    p.oval([cx - 5, cy - 5, cx - 2, cy - 2], (255, 255, 255), (255, 255, 255), 1)


def _plain(p):
    # An outlined picture of its fill only: the pool fits these into its cells and is looked at there.
    p.box([0, 0, p.w - 1, p.h - 1])


DRAWERS = {"door": _door, "door_open": _door_open, "chest": _chest, "box": _box, "drawer": _drawer,
           "letter": _letter, "hook": _hook, "lid": _lid, "lid_open": _lid_open, "shelf": _shelf, "table": _table,
           "floor": _floor, "rail": _rail, "lamp": _lamp, "lamp_lit": lambda p: _lamp(p, lit=True),
           "window": _window, "path": _path, "crab": _crab, "shell": _shell,
           "shell_turned": lambda p: _shell(p, turned=True), "artefact": _artefact, "telescope": _telescope,
           "lens": _lens, "totem": _totem, "sun": _sun, "keeper": _keeper, "ladder": _ladder, "idol": _idol,
           "inkpot": _inkpot, "jar": _jar, "sparkle": _sparkle, "coin": _coin, "feather": _feather,
           "bottle": _bottle, "rope": _rope, "plain": _plain}


@functools.lru_cache(maxsize=None)
def thing_image(kind, w, h, fill):
    """A thing's picture as an image: a simple drawing of what it is in its fill colour, outlined in
    outline_colour(fill), with shading and highlights; transparent round its shape."""
    p = _Pen(w, h, fill)
    DRAWERS[kind](p)
    return p.image


def outline_strip(kind, w, h, fill):
    """Where a thing's picture shows its outline: the longest upright run, 2 px wide, of the outline
    colour, cut to its middle half; (x, y, 2, height) in the picture, or None for a drawing with none
    (a star)."""
    image, line = thing_image(kind, w, h, tuple(fill)), _a(outline_colour(fill))
    px = image.load()
    best = (0, 0, 0)
    for x in range(w - 1):
        run = 0
        for y in range(h + 1):
            if y < h and px[x, y] == line and px[x + 1, y] == line:
                run += 1
                continue
            if run > best[2]:
                best = (x, y - run, run)
            run = 0
    x, top, run = best
    if run < 4:
        return None
    return x, top + run // 4, 2, max(2, run // 2)


def core(image, fill):
    """The rectangle (x, y, w, h) grown from the picture's centre as far as it shows only the fill: where
    a picture fitted or moved elsewhere is still looked at for its colour."""
    w, h = image.size
    want, px = _a(tuple(fill)), image.load()
    x0 = x1 = w // 2
    y0 = y1 = h // 2
    if px[x0, y0] != want:
        return None
    grown = True
    while grown:
        grown = False
        for dx0, dy0, dx1, dy1 in ((-1, 0, 0, 0), (0, 0, 1, 0), (0, -1, 0, 0), (0, 0, 0, 1)):
            nx0, ny0, nx1, ny1 = x0 + dx0, y0 + dy0, x1 + dx1, y1 + dy1
            if nx0 < 0 or ny0 < 0 or nx1 >= w or ny1 >= h:
                continue
            xs = range(nx0, nx1 + 1) if dy0 or dy1 else [nx0 if dx0 else nx1]
            ys = range(ny0, ny1 + 1) if dx0 or dx1 else [ny0 if dy0 else ny1]
            if all(px[x, y] == want for x in xs for y in ys):
                x0, y0, x1, y1, grown = nx0, ny0, nx1, ny1, True
    return x0, y0, x1 - x0 + 1, y1 - y0 + 1


def fill_share(image, fill, rect):
    """The part of the rectangle (x, y, w, h in the picture) that shows the fill exactly."""
    x, y, rw, rh = rect
    crop = image.crop((x, y, x + rw, y + rh))
    want = _a(tuple(fill))
    return sum(n for n, c in crop.getcolors(rw * rh + 1) if c == want) / max(1, rw * rh)


# [SECTION] The places behind the things: each keeps its own colour over most of the picture (the
# corners and the bottom edge, where the board's banner and the panel lie over it, stay plain).

def _planks(p, top, bottom, first, step):
    for x in range(first, p.w, step):
        p.box([x, top, x + 1, bottom], p.dark, p.dark, width=1)
        p.stroke([(x + 2, top), (x + 2, bottom)], _mix(p.fill, (255, 255, 255), 0.08), 1)


def _cabin(p, attic=False):
    w, h = p.w, p.h
    floor = 590
    _planks(p, 40, floor, 192, 128)
    wood = _mix(p.fill, (120, 80, 40), 0.35)
    p.box([-2, floor - 10, w + 1, floor + 2], _mix(p.fill, (0, 0, 0), 0.35), _mix(p.fill, (0, 0, 0), 0.55))
    p.box([-2, floor + 2, w + 1, h + 1], wood, wood, width=1)
    for y in range(floor + 30, h, 30):
        p.stroke([(0, y), (w - 1, y)], _mix(wood, (0, 0, 0), 0.3), 2)
    for k, y in enumerate(range(floor + 2, h, 30)):
        x = 150 + (k * 211) % 700
        p.stroke([(x, y), (x, y + 28)], _mix(wood, (0, 0, 0), 0.3), 2)
    if attic:
        p.poly([(192, 40), (w // 2, 0), (w - 192, 40)], _mix(p.fill, (0, 0, 0), 0.2), _mix(p.fill, (0, 0, 0), 0.4), 3)
        return
    # A rug under the table, and a framed ship on the wall.
    rug = (128, 40, 36)
    p.oval([260, floor + 20, 760, floor + 150], rug, _mix(rug, (0, 0, 0), 0.45), 3)
    p.oval([290, floor + 34, 730, floor + 136], rug, (196, 150, 80), 3)
    p.oval([340, floor + 56, 680, floor + 114], rug, (196, 150, 80), 2)
    fx, fy = 548, 250
    p.box([fx, fy, fx + 110, fy + 80], (150, 110, 50), WOOD_DARK, width=3)
    p.box([fx + 8, fy + 8, fx + 102, fy + 72], (170, 200, 220), (100, 70, 40))
    p.box([fx + 9, fy + 50, fx + 101, fy + 71], (50, 100, 150), (50, 100, 150), width=1)
    p.poly([(fx + 34, fy + 52), (fx + 78, fy + 52), (fx + 70, fy + 60), (fx + 40, fy + 60)], (90, 50, 30), (50, 30, 20), 1)
    p.poly([(fx + 55, fy + 18), (fx + 55, fy + 50), (fx + 76, fy + 48)], (240, 236, 220), (150, 140, 120), 1)


def _beach(p):
    w, h = p.w, p.h
    wet = _mix(p.fill, (120, 100, 70), 0.25)
    p.box([-2, 236, w + 1, 266], wet, wet, width=1)
    for x in range(0, w, 64):
        p.d.arc([x, 228, x + 64, 252], 0, 180, fill=_a((240, 244, 240)), width=3)
    for k in range(9):
        x, y = 80 + (k * 317) % 840, 300 + (k * 83) % 300
        p.d.arc([x, y, x + 90, y + 16], 200, 340, fill=_a(_mix(p.fill, (0, 0, 0), 0.12)), width=2)
    for k in range(7):
        x, y = 60 + (k * 271) % 900, 280 + (k * 127) % 330
        p.oval([x, y, x + 7, y + 5], (150, 140, 130), (110, 100, 90), 1)
    sx, sy = 430, 480
    for k in range(5):
        a = math.pi * 2 * k / 5 - math.pi / 2
        p.stroke([(sx, sy), (sx + math.cos(a) * 12, sy + math.sin(a) * 12)], (220, 110, 70), 5)


def _sea(p):
    w, h = p.w, p.h
    sky = round(h * 0.38)
    p.shade_band([0, 0, w - 1, sky], (150, 196, 230), (206, 226, 240))
    p.oval([w * 0.72, sky * 0.2, w * 0.72 + 50, sky * 0.2 + 50], (255, 236, 170), (240, 200, 120), 2)
    for x, y in ((120, 20), (420, 34), (640, 14)):
        p.oval([x, y, x + 90, y + 22], (248, 250, 252), (248, 250, 252), 1)
        p.oval([x + 30, y - 10, x + 80, y + 16], (248, 250, 252), (248, 250, 252), 1)
    p.stroke([(0, sky), (w - 1, sky)], _mix(p.fill, (0, 0, 0), 0.3), 2)
    for k in range(14):
        x, y = (k * 173) % w, sky + 16 + (k * 37) % (h - sky - 30)
        p.stroke([(x, y), (x + 40, y)], _mix(p.fill, (255, 255, 255), 0.3), 2)


def _platform(p):
    w, h = p.w, p.h
    for x, y in ((90, 60), (420, 110), (760, 50)):
        p.oval([x, y, x + 150, y + 36], (240, 244, 250), (240, 244, 250), 1)
        p.oval([x + 40, y - 18, x + 120, y + 22], (240, 244, 250), (240, 244, 250), 1)
    sea = (50, 100, 150)
    p.box([-2, 440, w + 1, 562], sea, _mix(sea, (0, 0, 0), 0.3))
    p.poly([(620, 441), (700, 404), (760, 418), (840, 441)], (70, 100, 80), (50, 70, 60), 1)
    for k in range(10):
        x, y = (k * 211) % w, 456 + (k * 29) % 90
        p.stroke([(x, y), (x + 36, y)], _mix(sea, (255, 255, 255), 0.3), 2)
    deck = (120, 110, 96)
    p.box([-2, 600, w + 1, h + 1], deck, _mix(deck, (0, 0, 0), 0.4))
    for y in range(630, h, 34):
        p.stroke([(0, y), (w - 1, y)], _mix(deck, (0, 0, 0), 0.3), 2)


def _pier(p):
    w, h = p.w, p.h
    sea = (40, 62, 92)
    p.box([-2, 420, w + 1, 600], sea, _mix(sea, (0, 0, 0), 0.3))
    for k in range(12):
        x, y = (k * 197) % w, 436 + (k * 41) % 150
        p.stroke([(x, y), (x + 44, y)], _mix(sea, (255, 255, 255), 0.25), 2)
    p.oval([820, 40, 880, 100], (236, 232, 200), (200, 196, 170), 2)
    p.box([600, 290, 630, 421], (200, 196, 190), (120, 116, 110))
    p.poly([(596, 290), (634, 290), (615, 266)], (150, 50, 40), (90, 30, 20), 1)
    wood = (112, 88, 62)
    p.box([-2, 600, w + 1, h + 1], wood, _mix(wood, (0, 0, 0), 0.45))
    for y in range(630, h, 32):
        p.stroke([(0, y), (w - 1, y)], _mix(wood, (0, 0, 0), 0.3), 2)
    for x in range(40, w, 160):
        p.box([x, 560, x + 16, 610], _mix(wood, (0, 0, 0), 0.2))


def _shadow(p):
    p.box([0, 0, p.w - 1, p.h - 1], CLEAR, CLEAR, width=1)
    p.oval([0, 0, p.w - 1, p.h - 1], p.fill, p.fill, 1)


PLACES = {"cabin": _cabin, "shadow": _shadow, "attic": lambda p: _cabin(p, attic=True), "beach": _beach, "sea": _sea,
          "platform": _platform, "pier": _pier}


@functools.lru_cache(maxsize=None)
def place_image(kind, w, h, fill):
    """A place's back (or the sea behind it): its colour with the room, the shore or the pier drawn in."""
    p = _Pen(w, h, fill)
    p.box([0, 0, w - 1, h - 1], fill, fill, width=1)
    PLACES[kind](p)
    return p.image
