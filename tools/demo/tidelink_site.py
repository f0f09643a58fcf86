"""The cross-promotion site the demo game ships: the skin "ui.png" (and "ui@2x.png" for the 1024 x 768
profile, UI scale 2) with the grip, arrows, spinner strip, busy text and "new" marker where the
library's screen profiles read them, two banners with close buttons, the more-games page set (a
header, content and footer, the start page "index.html", a second page) and the landing page, and
the per-game configuration that names them. Drawn with Pillow; the same call gives the same bytes.
"""

import json
import math

from PIL import Image, ImageDraw

import draw

# The 480 x 320 profile's skin metrics; a profile of UI scale s reads each one times s.
BASE_METRICS = (0, 24, 105, 40, 105, 59, 151, 5, 106, 32, 15, 9, 106, 46,
                15, 9, 0, 6, 192, 16, 150, 24, 106, 17, 123, 30, 25, 27)
SPINNER_FRAMES = 12
GRIP_RGB = (36, 72, 140)
MARKER_RGB = (210, 40, 40)


def skin_rects(scale):
    """The skin's rectangles (x, y, width, height) for a UI scale."""
    m = [v * scale for v in BASE_METRICS]
    return {
        "grip": (m[0], m[1], m[2], m[3]),
        "arrow_up": (m[8], m[9], m[10], m[11]),
        "arrow_down": (m[12], m[13], m[14], m[15]),
        "spinner": (m[16], m[17], m[18], m[19]),
        "busy_text": (m[20], m[21], m[22], m[23]),
        "new_marker": (m[24], m[25], m[26], m[27]),
    }


def skin_size(scale):
    rects = skin_rects(scale).values()
    return max(x + w for x, _, w, _ in rects), max(y + h for _, y, _, h in rects)


def skin(scale):
    """The skin picture as (width, height, RGBA bytes): transparent outside its rectangles."""
    r = skin_rects(scale)
    image = Image.new("RGBA", skin_size(scale), (0, 0, 0, 0))
    d = ImageDraw.Draw(image)
    x, y, w, h = r["grip"]
    # Rounded at the top only: the foot runs past the picture's lower edge, which is the grip's.
    d.rounded_rectangle((x, y, x + w - 1, y + h + 8 * scale), radius=8 * scale, fill=(*GRIP_RGB, 255),
                        outline=(200, 210, 230, 255), width=max(1, scale))
    d.text((x + 8 * scale, y + 13 * scale), "More games", font=draw.font(10 * scale), fill=(255, 255, 255, 255))
    for name, up in (("arrow_up", True), ("arrow_down", False)):
        x, y, w, h = r[name]
        tip, base = (y, y + h - 1) if up else (y + h - 1, y)
        d.polygon([(x, base), (x + w - 1, base), (x + (w - 1) / 2, tip)], fill=(255, 255, 255, 255))
    x, y, strip, size = r["spinner"]
    for frame in range(min(SPINNER_FRAMES, strip // size)):
        cx, cy = x + frame * size + size / 2, y + size / 2
        for dot in range(8):
            angle = 2 * math.pi * (dot + frame) / 8
            px, py = cx + math.cos(angle) * size * 0.35, cy + math.sin(angle) * size * 0.35
            shade = 90 + 165 * dot // 7
            rad = size * 0.09
            d.ellipse((px - rad, py - rad, px + rad, py + rad), fill=(shade, shade, shade, 255))
    x, y, w, h = r["busy_text"]
    d.text((x + 2 * scale, y), "Loading...", font=draw.font(13 * scale), fill=(255, 255, 255, 255))
    x, y, w, h = r["new_marker"]
    d.ellipse((x, y, x + w - 1, y + h - 1), fill=(*MARKER_RGB, 255), outline=(255, 255, 255, 255), width=max(1, scale))
    d.text((x + w / 2, y + h / 2), "!", font=draw.font(16 * scale), fill=(255, 255, 255, 255), anchor="mm")
    return image.width, image.height, image.tobytes()


# Each banner's colour, by its number.
BANNER_RGB = {1: (120, 60, 30), 2: (30, 100, 70)}


def banner(number, scale):
    """Banner number's picture: a band with its text, low enough that, shown at the top of the main
    menu, it leaves the logo's band below it."""
    w, h = 300 * scale, 30 * scale
    image = Image.new("RGBA", (w, h), (*BANNER_RGB[number], 255))
    d = ImageDraw.Draw(image)
    d.rectangle((0, 0, w - 1, h - 1), outline=(250, 230, 180, 255), width=2 * scale)
    d.text((12 * scale, h / 2), f"Banner {number}: another game of ours", font=draw.font(13 * scale),
           fill=(255, 255, 255, 255), anchor="lm")
    return w, h, image.tobytes()


def close_button(scale):
    size = 16 * scale
    image = Image.new("RGBA", (size, size), (0, 0, 0, 160))
    d = ImageDraw.Draw(image)
    d.line((3 * scale, 3 * scale, size - 3 * scale, size - 3 * scale), fill=(255, 255, 255, 255), width=2 * scale)
    d.line((3 * scale, size - 3 * scale, size - 3 * scale, 3 * scale), fill=(255, 255, 255, 255), width=2 * scale)
    return size, size, image.tobytes()


def html(title, body, head=""):
    return (f"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>{title}</title>{head}</head>\n"
            f"<body>\n{body}\n</body></html>\n").encode("utf-8")


STORAGE_SCRIPT = ("<script>function item(k){try{return window.localStorage.getItem(k);}catch(e){return null;}}"
                  "</script>")

PAGES = {
    # The start page the library loads first; its origin holds the local storage the pages read.
    "index.html": html("More games", "<p>Loading the more-games pages.</p>"),
    "header.html": html("Header", "<h1 id=\"title\">More games</h1>",
                        "<script>function setTitle(t){document.getElementById('title').textContent=t;}</script>"),
    "content.html": html("More games", "<p id=\"live\"></p>\n<p><a href=\"second.html\">Our second page</a></p>\n"
                         "<p><a href=\"content.html@close()\">Back to the game</a></p>\n"
                         "<script>document.getElementById('live').textContent="
                         "item('tidelink')==='live'?'Shown by the game.':'Opened outside the game.';</script>",
                         STORAGE_SCRIPT),
    "second.html": html("Second page", "<p>The second page of the site.</p>\n"
                        "<p><a href=\"content.html\">Back to the first page</a></p>"),
    "footer.html": html("Footer", "<p id=\"back\" style=\"display:none\"><a href=\"footer.html@back()\">Back</a></p>\n"
                        "<p><a href=\"footer.html@close()\">Close</a></p>",
                        "<script>function hideBack(){document.getElementById('back').style.display='none';}"
                        "function showBack(){document.getElementById('back').style.display='';}"
                        "function setTab(t){}</script>"),
    "landing.html": html("Welcome", "<h1>Welcome back</h1>\n<p><a href=\"landing.html@close()\">Play</a></p>"),
}

CONFIG = [
    ("ui.png", "ui.png"),
    ("ui.header.html", "header.html"),
    ("ui.content.html", "content.html"),
    ("ui.footer.html", "footer.html"),
    ("ui.header.size", "40"),
    ("ui.footer.size", "30"),
    ("ui.grip.shift", "0"),
    ("ui.grip.align", "0"),
    ("ui.banners.timeout", "3000"),
    ("ui.banners.transition.time", "700"),
    ("ui.banners.display.time", "3000"),
    ("ui.banners.pause.time", "2000"),
    ("uibanner.1.image", "banner1.png"),
    ("uibanner.1.align_x", "0"),
    ("uibanner.1.label", "Banner 1"),
    ("uibanner.1.button.normal", "close.png"),
    ("uibanner.1.button.align_x", "1"),
    ("uibanner.2.image", "banner2.png"),
    ("uibanner.2.align_x", "0"),
    ("uibanner.2.label", "Banner 2"),
    ("uibanner.2.button.normal", "close.png"),
    ("uibanner.2.button.align_x", "1"),
    ("landing.html", "landing.html"),
    ("landing.sleep.seconds", "86400"),
    ("landing.suspend.seconds", "600"),
]


def files(game_id, png):
    """The site's files as (name, revision, bytes), every one at revision 1; png(w, h, rgba) writes."""
    out = [(f"config-{game_id}.txt", 1, "".join(f"{k}={v}\n" for k, v in CONFIG).encode("utf-8"))]
    for scale, suffix in ((1, ""), (2, "@2x")):
        out.append((f"ui{suffix}.png", 1, png(*skin(scale))))
        for n in (1, 2):
            out.append((f"banner{n}{suffix}.png", 1, png(*banner(n, scale))))
        out.append((f"close{suffix}.png", 1, png(*close_button(scale))))
    out += [(name, 1, text) for name, text in PAGES.items()]
    return out


def metrics_json():
    """What --skin-metrics reports: each skin's size and rectangles."""
    return json.dumps({f"ui{'@2x' if s == 2 else ''}.png": {"size": skin_size(s), "rects": skin_rects(s)}
                       for s in (1, 2)}, indent=1, sort_keys=True)
