#!/usr/bin/env python3
"""Plays the demo game headless and checks what the real program logged, saved and drew.

    playthrough.py run --game EXE --layout LAYOUT.json --xvfb WITH_XVFB.sh --work DIR
    playthrough.py proof --cvshot EXE --layout LAYOUT.json --resources DIR --work DIR

"run" plays each run of the table below (windowed on 1920 x 1080, full screen with bars on 1280 x 1024)
on a private virtual display of its size, with a script made from the run's steps
(positions only from the generator's layout) and checks, step by step: log lines, "appkit:" reports,
the player store afterwards and each screenshot per named rectangle of the layout. "proof" shows that
the screenshot comparison sees what it should: cvshot draws the demo's test card and its checks
pass; with one quadrant recoloured they fail. It also draws the demo's mesh corner from the pack at
the layout's times: each shot meets its own screen, and the 1 s shot fails the 3 s screen on the
cards' overlap alone.

A failed screenshot check keeps the picture in the work folder and prints the rectangle and the
colour found there. A crash or hang (a time-out per run) fails with the log and the last picture.
"""

import argparse
import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

TOLERANCE = 6           # per channel
SHARE = 0.95            # of the rectangle's pixels
RUN_SECONDS = 60        # real time a run may take

# Log text that marks an entry as an error. The console log carries no classes of its own, so the
# wording is what shows a failure; sanitizer reports and refused script steps count too.
ERROR_PATTERNS = [re.compile(p, re.IGNORECASE) for p in (
    r"\berror\b", r"\bfail(ed|s|ure)?\b", r"\bcannot\b", r"\bcould not\b", r"\brejected\b",
    r"\bdamaged\b", r"\btruncated\b", r"Sanitizer", r"runtime error", r"^appkit: script step",
    # a scene running or naming an action it does not define
    r"that doesn't exists$", r"which the scene does not define$")]
# appkit reports are checked by their steps.
REPORT = re.compile(r"^appkit: ")
LAYOUT_LINE = re.compile(r"^Screen layout: content (\d+)x(\d+) picture (-?\d+),(-?\d+),(\d+),(\d+)$")


# ---------------------------------------------------------------------------------------------
# PNG reading (8-bit RGB or RGBA, any filter) with zlib alone.

def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, idat, width, height, kind = 8, b"", 0, 0, 0
    while at + 8 <= len(data):
        length, tag = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if tag == b"IHDR":
            width, height, depth, kind, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or kind not in (2, 6) or interlace:
                raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlace is read")
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            break
        at += 12 + length
    step = 4 if kind == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * step
    rows, prior = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind_of_filter, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride if kind_of_filter else 0):
            left = line[i - step] if i >= step else 0
            up = prior[i]
            corner = prior[i - step] if i >= step else 0
            if kind_of_filter == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind_of_filter == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind_of_filter == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind_of_filter == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        prior = line
    return width, height, step, rows


# ---------------------------------------------------------------------------------------------
# The screenshot comparison.

def check_picture(path, screen, picture):
    """The failures of one picture against the screen's named rectangles (logical units); picture
    is where the logical screen lies in it (x, y, w, h in pixels)."""
    width, height, step, rows = read_png(path)
    lw, lh = screen["size"]
    px, py, pw, ph = picture
    failures = []
    for name, expect in sorted(screen["rects"].items()):
        rx, ry, rw, rh = expect["rect"]
        x0 = max(0, px + round(rx * pw / lw))
        y0 = max(0, py + round(ry * ph / lh))
        x1 = min(width, px + round((rx + rw) * pw / lw))
        y1 = min(height, py + round((ry + rh) * ph / lh))
        if x1 <= x0 or y1 <= y0:
            failures.append(f"{name}: rectangle {expect['rect']} lies outside the {width}x{height} picture")
            continue
        counts = {}
        for y in range(y0, y1):
            row = rows[y]
            for x in range(x0, x1):
                c = tuple(row[x * step:x * step + 3])
                counts[c] = counts.get(c, 0) + 1
        total = (x1 - x0) * (y1 - y0)
        common, common_count = max(counts.items(), key=lambda kv: kv[1])
        if expect["colour"] == "not uniform":
            # Text: no single colour may fill the rectangle.
            if common_count >= SHARE * total:
                failures.append(f"{name}: rectangle {expect['rect']} (pixels {x0},{y0}-{x1},{y1}) is uniform "
                                f"{list(common)}, text expected")
            continue
        want = expect["colour"]
        near = sum(n for c, n in counts.items() if all(abs(c[i] - want[i]) <= TOLERANCE for i in range(3)))
        if near < SHARE * total:
            failures.append(f"{name}: rectangle {expect['rect']} (pixels {x0},{y0}-{x1},{y1}) expected {want}, "
                            f"found mostly {list(common)} ({100 * common_count / total:.1f} %), "
                            f"{100 * near / total:.1f} % within ±{TOLERANCE}")
    return failures


# ---------------------------------------------------------------------------------------------
# One run of the game.

class Run:
    def __init__(self, output, code, timed_out, data_home):
        self.lines = output.splitlines()
        self.output = output
        self.code = code
        self.timed_out = timed_out
        self.data_home = data_home

    def layout_before(self, index):
        """The last screen layout logged before the line."""
        for line in reversed(self.lines[:index]):
            m = LAYOUT_LINE.match(line)
            if m:
                return [int(v) for v in m.groups()[2:]]
        return None


def play(game, xvfb, script, work, size):
    data_home = os.path.join(work, "data")
    shutil.rmtree(data_home, ignore_errors=True)
    os.makedirs(data_home)
    env = dict(os.environ)
    env.update({
        "CORVANE_APPKIT_SCRIPT": script,
        # "action start|done <scene> <name>" for the story steps
        "CORVANE_TRACE_ACTIONS": "1",
        "SDL_AUDIODRIVER": "dummy",
        "XDG_DATA_HOME": data_home,
        "XDG_CACHE_HOME": os.path.join(work, "cache"),
        "LSAN_OPTIONS": "suppressions=" + os.path.join(ROOT, "tests", "Src", "Game", "lsan.supp"),
    })
    process = subprocess.Popen(["sh", xvfb, size, game], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env,
                               start_new_session=True)
    timed_out = False
    try:
        output, _ = process.communicate(timeout=RUN_SECONDS)
    except subprocess.TimeoutExpired:
        timed_out = True
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
    return Run(output.decode("utf-8", errors="replace"), process.returncode, timed_out, data_home)


# The runs of today's playthrough, each on a screen of its own size. A run's steps are (name, time of
# its script command or None, command, check). A command's "{shot}" becomes the path of the step's
# picture, "{x:NAME}" and "{y:NAME}" the window pixel of the start board's named point: the script is
# written for the picture rectangle the run expects, and the run first checks that the game logged it.

def logged(pattern):
    rx = re.compile(pattern)
    return lambda run, step: [] if any(rx.search(l) for l in run.lines) else [f"no log line matches {pattern}"]


def logged_times(pattern, count):
    rx = re.compile(pattern)

    def check(run, step):
        found = sum(1 for l in run.lines if rx.search(l))
        return [] if found == count else [f"{found} log lines match {pattern}, {count} expected"]
    return check


def nothing_between(first, last, pattern):
    """No line matching pattern between the first line matching first and the next matching last."""
    def check(run, step):
        start = next((i for i, l in enumerate(run.lines) if re.search(first, l)), None)
        if start is None:
            return [f"no log line matches {first}"]
        end = next((i for i in range(start + 1, len(run.lines)) if re.search(last, run.lines[i])), None)
        if end is None:
            return [f"no log line matches {last} after {first}"]
        inside = [l for l in run.lines[start + 1:end] if re.search(pattern, l)]
        return [f"between {first} and {last}: {l}" for l in inside]
    return check


def in_order(*patterns):
    def check(run, step):
        at = 0
        for p in patterns:
            rx = re.compile(p)
            found = next((i for i in range(at, len(run.lines)) if rx.search(run.lines[i])), None)
            if found is None:
                return [f"no log line matches {p} after line {at}"]
            at = found + 1
        return []
    return check


def view_of(screen, view):
    """The named rectangles one moment of a screen shows."""
    def pick(layout):
        s = layout["screens"][screen]
        return {"size": s["size"], "rects": {n: s["rects"][n] for n in s["views"][view]}}
    return pick


def window_rects(size, rects):
    """Rectangles in window pixels: a screen the size of the window."""
    return lambda layout: {"size": list(size), "rects": rects}


def shot_of(pick, whole_window=None, earlier=False):
    """The step's picture (or, earlier set, the one of the step before) against the rectangles pick
    chooses from the layout; whole_window: the rectangles are in pixels of a window of that size."""
    def check(run, step):
        path = step["previous shot"] if earlier else step["shot"]
        index = next((i for i, l in enumerate(run.lines) if l.startswith(f"appkit: shot {path} ")), None)
        if index is None:
            return [f"no report of the shot {path}"]
        if not re.fullmatch(rf"appkit: shot {re.escape(path)} \d+x\d+", run.lines[index]):
            return [run.lines[index]]
        picture = [0, 0, *whole_window] if whole_window else run.layout_before(index)
        if picture is None:
            return ["no screen layout logged before the shot"]
        return check_picture(path, pick(step["layout"]), picture)
    return check


def layout_is(content, picture):
    line = f"Screen layout: content {content[0]}x{content[1]} picture {','.join(str(v) for v in picture)}"
    return lambda run, step: [] if run.lines and any(l == line for l in run.lines) else [f"no log line {line!r}"]


def exits_with(code):
    return lambda run, step: [] if run.code == code else [f"exit code {run.code}, expected {code}"]


def store_is_whole(run, step):
    """What the game saved is complete: no half-written files, every XML file parses."""
    problems = []
    for base, _, names in os.walk(run.data_home):
        for name in names:
            path = os.path.join(base, name)
            if name.endswith((".tmp", ".part")):
                problems.append(f"half-written file left: {path}")
            elif name.endswith(".xml"):
                try:
                    ElementTree.parse(path)
                except ElementTree.ParseError as e:
                    problems.append(f"{path}: {e}")
    return problems


CLICK = r"^start board: click$"
SWITCH_TEXTS = [r"^mRender->PrepareSwitchScreenMode\(\)$", r"^SwitchWindowMode\(false\)$",
                r"^mRender->SwitchScreenMode\(\)$", r"^mRender->PrepareSwitchScreenMode\(\)$",
                r"^mWindow->SetWindowedSize\(\)$", r"^mRender->SwitchScreenMode\(\)$",
                r"^SwitchWindowMode\(true\)$"]

RUNS = [
    # A window of the wide logical screen (1366 x 768), the logical screen 171 pixels in.
    ("1920x1080 windowed", "1920x1080", [171, 0, 1024, 768], [
        ("start", None, None, logged(r"^log initialized$")),
        ("data path", None, None, logged(r"^Data path: /.*/Contents/Resources/$")),
        ("screen layout", None, None, layout_is((1366, 768), [171, 0, 1024, 768])),
        ("the start board shows its normal pictures", 1.0, "shot {shot}", shot_of(view_of("start_board", "normal"))),
        ("resting on the button lights it", 1.1, "move {x:button} {y:button}", None),
        ("the over picture after 0.5 s", 1.6, "shot {shot}", shot_of(view_of("start_board", "over"))),
        ("a press", 1.7, "down {x:button} {y:button}", None),
        ("the pressed picture after 0.05 s", 1.75, "shot {shot}", shot_of(view_of("start_board", "pressed"))),
        ("the release clicks", 1.8, "up {x:button} {y:button}", logged(CLICK)),
        ("the second button opens the dialog", 2.0, "click {x:dialog_button} {y:dialog_button}",
         logged(r"^start board: dialog opened$")),
        # Its show effect slides it in over 0.5 s, its hide fades it out over 0.4 s.
        ("the dialog shows once it has slid in", 2.7, "shot {shot}", shot_of(view_of("start_board", "dialog"))),
        ("modal: the board's button below does not click", 2.6, "click {x:button} {y:button}",
         nothing_between(r"^start board: dialog opened$", r"^start board: dialog closed$", CLICK)),
        ("the close button removes the dialog", 3.0, "click {x:dialog_close} {y:dialog_close}",
         logged(r"^start board: dialog closed$")),
        ("the board clicks again", 3.7, "click {x:button} {y:button}", logged_times(CLICK, 2)),
        ("Ctrl+F to full screen", 4.0, "key ctrl+f", layout_is((1920, 1080), [240, 0, 1440, 1080])),
        ("Ctrl+F back, with the five log texts", 4.5, "key ctrl+f", in_order(*SWITCH_TEXTS)),
        ("Ctrl+Q ends the game", 5.0, "key ctrl+q", exits_with(0)),
        ("player store afterwards", None, None, store_is_whole),
    ]),
    # The window does not fit: full screen, letter-boxed, through the target scaled by 1.25.
    ("1280x1024 full screen", "1280x1024", [0, 32, 1280, 960], [
        ("screen layout", None, None, layout_is((1280, 1024), [0, 32, 1280, 960])),
        ("black bars above and below", 1.0, "shot {shot}",
         shot_of(window_rects((1280, 1024), {"bar_top": {"rect": [0, 0, 1280, 32], "colour": [0, 0, 0]},
                                             "bar_bottom": {"rect": [0, 992, 1280, 32], "colour": [0, 0, 0]}}),
                 whole_window=(1280, 1024))),
        ("the board scaled by 1.25 in between", None, None,
         shot_of(view_of("start_board", "normal"), earlier=True)),
        ("a click at the button's window point", 1.5, "click {x:button} {y:button}", logged_times(CLICK, 1)),
        ("Ctrl+Q ends the game", 2.0, "key ctrl+q", exits_with(0)),
    ]),
]


def window_point(layout, picture, name, axis):
    lw, lh = layout["screens"]["start_board"]["size"]
    x, y = layout["screens"]["start_board"]["points"][name]
    px, py, pw, ph = picture
    return str(round(px + x * pw / lw)) if axis == "x" else str(round(py + y * ph / lh))


def script_command(command, layout, picture, shot):
    text = command.replace("{shot}", shot)
    return re.sub(r"\{([xy]):(\w+)\}", lambda m: window_point(layout, picture, m.group(2), m.group(1)), text)


def errors_in(run):
    return [l for l in run.lines if not REPORT.match(l) and any(p.search(l) for p in ERROR_PATTERNS)] + \
           [l for l in run.lines if re.match(r"^appkit: script step", l)]


def play_run(args, layout, work, name, size, picture, table):
    steps = []
    for index, (step_name, at, command, check) in enumerate(table):
        shot = os.path.join(work, f"{size}_shot{index:02d}.png")
        if os.path.exists(shot):
            os.remove(shot)
        steps.append({"name": step_name, "at": at, "check": check, "shot": shot, "layout": layout,
                      "command": command and script_command(command, layout, picture, shot)})
    for i, step in enumerate(steps):
        step["previous shot"] = steps[i - 1]["shot"] if i else None
    script = "; ".join(f"{s['at']:g} {s['command']}" for s in steps if s["command"])
    run = play(args.game, args.xvfb, script, work, size)

    failed = []
    if run.timed_out:
        failed.append(("the run", [f"no end within {RUN_SECONDS} s"]))
    problems = errors_in(run)
    if problems:
        failed.append(("no error entry", problems))
    for step in steps:
        problems = step["check"](run, step) if step["check"] else []
        if problems:
            failed.append((step["name"], problems))
        print(f"playthrough: {name}: {'FAIL' if problems else 'ok  '} {step['name']}")
    kept = sorted({s["shot"] for s in steps if os.path.exists(s["shot"])})
    if not failed:
        for path in kept:
            os.remove(path)
        return True
    print(f"\nplaythrough: {name}: the game's output:\n" + run.output)
    for step_name, problems in failed:
        print(f"playthrough: {name}: FAILED {step_name}:")
        for p in problems:
            print(f"    {p}")
    if kept:
        print("playthrough: pictures kept: " + ", ".join(kept))
    return False


def command_run(args):
    with open(args.layout) as f:
        layout = json.load(f)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    results = [play_run(args, layout, work, name, size, picture, table) for name, size, picture, table in RUNS]
    if all(results):
        print("playthrough: all steps passed")
        return 0
    return 1


# ---------------------------------------------------------------------------------------------
# The proof on the test card.

def command_proof(args):
    sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
    import make_demo
    with open(args.layout) as f:
        screens = json.load(f)["screens"]
    screen = screens["test_card"]
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)

    def shoot(png, what, form, cwd=None):
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        done = subprocess.run([args.cvshot, png, *form], cwd=cwd, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=RUN_SECONDS)
        if done.returncode != 0:
            raise SystemExit(f"proof: cvshot failed on {what}:\n{done.stdout.decode(errors='replace')}")

    def draw(psd, png):
        shoot(png, psd, ["--layers", psd])
        return check_picture(png, screen, [0, 0, *screen["size"]])

    ok = True
    demo_card = os.path.join(args.resources, screen["picture_set"])
    failures = draw(demo_card, os.path.join(work, "test_card.png"))
    if failures:
        ok = False
        print("proof: the demo's test card fails its own checks:\n    " + "\n    ".join(failures))
    else:
        print("proof: the demo's test card passes")

    colours = dict(make_demo.TEST_CARD_COLOURS)
    colours["quadrants/top_left"] = (40, 200, 200)
    changed = os.path.join(work, "test_card_recoloured.psd")
    make_demo.write_test_card(changed, colours)
    failures = draw(changed, os.path.join(work, "test_card_recoloured.png"))
    if len(failures) == 1 and failures[0].startswith("top_left:"):
        print("proof: with the top left quadrant recoloured the check fails: " + failures[0])
    else:
        ok = False
        print("proof: the recoloured test card should fail exactly on top_left, got:\n    "
              + "\n    ".join(failures or ["no failure"]))
    corners = {name: s for name, s in screens.items() if name.startswith("mesh_corner_")}
    shots = {}
    for name, corner in sorted(corners.items()):
        png = os.path.join(work, name + ".png")
        shots[name] = png
        # From the bundle's folder, so that the scene is read from the pack as the game reads it.
        shoot(png, corner["scene"], ["--scene", corner["scene"], f"{corner['seconds']:g}",
                                     *map(str, corner["size"]), *map(str, corner["origin"])], cwd=args.resources)
        failures = check_picture(png, corner, [0, 0, *corner["size"]])
        if failures:
            ok = False
            print(f"proof: the demo's {name} fails its own checks:\n    " + "\n    ".join(failures))
        else:
            print(f"proof: the demo's {name} passes ({corner['over']} on top)")
    if set(corners) == {"mesh_corner_1s", "mesh_corner_3s"}:
        failures = check_picture(shots["mesh_corner_1s"], corners["mesh_corner_3s"], [0, 0, *corners["mesh_corner_3s"]["size"]])
        if len(failures) == 1 and failures[0].startswith("overlap:"):
            print("proof: the 1 s shot fails the 3 s screen on the overlap: " + failures[0])
        else:
            ok = False
            print("proof: the 1 s shot should fail the 3 s screen exactly on overlap, got:\n    "
                  + "\n    ".join(failures or ["no failure"]))
    else:
        ok = False
        print("proof: the layout has no mesh corner screens at 1 s and 3 s")
    if ok:
        for name in ("test_card.png", "test_card_recoloured.png", "test_card_recoloured.psd"):
            os.remove(os.path.join(work, name))
        for png in shots.values():
            os.remove(png)
    return 0 if ok else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    run = sub.add_parser("run")
    run.add_argument("--game", required=True)
    run.add_argument("--layout", required=True)
    run.add_argument("--xvfb", required=True)
    run.add_argument("--work", required=True)
    proof = sub.add_parser("proof")
    proof.add_argument("--cvshot", required=True)
    proof.add_argument("--layout", required=True)
    proof.add_argument("--resources", required=True)
    proof.add_argument("--work", required=True)
    args = parser.parse_args()
    return command_run(args) if args.command == "run" else command_proof(args)


if __name__ == "__main__":
    sys.exit(main())
