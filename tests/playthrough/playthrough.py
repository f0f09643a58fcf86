#!/usr/bin/env python3
"""Plays the demo game headless and checks what the real program logged, saved and drew.

    playthrough.py run --game EXE --layout LAYOUT.json --xvfb WITH_XVFB.sh --work DIR
    playthrough.py proof --cvshot EXE --layout LAYOUT.json --resources DIR --work DIR
    playthrough.py scenes --cvscene EXE --layout LAYOUT.json --resources DIR --work DIR
    playthrough.py story --game EXE --xvfb WITH_XVFB.sh --cvscene EXE --cvshot EXE --layout LAYOUT.json
                         --resources DIR --work DIR

"run" plays each run of the table below (windowed on 1920 x 1080, full screen with bars on 1280 x 1024,
and windowed again with its sound recorded) on a private virtual display of its size, with a script
made from the run's steps (positions only from the generator's layout) and checks, step by step: log
lines, "appkit:" reports, the player store afterwards, each screenshot per named rectangle of the
layout and, in the recorded run, the energy of each demo tone over windows of the recording (SDL's
disk audio driver; the other runs use its dummy driver). "proof" shows that
the screenshot comparison sees what it should: cvshot draws the demo's test card and its checks
pass; with one quadrant recoloured they fail. It also draws the demo's mesh corner from the pack at
the layout's times: each shot meets its own screen, and the 1 s shot fails the 3 s screen on the
cards' overlap alone, and draws the demo's layer pictures from the pack over a coloured background:
blocks, the half block's blend and what the holes let through.
--load N (before the command) plays beside N busy processes, stopped at the end: the verdict is the same
as on an idle machine, since a scripted run lives on simulated time.
"story" walks the demo adventure's table (STORY_WALK): the rows of the issues built so far run, the
others are skipped and counted. Today's rows load each scene with the game's loader and draw its main
field's pictures from the pack with cvshot.
"scenes" loads every scene of the layout from the demo's pack with the game's
own scene loader (cvscene) and compares what it read with the layout: picture layers, items, their
states with their layers, fields with their layers, and the event groups.

A failed screenshot check keeps the picture in the work folder and prints the rectangle and the
colour found there. A crash or hang (a time-out per run) fails with the log and the last picture.
"""

# Index of this file
#   [SECTION] PNG reading
#   [SECTION] The screenshot comparison
#   [SECTION] One run of the game
#   [SECTION] The recording
#   [SECTION] The runs
#   [SECTION] Start-up in three languages, the logos and the intro
#   [SECTION] The proof on the test card
#   [SECTION] The scenes as the game's loader reads them
#   [SECTION] The start scene played by cvscene
#   [SECTION] The story walk

import argparse
import array
import json
import math
import multiprocessing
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
RUN_SECONDS = 60        # real time a run may take, beside twice its script's simulated length


def run_seconds(script_end):
    """The real time a run whose script ends script_end seconds into play may take: a guard against a
    hang, generous enough for a long script on a loaded machine."""
    return RUN_SECONDS + 2 * script_end
# Seconds of play from the start to the main menu: every time of a run's script is counted from it.
MENU_AT = 11.0


def at(seconds):
    return MENU_AT + seconds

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


# [SECTION] PNG reading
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


# [SECTION] The screenshot comparison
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
        if "at_most" in expect:
            # Something other than the colour shows somewhere in the rectangle.
            if near > expect["at_most"] * total:
                failures.append(f"{name}: rectangle {expect['rect']} (pixels {x0},{y0}-{x1},{y1}) is "
                                f"{100 * near / total:.2f} % {want}, at most {100 * expect['at_most']:.2f} % expected")
            continue
        if near < expect.get("share", SHARE) * total:
            failures.append(f"{name}: rectangle {expect['rect']} (pixels {x0},{y0}-{x1},{y1}) expected {want}, "
                            f"found mostly {list(common)} ({100 * common_count / total:.1f} %), "
                            f"{100 * near / total:.1f} % within ±{TOLERANCE}")
    return failures


# [SECTION] One run of the game
# One run of the game.

class Run:
    def __init__(self, output, code, timed_out, data_home, recording=None, cache_home=None, requests=()):
        self.lines = output.splitlines()
        self.output = output
        self.code = code
        self.timed_out = timed_out
        self.data_home = data_home
        self.recording = recording  # the disk audio driver's file, for the runs that record
        self.cache_home = cache_home
        self.requests = list(requests)  # what the loopback service was asked, in order

    def layout_before(self, index):
        """The last screen layout logged before the line."""
        for line in reversed(self.lines[:index]):
            m = LAYOUT_LINE.match(line)
            if m:
                return [int(v) for v in m.groups()[2:]]
        return None


def script_end(script):
    """The time of a script's last step ("T command; T command ...")."""
    times = [step.split()[0] for step in script.split(";") if step.strip()]
    return max((float(t) for t in times if re.fullmatch(r"\d+(\.\d*)?", t)), default=0.0)


PROFILES = os.path.join("Hollin", "VM", "profiles.xml")


def play(game, xvfb, script, work, size, audio=False, extra_env=None, keep_data=False):
    """audio: SDL's disk driver records the output into the work folder and the sound system traces
    what it plays; otherwise the output goes nowhere. keep_data: the player store of the run before
    stays (a restart)."""
    data_home = os.path.join(work, "data")
    # The cache follows the data: a first start must not find an earlier run's installed site.
    cache_home = os.path.join(work, "cache")
    if not keep_data:
        shutil.rmtree(data_home, ignore_errors=True)
        shutil.rmtree(cache_home, ignore_errors=True)
    os.makedirs(data_home, exist_ok=True)
    env = dict(os.environ)
    env.update({
        "CORVANE_APPKIT_SCRIPT": script,
        # "action start|done <scene> <name>" for the story steps
        "CORVANE_TRACE_ACTIONS": "1",
        # Web pages are recorded, not shown: a real web view would take input the script cannot give.
        "CORVANE_WEBVIEW": "headless",
        "SDL_AUDIODRIVER": "dummy",
        "XDG_DATA_HOME": data_home,
        "XDG_CACHE_HOME": cache_home,
        # No service: the library asks nothing of the network unless a run names the loopback one.
        "TIDELINK_SERVICE_URL": "",
        "LSAN_OPTIONS": "suppressions=" + os.path.join(ROOT, "tests", "Src", "Game", "shell", "lsan.supp"),
        # The sanitizer's tracking of the GL driver's thread-local blocks can hand the leak checker a
        # bogus range at exit, which crashes it; the leak check itself stays on.
        "ASAN_OPTIONS": "intercept_tls_get_addr=0",
    })
    env.update(extra_env or {})
    recording = None
    if audio:
        recording = os.path.join(work, "audio.raw")
        if os.path.exists(recording):
            os.remove(recording)
        # Simulated time kept from running ahead of the recording, which goes at the device's pace.
        env.update({"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": recording, "CORVANE_TRACE_SOUND": "1",
                    "CORVANE_APPKIT_PACE": "real"})
    service = None
    if env.get("TIDELINK_SERVICE_URL") in (SERVICE, SERVICE_WITH_SITE):
        service = LoopbackService(work, service_routes(remote=env["TIDELINK_SERVICE_URL"] == SERVICE_WITH_SITE))
        env["TIDELINK_SERVICE_URL"] = service.url
    try:
        process = subprocess.Popen(["sh", xvfb, size, game], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   env=env, start_new_session=True)
        timed_out = False
        try:
            output, _ = process.communicate(timeout=run_seconds(script_end(script)))
        except subprocess.TimeoutExpired:
            timed_out = True
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
    finally:
        requests = service.stop() if service else []
    return Run(output.decode("utf-8", errors="replace"), process.returncode, timed_out, data_home, recording,
               cache_home, requests)


# The cross-promotion service's stand-in: a run whose TIDELINK_SERVICE_URL is SERVICE gets a loopback
# server (tests/Support/loopback_http.py) for the run's length that takes reports and offers the site
# the game ships; SERVICE_WITH_SITE offers the remote site at its next revision instead.
SERVICE = "loopback"
SERVICE_WITH_SITE = "loopback with the remote site"
# The story walk's run against it.
TIDELINK_RUN = "the cross-promotion service"


class LoopbackService:
    def __init__(self, work, routes):
        self.routes = os.path.join(work, "service_routes.json")
        self.log = os.path.join(work, "service_requests.jsonl")
        with open(self.routes, "w") as f:
            json.dump(routes, f)
        if os.path.exists(self.log):
            os.remove(self.log)
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(ROOT, "tests", "Support", "loopback_http.py"), "--routes", self.routes,
             "--log", self.log, "--lifetime", str(RUN_SECONDS * 4)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        port = self.process.stdout.readline().strip()
        if not port.isdigit():
            self.process.kill()
            raise RuntimeError(f"the loopback service did not start: {port!r}")
        self.url = f"http://127.0.0.1:{port}/"

    def stop(self):
        """Ends the server; the requests it logged."""
        self.process.stdin.close()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]


def saved_then(check):
    """A step's command and check: the script copies the player file as it is at the step's time (the
    run goes on and may save again), and check reads that copy."""
    def then(run, step):
        folder = step["shot"] + ".store"
        if not os.path.exists(os.path.join(folder, PROFILES)):
            return ["the player file could not be copied at the step's time"]
        return check(Run(run.output, run.code, run.timed_out, folder, run.recording), step)
    return f"copy {{data}}/{PROFILES} {{shot}}.store/{PROFILES}", then


# [SECTION] The recording
# The recording: raw stereo 32-bit float at 44100 Hz, measured per tone over windows of 100 ms.

AUDIO_RATE = 44100
WINDOW = AUDIO_RATE // 10   # every demo tone fills it with whole periods, so they do not leak
HEARD = 0.02                # amplitude above which a tone counts as sounding
SILENT = 0.005


def read_recording(path):
    """The mono mix (left + right) / 2 of the recording, so a sound panned to one side counts."""
    samples = array.array("f")
    with open(path, "rb") as f:
        samples.frombytes(f.read()[:os.path.getsize(path) // 8 * 8])
    if sys.byteorder != "little":
        samples.byteswap()
    return [(samples[i] + samples[i + 1]) / 2 for i in range(0, len(samples) - 1, 2)]


def tone_level(mono, start, count, hz):
    """The amplitude of a frequency over count samples from start (Goertzel)."""
    c = 2 * math.cos(2 * math.pi * hz / AUDIO_RATE)
    s1 = s2 = 0.0
    for v in mono[start:start + count]:
        s1, s2 = v + c * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - c * s1 * s2
    return 2 * math.sqrt(max(power, 0.0)) / count


class Recording:
    """Levels of the tones per window, measured once per run."""
    def __init__(self, path):
        self.mono = read_recording(path) if path and os.path.exists(path) else []
        self.windows = len(self.mono) // WINDOW
        self.cache = {}

    def levels(self, hz):
        if hz not in self.cache:
            self.cache[hz] = [tone_level(self.mono, i * WINDOW, WINDOW, hz) for i in range(self.windows)]
        return self.cache[hz]


def recording_of(run):
    if not hasattr(run, "measured"):
        run.measured = Recording(run.recording)
    return run.measured


def seconds(window):
    return f"{window * WINDOW / AUDIO_RATE:.1f} s"


def music_starts(run, step):
    """The menu track sounds while the menu shows, before the start scene's theme, and goes on for
    seconds."""
    rec = recording_of(run)
    if not rec.windows:
        return [f"nothing recorded in {run.recording}"]
    sound = step["layout"]["sound"]
    hz = sound["music"]["menu"]["hz"]
    levels = rec.levels(hz)
    first = next((i for i, v in enumerate(levels) if v > 0.1), None)
    if first is None:
        return [f"{hz} Hz never heard (levels up to {max(levels):.3f})"]
    # The recording goes at the device's pace and the game falls behind it on a busy machine, so
    # the menu's place in it is told by what follows the menu, not by the clock.
    theme = min((next((i for i, v in enumerate(rec.levels(chirp["hz"])) if v > HEARD), rec.windows)
                 for chirp in sound["ambient"]["sounds"].values()), default=rec.windows)
    if first >= theme:
        return [f"{hz} Hz first heard at {seconds(first)}, after the start scene's theme at {seconds(theme)}"]
    held = levels[first:first + 20]
    if min(held) < 0.1:
        return [f"{hz} Hz from {seconds(first)} does not hold for 2 s: {[round(v, 3) for v in held]}"]
    return []


def chirps_come_and_go(run, step):
    """Each chirp sounds in some windows after the theme starts and is silent in others."""
    rec = recording_of(run)
    problems = []
    for name, chirp in sorted(step["layout"]["sound"]["ambient"]["sounds"].items()):
        levels = rec.levels(chirp["hz"])
        on = [i for i, v in enumerate(levels) if v > HEARD]
        if not on:
            problems.append(f"{name} ({chirp['hz']} Hz) never heard (levels up to {max(levels or [0]):.3f})")
            continue
        off = [i for i in range(on[0], len(levels)) if levels[i] < SILENT]
        # A start every 1 to 2 s of a 0.2 s chirp: several starts and long gaps between.
        starts = sum(1 for i in on if i - 1 not in on)
        if starts < 2 or len(off) < 10:
            problems.append(f"{name} ({chirp['hz']} Hz): {starts} starts, {len(off)} silent windows after the "
                            f"first at {seconds(on[0])}")
    return problems


def music_cuts(first_key, second_key, hold=2.0):
    """Play started: the first track stops at once (no fade), the second follows within a few windows
    and holds; no other track of the layout sounds after the cut."""
    def check(run, step):
        rec = recording_of(run)
        music = step["layout"]["sound"]["music"]
        first, second = rec.levels(music[first_key]["hz"]), rec.levels(music[second_key]["hz"])
        start = next((i for i, v in enumerate(second) if v > 0.1), None)
        if start is None:
            return [f"{second_key} ({music[second_key]['hz']} Hz) never heard (levels up to {max(second or [0]):.3f})"]
        problems = []
        last = next((i for i in range(start - 1, -1, -1) if first[i] > 0.1), None)
        if last is None:
            problems.append(f"{first_key} ({music[first_key]['hz']} Hz) not heard before {seconds(start)}")
        # Real time: the device may lag a frame or two behind the switch, so 0.4 s of silence passes.
        elif start - last > 4:
            problems.append(f"{seconds(start - last)} of silence between {first_key} and {second_key}")
        windows = int(hold * 10)
        held = second[start + 1:start + 1 + windows]
        if len(held) < windows or min(held) < 0.1:
            problems.append(f"{second_key} from {seconds(start)} does not hold for {hold:g} s")
        for key, track in sorted(music.items()):
            if key != second_key and any(v > HEARD for v in rec.levels(track["hz"])[start + 2:]):
                problems.append(f"{key} ({track['hz']} Hz) heard after {seconds(start)}")
        return problems
    return check


def music_ends(key):
    """The track sounds, then stops for good, and no other track of the layout sounds after it."""
    def check(run, step):
        rec = recording_of(run)
        music = step["layout"]["sound"]["music"]
        levels = rec.levels(music[key]["hz"])
        heard = [i for i, v in enumerate(levels) if v > 0.1]
        if not heard:
            return [f"{key} ({music[key]['hz']} Hz) never heard"]
        end = heard[-1] + 1
        problems = [] if len(levels) - end >= 20 else [f"{key} still sounds at {seconds(end)}, the end of the run"]
        for other, track in sorted(music.items()):
            if any(v > HEARD for v in rec.levels(track["hz"])[end + 1:]):
                problems.append(f"{other} ({track['hz']} Hz) heard after {seconds(end)}")
        return problems
    return check


# [SECTION] The runs
# The runs of today's playthrough, each on a screen of its own size and with its sound recorded or
# not (the last flag). A run's steps are (name, time of its script command or None, command, check). A command's "{shot}" becomes the path of the step's
# picture, "{x:NAME}" and "{y:NAME}" the window pixel of the main menu's named point: the script is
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


def logged_times_before_shot(pattern, count):
    """As many lines match the pattern before the step's picture was taken."""
    rx = re.compile(pattern)

    def check(run, step):
        end = next((i for i, l in enumerate(run.lines) if l.startswith(f"appkit: shot {step['shot']} ")), None)
        if end is None:
            return [f"no report of the shot {step['shot']}"]
        found = sum(1 for l in run.lines[:end] if rx.search(l))
        return [] if found == count else [f"{found} log lines match {pattern} before the shot, {count} expected"]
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


def no_empty_line_after(pattern):
    """Every line matching pattern ends its own line: the next line of the log is not empty."""
    rx = re.compile(pattern)

    def check(run, step):
        bad = [line for line, after in zip(run.lines, run.lines[1:]) if rx.search(line) and not after.strip()]
        return [f"{len(bad)} lines are followed by an empty line, the first {bad[0]!r}"] if bad else []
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


def all_of(*checks):
    return lambda run, step: [p for c in checks for p in c(run, step)]


def traced(lines_of):
    """Every line lines_of(the layout's sound section) gives is logged, whole."""
    def check(run, step):
        return [f"no log line {line!r}" for line in lines_of(step["layout"]["sound"]) if line not in run.lines]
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


def stored_values(run):
    """The current player's sections in the saved profiles.xml: {section: {key: value}}, or None."""
    path = os.path.join(run.data_home, PROFILES)
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    current = root.get("currentProfile")
    for profile in root.findall("Profile"):
        if profile.get("name") == current:
            return {s.get("name"): {d.get("key"): d.get("value") for d in s.findall("ProfileData")}
                    for s in profile.findall("Section")}
    return None


# The keys every save of a player's progress writes.
PROGRESS_KEYS = [("Levels", "TimePlayed")] + [("Main", k) for k in (
    "CurTutor", "IsExpertMode", "IsFirstVideoPlay", "IsGameComplete", "IsMedalonComplete", "IsShowTutorial",
    "IsTutorialDialogComplete", "IsTutorialStarted", "IsWasMedalonCompleteAction", "Map", "MapCurCluster",
    "Parts", "Progress", "SkipTutorialAsk", "TutorialAlbumPlay", "TutorialAlbumThumb")]


def progress_saved(expected):
    """The player's progress reached the disk whole, with the expected values ((section, key) -> value)."""
    def check(run, step):
        values = stored_values(run)
        if values is None:
            return ["no readable profiles.xml with the current player"]
        problems = [f"{s}/{k} missing" for s, k in PROGRESS_KEYS if k not in values.get(s, {})]
        for (section, key), value in expected.items():
            found = values.get(section, {}).get(key)
            if found != value:
                problems.append(f"{section}/{key} is {found!r}, expected {value!r}")
        return problems
    return check


def question_dialog_walk(play_at):
    """A completed game's questions, in the completed game's run. The first Play (at play_at) finds no
    progress loaded yet, so it resumes the last scene, where the story flow, having loaded the
    progress, asks with two buttons whether to play again; yes goes back to the main menu. The next
    Play asks the one-button GameComplete question: a press while it slides in is lost, the OK button
    under the still pointer lights up and plays "buttonEnter" once the dialog is usable (the dialog
    arrives under the pointer then), and OK answers, its release playing "buttonPress". Rows of the story
    walk: Play's need the in-game board (issue 39), the one-button question's are issue 36's."""
    t, again = play_at, play_at + 3.5
    yes = "click {x:question_dialog.yes} {y:question_dialog.yes}"
    ok = "click {x:question_dialog.ok} {y:question_dialog.ok}"
    asked = r"^main menu: Play$", r"^question GameComplete$"
    play = [(39, stage, "play", ("completed game", steps)) for stage, steps in [
        ("the first Play of a completed game resumes its last scene, where the story flow asks with two buttons", [
            (t, "click {x:play} {y:play}",
             in_order(r"^main menu: Play$", r'^Play starts on "jungle_03_fin"$',
                      r"^The player's game is complete: the story flow asks GameComplete$",
                      r"^question dialog: asked$")),
            (t + 1.0, "shot {shot}", shot_of(view_of("question_dialog", "normal")))]),
        ("yes to the story flow's question goes back to the main menu", [
            (t + 1.6, yes, in_order(r"^The player's game is complete", ANSWERED + "yes$", r"^main menu: shown$"))]),
        ("the next Play asks GameComplete with one button and starts nothing", [
            (again, "click {x:play} {y:play}", in_order(r"^main menu: shown$", *asked)),
            (again + 2.0, "key ctrl+q", all_of(exits_with(0), logged_times(r"^Play starts on ", 1)))])]]
    sound = r"sound play data\.dat/sound/"
    mark = rf"^appkit: t={again + 0.2:.3f}".replace(".", r"\.", 1)
    return play + [
        (36, stage, "play", ("completed game", [(time, command, check)])) for stage, time, command, check in [
            ("a press on OK while the question slides in is lost", again + 0.1, ok, None),
            ("nothing answered it before a mark after the lost press", again + 0.2, "report",
             nothing_between(asked[1], mark, ANSWERED)),
            ("OK under the still pointer is lit once the question is usable", again + 1.0, "shot {shot}",
             shot_of(view_of("question_dialog", "ok_over"))),
            # The button clicks its listener before it plays its release sound.
            ("OK answers after the mark, with buttonEnter before and buttonPress after it", again + 1.2, ok,
             in_order(*asked, r"^question dialog: asked$", mark, f"^{sound}buttonEnter\\.ogg$",
                      ANSWERED + "yes$", f"^{sound}buttonPress\\.ogg$")),
        ]]


SWITCH_TEXTS = [r"^mRender->PrepareSwitchScreenMode\(\)$", r"^SwitchWindowMode\(false\)$",
                r"^mRender->SwitchScreenMode\(\)$", r"^mRender->PrepareSwitchScreenMode\(\)$",
                r"^mWindow->SetWindowedSize\(\)$", r"^mRender->SwitchScreenMode\(\)$",
                r"^SwitchWindowMode\(true\)$"]
NEW_PLAYER = r"^question CreatePlayer$"
ANSWERED = r"^question dialog: answered "


def current_player(name):
    """The player store's current player afterwards."""
    def check(run, step):
        path = os.path.join(run.data_home, PROFILES)
        try:
            found = ElementTree.parse(path).getroot().get("currentProfile")
        except (OSError, ElementTree.ParseError) as e:
            return [f"no readable {path}: {e}"]
        return [] if found == name else [f"current player {found!r}, expected {name!r}"]
    return check


def erase_and_type(start, count, text):
    """Steps that take count characters off the question's text line and type text."""
    return [("backspace", at(start + 0.05 * i), "key backspace", None) for i in range(count)] + \
        [(f"type {text}", at(start + 0.05 * count + 0.05), f"type {text}", None)]


# Each run: (name, screen, picture rectangle, steps, recorded, the player store it starts with: None
# for none, else a sample player file of the demo's profiles/).
RUNS = [
    # A window of the wide logical screen (1366 x 768), the logical screen 171 pixels in. No player
    # yet: the menu's first frame asks for a name; no to it, and Play asks again; the new player starts
    # on the start scene.
    ("1920x1080 windowed", "1920x1080", [171, 0, 1024, 768], [
        ("start", None, None, logged(r"^log initialized$")),
        ("data path", None, None, logged(r"^Data path: /.*/Contents/Resources/$")),
        ("screen layout", None, None, layout_is((1366, 768), [171, 0, 1024, 768])),
        ("the menu's first frame asks a new player's name", None, None,
         in_order(r"^main menu: shown$", NEW_PLAYER, r"^question dialog: asked$")),
        # Its show effect slides it in over 0.5 s, its hide fades it out over 0.4 s.
        ("the question shows once it has slid in", at(1.0), "shot {shot}",
         shot_of(view_of("question_dialog", "normal"))),
        ("the menu stays below it", None, None, shot_of(view_of("main_menu", "below"), earlier=True)),
        ("modal: Exit below the question does nothing", at(1.1), "click {x:exit} {y:exit}",
         nothing_between(NEW_PLAYER, ANSWERED, r"^main menu: ")),
        ("no leaves the menu without a player", at(1.3), "click {x:question_dialog.no} {y:question_dialog.no}",
         logged(r"^question dialog: answered no$")),
        ("the main menu shows its pictures", at(2.0), "shot {shot}", shot_of(view_of("main_menu", "normal"))),
        ("resting on Play lights it", at(2.1), "move {x:play} {y:play}", None),
        ("the over picture after 0.5 s", at(2.6), "shot {shot}", shot_of(view_of("main_menu", "over"))),
        ("a press", at(2.7), "down {x:play} {y:play}", None),
        ("the pressed picture after 0.05 s", at(2.75), "shot {shot}", shot_of(view_of("main_menu", "pressed"))),
        ("the release asks a new player's name again", at(2.8), "up {x:play} {y:play}",
         all_of(in_order(r"^main menu: Play$", NEW_PLAYER, r"^question dialog: asked$"), logged_times(NEW_PLAYER, 2))),
        # Its texts slide with it.
        ("halfway through the slide the name line is where the dialog is", at(3.05), "shot {shot}",
         shot_of(view_of("question_dialog", "sliding"))),
        *erase_and_type(3.6, len("Player1"), "Ada"),
        ("yes makes Ada the new player and play starts on the start scene", at(4.3),
         "click {x:question_dialog.yes} {y:question_dialog.yes}",
         in_order(r"^question dialog: answered yes$", r'^New player "Ada" in slot 0$', r'^Play starts on "cabin_2048"$')),
        # The start question stands in the middle, over the door's edge.
        ("the start scene shows once the name question has faded", at(5.3), "shot {shot}",
         shot_of(lambda layout: {"size": layout["logical_size"],
                                 "rects": {n: layout["scenes"]["cabin_2048"]["rects"][n]
                                           for n in ("chest", "shelf")}})),
        ("Ctrl+F to full screen", at(5.8), "key ctrl+f", layout_is((1920, 1080), [240, 0, 1440, 1080])),
        ("Ctrl+F back, with the five log texts", at(6.3), "key ctrl+f", in_order(*SWITCH_TEXTS)),
        ("Ctrl+Q ends the game", at(6.8), "key ctrl+q", exits_with(0)),
        ("player store afterwards", None, None, store_is_whole),
        ("Ada is the current player", None, None, current_player("Ada")),
    ], False, None),
    # The window does not fit: full screen, letter-boxed, through the target scaled by 1.25.
    ("1280x1024 full screen", "1280x1024", [0, 32, 1280, 960], [
        ("screen layout", None, None, layout_is((1280, 1024), [0, 32, 1280, 960])),
        ("black bars above and below", at(1.0), "shot {shot}",
         shot_of(window_rects((1280, 1024), {"bar_top": {"rect": [0, 0, 1280, 32], "colour": [0, 0, 0]},
                                             "bar_bottom": {"rect": [0, 992, 1280, 32], "colour": [0, 0, 0]}}),
                 whole_window=(1280, 1024))),
        ("the menu scaled by 1.25 below the name question", None, None,
         shot_of(view_of("main_menu", "below"), earlier=True)),
        ("the first frame asks for a name", None, None, logged(NEW_PLAYER)),
        ("no to the name leaves the menu without a player", at(1.2),
         "click {x:question_dialog.no} {y:question_dialog.no}", logged(r"^question dialog: answered no$")),
        ("Credits at its window point shows the credits", at(2.0), "click {x:bonus} {y:bonus}",
         in_order(r"^main menu: Credits$", r"^about screen: ")),
        ("a press on the credits goes back to the menu", at(2.5), "click {x:empty} {y:empty}",
         logged_times(r"^main menu: shown$", 2)),
        ("the menu made anew asks for a name again: no", at(3.2),
         "click {x:question_dialog.no} {y:question_dialog.no}", None),
        ("Exit asks whether to quit", at(3.6), "click {x:exit} {y:exit}", logged(r"^main menu: Exit$")),
        ("no leaves the menu", at(4.3), "click {x:question_dialog.no} {y:question_dialog.no}",
         all_of(logged(r"^exit dialog: no$"), logged_times(r"^question dialog: answered no$", 3))),
        ("a click at Play's window point asks for a name, as each new menu did", at(4.8), "click {x:play} {y:play}",
         logged_times(NEW_PLAYER, 3)),
        ("no to the name leaves the menu without a player", at(5.5),
         "click {x:question_dialog.no} {y:question_dialog.no}", logged_times(r"^New player ", 0)),
        ("Exit again, and yes ends the game", at(6.0), "click {x:exit} {y:exit}", None),
        ("yes", at(6.7), "click {x:question_dialog.yes} {y:question_dialog.yes}",
         all_of(logged(r"^exit dialog: yes, the game ends$"), exits_with(0))),
    ], False, None),
    # The sound demo, recorded: the menu track, the buttons' sounds, then a new player's start scene,
    # which keeps the music that plays (none after the menu's) and plays its ambient theme.
    # The runs "with sound" still need real time: the recording goes at the device's pace
    # (CORVANE_APPKIT_PACE=real), so their recording checks place events by what sounds before and
    # after them, never by the clock, and allow for it with the tolerances written in each (held 2 s,
    # at most 0.4 s of silence at a cut, in windows of 100 ms); their log and picture checks are exact
    # as in every other run.
    ("1920x1080 with sound", "1920x1080", [171, 0, 1024, 768], [
        ("the menu track starts", None, None, traced(lambda s: [f"music play {s['music']['menu']['path']}"])),
        ("the menu track sounds", None, None, music_starts),
        ("no to the menu's first question", at(1.2), "click {x:question_dialog.no} {y:question_dialog.no}",
         logged(r"^question dialog: answered no$")),
        ("the pointer on Play sounds buttonEnter", at(2.0), "move {x:play} {y:play}",
         logged(r"^sound play data\.dat/sound/buttonEnter\.ogg$")),
        ("Play asks a new player's name", at(3.0), "click {x:play} {y:play}", logged_times(NEW_PLAYER, 2)),
        ("yes stops the menu track and the start scene plays its theme", at(3.8),
         "click {x:question_dialog.yes} {y:question_dialog.yes}",
         in_order(r"^question dialog: answered yes$", r'^Play starts on "cabin_2048"$', r"^music stop$",
                  r"^ambient start cabin$")),
        ("the menu track ends with play and no other follows", None, None, music_ends("menu")),
        ("both chirps of the start scene's theme play", None, None,
         traced(lambda s: [f"sound play {name}" for name in sorted(s["ambient"]["sounds"])])),
        ("the chirps come and go", None, None, chirps_come_and_go),
        ("Ctrl+Q ends the game", at(16.0), "key ctrl+q", exits_with(0)),
    ], True, None),
    # A returning player in chapter 3 resumes on the pier hotel: the menu track cuts to the chapter's.
    ("1920x1080 chapter 3 with sound", "1920x1080", [171, 0, 1024, 768], [
        ("Play resumes on the pier hotel", at(1.5), "click {x:play} {y:play}",
         in_order(r"^main menu: Play$", r'^Play starts on "pir_hotel_final"$',
                  r"^music play data\.dat/music/cluster3_1\.ogg$")),
        ("no name is asked", None, None, logged_times(NEW_PLAYER, 0)),
        ("the menu track cuts to the chapter's", None, None, music_cuts("menu", "cluster3_1")),
        ("Ctrl+Q ends the game", at(5.0), "key ctrl+q", exits_with(0)),
    ], True, "chapter3"),
    # Dora resumes on the beach of chapter 1 ("scene:beach_right_side,junk"): its first track plays.
    ("1920x1080 chapter 1 with sound", "1920x1080", [171, 0, 1024, 768], [
        ("Play resumes on the beach", at(1.5), "click {x:play} {y:play}",
         in_order(r'^Play starts on "beach_right_side"$', r"^music play data\.dat/music/cluster1_1\.ogg$")),
        ("the menu track cuts to the chapter's first", None, None, music_cuts("menu", "cluster1_1")),
        ("Ctrl+Q ends the game", at(5.0), "key ctrl+q", exits_with(0)),
    ], True, "six_players"),
]


def window_point(layout, picture, name, axis):
    """A named point in window pixels: the main menu's, "<screen>.<point>" of another screen,
    "<scene>/<point>" of a scene, "board/<button>" (the middle of an in-game board's button) or
    "pool/<point>" (a cell of the inventory panel)."""
    if "/" in name:
        scene, point = name.split("/", 1)
        lw, lh = layout["logical_size"]
        x, y = board_points(layout)[point] if scene == "board" else \
            layout["pool"]["points"][point] if scene == "pool" else layout["scenes"][scene]["points"][point]
    else:
        screen, _, name = name.rpartition(".")
        screen = screen or "main_menu"
        lw, lh = layout["screens"][screen]["size"]
        x, y = layout["screens"][screen]["points"][name]
    px, py, pw, ph = picture
    return str(round(px + x * pw / lw)) if axis == "x" else str(round(py + y * ph / lh))


def board_points(layout):
    """The middle of every button of the in-game board, in logical units."""
    return {name: (r[0] + r[2] // 2, r[1] + r[3] // 2)
            for name, r in ((n, b["rect"]) for n, b in layout.get("board", {}).get("buttons", {}).items())}


def script_command(command, layout, picture, shot, data=""):
    text = command.replace("{shot}", shot).replace("{data}", data)
    return re.sub(r"\{([xy]):([\w/.]+)\}", lambda m: window_point(layout, picture, m.group(2), m.group(1)), text)


def seed_player_store(args, work, sample):
    """The run's player store becomes the demo's sample player file profiles/<sample>.xml."""
    folder = os.path.join(work, "data", "Hollin", "VM")
    shutil.rmtree(os.path.join(work, "data"), ignore_errors=True)
    # A first start, for the cache too: it follows the data.
    shutil.rmtree(os.path.join(work, "cache"), ignore_errors=True)
    os.makedirs(folder)
    shutil.copyfile(os.path.join(os.path.dirname(os.path.abspath(args.layout)), "profiles", sample + ".xml"),
                    os.path.join(folder, "profiles.xml"))


def errors_in(run):
    return [l for l in run.lines if not REPORT.match(l) and any(p.search(l) for p in ERROR_PATTERNS)] + \
           [l for l in run.lines if re.match(r"^appkit: script step", l)]


# Where passed runs leave small copies of their screenshots for the contact sheet (None: nowhere).
SHEET_FOLDER = None
SHEET_THUMB = (256, 192)


def keep_for_sheet(run, name, steps):
    """Small copies of the run's screenshots, each the logical picture scaled down, with the step's
    name beside it, for the contact sheet."""
    from PIL import Image
    os.makedirs(SHEET_FOLDER, exist_ok=True)
    for index, step in enumerate(steps):
        if not os.path.exists(step["shot"]):
            continue
        at = next((i for i, l in enumerate(run.lines) if l.startswith(f"appkit: shot {step['shot']} ")), None)
        picture = run.layout_before(at) if at is not None else None
        with Image.open(step["shot"]) as image:
            if picture:
                x, y, w, h = picture
                image = image.crop((x, y, x + w, y + h))
            thumb = image.convert("RGB").resize(SHEET_THUMB)
        base = os.path.join(SHEET_FOLDER, f"{re.sub(r'[^A-Za-z0-9]+', '_', name)}_{index:03d}")
        thumb.save(base + ".png")
        with open(base + ".txt", "w", encoding="utf-8") as f:
            f.write(f"{name}: {step['name']}\n")


def write_contact_sheet(folder, out, columns=6):
    """One picture of every kept screenshot in the order of their runs and steps, each with its run's
    and step's name under it."""
    from PIL import Image, ImageDraw, ImageFont
    names = sorted(n[:-4] for n in os.listdir(folder) if n.endswith(".png")) if os.path.isdir(folder) else []
    if not names:
        return None
    tw, th = SHEET_THUMB
    label = 34
    rows = (len(names) + columns - 1) // columns
    sheet = Image.new("RGB", (columns * (tw + 8) + 8, rows * (th + label + 8) + 8), (24, 24, 28))
    draw = ImageDraw.Draw(sheet)
    font = ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 11)
    for i, base in enumerate(names):
        x, y = 8 + (i % columns) * (tw + 8), 8 + (i // columns) * (th + label + 8)
        with Image.open(os.path.join(folder, base + ".png")) as thumb:
            sheet.paste(thumb, (x, y))
        with open(os.path.join(folder, base + ".txt"), encoding="utf-8") as f:
            text = f.read().strip()
        lines, line = [], ""
        for word in text.split(" "):
            if line and draw.textlength(f"{line} {word}", font=font) > tw:
                lines.append(line)
                line = word
            else:
                line = f"{line} {word}".strip()
        lines.append(line)
        for k, l in enumerate(lines[:2]):
            draw.text((x, y + th + 3 + 14 * k), l, font=font, fill=(230, 230, 220))
    sheet.save(out)
    return out


def play_run(args, layout, work, name, size, picture, table, audio, extra_env=None, keep_data=False):
    steps = []
    for index, (step_name, at, command, check) in enumerate(table):
        shot = os.path.join(work, f"{size}_shot{index:02d}.png")
        if os.path.exists(shot):
            os.remove(shot)
        shutil.rmtree(shot + ".store", ignore_errors=True)
        steps.append({"name": step_name, "at": at, "check": check, "shot": shot, "layout": layout,
                      "command": command and script_command(command, layout, picture, shot,
                                                            os.path.join(work, "data"))})
    for i, step in enumerate(steps):
        step["previous shot"] = steps[i - 1]["shot"] if i else None
        step["shots"] = {s["name"]: s["shot"] for s in steps}
    script = "; ".join(f"{s['at']:g} {s['command']}" for s in steps if s["command"])
    run = play(args.game, args.xvfb, script, work, size, audio, extra_env, keep_data)

    failed = []
    if run.timed_out:
        failed.append(("the run", [f"no end within {run_seconds(script_end(script)):g} s"]))
    problems = errors_in(run)
    if problems:
        failed.append(("no error entry", problems))
    for step in steps:
        problems = step["check"](run, step) if step["check"] else []
        if problems:
            failed.append((step["name"], problems))
        print(f"playthrough: {name}: {'FAIL' if problems else 'ok  '} {step['name']}")
    kept = sorted({s["shot"] for s in steps if os.path.exists(s["shot"])})
    if run.recording and os.path.exists(run.recording):
        kept.append(run.recording)
    if not failed:
        if SHEET_FOLDER:
            keep_for_sheet(run, name, steps)
        for path in kept:
            os.remove(path)
        for step in steps:
            shutil.rmtree(step["shot"] + ".store", ignore_errors=True)
        return True
    print(f"\nplaythrough: {name}: the game's output:\n" + run.output)
    with open(os.path.join(work, f"{size}_{name.replace(' ', '_')}.log"), "w") as f:
        f.write(run.output)
    for step_name, problems in failed:
        print(f"playthrough: {name}: FAILED {step_name}:")
        for p in problems:
            print(f"    {p}")
    if kept:
        print("playthrough: pictures and recordings kept: " + ", ".join(kept))
    return False


# [SECTION] Start-up in three languages, the logos and the intro
# Start-up in three languages, with the player who uses the game's own cursor.

START_LANGUAGES = [("LANG unset", None), ("LANG=de", "de"), ("LANG=fr", "fr"), ("LANG=it", "it")]
CURSOR_POINTER = (400, 300)  # logical point the pointer rests on
PLACEHOLDER_PLAYER = "Player01234567890123456789"


def expected_title(resources, language):
    """The title and language file the game should choose: res/<language>_lang.xml when it exists,
    else the English one; its Interface/game_title, else "Vellmoor"."""
    name = f"res/{language}_lang.xml" if language else "res/en_lang.xml"
    if not os.path.exists(os.path.join(resources, name)):
        name = "res/en_lang.xml"
    try:
        root = ElementTree.parse(os.path.join(resources, name)).getroot()
        title = next((t.text or "" for t in root.iter("T") if t.get("id") == "game_title"), "")
    except (OSError, ElementTree.ParseError):
        title = ""
    return (title if title and title != "???" else "Vellmoor"), name


def expected_slots(profiles):
    """The info line of the player slots: the placeholder takes none, five slots are counted."""
    root = ElementTree.parse(profiles).getroot()
    current = root.get("currentProfile")
    names = [p.get("name") for p in root.findall("Profile") if p.get("name") != PLACEHOLDER_PLAYER][:5]
    slot = names.index(current) if current in names else -1
    return f"Player slots: {', '.join(f'{i} {n}' for i, n in enumerate(names)) or 'none'}; current slot {slot}"


def cursor_rects(layout):
    """The arrow at half size with its picture's corner 50 logical pixels up-left of the pointer: its fill
    just below and right of the tip, which lies on the pointer (shrunk by a pixel against filtering)."""
    cursor = layout["game_shell"]["cursor"]
    arrow = cursor["pictures"]["arrow"]
    scale = cursor["scale"]
    x0, y0 = CURSOR_POINTER[0] + cursor["offset"][0], CURSOR_POINTER[1] + cursor["offset"][1]
    bx, by, bw, bh = arrow["body"]["rect"]
    rects = {"arrow's fill": {"rect": [x0 + round(bx * scale) + 1, y0 + round(by * scale) + 1, round(bw * scale) - 2,
                                       round(bh * scale) - 2], "colour": arrow["body"]["colour"]}}
    return {"size": layout["logical_size"], "rects": rects}


def stored_main(key, value):
    def check(run, step):
        values = stored_values(run)
        found = (values or {}).get("Main", {}).get(key)
        return [] if found == value else [f"Main/{key} is {found!r}, expected {value!r}"]
    return check


def start_up_run(args, layout, work, name, language):
    resources = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.game))), "Resources")
    profiles = os.path.join(os.path.dirname(os.path.abspath(args.layout)), "profiles", "custom_cursor.xml")
    title, lang_file = expected_title(resources, language)
    # The run keeps the player store seeded here.
    run_work = os.path.join(work, "start_" + (language or "default"))
    data = os.path.join(run_work, "data")
    shutil.rmtree(data, ignore_errors=True)
    os.makedirs(os.path.join(data, "Hollin", "VM"))
    shutil.copyfile(profiles, os.path.join(data, "Hollin", "VM", "profiles.xml"))
    env = {"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""}
    env["LANG"] = language or ""
    px, py = 171 + CURSOR_POINTER[0], CURSOR_POINTER[1]
    table = [
        ("the first frame is black", 0, "shot {shot}",
         shot_of(window_rects((1366, 768), {"window": {"rect": [0, 0, 1366, 768], "colour": [0, 0, 0]}}),
                 whole_window=(1366, 768))),
        ("the language file", None, None, logged(f"^Language file {re.escape(lang_file)}$")),
        ("the title", None, None, logged(f"^Game title {re.escape(chr(34) + title + chr(34))}$")),
        ("the player slots", None, None, logged(f"^{re.escape(expected_slots(profiles))}$")),
        ("the pointer rests", 1.0, f"move {px} {py}", None),
        ("the game's arrow at half size, up-left of the pointer", 1.5, "shot {shot}", shot_of(cursor_rects)),
    ]
    if language is None:
        table += [("Ctrl+F to full screen", 2.0, "key ctrl+f", layout_is((1920, 1080), [240, 0, 1440, 1080])),
                  ("Ctrl+Q ends the game", 3.0, "key ctrl+q", exits_with(0)),
                  ("the screen mode is in the player store", None, None, stored_main("Windowed", "0"))]
    else:
        table += [("Ctrl+Q ends the game", 2.0, "key ctrl+q", exits_with(0))]
    os.makedirs(run_work, exist_ok=True)
    return play_run(args, layout, run_work, name, "1920x1080", [171, 0, 1024, 768], table, False, env, True)


# The logos and the intro from a cold start, in a window of the wide logical screen.
SKIP_POINT = (171 + 1020, 10)           # window pixel in the skip area at the right edge
LOGO_LAG = 2 / 60                       # the logos' clock starts with the splash's first update


def logo_at(colour, opacity):
    """The logo's band at that opacity in the middle of the screen, in a strip clear of its title, and the
    black round it."""
    sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
    import story
    bx, by, bw, bh = story.LOGO_BAND
    return shot_of(window_rects((1024, 768), {
        "logo": {"rect": list(story.LOGO_CLEAR), "colour": [round(c * opacity) for c in colour]},
        "black beside it": {"rect": [bx - 60, by + 40, 40, bh - 80], "colour": [0, 0, 0]}}))


MENU_MUSIC = r"^music play data\.dat/music/track_menu\.ogg$"


def splash_runs(args, layout, work):
    logos = [colour for _, _, colour, _ in layout_logos()]
    # The intro's first second shows the videos' first colour (as the decoder turns the encoder's colour
    # into RGB); its first subtitle line is at full opacity from 0.7 s to 1.2 s.
    subtitle = shot_of(window_rects((1024, 768), {
        "subtitle": {"rect": [462, 602, 100, 16], "colour": "not uniform"},
        "frame": {"rect": [300, 300, 400, 100], "colour": layout["video_colours"][0]}}))
    skipped = [
        ("logo a half-way in", 0.5, "shot {shot}", logo_at(logos[0], 0.5 - LOGO_LAG)),
        ("a press on the logo", 1.0, f"click {171 + 300} 200", None),
        ("changes nothing", 1.5, "shot {shot}", logo_at(logos[0], 1.0)),
        ("logo b half-way in", 4.5, "shot {shot}", logo_at(logos[1], 0.5 - LOGO_LAG)),
        ("the pointer on the skip caption", 8.3, f"move {SKIP_POINT[0]} {SKIP_POINT[1]}", None),
        ("the subtitle's box differs from the frame around it", 8.9, "shot {shot}", subtitle),
        ("a press there skips the intro into the menu and its music", 9.2,
         f"click {SKIP_POINT[0]} {SKIP_POINT[1]}", logged_times(MENU_MUSIC, 1)),
        ("Ctrl+Q ends the game", 10.0, "key ctrl+q", exits_with(0)),
    ]
    by_itself = [
        ("the intro ends by itself into the menu, once", 11.0, "report", logged_times(MENU_MUSIC, 1)),
        ("Ctrl+Q ends the game", 11.5, "key ctrl+q", exits_with(0)),
    ]
    # Sound traced: the menu is known by its music.
    return [play_run(args, layout, work, name, "1920x1080", [171, 0, 1024, 768], table, True)
            for name, table in (("logos and a skipped intro", skipped), ("logos and the whole intro", by_itself))]


def layout_logos():
    sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
    import story
    return story.LOGOS


def command_run(args):
    with open(args.layout) as f:
        layout = json.load(f)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    results = []
    for name, size, picture, table, audio, sample in RUNS:
        if sample:
            seed_player_store(args, work, sample)
        results.append(play_run(args, layout, work, name, size, picture, table, audio, None, sample is not None))
    results += [start_up_run(args, layout, work, f"start-up, {name}", lang) for name, lang in START_LANGUAGES]
    results += splash_runs(args, layout, work)
    if all(results):
        print("playthrough: all steps passed")
        return 0
    return 1


# [SECTION] The proof on the test card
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
    layer_files = prove_demo_layers(screens["demo_layers"], shoot, make_demo, args.resources, work)
    ok = ok and layer_files is not None
    if ok:
        for name in ("test_card.png", "test_card_recoloured.png", "test_card_recoloured.psd", *layer_files):
            os.remove(os.path.join(work, name))
        for png in shots.values():
            os.remove(png)
    return 0 if ok else 1


# Not black, so that a half-transparent picture's blend tells straight alpha from a wrong factor.
LAYERS_BACKGROUND = (220, 200, 40)


def prove_demo_layers(screen, shoot, make_demo, resources, work):
    """Draws the layer pictures from the pack at their layout places over an opaque background: the
    opaque block keeps its colour, the half block is the 50 % blend, a hole's centre shows the background
    and its rim the block. Over the background the layout's own checks (made for the black clear colour)
    fail exactly on the half block and the hole centres. The files it made, or None when a check failed."""
    background = os.path.join(work, "layers_background.png")
    sw, sh = screen["size"]
    with open(background, "wb") as f:
        f.write(make_demo.png(sw, sh, make_demo.flat(sw, sh, LAYERS_BACKGROUND)))
    shot = os.path.join(work, "demo_layers.png")
    pictures = [f"{background}@0,0"] + [f"{screen['picture_set']}/{name}.png@{row['rect'][0]},{row['rect'][1]}"
                                        for name, row in sorted(screen["layers"].items())]
    # From the bundle's folder, so that the pictures are read from the pack as the game reads them.
    shoot(shot, screen["picture_set"], [str(sw), str(sh), *pictures], cwd=resources)
    expected = {"size": screen["size"], "rects": make_demo.demo_layers_checks(screen["layers"], LAYERS_BACKGROUND)}
    ok = True
    failures = check_picture(shot, expected, [0, 0, sw, sh])
    if failures:
        ok = False
        print("proof: the demo's layer pictures fail over the background:\n    " + "\n    ".join(failures))
    else:
        print(f"proof: the demo's layer pictures pass over {list(LAYERS_BACKGROUND)} ({len(expected['rects'])} checks)")
    failed = sorted(f.split(":")[0] for f in check_picture(shot, screen, [0, 0, sw, sh]))
    seen_through = sorted(n for n, r in screen["rects"].items() if r["colour"] != expected["rects"][n]["colour"])
    if failed == seen_through and seen_through:
        print("proof: over the background the black-clear checks fail on " + ", ".join(failed))
    else:
        ok = False
        print(f"proof: over the background the black-clear checks should fail on {seen_through}, got {failed}")
    return ["layers_background.png", "demo_layers.png"] if ok else None


# [SECTION] The scenes as the game's loader reads them
# The scenes as the game's loader reads them.

SUMMARY_LINES = [
    ("layer", re.compile(r"layer (\S+) z=(-?\d+) rect=(-?\d+),(-?\d+),(\d+),(\d+)( used)?")),
    ("item", re.compile(r"item (\S+) start=(\S*)")),
    ("state", re.compile(r"  state (\S+) layers=\d+ click=(\S*) complete=\S* no_hint=[01]( exit)?")),
    ("slayer", re.compile(r"    slayer (\S+) z=(-?\d+) at=(-?\d+),(-?\d+) flags=(\S+) kind=(\w+)")),
    ("use", re.compile(r"    use (\S+)\.([^.\s]+) action=(\S+) no_hint=[01]")),
    ("field", re.compile(r"field (\S+) mask=(\S*) border=[01] layers=\d+ groups=\d+")),
    ("flayer", re.compile(r"  flayer (\S+) z=(-?\d+) at=(-?\d+),(-?\d+) flags=(\S+)( item)?")),
    ("events", re.compile(r"events enter=(\S*) complete_load=\S* leave=\S* photo_done=\S*")),
    ("action", re.compile(r"action (\S+)")),
    ("popups", re.compile(r"popups (\d+)")),
]


def read_summary(text):
    """cvscene's summary in the shape of the layout's scene entry."""
    got = {"layers": {}, "items": {}, "fields": {}, "actions": [], "events": {}, "popups": None}
    item = state = field = None
    for line in text.splitlines():
        kind, m = next(((k, rx.fullmatch(line)) for k, rx in SUMMARY_LINES if rx.fullmatch(line)), (None, None))
        if kind == "layer":
            got["layers"][m[1]] = {"z": int(m[2]), "rect": [int(v) for v in m.groups()[2:6]], "used": bool(m[7])}
        elif kind == "item":
            item = got["items"][m[1]] = {"start": m[2], "states": {}}
        elif kind == "state":
            state = item["states"][m[1]] = {"layers": [], "click": m[2], "exit": bool(m[3]), "uses": []}
        elif kind == "slayer":
            state["layers"].append([m[1], m[6], int(m[2]), m[5], [int(m[3]), int(m[4])]])
        elif kind == "use":
            state["uses"].append([m[1], m[2], m[3]])
        elif kind == "field":
            field = got["fields"][m[1]] = {"mask": m[2], "layers": []}
        elif kind == "flayer":
            field["layers"].append([m[1], int(m[2]), [int(m[3]), int(m[4])], m[5], bool(m[6])])
        elif kind == "events":
            got["events"] = {"enter": m[1]}
        elif kind == "action":
            got["actions"].append(m[1])
        elif kind == "popups":
            got["popups"] = int(m[1])
    return got


def expected_summary(scene):
    """The layout's scene entry in the shape of read_summary."""
    layers = {l["name"]: l for l in scene["layers"]}
    at = lambda name: layers[name]["rect"][:2]  # noqa: E731
    want = {"layers": {n: {"z": l["z"], "rect": l["rect"], "used": l["used"]} for n, l in layers.items()},
            "items": {}, "fields": {}, "actions": sorted(scene["actions"]), "events": scene["events"],
            "popups": scene["popups"]}
    # A state layer stands at its picture layer, or where its fifth entry says (a flip-book at its
    # frames' corner, an effect at its point); it belongs to its item's field.
    where = lambda l: l[4] if len(l) > 4 else at(l[0])  # noqa: E731
    state_layers = []
    for name, item in scene["items"].items():
        states = {}
        for s, state in item["states"].items():
            states[s] = {"layers": [[*l[:4], where(l)] for l in state["layers"]], "click": state["click"],
                         "exit": state["exit"], "uses": state["uses"]}
            state_layers += [(l, item.get("field")) for l in state["layers"]]
        want["items"][name] = {"start": item["start"], "states": states}
    for f in scene["fields"]:
        mine = [[n, l["z"], at(n), l["flags"], False] for n, l in layers.items()
                if l["field"] == f["name"] and not l["used"]]
        mine += [[l[0], l[2], where(l), l[3], True] for l, field in state_layers
                 if (field or layers[l[0]]["field"]) == f["name"]]
        want["fields"][f["name"]] = {"mask": f["mask"], "layers": sorted(mine, key=lambda l: l[1])}
    return want


def differences(want, got, where=""):
    if isinstance(want, dict) and isinstance(got, dict):
        out = [f"{where}/{k}: missing" for k in want if k not in got]
        out += [f"{where}/{k}: not in the layout" for k in got if k not in want]
        for k in want:
            if k in got:
                out += differences(want[k], got[k], f"{where}/{k}")
        return out
    if isinstance(want, list) and isinstance(got, list) and len(want) == len(got) and want != got:
        return [d for i, (w, g) in enumerate(zip(want, got)) for d in differences(w, g, f"{where}[{i}]")]
    return [] if want == got else [f"{where}: layout {json.dumps(want)}, loaded {json.dumps(got)}"]


def scene_problems(cvscene, resources, name, scene):
    """How the game's loader reads a scene from the pack, against its layout entry."""
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    done = subprocess.run([cvscene, os.path.join(resources, "data.dat.dat"), name], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=RUN_SECONDS)
    text = done.stdout.decode(errors="replace")
    if done.returncode != 0:
        return [f"cvscene exit {done.returncode}: {text.strip()}"]
    got = read_summary(text)
    if scene.get("actions_at_least"):
        # Only the named groups are compared; the action types add names of their own.
        got["actions"] = [a for a in got["actions"] if a in scene["actions"]]
    return differences(expected_summary(scene), got)


def cvscene(args, env, name, *options):
    done = subprocess.run([args.cvscene, os.path.join(args.resources, "data.dat.dat"), name, *options], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=RUN_SECONDS)
    return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")


def open_fields(text):
    return next((line[len("open "):].split(",") for line in text.splitlines() if line.startswith("open ")), None)


def hog_panel_problems(args, env, name, hog):
    """The current list's panel: the first eight names at their slots, as text and drawn."""
    shot = os.path.join(args.work, f"{name}.png")
    code, out, err = cvscene(args, env, name, "--list", hog["list"], "--panel", "--frames", "2", "--png", shot)
    if code != 0:
        return [f"panel: cvscene exit {code}: {err.strip()}"]
    got = [{"text": m[3], "at": [int(m[1]), int(m[2])]}
           for m in (re.fullmatch(r"panel (-?\d+),(-?\d+) (.*)", line) for line in out.splitlines()) if m]
    screen = hog["screen"]
    return differences(hog["panel"], got, "/panel") + [
        f"panel shot {shot}: {f}" for f in check_picture(shot, screen, (0, 0, *screen["size"]))]


def state_problems(args, env, name, scene, work):
    """A close-up opened, saved, and restored in a fresh run; a state naming a removed item."""
    closeups = [f["name"] for f in scene["fields"] if f["name"] != "main"]
    if not closeups:
        return []
    field = closeups[0]
    saved = os.path.join(work, f"{name}.state.xml")
    problems = []
    code, out, err = cvscene(args, env, name, "--open", field, "--frames", "2", "--state", saved)
    with open(saved, encoding="utf-8") as f:
        text = f.read()
    if code != 0 or f'draw_fields="{field}"' not in text:
        problems.append(f"state: opening {field} saved no draw_fields: {text.strip() or err.strip()}")
    code, out, err = cvscene(args, env, name, "--restore", saved)
    if code != 0 or open_fields(out) != ["main", field]:
        problems.append(f"state: restored close-ups {open_fields(out)}, want main and {field}: {err.strip()}")
    # The item is gone from the game data: the rest of the progress still loads.
    stale = os.path.join(work, f"{name}.stale.xml")
    root = ElementTree.fromstring(text)
    root.set("is_blood", "1")
    root.insert(0, ElementTree.Element("Item", {"state": "gone", "name": "removed_item"}))
    with open(stale, "wb") as f:
        f.write(ElementTree.tostring(root))
    code, out, err = cvscene(args, env, name, "--restore", stale, "--state", saved)
    with open(saved, encoding="utf-8") as f:
        again = f.read()
    if code != 0 or open_fields(out) != ["main", field] or 'is_blood="1"' not in again:
        problems.append(f"state: a removed item stopped the restore: {open_fields(out)} {again.strip()}")
    if '"removed_item"' not in err:
        problems.append(f"state: the removed item was not reported: {err.strip()}")
    return problems


def command_scenes(args):
    with open(args.layout) as f:
        scenes = json.load(f).get("scenes", {})
    if not scenes:
        print("scenes: the layout has no scenes")
        return 1
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    os.makedirs(args.work, exist_ok=True)
    failed = 0
    for name, scene in sorted(scenes.items()):
        problems = scene_problems(args.cvscene, args.resources, name, scene)
        if not problems and "hog" in scene:
            problems += hog_panel_problems(args, env, name, scene["hog"])
        if not problems:
            problems += state_problems(args, env, name, scene, args.work)
        print(f"scenes: {'FAIL' if problems else 'ok  '} {name}")
        for p in problems:
            print(f"    {p}")
        failed += bool(problems)
    return 1 if failed else 0


# [SECTION] The start scene played by cvscene
# The start scene played by cvscene: pointer moves, close-ups fading in with their frame, a press
# outside closing one.

def play_scene(args, scene, options):
    """cvscene's output lines and its exit code for one off-screen run."""
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    done = subprocess.run([args.cvscene, os.path.join(args.resources, "data.dat.dat"), scene, *options], env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=RUN_SECONDS)
    return done.returncode, done.stdout.decode(errors="replace").splitlines()


def near(a, b):
    return all(abs(int(p) - int(q)) <= TOLERANCE for p, q in zip(a, b))


def colour_at(path, x, y):
    width, height, step, rows = read_png(path)
    return list(rows[y][x * step:x * step + 3])


def command_closeups(args):
    with open(args.layout) as f:
        screens = json.load(f)["screens"]
    os.makedirs(args.work, exist_ok=True)
    work = lambda name: os.path.join(args.work, name)  # noqa: E731
    main, desk, shelf = screens["cabin_main"], screens["cabin_desk"], screens["cabin_cupboard"]
    scene = main["scene"]
    full = [0, 0, *main["size"]]
    problems = []

    def expect(what, ok, detail=""):
        print(f"closeups: {'ok  ' if ok else 'FAIL'} {what}" + (f": {detail}" if detail and not ok else ""))
        if not ok:
            problems.append(what)

    kx, ky = main["points"]["box"]
    code, out = play_scene(args, scene, ["--frames", "2", "--script", f"0 move {kx} {ky}", "--png", work("main.png")])
    expect("main runs", code == 0, "\n".join(out))
    expect("a move over the box lights its layer", "0 hover main/box" in out, "\n".join(out))
    failed = check_picture(work("main.png"), main, full)
    expect("each item at its rectangle", not failed, "; ".join(failed))

    field = desk["field"]
    back = desk["rects"]["desk_back"]["rect"]
    bx, by = back[0] + back[2] // 2, back[1] + back[3] // 2
    code, out = play_scene(args, scene, ["--open", field, "--frames", "40", "--script",
                                         f"0.25 shot {work('desk_fading.png')}", "--png", work("desk.png")])
    expect("the desk opens", code == 0 and f"0 push {field}" in out, "\n".join(out))
    failed = check_picture(work("desk.png"), desk, full)
    expect("the desk, open, inside its frame at the rectangle less (30, 37)", not failed, "; ".join(failed))
    fading = colour_at(work("desk_fading.png"), bx, by)
    expect("the desk fades in", fading != desk["rects"]["desk_back"]["colour"] and fading != [0, 0, 0],
           f"{fading} at ({bx}, {by}) after 0.25 s")

    ox, oy = main["points"]["outside_desk"]
    code, out = play_scene(args, scene, ["--open", field, "--frames", "90", "--script", f"0.6 click {ox} {oy}"])
    pops = [line for line in out if line.endswith(f"pop {field}")]
    expect("a press outside closes the desk once it has faded out",
           code == 0 and len(pops) == 1 and int(pops[0].split()[0]) > 36, "\n".join(out))

    cx, cy = desk["points"]["close"]
    code, out = play_scene(args, scene, ["--open", field, "--frames", "90", "--script",
                                         f"0.6 move {cx} {cy}; 0.7 click {cx} {cy}"])
    # The button lies over the desk's back picture, where a press without the button keeps the desk.
    pops = [line for line in out if line.endswith(f"pop {field}")]
    expect("the close button closes the desk", code == 0 and len(pops) == 1, "\n".join(out))

    code, out = play_scene(args, scene, ["--open", shelf["field"], "--frames", "40", "--png", work("cupboard.png")])
    failed = check_picture(work("cupboard.png"), shelf, full)
    expect("the frameless cupboard", code == 0 and not failed, "; ".join(failed) or "\n".join(out))

    # The close button lights under a resting pointer once the desk is shown.
    shown = desk["rects"]["close_button"]["colour"]
    code, out = play_scene(args, scene, ["--open", field, "--frames", "100", "--script",
                                         f"0.8 shot {work('close_shown.png')}; 0.9 move {cx} {cy}; "
                                         f"1.5 shot {work('close_lit.png')}"])
    before, lit = colour_at(work("close_shown.png"), cx, cy), colour_at(work("close_lit.png"), cx, cy)
    expect("the close button shows with the desk and lights under the pointer",
           code == 0 and before == shown and lit not in (shown, [0, 0, 0]), f"{before} then {lit}")

    # Nothing to do in the frameless cupboard: the hint says so and marks the fixed close point.
    code, out = play_scene(args, scene, ["--open", shelf["field"], "--frames", "40", "--script", "0.3 hint"])
    expect("the hint's fallback: the NoMoreHints bubble and the marker at (512, 650)",
           code == 0 and any(l.endswith("bubble Interface/NoMoreHints") for l in out)
           and any(l.endswith("hint 0 marker 512,650") for l in out), "\n".join(out))

    # The desk's moving layers seen through the scene's own drawing: the dust glows by its point and
    # the note is written on its card.
    moving = screens["desk"]
    code, out = play_scene(args, scene, ["--open", field, "--frames", "70", "--script",
                                         f"1.0 shot {work('desk_a.png')}"])
    desk_colour = desk["rects"]["desk_back"]["colour"]
    (px, py), r = moving["dust"]["point"], moving["dust"]["radius"]
    glow = [colour_at(work("desk_a.png"), px + dx, py + dy) for dx in range(-r, r + 1, 4) for dy in range(-r, r + 1, 4)]
    expect("the dust glows by its point", any(g != desk_colour for g in glow), f"{set(map(tuple, glow))}")
    x, y, w, h = moving["note"]["rect"]
    note = {tuple(colour_at(work("desk_a.png"), x + i, y + j)) for i in range(2, w - 2, 3) for j in range(2, h - 2, 3)}
    expect("the note is written on its card", len(note) > 2, f"{note}")

    # The clock stands still and the cat sleeps until a click winds the clock, which enters the states
    # their animations play in: two pictures a fifth of a second apart then show two of the clock's
    # frames filling its rectangle, and the cat shows one of its frames. Saved while it ticks, the
    # desk restored ticks again.
    clock, cat = moving["clock"], moving["cat"]
    wx, wy = clock["wind"]
    ticked = work("desk_ticking.xml")
    code, out = play_scene(args, scene, ["--open", field, "--frames", "90", "--state", ticked, "--script",
                                         f"0.65 shot {work('desk_still.png')}; 0.7 move {wx} {wy}; "
                                         f"0.75 click {wx} {wy}; 1.2 shot {work('desk_clock_a.png')}; "
                                         f"1.4 shot {work('desk_clock_b.png')}"])
    x, y, w, h = clock["rect"]
    inside = [(x + i, y + j) for i in range(2, w - 2, 6) for j in range(2, h - 2, 6)]

    def clock_frame(path):
        """The index of the clock frame that fills the rectangle, or what was seen there."""
        seen = {tuple(colour_at(path, px, py)) for px, py in inside}
        frames = {i for i, c in enumerate(clock["colours"]) for s in seen if near(s, c)}
        return next(iter(frames)) if len(frames) == 1 and all(
            any(near(s, clock["colours"][f]) for f in frames) for s in seen) else seen

    cx, cy, cw, ch = cat["rects"][0]
    cat_at = lambda path: colour_at(path, cx + cw // 2, cy + ch // 2)  # noqa: E731
    still = {tuple(colour_at(work("desk_still.png"), px, py)) for px, py in inside}
    expect("the clock stands still and the cat sleeps until the clock is wound",
           code == 0 and len(still) == 1 and near(next(iter(still)), clock["still"])
           and near(cat_at(work("desk_still.png")), cat["asleep"]),
           f"{still}, the cat {cat_at(work('desk_still.png'))}")
    first, second = clock_frame(work("desk_clock_a.png")), clock_frame(work("desk_clock_b.png"))
    expect("the wound clock plays, each frame at its rectangle",
           code == 0 and isinstance(first, int) and isinstance(second, int) and first != second,
           f"{first} then {second}")
    # Every frame of the cat covers the middle of its first idle frame.
    woken = cat_at(work("desk_clock_a.png"))
    expect("the woken cat shows a frame", any(near(woken, c) for c in cat["colours"].values()), f"{woken}")

    code, out = play_scene(args, scene, ["--restore", ticked, "--frames", "70", "--script",
                                         f"0.8 shot {work('desk_restored_a.png')}; "
                                         f"1.0 shot {work('desk_restored_b.png')}"])
    first, second = clock_frame(work("desk_restored_a.png")), clock_frame(work("desk_restored_b.png"))
    expect("the desk restored from a ticking clock's state ticks on",
           code == 0 and isinstance(first, int) and isinstance(second, int) and first != second,
           f"{first} then {second}: " + "\n".join(out[-5:]))

    # The plain minigame's skip button: a press before its countdown is full is lost, one after skips.
    puzzle = screens["cabin_puzzle"]
    px, py = puzzle["points"]["skip"]
    skipped = f'Minigame "{puzzle["field"]}" skipped'
    for when, expected in ((1.0, False), (puzzle["skip_seconds"] + 0.5, True)):
        frames = str(int((when + 0.5) * 60))
        code, out = play_scene(args, scene, ["--open", puzzle["field"], "--frames", frames, "--script",
                                             f"{when - 0.1:g} move {px} {py}; {when} click {px} {py}"])
        expect(f"a press on the skip button after {when:g} s {'skips' if expected else 'is lost'}",
               code == 0 and any(skipped in l for l in out) == expected, "\n".join(out[-5:]))
    return 1 if problems else 0


# [SECTION] The story walk
# The story walk: the demo adventure stage by stage. A row is (tracker issue that makes it playable,
# stage, kind, what it does): kind "scene" loads a scene with the game's loader; kind "play" is a
# list of steps (time, script command, check) as in RUNS, clicks at layout points ("{x:cabin_2048/chest}"
# is the chest's point in the start scene), played in one run of the game with the other "play" rows
# of the same run name (a run's rows in table order). Rows of issues not in BUILT are skipped and
# counted; the issue that builds them adds its number.

BUILT = {18, 21, 23, 24, 25, 26, 28, 31, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 52, 53, 54, 55, 56, 67, 71}

STORY_SCENES = ["cabin_2048", "cabin_hog_03_final", "beach_right_side", "viewing_platform_final",
                "pir_hotel_final", "jungle_03_fin"]


def action_started(scene, name):
    return logged(rf"^action start {scene} {re.escape(name)}$")


def action_done(scene, name):
    return logged(rf"^action done {scene} {re.escape(name)}$")


def stored_matches(section, key, pattern):
    """The current player's saved value matches the pattern."""
    def check(run, step):
        value = (stored_values(run) or {}).get(section, {}).get(key)
        return [] if value is not None and re.fullmatch(pattern, value) else \
            [f"{section}/{key} is {value!r}, {pattern} expected"]
    return check


def players_on_disk(names):
    """profiles.xml holds exactly these players, in order (the store's stand-in for none aside)."""
    def check(run, step):
        path = os.path.join(run.data_home, PROFILES)
        try:
            found = [p.get("name") for p in ElementTree.parse(path).getroot().iter("Profile")]
        except (OSError, ElementTree.ParseError) as e:
            return [f"no readable {path}: {e}"]
        found = [n for n in found if n != "Player01234567890123456789"]
        return [] if found == names else [f"players {found}, expected {names}"]
    return check


def water_splashes(layout):
    """The menu's water band, where the splashes show over the back."""
    menu = layout["screens"]["main_menu"]
    return {"size": menu["size"], "rects": {"splashes": {"rect": menu["water"],
                                                         "colour": menu["rects"]["back"]["colour"], "at_most": 0.998}}}


def credits_climbed(seconds):
    """The credits' first line where it stands once the text has climbed for that long: its glyphs in
    their rows, the back in the bare rows just above and below them and in the corner."""
    def pick(layout):
        screen = layout["screens"]["credits"]
        up = round(screen["speed"] * seconds)
        rects = {name: dict(r, rect=[r["rect"][0], r["rect"][1] - (0 if name == "back" else up), *r["rect"][2:]])
                 for name, r in screen["rects"].items()}
        return {"size": screen["size"], "rects": rects}
    return pick


# When the yes of the in-game menu's question takes Ann back to the main menu in the run "players".
PLAYERS_MENU = 7.5


def stored_as_sample(sample, section, key):
    """The current player's saved value is the one the sample player file came with; an XML value
    may come back written again, with its spacing changed (" />" for "/>")."""
    def same_xml(text):
        return text if text is None else re.sub(r"\s+(/?>)", r"\1", re.sub(r"\s+", " ", text))

    def check(run, step):
        sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
        import make_demo
        current, players = make_demo.SAMPLE_PLAYERS[sample]
        want = players[current].get(section, {}).get(key)
        # As an XML reader gives an attribute: every line break and tab a space.
        want = want if want is None else re.sub(r"[\n\r\t]", " ", want)
        value = (stored_values(run) or {}).get(section, {}).get(key)
        return [] if same_xml(value) == same_xml(want) else [f"{section}/{key} is {value!r}, the sample's {want!r}"]
    return check


def carry(at, start, end, check, pace=0.2):
    """Steps that pick up what lies at one layout point with a press and put it on another with a
    second, pace seconds apart."""
    point = lambda name: f"{{x:{name}}} {{y:{name}}}"  # noqa: E731
    return [(at, f"click {point(start)}", None), (at + pace, f"move {point(end)}", None),
            (at + 2 * pace, f"click {point(end)}", check)]


def use_from_pool(at, cell, target, check):
    """Steps that take an item out of the pool and use it: a press on its cell picks it up, it follows
    the pointer to the target, and a press there uses it (the panel should show under the pointer
    first)."""
    return carry(at, cell, target, check, pace=0.3)


# The board's buttons with a caption over the middle of their picture.
CAPTIONED_BUTTONS = {"menu", "restart", "skip"}


def shot_of_board(buttons, colour="colour"):
    """The step's picture against the board's buttons, each 2 px inside its rectangle (a captioned
    one in the strip above its caption), in the named colour of the layout (the normal picture's
    unless told)."""
    def pick(layout):
        board = layout["board"]["buttons"]
        inner = lambda r, b: [r[0] + 2, r[1] + 2, r[2] - 4, 4 if b in CAPTIONED_BUTTONS else r[3] - 4]  # noqa: E731
        return {"size": layout["logical_size"],
                "rects": {b: {"rect": inner(board[b]["rect"], b), "colour": board[b][colour]} for b in buttons}}
    return shot_of(pick)


def not_shown(check, what):
    """The picture check fails: what it looks for is not there (pair it with a check of the same shot
    that passes, so that a missing picture cannot pass for it)."""
    return lambda run, step: [] if check(run, step) else [f"{what} shows"]


def shot_of_map_frame(index):
    """The map button showing its hover frame of that index."""
    def pick(layout):
        r = layout["board"]["buttons"]["map"]["rect"]
        return {"size": layout["logical_size"],
                "rects": {"map": {"rect": [r[0] + 2, r[1] + 2, r[2] - 4, r[3] - 4],
                                  "colour": layout["board"]["map_frames"][index]["colour"]}}}
    return shot_of(pick)


def shot_of_scene(scene, rects):
    """The step's picture against named rectangles of a scene's layout."""
    return shot_of(lambda layout: {"size": layout["logical_size"],
                                   "rects": {n: layout["scenes"][scene]["rects"][n] for n in rects}})


def some_pixel(run, step, size, rect, test, what):
    """Problems unless some pixel of the rectangle (logical units of a screen of that size) in the
    step's picture passes the test; the rest of the window is not looked at."""
    index = next((i for i, l in enumerate(run.lines) if l.startswith(f"appkit: shot {step['shot']} ")), None)
    if index is None:
        return [f"no report of the shot {step['shot']}"]
    picture = run.layout_before(index)
    if picture is None:
        return ["no screen layout logged before the shot"]
    width, height, px_step, rows = read_png(step["shot"])
    lw, lh = size
    px, py, pw, ph = picture
    rx, ry, rw, rh = rect
    for y in range(max(0, py + round(ry * ph / lh)), min(height, py + round((ry + rh) * ph / lh))):
        for x in range(max(0, px + round(rx * pw / lw)), min(width, px + round((rx + rw) * pw / lw))):
            if test(rows[y][x * px_step:x * px_step + 3]):
                return []
    return [f"no {what} pixel in {list(rect)}"]


def shot_shows_hue(screen, rect_of, hue):
    """Some pixel of the rectangle (logical units) in the step's picture is of the hue: green where
    the other two channels lie well below the first."""
    channel = {"red": 0, "green": 1, "blue": 2}[hue]

    def check(run, step):
        s = step["layout"]["screens"][screen]
        return some_pixel(run, step, s["size"], rect_of(s),
                          lambda c: all(c[channel] > c[i] + 100 for i in range(3) if i != channel), hue)
    return check


def tutorial_walk():
    """The tutorial and the keeper's talk as a new player meets them: in the story run, yes to the start
    question, a wrong item refused, each step's box where the layout puts it, the chest's close-up kept
    open at the second step and the steps stored once done; a second new player ticks skip at the first
    box and plays on freely; at the pier (the story's run from the pier) the keeper's window fades in,
    lights the line under the pointer and runs the chosen theme's group once, and its state is in the
    store. Rows of issue 42."""
    def click(point):
        return f"click {{x:{point}}} {{y:{point}}}"
    answered = r"^yes/no question: answered yes$"
    ask_way = "pir_hotel_final_ask_way_OnActionTheme"
    story = [
        ("a new player is asked about the tutorial and yes turns it on", 1.8, click("tutorial_question.yes"),
         logged(answered)),
        ("the first box stands around its centre beside the chest, the skip box unticked", 2.1, "shot {shot}",
         shot_of(view_of("tutorial_box", "chest"))),
        ("a click on another item does nothing while the tutorial asks for the chest", 2.3,
         click("cabin_2048/floor"),
         nothing_between(answered, r"^action start cabin_2048 chest\.normal_OnClick$",
                         r"^action start cabin_2048 floor\.normal_OnClick$")),
        ("the chest's click brings the key's box over its faded-in close-up", 3.3, "shot {shot}",
         shot_of(view_of("tutorial_box", "key_closeup"))),
        ("the close-up stays open while the tutorial waits at its second step", 3.5,
         click("tutorial_box.chest_close"), None),
        ("the close-up and the key's box are still there", 3.65, "shot {shot}",
         shot_of(view_of("tutorial_box", "key_closeup"))),
        ("the finished tutorial is in the store", None, None,
         stored_matches("Main", "CurTutor", r".*cabin_2048,3(,.*)?")),
    ]
    # At the pier, in the story's run from the pier: the amulet used on the keeper at 7.6 s opens the
    # window, which fades in over half a second. The chosen theme's group closes the window; a second
    # choice while it fades out only shows the text again.
    keeper = [
        ("the keeper's window fades in with its frame", 8.4, "shot {shot}", shot_of(view_of("dialogue", "keeper"))),
        # The amulet was in hand when its use opened the window: it went back to its cell, and the
        # window's fill hides the scene.
        ("the open window is opaque and the amulet carried into it is not drawn over it", 8.45, "shot {shot}",
         all_of(shot_of(view_of("dialogue", "keeper_opaque")),
                not_shown(dragged_shot("pir_hotel_final", "keeper", "pir_hotel_final", "amulet"), "the amulet"))),
        ("the line under the pointer is green, 25 px under the enabled ask_way", 8.5,
         "move {x:dialogue.keeper_weather} {y:dialogue.keeper_weather}", None),
        ("the weather line is lit", 8.8, "shot {shot}",
         shot_shows_hue("dialogue", lambda s: s["keeper"]["lines"]["weather"], "green")),
        ("choosing ask_way runs its group", 9.0, click("dialogue.keeper_ask_way"),
         action_started("pir_hotel_final", ask_way)),
        ("choosing it again shows its text and runs nothing more", 9.15, click("dialogue.keeper_ask_way"),
         logged_times(rf"^action start pir_hotel_final {ask_way}$", 1)),
        ("the keeper's talk is in the store", None, None,
         stored_matches("Scenes", "pir_hotel_final",
                        r'(?s).*<Dialog id="keeper" start_text="keeper_start2" activ_theme="0">\s*'
                        r'<Theme id="ask_way" enable="1" complete="1" />.*')),
    ]
    skip = [
        ("the menu asks a second new player's name", 0.5, "report", None),
        ("yes starts the start scene", 1.1, click("question_dialog.yes"), action_started("cabin_2048", "OnEnter")),
        ("yes to the tutorial", 1.8, click("tutorial_question.yes"), logged(answered)),
        ("the skip box ticked", 2.1, click("tutorial_box.chest_tick"), None),
        ("shows ticked", 2.3, "shot {shot}", shot_of(view_of("tutorial_box", "chest_ticked"))),
        ("the chest passes the step and the ticked box ends the cabin's tutorial", 2.5, click("cabin_2048/chest"),
         action_done("cabin_2048", "chest.normal_OnClick")),
        ("the close-up closes again", 3.0, click("tutorial_box.chest_close"), None),
        # Once the close-up has faded out (half a second).
        ("a click the tutorial did not ask for goes through", 4.0, click("cabin_2048/floor"),
         action_started("cabin_2048", "floor.normal_OnClick")),
        ("the cabin's tutorial is stored as done", 4.5, "key ctrl+q",
         progress_saved({("Main", "CurTutor"): ",cabin_2048,3", ("Main", "IsTutorialStarted"): "1"})),
    ]
    def after_menu(t):
        return None if t is None else at(t)
    return [(42, stage, "play", ("story", [(after_menu(t), command, check)])) for stage, t, command, check in story] + \
           [(42, stage, "play", ("story from the pier", [(after_menu(t), command, check)]))
            for stage, t, command, check in keeper] + \
           [(42, stage, "play", ("tutorial skipped", [(after_menu(t), command, check)]))
            for stage, t, command, check in skip]


def new_player(tutorial="no"):
    """Steps (stage, time, command, check) that make a new player on Play and answer the tutorial
    question."""
    return [("the menu's first frame asks a new player's name", at(0.5), "report", logged(NEW_PLAYER)),
            ("yes starts the start scene", at(1.1), "click {x:question_dialog.yes} {y:question_dialog.yes}",
             action_started("cabin_2048", "OnEnter")),
            (f"{tutorial} to the tutorial", at(1.8),
             f"click {{x:tutorial_question.{tutorial}}} {{y:tutorial_question.{tutorial}}}",
             logged(rf"^yes/no question: answered {tutorial}$"))]


def bottle_shot(ratio, charged):
    """The hint bottle filled to the ratio of its hint time: the empty glass above the level, the liquid
    under its surface strip (3 px below the level, 4 px high), the rim in the glow's colour once the
    bottle is charged, else the mask's (charged None: not looked at). The bottle's bubbles rise in its middle over the liquid (under
    the glass), so the liquid is looked at in its top and bottom 6 rows only; 3 px are kept off the
    level on each side."""
    def pick(layout):
        bottle = layout["board"]["bottle"]
        x, y, w, h = bottle["liquid"]
        level = bottle["fill_top"] + h * (1.0 - ratio)
        rects = {} if charged is None else \
            {"rim": {"rect": bottle["rim"]["rect"], "colour": bottle["rim"]["glow" if charged else "colour"]}}
        if level - 3 > y + 2:
            rects["empty glass"] = {"rect": [x + 1, y + 1, w - 2, int(level - 3) - y - 1], "colour": bottle["empty"]}
        for name, top in (("liquid at the top", y + 1), ("liquid at the bottom", y + h - 7)):
            if top > level + 10:
                rects[name] = {"rect": [x + 1, top, w - 2, 6], "colour": bottle["full"]}
        return {"size": layout["logical_size"], "rects": rects}
    return shot_of(pick)


def dragged_shot(scene, point, item_scene, item, share=SHARE):
    """The step's picture shows the item's colour around the scene's point (where the pointer is) +
    (54, 59): a dragged pool entry is fitted into 50 x 50 and centred there; its middle half is looked
    at. share: the part of it that must show the colour, for a picture whose details cross its middle."""
    def pick(layout):
        x, y = board_points(layout)[point[len("board/"):]] if point.startswith("board/") else \
            layout["scenes"][scene]["points"][point]
        mark = layout["scenes"][item_scene]["rects"][item]
        # The mark lies 4 px inside the item's picture.
        w, h = mark["rect"][2] + 8, mark["rect"][3] + 8
        scale = min(1.0, 50 / w, 50 / h)
        sw, sh = w * scale / 2, h * scale / 2
        cx, cy = x + 54, y + 59
        return {"size": layout["logical_size"], "rects": {f"dragged {item}": {
            "rect": [round(cx - sw / 2), round(cy - sh / 2), round(sw), round(sh)], "colour": mark["colour"],
            "share": share}}}
    return shot_of(pick)


def pool_cells_shot(entries):
    """The step's picture at cells of the unpanned row, entries {slot: (scene, item)}: each cell shows
    the middle of its item's pool picture (the pointer's cell left of the pointer, clear of the
    tooltip)."""
    def pick(layout):
        rects = {}
        for slot, (scene, item) in entries.items():
            x, y = layout["pool"]["points"][slot]
            rects[f"{item} in {slot}"] = {"rect": [x - 12, y - 5, 10, 10],
                                          "colour": layout["scenes"][scene]["state_marks"][f"{item}.pool"]["colour"]}
        return {"size": layout["logical_size"], "rects": rects}
    return shot_of(pick)


def lit_totem_shot():
    """The pier with its totem lit: the sun over the totem's body, which still shows below it, and the
    carried amulet not drawn in the scene (the keeper shows where its pool picture lies)."""
    def pick(layout):
        pier = layout["scenes"]["pir_hotel_final"]
        rects, marks = pier["rects"], pier["state_marks"]
        body, sun = rects["totem"]["rect"], marks["totem.lit"]["rect"]
        below = sun[1] + sun[3] + 8
        return {"size": layout["logical_size"], "rects": {
            "the sun": marks["totem.lit"],
            # Drawn pictures show their colour over the share of their marks the layout gives.
            "the totem's body below the sun": dict(rects["totem"], rect=[body[0], below, body[2], body[1] + body[3] - below]),
            "no amulet in the scene": dict(rects["keeper"], rect=marks["amulet.pool"]["rect"])}}
    return shot_of(pick)


def extra_walk():
    """Small runs of single behaviours, each from a new player who declines the tutorial unless told:
    the skip key of a hidden-object list, the dragged pool entry's place under the pointer (also with
    the button held), the hint bottle filling after a hint, the tutorial's skip kept in the store, and
    the keeper's talk state coming back after a restart."""
    def point(name):
        return f"{{x:{name}}} {{y:{name}}}"
    hog = "cabin_hog_03_final"
    hog_skip = new_player() + [
        ("the sparkle leads into the list", at(3.0), f"click {point('cabin_2048/sparkle')}",
         action_started(hog, "OnEnter")),
        ("the skip key completes the list, its complete group runs", at(4.5), "key h", None),
        ("the completed list's group ends and the lamp flies into the pool", at(8.0), "report",
         all_of(in_order(r"^action start cabin_hog_03_final OnEnter$",
                         r"^action done cabin_hog_03_final cabin_hog_03_final_list1_OnCompleteRomashka$"),
                logged_times(r"^action start cabin_hog_03_final \S+\.normal_OnClick$", 0))),
        ("the lamp is stored in the pool", at(9.0), "key ctrl+q",
         stored_matches("Pools", "1", r'(?s).*<PoolPlace item="cabin_hog_03_final:lamp".*')),
    ]
    hint = new_player() + [
        # A new player's charge of 60 s settles down to the hint time by a second a second before the
        # bottle counts as charged, so it glows only after that.
        ("a new player's bottle is full", at(2.9), "shot {shot}", bottle_shot(1.0, None)),
        ("a click on the full bottle shows a hint and empties it", at(3.2), f"click {point('board/hint')}", None),
        ("the pointer leaves the bottle", at(3.3), f"move {point('cabin_2048/floor')}", None),
        ("3 s on the bottle is filled to 0.3, without its glow", at(6.2), "shot {shot}", bottle_shot(0.3, False)),
        ("6 s on it is filled to 0.6", at(9.2), "shot {shot}", bottle_shot(0.6, False)),
        ("after the hint time it is full and glows again", at(14.7), "shot {shot}", bottle_shot(1.0, True)),
    ]
    # A ticked skip box ends every tutorial when its step is the sequence's last; at an earlier step it
    # would end only the cabin's.
    skipped = new_player("yes") + [
        ("the chest's step", at(2.5), f"click {point('cabin_2048/chest')}", action_done("cabin_2048", "chest.normal_OnClick")),
        ("the key's step", at(3.5), f"click {point('cabin_2048/key')}", action_done("cabin_2048", "key.normal_OnClick")),
        ("the door's skip box ticked", at(5.0), f"click {point('tutorial_box.door_tick')}", None),
        # The panel slides up under the pointer before the key is taken from it.
        ("the pointer over the panel", at(5.2), f"move {point('pool/slot1')}", None),
    ] + [(f"the key from the pool on the door passes the last step ({command.split()[0]})", t, command, check)
         for t, command, check in use_from_pool(at(6.0), "pool/slot1", "cabin_2048/door",
                                                action_done("cabin_2048", "key.pool_OnUse01"))] + [
        ("the tutorial is stored as done and no longer shown", at(7.0), "key ctrl+q",
         progress_saved({("Main", "IsShowTutorial"): "0", ("Main", "CurTutor"): ",cabin_2048,3"})),
    ]
    key_in_pool = [
        ("the chest's close-up", at(3.0), f"click {point('cabin_2048/chest')}", action_done("cabin_2048", "chest.normal_OnClick")),
        ("the key flies into the pool", at(3.6), f"click {point('cabin_2048/key')}", action_done("cabin_2048", "key.normal_OnClick")),
        ("the pointer over the key's cell", at(5.0), f"move {point('pool/slot1')}", None),
    ]
    dragged = new_player() + key_in_pool + [
        ("the key taken from the pool", at(6.0), f"click {point('pool/slot1')}", None),
        ("the pointer at a known point", at(6.2), f"move {point('cabin_2048/sparkle')}", None),
        ("the dragged key is drawn at the pointer + (54, 59)", at(7.0), "shot {shot}",
         dragged_shot("cabin_2048", "sparkle", "cabin_2048", "key")),
        ("let go on the floor", at(7.2), f"click {point('cabin_2048/floor')}", None),
    ]
    # Pressed on its cell and moved with the button held: the moves come as drags, which only the
    # scene hears, and the picture still follows the pointer.
    held = new_player() + key_in_pool + [
        ("the key pressed in the pool", at(6.0), f"down {point('pool/slot1')}", None),
        ("the pointer moved with the button held", at(6.2), f"move {point('cabin_2048/sparkle')}", None),
        ("the key dragged with the button held is drawn at the pointer + (54, 59)", at(7.0), "shot {shot}",
         dragged_shot("cabin_2048", "sparkle", "cabin_2048", "key")),
        ("the button let go", at(7.2), f"up {point('cabin_2048/sparkle')}", None),
    ]
    # Bruno of chapter 3 carries the amulet, read back from his store.
    amulet = [
        ("chapter 3 resumes on the pier", at(0.5), "click {x:play} {y:play}", logged(r'^Play starts on "pir_hotel_final"$')),
        ("the pointer over the amulet's cell", at(2.0), f"move {point('pool/slot1')}", None),
        ("the amulet taken from the pool", at(3.0), f"click {point('pool/slot1')}", None),
        ("the pointer at a known point", at(3.2), f"move {point('pir_hotel_final/keeper')}", None),
        ("the dragged amulet is drawn at the pointer + (54, 59)", at(4.0), "shot {shot}",
         dragged_shot("pir_hotel_final", "keeper", "pir_hotel_final", "amulet")),
        ("the journal opens with the amulet carried", at(4.3), f"click {point('board/journal')}", None),
        ("the pointer back at the known point", at(4.5), f"move {point('pir_hotel_final/keeper')}", None),
        ("the open journal is drawn over the carried amulet", at(5.5), "shot {shot}", all_of(
            shot_of(lambda layout: {"size": layout["logical_size"], "rects": {"the journal's corner": {
                "rect": [4, 4, 16, 16], "colour": layout["screens"]["journal"]["back"]["colour"]}}}),
            not_shown(dragged_shot("pir_hotel_final", "keeper", "pir_hotel_final", "amulet"), "the amulet"))),
        ("the run ends without the amulet used", at(6.0), "key ctrl+q", exits_with(0)),
    ]
    # Greta quit at the pier after the keeper's talk: the amulet opens it again with the stored state,
    # whose way asked is done, so choosing it shows its text and runs nothing.
    ask_way = r"^action start pir_hotel_final pir_hotel_final_ask_way_OnActionTheme$"
    talk = [
        ("Play resumes on the pier", at(0.5), "click {x:play} {y:play}", logged(r'^Play starts on "pir_hotel_final"$')),
        ("the pointer over the panel", at(1.5), f"move {point('pool/slot1')}", None),
    ] + [(f"the amulet from the pool on the keeper opens the talk ({command.split()[0]})", t, command, check)
         for t, command, check in use_from_pool(at(3.0), "pool/slot1", "pir_hotel_final/keeper",
                                                action_done("pir_hotel_final", "amulet.pool_OnUse00"))] + [
        ("the keeper's window fades in with its frame", at(4.6), "shot {shot}", shot_of(view_of("dialogue", "keeper"))),
        ("the weather line under the pointer is lit, under the enabled ask_way", at(4.7),
         f"move {point('dialogue.keeper_weather')}", None),
        ("the weather line is green", at(4.9), "shot {shot}",
         shot_shows_hue("dialogue", lambda s: s["keeper"]["lines"]["weather"], "green")),
        ("choosing the way again runs nothing: it is stored as done", at(5.0), f"click {point('dialogue.keeper_ask_way')}",
         None),
        ("no group of the way ran", at(6.0), "report", logged_times(ask_way, 0)),
        ("the talk's state is stored as it came", at(6.5), "key ctrl+q", stored_matches(
            "Scenes", "pir_hotel_final", r'(?s).*<Dialog id="keeper" start_text="keeper_start2" activ_theme="0">\s*'
            r'<Theme id="ask_way" enable="1" complete="1" />\s*<Theme id="weather" enable="1" complete="0" />.*')),
    ]
    # The ladder's Drag at the pier: the board gives a release to the scene's close-ups only, so a
    # release over the hook uses nothing and the ladder stays in hand, drawn at the pointer while the
    # scene hides it; the next press on the hook runs its drop group, which is its use: no wrong-use
    # message comes with it.
    dropped = r"^action done pir_hotel_final ladder\.normal_OnClick_00_OnDrop$"
    ladder = [
        ("Play resumes on the pier", at(0.5), "click {x:play} {y:play}", logged(r'^Play starts on "pir_hotel_final"$')),
        ("the pointer on the ladder", at(1.8), f"move {point('pir_hotel_final/ladder')}", None),
        ("the ladder pressed and held", at(2.0), f"down {point('pir_hotel_final/ladder')}", None),
        ("carried to the hook with the button held", at(2.2), f"move {point('pir_hotel_final/hook')}", None),
        ("released over the hook", at(2.4), f"up {point('pir_hotel_final/hook')}", None),
        ("the pointer moves on over the hook", at(2.6), f"move {point('pir_hotel_final/hook')}", None),
        ("after the release the ladder is still carried, at the pointer, and hidden in its place", at(3.0),
         "shot {shot}", all_of(
             # The ladder's rungs cross its middle: they take about a tenth of the rectangle.
             dragged_shot("pir_hotel_final", "hook", "pir_hotel_final", "ladder", share=0.85),
             not_shown(shot_of_scene("pir_hotel_final", ["ladder"]), "the ladder in its place"),
             logged_times_before_shot(dropped, 0))),
        ("a second press on the hook hangs it", at(3.3), f"click {point('pir_hotel_final/hook')}", logged(dropped)),
        ("the use shows no wrong-use message", at(4.0), "report",
         all_of(logged_times(r"^message bubble Hint/WrongUse\d: ", 0), logged_times(r": no use$", 0))),
    ]
    talk_kept = [
        ("Play resumes on the pier", at(0.5), "click {x:play} {y:play}", logged(r'^Play starts on "pir_hotel_final"$')),
        ("a quit stores the talk's state unchanged", at(2.0), "key ctrl+q",
         all_of(stored_as_sample("pier_talk", "Scenes", "pir_hotel_final"), logged_times(ask_way, 0))),
    ]
    runs = {"hog skip key": hog_skip, "hint bottle": hint, "tutorial skip stored": skipped, "dragged key": dragged,
            "held key": held, "dragged amulet": amulet, "keeper's talk again": talk, "keeper's talk kept": talk_kept,
            "the ladder held": ladder}
    issues = {"hog skip key": 39, "hint bottle": 36, "tutorial skip stored": 42, "dragged key": 39, "held key": 39,
              "dragged amulet": 39, "keeper's talk again": 42, "keeper's talk kept": 42, "the ladder held": 38}
    return [(issues[name], stage, "play", (name, [(t, command, check)]))
            for name, steps in runs.items() for stage, t, command, check in steps]


def pool_flight_point(layout, scene, item, after_linger):
    """Where an item flying into the pool is drawn after_linger seconds into its flight: it starts at
    its rectangle's centre moved by half its size and aims at the panel's point (x + w / 2, y + 0.9 h),
    at 500 px a second, x by sin(pi / 2 p) and y by p, p = 0.5 - 0.5 cos(pi t)."""
    # The layout's mark lies 4 px inside the item's picture on every side.
    x, y, w, h = layout["scenes"][scene]["rects"][item]["rect"]
    x, y, w, h = x - 4, y - 4, w + 8, h + 8
    sx, sy = x + w / 2 + w / 2, y + h / 2 + h / 2
    px, py, pw, ph = layout["pool"]["panel"]
    ex, ey = px + pw * 0.5, py + ph * 0.9
    duration = math.hypot(ex - sx, ey - sy) / 500.0
    t = min(1.0, after_linger / duration) if duration else 1.0
    p = 0.5 - 0.5 * math.cos(math.pi * t)
    return sx + (ex - sx) * math.sin(math.pi / 2 * p), sy + (ey - sy) * p


def flight_shot(scene, item, after_linger):
    """The step's picture shows the item's colour around the point its flight has reached (the drawing
    is centred there, so its own size is the tolerance)."""
    def pick(layout):
        cx, cy = pool_flight_point(layout, scene, item, after_linger)
        colour = layout["scenes"][scene]["rects"][item]["colour"]
        return {"size": layout["logical_size"],
                "rects": {f"{item} in flight": {"rect": [round(cx) - 2, round(cy) - 2, 4, 4], "colour": colour}}}
    return shot_of(pick)


def location_strip(rect):
    """The part of a map location that neither its hidden-object marker (burning 20 px inside its
    top-left corner) nor its gear (drawn from 59 px inside its bottom-right corner) covers: a strip
    along its top, right of the marker."""
    x, y, w, h = rect
    return [x + 50, y + 2, w - 56, 20]


def map_shot(names, greys=()):
    """The step's picture against the map layout's named rectangles, a location by its strip left
    free by marker and gear, and the named locations still to come by their grey picture."""
    def pick(layout):
        rects = layout["screens"]["map"]["rects"]
        out = {n: dict(rects[n], rect=location_strip(rects[n]["rect"])) if "chapter" in rects[n] else rects[n]
               for n in names}
        out.update({f"{n} grey": {"rect": rects[n]["rect"], "colour": rects[n]["grey"]} for n in greys})
        return {"size": layout["logical_size"], "rects": out}
    return shot_of(pick)


def map_notice_shot(layout):
    """The map over the start scene: its back where the locations would be, no button on them, and the
    notice's text below the back's middle, as long as the layout's text: letters at both its ends, the
    back just beyond them."""
    back = layout["screens"]["map"]["back"]
    colour = layout["screens"]["map"]["back_colour"]
    rects = {name: {"rect": location_strip(r["rect"]), "colour": colour}
             for name, r in layout["screens"]["map"]["rects"].items() if r.get("chapter") == 1}
    rects["back"] = {"rect": [back[0] + 8, back[1] + 60, 60, 40], "colour": colour}
    nx, ny = layout["screens"]["map"]["points"]["notice"]
    half = layout["screens"]["map"]["notice_width"] // 2
    rects["notice"] = {"rect": [nx - 30, ny + 4, 60, 14], "colour": "not uniform"}
    rects["the notice's start"] = {"rect": [nx - half + 2, ny + 4, 24, 14], "colour": "not uniform"}
    rects["the notice's end"] = {"rect": [nx + half - 26, ny + 4, 24, 14], "colour": "not uniform"}
    rects["beyond the notice"] = {"rect": [nx + half + 8, ny, 30, 20], "colour": colour}
    return {"size": layout["logical_size"], "rects": rects}


def lingering_core(layout, scene, item, below_centre):
    """Where a find's flight into the pool lingers (its picture moved by half its size), the part of its
    drawing that keeps its colour, down to below_centre px under the picture's centre."""
    mark = layout["scenes"][scene]["rects"][item]
    x, y, w, h = mark["rect"]
    # The mark lies 4 px inside the picture on every side.
    x, y, w, h = x - 4, y - 4, w + 8, h + 8
    cx, cy, cw, ch = layout["scenes"][scene]["cores"][item]
    bottom = min(cy + ch, h // 2 + below_centre)
    return {"rect": [x + w // 2 + cx + 1, y + h // 2 + cy + 1, cw - 2, bottom - cy - 2], "colour": mark["colour"]}


def fitted_core(layout, item, corner, scale, below):
    """A find of the list fitted into a pool cell with its picture's top left corner at corner (logical
    units) and the scale: the part of its drawing that keeps its colour, from the row below down."""
    cx, cy, cw, ch = layout["scenes"]["cabin_hog_03_final"]["cores"][item]
    left, top = corner[0] + cx * scale, max(below, corner[1] + cy * scale)
    return [math.ceil(left) + 1, math.ceil(top) + 1, math.floor(cw * scale) - 2,
            math.floor(corner[1] + (cy + ch) * scale - top) - 2]


def hog_spotlight_shot(dark):
    """The hidden-object scene's items far from the list panel's place: while the panel flies in the
    spotlight's shade (black at 0.75) lies over them, after its three seconds they show plain."""
    def pick(layout):
        scene = layout["scenes"]["cabin_hog_03_final"]
        shade = 0.25 if dark else 1.0
        return {"size": layout["logical_size"],
                "rects": {n: dict(scene["rects"][n], colour=[round(c * shade) for c in scene["rects"][n]["colour"]])
                          for n in ("lens", "bottle")}}
    return shot_of(pick)


def banner_shot(layout):
    """The message banner over the start scene: its shade beside the text, where no letter is."""
    banner = layout["board"]["banner"]
    return {"size": layout["logical_size"], "rects": {"banner": {"rect": banner["rect"], "colour": banner["colour"]}}}


def shot_shows_colour(rect_of, colour):
    """Some pixel of the rectangle (logical units, from the layout) in the step's picture is of the colour."""
    return lambda run, step: some_pixel(run, step, step["layout"]["logical_size"], rect_of(step["layout"]),
                                        lambda c: near(c, colour), str(list(colour)))


def panel_shot(lowered, scene_colour=(210, 190, 140)):
    """The pool panel's back where it stands shown; slid 100 px lower it has left the screen and the
    scene (by default the beach's sand) shows there."""
    def pick(layout):
        x, y, w, h = layout["pool"]["back"]["rect"]
        cx, cy, cw, ch = layout["pool"]["cell"]["rect"]
        # Below the cells' row (the frame runs along the panel's top edge): only the back shows there.
        return {"size": layout["logical_size"],
                "rects": {"panel back": {"rect": [x + 80, cy + ch + 2, 40, y + h - cy - ch - 4],
                                         "colour": list(scene_colour) if lowered else layout["pool"]["back"]["colour"]}}}
    return shot_of(pick)


def journal_shot(left_key, right_key):
    """The open journal's spread: the back at its corner, both page numbers written (text, so no single
    colour fills the middle of a number area), the left page's record picture where the layout puts it
    (left_key, or none), the right page's picture place showing that record's picture (right_key) or the
    bare back, and each page's first line of text where its record's "t" layer puts it."""
    def pick(layout):
        journal = layout["screens"]["journal"]
        back = journal["back"]
        rects = {"back": {"rect": [back["rect"][0] + 8, back["rect"][1] + 8, 40, 40], "colour": back["colour"]}}
        for side, (x, y, w, h) in journal["numbers"].items():
            rects[side] = {"rect": [x + w // 2 - 8, y + h // 2 - 8, 16, 16], "colour": "not uniform"}
        for side, key in (("left", left_key), ("right", right_key)):
            picture = journal["pictures"][f"{key or 1:02d}"]
            rects[f"{side} picture"] = {"rect": picture[side], "colour": picture["colour"] if key else back["colour"]}
            rects[f"{side} text"] = {"rect": journal["text"][side], "colour": "not uniform"}
        return {"size": journal["size"], "rects": rects}
    return shot_of(pick)


def shot_pixels(path, run, rect, size):
    """The RGB values of a shot inside a rectangle of logical units (size: the logical size), row by
    row; None when the run logged no layout before the shot."""
    index = next((i for i, l in enumerate(run.lines) if l.startswith(f"appkit: shot {path} ")), None)
    picture = run.layout_before(index) if index is not None else None
    if picture is None:
        return None
    width, height, step, rows = read_png(path)
    lw, lh = size
    px, py, pw, ph = picture
    x0, y0 = px + round(rect[0] * pw / lw), py + round(rect[1] * ph / lh)
    x1, y1 = px + round((rect[0] + rect[2]) * pw / lw), py + round((rect[1] + rect[3]) * ph / lh)
    return [rows[y][x * step + c] for y in range(max(0, y0), min(height, y1))
            for x in range(max(0, x0), min(width, x1)) for c in range(3)]


def shot_compared(earlier, pick, same):
    """The step's picture against the picture of the earlier step of that name, rectangle by rectangle
    (logical units, as pick chooses them from the layout): each the same within the tolerance, or each
    different."""
    def check(run, step):
        chosen = pick(step["layout"])
        problems = []
        for name, rect in sorted(chosen["rects"].items()):
            now = shot_pixels(step["shot"], run, rect, chosen["size"])
            then = shot_pixels(step["shots"][earlier], run, rect, chosen["size"])
            if now is None or then is None:
                problems.append(f"{name}: no picture of this step or of \"{earlier}\"")
                continue
            alike = len(now) == len(then) and all(abs(a - b) <= TOLERANCE for a, b in zip(now, then))
            if alike != same:
                problems.append(f"{name}: {rect} is {'not ' if same else ''}as in the picture of \"{earlier}\"")
        return problems
    return check


def faded_layers(earlier, under, over, tolerance=6):
    """A scene fading in is drawn layer by layer at the scene's opacity k over black: against the
    step's picture at full opacity, the earlier one shows the wall at k times its colour and a layer
    over it at k times its own colour over that, k (1 - k) times the wall's. So a layer darker than
    the wall matches it at one k, and that frame shows no sign of it. under: a point of the wall
    beside the layer, over: a point of the layer (logical units)."""
    def colour_at(path, run, point, size):
        found = shot_pixels(path, run, [point[0], point[1], 1, 1], size)
        return found[:3] if found else None

    def check(run, step):
        size = step["layout"]["logical_size"]
        wall, layer = colour_at(step["shot"], run, under, size), colour_at(step["shot"], run, over, size)
        then_wall = colour_at(step["shots"][earlier], run, under, size)
        then_layer = colour_at(step["shots"][earlier], run, over, size)
        if None in (wall, layer, then_wall, then_layer):
            return [f"no picture of this step or of \"{earlier}\""]
        k = sum(then_wall) / max(1, sum(wall))
        if not 0.1 < k < 0.9:
            return [f"\"{earlier}\" is not in the middle of the fade (opacity {k:.2f})"]
        expected = [k * l + (1 - k) * w for l, w in zip(layer, then_wall)]
        if any(abs(e - t) > tolerance for e, t in zip(expected, then_layer)):
            return [f"at opacity {k:.2f} the layer shows {then_layer}, expected about "
                    f"{[round(e) for e in expected]} from the wall {then_wall}"]
        return []
    return check


def journal_numbers(layout):
    journal = layout["screens"]["journal"]
    return {"size": journal["size"], "rects": dict(journal["numbers"])}


def totem_shot(lit, back=True):
    """The totem window: its back, and each tablet named lit (by its artefact: "sun", "wind" ...) in its
    own colour, the others showing the back."""
    def pick(layout):
        totem = layout["screens"]["totem"]
        colour = totem["back"]["colour"]
        rects = {f"tablet {n}": {"rect": t["rect"], "colour": t["colour"] if n in lit else colour}
                 for n, t in totem["tablets"].items() if n in ("sun", "wind", "man")}
        if back:
            rects["back"] = {"rect": [totem["back"]["rect"][0] + 100, totem["back"]["rect"][1] + 8, 40, 40],
                             "colour": colour}
        return {"size": totem["size"], "rects": rects}
    return shot_of(pick)


FIRST_SPREAD = "the journal shows pages 1 and 2 with the first record's picture on the left page"
SECOND_SPREAD = "pages 3 and 4 with the second record's picture"


def book_walk():
    """The journal and the totem's ceremony in runs of their own. Emma stands on the beach after the
    cabin with records 1 and 2 (four pages): the journal opens at the first spread, turns to the second,
    closes and reopens there, and the store keeps that spread. Finn stands at the pier hotel with the
    artefact in the pool and the totem opened: the chest button has faded in, the totem opens, takes
    the artefact dropped on it and plays the ceremony, whose comic page a click closes; a click on the
    bobbing artefact gives back the amulet. Rows of issue 43."""
    def click(point):
        return f"click {{x:{point}}} {{y:{point}}}"
    sound = r"^sound play data\.dat/sound/"
    journal = [
        ("Play resumes on the beach", 1.0, click("play"), action_started("beach_right_side", "OnCompleteLoad")),
        ("the journal button opens the journal", 2.5, click("board/journal"), None),
        (FIRST_SPREAD, 3.4, "shot {shot}", journal_shot(2, None)),
        ("the right arrow turns to the second record", 3.6, click("journal.arrow_right"), None),
        (SECOND_SPREAD, 3.9, "shot {shot}",
         all_of(journal_shot(3, None), shot_compared(FIRST_SPREAD, journal_numbers, same=False))),
        ("the close button closes the journal", 4.2, click("journal.close"), None),
        ("the journal is gone once it has faded out", 5.2, "shot {shot}", shot_of_scene("beach_right_side", ["crab"])),
        ("the journal button opens it again", 5.4, click("board/journal"), None),
        ("it reopens at the second spread", 6.2, "shot {shot}",
         all_of(journal_shot(3, None), shot_compared(SECOND_SPREAD, journal_numbers, same=True))),
        ("the store keeps the spread and nothing new", 6.5, "key ctrl+q",
         all_of(exits_with(0), stored_matches("Notebook", "1", r"2,0,0,1,3,2,2"))),
    ]
    # The artefact is set in at 4.0 s: the opening takes 2.5 s and six frames of 0.3 s, the rise 2 s,
    # then the comic page opens (10.3 s); the take waits 1 s and shrinks for 1 s.
    totem = [
        ("Play resumes on the pier hotel", 1.0, click("play"), logged(r'^Play starts on "pir_hotel_final"$')),
        # The chest's glow lies over its picture, as the board shows it.
        ("the chest button has faded in", 2.5, "shot {shot}", shot_of(lambda layout: {
            "size": layout["logical_size"], "rects": {"chest": {
                "rect": [v + d for v, d in zip(layout["board"]["buttons"]["chest"]["rect"], (2, 2, -4, -4))],
                "colour": layout["board"]["images"]["int/chest/glow"]["colour"]}}})),
        ("the chest button opens the totem", 2.7, click("board/chest"), None),
        ("the totem stands open, no tablet lit, the artefact in its cell", 3.4, "shot {shot}",
         all_of(totem_shot(set()), pool_cells_shot({"slot1": ("beach_right_side", "artefact")}))),
        ("the pointer on the inventory brings its panel up", 2.9, "move {x:pool/slot1} {y:pool/slot1}", None),
        ("the artefact is taken out of the inventory", 3.6, click("pool/slot1"), None),
        ("and dropped on the totem, which takes it", 4.0, click("totem.drop"),
         in_order(f"{sound}insert_artefact\\.ogg$", f"{sound}magic_totem1\\.ogg$")),
        ("the sun tablet lights", 5.0, "shot {shot}", totem_shot({"sun"}, back=False)),
        ("the artefact rises once the totem has opened", 8.6, "report", logged(f"{sound}move_artefact\\.ogg$")),
        # The comic opens at the artefact's page, 0, the newest page: no arrow leads anywhere.
        ("the comic shows page 0 without arrows", 10.8, "shot {shot}", shot_of(view_of("comix", "page0"))),
        ("its close fades it out, and it goes", 11.0, click("comix.close"), None),
        ("the totem shows again with its sun lit", 11.4, "shot {shot}", totem_shot({"sun"})),
        ("a click on the bobbing artefact takes it", 11.6, click("totem.artefact"),
         logged(f"{sound}take_item\\.ogg$")),
        ("the pointer on the inventory's last cell brings the panel up", 12.8, "move {x:pool/slot6} {y:pool/slot6}",
         None),
        ("after 2 s the totem closes with the amulet in the inventory", 14.0, "shot {shot}",
         all_of(logged(f"{sound}magic_totem2\\.ogg$"),
                shot_of(lambda layout: {"size": layout["logical_size"], "rects": {"amulet in slot 1": {
                    "rect": [layout["pool"]["points"]["slot1"][0] - 4, layout["pool"]["points"]["slot1"][1] - 4, 8, 8],
                    "colour": layout["scenes"]["pir_hotel_final"]["rects"]["amulet"]["colour"]}}}))),
        ("the store has the sun placed, record 8 and the amulet for the artefact", 14.5, "key ctrl+q", all_of(
            exits_with(0),
            stored_matches("Main", "Totem", "1,0,0,0,0,0,0,0,0,0"),
            # Record 8 added as the journal action adds one: its pages counted (one text, so 2), the
            # journal opened at the spread of its first page 8 and told something is new.
            stored_matches("Notebook", "1", r"6,1,[01],1,3,2,2,3,2,8,2"),
            stored_matches("Pools", "1", r'(?s)(?!.*beach_right_side:artefact).*"pir_hotel_final:amulet".*'))),
    ]
    return [(43, stage, "play", ("the journal", [(at(t), command, check)])) for stage, t, command, check in journal] + \
           [(43, stage, "play", ("the totem ceremony", [(at(t), command, check)])) for stage, t, command, check in totem]


def pool_shot(names):
    """The step's picture against named rectangles of the pool panel as the row lays out nine places
    (hovered 1.0, neighbours 0.92, the others 0.85 of a 60 px cell, 4 px apart; an entry fitted to
    the cell less 20 px): the first cell hovered with the row unpanned, and the last one hovered with
    the row panned fully left, the pointer on the sixth cell's place."""
    def pick(layout):
        hog = layout["scenes"]["cabin_hog_03_final"]["rects"]
        amulet = layout["scenes"]["pir_hotel_final"]["rects"]["amulet"]
        rects = {
            # The shell's 60 x 50 picture fitted at full size: 40 x 33 from x 300 about y 720; the
            # other scale would make it 34 px wide. Below the tooltip's box (from y 721), across the
            # part of the drawing that keeps its colour.
            "hovered shell": {"rect": fitted_core(layout, "shell", (300, 720 - 50 / 3), 2 / 3, 721),
                              "colour": hog["shell"]["colour"]},
            # The tooltip's text starts 13 px right of the pointer, over the cells between the shell
            # and the coin.
            "shell's name": {"rect": [342, 702, 18, 12], "colour": "not uniform"},
            # The amulet's 40 px picture at full size (y 700 to 740; 703 to 737 at the other scale) in
            # the last place, whose left edge the pan has brought to x 610; left of the tooltip's box.
            "amulet hovered at the right end": {"rect": [622, 701, 22, 38], "colour": amulet["colour"]},
        }
        return {"size": layout["logical_size"], "rects": {n: rects[n] for n in names}}
    return shot_of(pick)


def cell_shot(slot, key):
    """The step's picture at a cell of the unpanned row with the pointer on it: with the key, its
    picture fitted into the cell (60 x 30, drawn 40 x 20 about the cell's middle) and the tooltip's
    text with its name above (starting 13 px right of the pointer, the line above it); else the bare
    cell."""
    def pick(layout):
        x, y = layout["pool"]["points"][slot]
        cell = layout["pool"]["cell"]["colour"]
        if not key:
            return {"size": layout["logical_size"],
                    "rects": {f"{slot} free": {"rect": [x - 18, y - 19, 46, 36], "colour": cell}}}
        colour = layout["scenes"]["cabin_2048"]["rects"]["key"]["colour"]
        return {"size": layout["logical_size"],
                "rects": {f"the key in {slot}": {"rect": [x - 18, y - 8, 16, 16], "colour": colour},
                          f"its name over {slot}": {"rect": [x + 14, y - 19, 14, 8], "colour": "not uniform"}}}
    return shot_of(pick)


def outline_shot(scene, *layers):
    """The step's picture shows each drawn thing's outline where the layout puts it: the pictures are
    drawn things, not flat blocks."""
    return shot_of(lambda layout: {"size": layout["logical_size"], "rects": {
        f"{layer}'s outline": layout["scenes"][scene]["outlines"][layer] for layer in layers}})


def outline_walk():
    """A drawn thing's outline in the cabin, its chest's close-up, the hidden-object scene, the beach and
    the telescope's minigame."""
    return [
        (71, "the cabin's chest and door are drawn with their outlines", "play", ("story", [
            (at(2.05), "shot {shot}", outline_shot("cabin_2048", "main/chest", "main/door"))])),
        (71, "the key in the chest's close-up is drawn with its outline", "play", ("cabin to the beach", [
            (at(5.9), "shot {shot}", outline_shot("cabin_2048", "chest_closeup/key"))])),
        (71, "the list's finds are drawn with their outlines", "play", ("story", [
            (at(14.35), "shot {shot}", outline_shot("cabin_hog_03_final", "main/lens", "main/bottle"))])),
        (71, "the beach's crab is drawn with its outline", "play", ("story", [
            (at(23.4), "shot {shot}", outline_shot("beach_right_side", "main/crab", "main/path"))])),
        (71, "the telescope's lens is drawn with its outline", "play", ("the locked telescope", [
            (at(3.1), "shot {shot}", outline_shot("viewing_platform_final", "telescope_mg/lens"))])),
    ]


def story_text_walk():
    """What the story's texts tell the player where they stand: the chest's rattle only while it holds the
    key (the first entry's banner is the welcome row's), the journal's first record, and, once the door
    is open, a hint that never offers the shelf's flavour click."""
    def no_banner(layout):
        banner = layout["board"]["banner"]
        return {"size": layout["logical_size"], "rects": {"no banner": {
            "rect": banner["rect"], "colour": layout["scenes"]["cabin_2048"]["background"]}}}
    return [
        # Back from the list (entered again before the door's click at 22 s), a bubble would stay for
        # four seconds.
        (71, "back from the list the cabin is entered again without the chest's rattle, the key taken", "play", ("story", [
            (at(21.9), "shot {shot}", all_of(logged_times(r"^action start cabin_2048 OnEnter$", 2), shot_of(no_banner)))])),
        (71, "the journal's record 1 shows the key's two texts", "play", ("the journal", [
            (at(3.45), "shot {shot}", shot_of(journal_lines_shot))])),
        (71, "with the door open the hint does not point at the shelf", "hint",
         ("cabin_2048", "door_open", "shelf")),
    ]


def journal_lines_shot(layout):
    """The first spread's first lines as long as record 1's texts make them: letters at both ends of
    each, the page's back just beyond its end."""
    journal = layout["screens"]["journal"]
    lines = journal["record_1"]
    back = journal["back"]["colour"]
    rects = {}
    for side in ("left", "right"):
        x, _, w, _ = journal["text"][side]
        cx, half, top = x + w // 2, lines[side] // 2, lines["top"]
        rects[f"{side} line's start"] = {"rect": [cx - half + 1, top + 5, 12, 10], "colour": "not uniform"}
        rects[f"{side} line's end"] = {"rect": [cx + half - 13, top + 5, 12, 10], "colour": "not uniform"}
        rects[f"beyond the {side} line"] = {"rect": [cx + half + 6, top + 1, 16, 16], "colour": back}
    return {"size": journal["size"], "rects": rects}


def hint_problems(args, layout, work, scene, state, not_item):
    """The hint button pressed in the scene restored from the generator's saved state: it answers, and its
    marker, if any, stands outside the item's picture."""
    sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
    import make_demo
    restore = os.path.join(work, f"{scene}_{state}.xml")
    with open(restore, "w", encoding="utf-8") as f:
        f.write(make_demo.SAVED_SCENES[state])
    done = cvscene_run(args.cvscene, args.resources, scene, "--restore", restore, "--frames", "60",
                       "--script", "0.5 hint")
    out = done.stdout.decode(errors="replace")
    if done.returncode:
        return [f"cvscene exit {done.returncode}: {done.stderr.decode(errors='replace').strip()[-300:]}"]
    answers = [line for line in out.splitlines() if re.fullmatch(r"\d+ (hint|bubble) .*", line)]
    if not any(" hint " in line for line in answers):
        return [f"no answer to the hint: {out.strip()[-300:]}"]
    x, y, w, h = layout["scenes"][scene]["rects"][not_item]["rect"]
    problems = []
    for line in answers:
        m = re.search(r"marker (-?[\d.]+),(-?[\d.]+)", line)
        if m and x - 4 <= float(m[1]) <= x + w + 4 and y - 4 <= float(m[2]) <= y + h + 4:
            problems.append(f"the hint points at the {not_item}: {line}")
    return problems


# Run name -> (extra environment, the player store it starts with: None for none, "after:<run>" for
# the one that run left, else a sample player file of the demo's profiles/).
# The puzzle room: each close-up opened from its zone in a run of its own and played to its win; the
# generator gives the chip swap's seeded start and the drags that sort it.
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
import minigames  # noqa: E402

PUZZLE_ROOM = minigames.ROOM
PUZZLE_SEED = minigames.CHIP_SEED
PUZZLE_RUNS = ["chip swap", "intercom", "cash register", "memory pairs", "disk sectors"]


def room_point(name, room=PUZZLE_ROOM):
    return f"{{x:{room}/{name}}} {{y:{room}/{name}}}"


def room_drag(t, start, end, room=PUZZLE_ROOM):
    """A press on one point, the pointer moved on to another and released there."""
    return [(t, f"down {room_point(start, room)}", None), (t + 0.1, f"move {room_point(end, room)}", None),
            (t + 0.2, f"up {room_point(end, room)}", None)]


def room_sound(name):
    return rf"^sound play data\.dat/sound/{name}\.ogg$"


def solved(field, t, check=None, room=PUZZLE_ROOM):
    """The win group ran once; the mark shows in the room, and the quit stores its state."""
    win = logged_times(rf"^action start {room} {field}_OnWin$", 1)
    return [(t, None, all_of(win, check) if check else win),
            (t + 1.0, "shot {shot}", shot_of_scene(room, [f"solved_{field}"])),
            (t + 1.5, "key ctrl+q", stored_matches(
                "Scenes", room, rf'(?s).*<Item state="on" name="solved_{field}"\s*/>.*'))]


def opened(field, t, room=PUZZLE_ROOM):
    return [(at(0.5), "click {x:play} {y:play}", logged(rf'^Play starts on "{room}"$')),
            (t, f"click {room_point('zone_' + field, room)}", action_done(room, f"zone_{field}.normal_OnClick"))]


def chip_swap_steps():
    place = lambda p: f"mg35_place_{p:02d}"  # noqa: E731
    drags = minigames.chip_solution()
    t, steps = at(3.0), opened("mg35", at(2.0))
    for n, (start, end) in enumerate(drags):
        steps += room_drag(t, place(start), place(end))
        t += 1.0
        if n == 0:
            # A chip dropped on the chip just sent home flies back.
            steps += room_drag(t, place(drags[1][0]), place(drags[0][1]))
            t += 1.0
    return steps + solved("mg35", t + 1.0)


INTERCOM_REFUSAL = ["red/2", "red/3", "red/4", "green/36", "red/8", "red/9", "red/2"]
INTERCOM_PATH = ["red/3", "red/7", "red/6", "green/35", "red/5", "red/11", "green/38", "red/10", "red/15",
                 "red/16", "green/41", "red/17", "green/42", "red/18", "red/19", "red/22", "green/46", "red/24",
                 "red/28", "red/27", "red/31", "green/49", "red/30", "red/32"]


def intercom_steps():
    t, steps = at(3.0), opened("intercom", at(2.0))
    for point in INTERCOM_REFUSAL + INTERCOM_PATH:
        steps.append((t, f"click {room_point('intercom_' + point.replace('/', '_'))}", None))
        t += 0.3
    return steps + solved("intercom", t + 0.5)


def cash_steps():
    slot = lambda rc: f"cash_slot_{rc[0]}{rc[1]}"  # noqa: E731
    t, steps = at(3.0), opened("cash", at(2.0))
    steps += room_drag(t, slot((0, 0)), "cash_outside")
    t += 0.6
    for start, end in minigames.CASH_SOLUTION:
        steps += room_drag(t, slot(start), slot(end))
        t += 0.6
    return steps + solved("cash", t, all_of(logged_times(room_sound("win_kassa"), 1), logged(room_sound("summa")),
                                            logged(room_sound("click_button"))))


def memory_steps():
    card = lambda name: "fish_" + name.replace("/", "_").replace("-", "_")  # noqa: E731
    t, steps = at(3.0), opened("fish", at(2.0))
    steps += [(t, f"click {room_point(card('pairs/1'))}", None), (t + 0.7, f"click {room_point(card('pairs/2'))}", None)]
    t += 0.7 + 1.5
    for k in range(1, 16):
        steps += [(t, f"click {room_point(card(f'pairs/{k}'))}", None),
                  (t + 0.7, f"click {room_point(card(f'pairs/{k}-{k}'))}", None)]
        t += 1.4
    return steps + solved("fish", t + 0.5, all_of(logged_times(room_sound("razniy_zvuk"), 1),
                                                 logged_times(room_sound("pobeda"), 1),
                                                 logged(room_sound("odinakoviy_zvuk"))))


def disk_steps():
    t, steps = at(3.0), opened("disk", at(2.0))
    steps.append((t, f"click {room_point('disk_decoy')}", None))
    t += 0.5
    for row in range(1, 4):
        for n in range(1, 4):
            steps.append((t, f"click {room_point(f'disk_{row:02d}_{n}')}", None))
            t += 0.3
    return steps + solved("disk", t + 3.5)


# The third puzzle room: the safe, the laser scales and the statues, each in a run of its own from a
# player standing in the room; the generator gives the safe's and the scales' turns, the statues'
# seeded start and the drags that sort it.
import minigames_room3  # noqa: E402

ROOM3 = minigames_room3.ROOM
ROOM3_RUNS = ["safe circles", "laser scales", "statues"]
# A dial settles and lights its mark before the next turn; a step is won once all three are lit.
SAFE_WAIT = 1.0
SCALES_WAIT = 0.7
# The farthest swap's parts are still flying well after 0.8 s.
STATUE_WAIT = 2.0


def shot_of_room3(table, marks):
    return shot_of(lambda layout: {"size": layout["logical_size"],
                                   "rects": {n: layout["minigames_room3"][table][n] for n in marks}})


def safe_steps():
    point = lambda d, bearing: room_point(minigames_room3.safe_point(d, bearing), ROOM3)  # noqa: E731
    t, steps = at(3.0), opened("safe", at(2.0), ROOM3)
    for n, (d, positions, _) in enumerate(minigames_room3.safe_script()):
        if n == 3:
            # Step 1 won: its indicator lit.
            steps.append((t + 1.0, "shot {shot}", shot_of_room3("safe_marks", ["indicator_1_lit"])))
            t += 1.2
        if n == 4:
            # The refusal: every dial home and the indicator out, the pointer away so that no dial glows.
            steps += [(t, f"move {room_point('safe_aside', ROOM3)}", None),
                      (t + 1.0, "shot {shot}", shot_of_room3("safe_marks", ["indicator_1_out", "notch_1", "notch_2", "notch_3"]))]
            t += 1.2
        bearings = minigames_room3.safe_bearings(positions)
        steps += [(t, f"move {point(d, bearings[0])}", None), (t + 0.05, f"down {point(d, bearings[0])}", None)]
        t += 0.1
        for bearing in bearings[1:]:
            steps.append((t, f"move {point(d, bearing)}", None))
            t += 0.02
        steps.append((t, f"up {point(d, bearings[-1])}", None))
        # The refusal (the fourth turn) sends every dial home the short way.
        t += SAFE_WAIT + (2.0 if n == 3 else 0.0)
    return steps + solved("safe", t, room=ROOM3)


def scales_steps():
    p = lambda name: room_point(name, ROOM3)  # noqa: E731
    t, steps = at(3.0), opened("scales", at(2.0), ROOM3)
    # A press on disc 1 and a release on disc 2 turn nothing: the click sound counts only the 47 turns.
    steps += [(t, f"down {p('scales_disc_1')}", None), (t + 0.1, f"move {p('scales_disc_2')}", None),
              (t + 0.2, f"up {p('scales_disc_2')}", None)]
    t += 0.2 + SCALES_WAIT
    for disc, clockwise in minigames_room3.scales_solution():
        name = f"scales_disc_{disc + 1}"
        if clockwise:
            steps.append((t, f"click {p(name)}", None))
        else:
            steps += [(t, f"move {p(name + '_top')}", None), (t + 0.02, f"down {p(name + '_top')}", None),
                      (t + 0.04, f"move {p(name + '_top_left')}", None), (t + 0.06, f"move {p(name + '_left')}", None),
                      (t + 0.08, f"move {p(name + '_gap')}", None), (t + 0.1, f"up {p(name + '_gap')}", None)]
        t += SCALES_WAIT
    return steps + solved("scales", t + 1.0, all_of(logged_times(room_sound("win_laser"), 1),
                                                   logged_times(room_sound("click_element"), 47),
                                                   logged(room_sound("open_laser"))), room=ROOM3)


def statue_steps():
    t, steps = at(3.0), opened("statue", at(2.0), ROOM3)
    torso, head = minigames_room3.statue_refusal()
    steps += room_drag(t, f"statue_{torso + 1}_torso", f"statue_{head + 1}_head", ROOM3)
    steps.append((t + STATUE_WAIT, "shot {shot}", shot_of_room3("statue_marks", ["torso_back", "head_stays"])))
    t += STATUE_WAIT + 0.2
    for part, start, end in minigames_room3.statue_solution():
        steps += room_drag(t, f"statue_{start + 1}_{part}", f"statue_{end + 1}_{part}", ROOM3)
        t += STATUE_WAIT
    return steps + solved("statue", t, all_of(logged_times(room_sound("win_statue"), 1),
                                              logged(room_sound("true_element")), logged(room_sound("move_element"))),
                          room=ROOM3)


def puzzle_room3_walk():
    return [(56, f"{ROOM3} loads with the game's loader", "scene", ROOM3)] + [
        (56, f"the third puzzle room's {what} is played to its win", "play", (f"the third puzzle room: {what}", steps()))
        for what, steps in zip(ROOM3_RUNS, [safe_steps, scales_steps, statue_steps])]


def puzzle_room_walk():
    return [(54, f"{PUZZLE_ROOM} loads with the game's loader", "scene", PUZZLE_ROOM)] + [
        (54, f"the puzzle room's {what} is played to its win", "play", (f"the puzzle room: {what}", steps()))
        for what, steps in zip(PUZZLE_RUNS, [chip_swap_steps, intercom_steps, cash_steps, memory_steps, disk_steps])]


def dimmed_crab(shade):
    """The beach's crab under a black fill of the given alpha, and the rest of a screen's view."""
    def pick(layout):
        crab = dict(layout["scenes"]["beach_right_side"]["rects"]["crab"])
        crab["colour"] = [round(c * (1 - shade)) for c in crab["colour"]]
        return {"size": layout["logical_size"], "rects": {"crab": crab}}
    return pick


def with_view(first, screen, view):
    """One picture against two sets of rectangles."""
    def pick(layout):
        a, b = first(layout), view_of(screen, view)(layout)
        return {"size": a["size"], "rects": {**a["rects"], **b["rects"]}}
    return pick


def in_game_menu_walk():
    """Dora on the beach, with the game's cursor: the in-game menu over the darkened scene, the options
    (the sound knob to the left end, the music knob to the right and back to the middle, the cursor
    switched off, closed), resume, the pause while the window is in the background, and the way back to
    the main menu, which asks first."""
    run = "the in-game menu"
    dim = dimmed_crab(0.8)
    crab = dimmed_crab(0.0)
    return [
        (52, "the in-game menu opens over the scene darkened to a fifth", "play", (run, [
            (at(1.0), "click {x:play} {y:play}", action_started("beach_right_side", "OnCompleteLoad")),
            (at(2.5), "click {x:board/menu} {y:board/menu}", logged(r"^in-game menu: shown$")),
            (at(3.0), "shot {shot}", shot_of(with_view(dim, "game_menu", "open")))])),
        (52, "options over the menu: the knobs are heard and the cursor is stored at its click", "play", (run, [
            (at(3.3), "click {x:game_menu.options} {y:game_menu.options}", logged(r"^options dialog: shown$")),
            (at(3.6), "move {x:options.back_point} {y:options.back_point}", None),
            (at(3.8), "shot {shot}", shot_of(view_of("options", "custom cursor"))),
            (at(4.0), "down {x:options.sound_knob} {y:options.sound_knob}", None),
            (at(4.2), "move {x:options.sound_left} {y:options.sound_left}", None),
            (at(4.4), "up {x:options.sound_left} {y:options.sound_left}", None),
            (at(4.6), "down {x:options.music_knob} {y:options.music_knob}", None),
            (at(4.8), "move {x:options.music_right} {y:options.music_right}", None),
            (at(5.0), "move {x:options.music_middle} {y:options.music_middle}", None),
            (at(5.2), "up {x:options.music_middle} {y:options.music_middle}", None),
            (at(5.4), "click {x:options.cursor_on} {y:options.cursor_on}", None),
            (at(5.6), "move {x:options.back_point} {y:options.back_point}", None),
            (at(5.8), "shot {shot}", shot_of(view_of("options", "system cursor"))),
            (at(6.0), "click {x:options.close} {y:options.close}",
             all_of(logged(r"^options dialog: closed, the volumes stored$"),
                    stored_matches("Main", "SoundVolume", r"0"),
                    stored_matches("Main", "MusicVolume", r"0\.(4[89]|5[0-2]?)\d*"),
                    stored_matches("Main", "CustomCursor", r"0")))])),
        (52, "resume takes the menu away", "play", (run, [
            (at(6.6), "click {x:game_menu.resume} {y:game_menu.resume}", None),
            (at(7.2), "shot {shot}", shot_of(crab))])),
        (52, "in the background the game darkens under \"Pause\" and comes back", "play", (run, [
            (at(7.5), "unfocus", None),
            (at(8.2), "shot {shot}", shot_of(lambda layout: {"size": layout["logical_size"], "rects": {
                **dim(layout)["rects"], "Pause": {"rect": [472, 370, 80, 28], "colour": "not uniform"}}})),
            (at(8.5), "focus", None),
            (at(9.2), "shot {shot}", shot_of(crab))])),
        (52, "the main menu button asks first: no keeps the menu, yes saves and shows the main menu", "play", (run, [
            (at(9.5), "click {x:board/menu} {y:board/menu}", None),
            (at(10.0), "click {x:game_menu.menu} {y:game_menu.menu}", logged(r"^question dialog: asked$")),
            (at(11.0), "click {x:question_dialog.no} {y:question_dialog.no}",
             in_order(r"^question dialog: asked$", r"^question dialog: answered no$")),
            (at(11.6), "shot {shot}", shot_of(with_view(dim, "game_menu", "open"))),
            (at(11.8), "click {x:game_menu.menu} {y:game_menu.menu}", None),
            (at(12.8), "click {x:question_dialog.yes} {y:question_dialog.yes}",
             all_of(in_order(r"^question dialog: answered yes$", r"^main menu: shown$"),
                    progress_saved({("Main", "LastScene"): "scene:beach_right_side"}))),
            (at(13.5), "key ctrl+q", exits_with(0))])),
    ]


# The second puzzle room: the cogwheel, antenna, gate chips and colour sequence, each in a run of its
# own from the room; the generator gives the antenna's seeded scramble and the guitar's melody.
import minigames2  # noqa: E402

MECH_ROOM = minigames2.ROOM
MECH_RUNS = ["cogwheel", "antenna", "gate chips", "colour sequence"]


def mech_point(name):
    return room_point(name, MECH_ROOM)


def mech_sound_times(counts):
    return all_of(*(logged_times(room_sound(name), n) for name, n in counts.items()))


def cogwheel_steps():
    t, steps = at(3.0), opened("cog", at(2.0), MECH_ROOM)
    # The lever pulled before any gear: down and back, "use_mehanizm_bad" at the press and at the bottom.
    steps.append((t, f"click {mech_point('cog_lever')}", None))
    t += 4.5
    # A gear let go 60 from every free hook goes back to the board.
    steps += room_drag(t, "cog_loose_0", "cog_away", MECH_ROOM)
    t += 1.0
    for k, hook in enumerate(minigames2.COG_MOVABLE):
        steps += room_drag(t, f"cog_loose_{k}", f"cog_hook_{hook:02d}", MECH_ROOM)
        t += 0.6
    steps.append((t + 0.5, f"click {mech_point('cog_lever')}", None))
    # "use_mehanizm_bad" also sounds at the press of the winning pull.
    return steps + solved("cog", t + 3.0, mech_sound_times(
        {"use_mehanizm_bad": 3, "use_mehanizm_true": 1, "install_gear": 10}), MECH_ROOM)


def antenna_steps():
    t, steps = at(3.0), opened("ant", at(2.0), MECH_ROOM)
    # 25 from every satellite: nothing turns.
    steps.append((t, f"click {mech_point('ant_miss')}", None))
    t += 0.5
    presses = 0
    for satellite, count in minigames2.antenna_clicks():
        for _ in range(count):
            steps.append((t, f"click {mech_point(f'ant_{satellite:02d}')}", None))
            t += 0.5
            presses += 1
    # The lamp fills in a second after the last turn.
    return steps + solved("ant", t + 2.0, mech_sound_times({"true_signal": presses, "sputnik_win": 1}), MECH_ROOM)


def gate_stroke(t, path, release):
    places = [f"gate_{p}" for p in path.split()]
    steps = [(t, f"down {mech_point(places[0])}", None)]
    for place in places[1:] + [release]:
        t += 0.1
        steps.append((t, f"move {mech_point(place)}", None))
    return steps + [(t + 0.1, f"up {mech_point(release)}", None)], t + 0.6


def gate_steps():
    t, steps = at(3.0), opened("gate", at(2.0), MECH_ROOM)
    refusal = minigames2.GATE_REFUSAL
    # Let go over the board: "gate_failed", and the first board again.
    more, t = gate_stroke(t, refusal, "gate_" + refusal.split()[-1])
    steps += more
    for stroke in minigames2.GATE_STROKES:
        more, t = gate_stroke(t, stroke, "gate_off")
        steps += more
    flips = len(refusal.split()) + sum(len(stroke.split()) for stroke in minigames2.GATE_STROKES)
    return steps + solved("gate", t + 0.5, mech_sound_times(
        {"gate_failed": 1, "gate_complete": 2, "win_gate": 1, "gate_flip": flips}), MECH_ROOM)


def guitar_steps():
    start = at(3.0)
    steps = opened("guitar", at(2.0), MECH_ROOM) + [(start, f"click {mech_point('guitar_start')}", None)]
    clicks = minigames2.guitar_script(start)
    names = minigames2.LIT_NAMES
    steps += [(t, f"click {mech_point('guitar_' + minigames2.GUITAR_COLOURS[c])}", None) for t, c in clicks]
    # Each note heard as the game plays it and as it is clicked: the refused first stage (its red note,
    # the wrong green) and then every stage's notes twice.
    counts = {name: 0 for name in names}
    counts["red"] += 1
    for _, colour in clicks:
        counts[names[colour]] += 2
    counts["green"] -= 1
    return steps + solved("guitar", clicks[-1][0] + 1.5, mech_sound_times(counts), MECH_ROOM)


def mech_room_walk():
    return [(55, f"{MECH_ROOM} loads with the game's loader", "scene", MECH_ROOM)] + [
        (55, f"the second puzzle room's {what} is played to its win", "play",
         (f"the second puzzle room: {what}", steps()))
        for what, steps in zip(MECH_RUNS, [cogwheel_steps, antenna_steps, gate_steps, guitar_steps])]


# [SECTION] The cross-promotion library
# The library in the game, against the loopback service: the first start's settings, installed site
# and events, the landing page and the more-games page over the main menu, and a second start that
# installs the remote site's changed banner. Paths are the library's "data/" and "cache/", the game's
# folders below the run's XDG folders.

GAME_ID = "com.ambrel.vellmoor.mac"
# Set by the story command: the demo's resources and the remote site the service offers.
TIDELINK_FOLDERS = {}
UUID_V4 = r"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"


def service_routes(remote):
    """The report route (a token back) and a site, its list and files at the base address: the
    remote one, or the packaged one."""
    routes = {"/service/report.php": {"json": {"token": "playthrough"}}}
    site = site_folder(remote)
    for name in files_below(site):
        with open(os.path.join(site, name), "rb") as f:
            routes["/" + name] = {"body_hex": f.read().hex()}
    return routes


def site_folder(remote):
    return TIDELINK_FOLDERS["remote"] if remote else os.path.join(TIDELINK_FOLDERS["resources"], "tidelink")


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(base, n), folder).replace(os.sep, "/")
                  for base, _, names in os.walk(folder) for n in names)


def library_path(run, kind, *parts):
    home = run.data_home if kind == "data" else run.cache_home
    return os.path.join(home, GAME_ID, *parts)


def settings_uuid(run, step):
    """data/tidelink.cfg names this device by a version-4 uuid."""
    path = library_path(run, "data", "tidelink.cfg")
    try:
        with open(path, encoding="utf-8") as f:
            values = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    except OSError as e:
        return [f"{path}: {e}"]
    uuid = values.get("uuid", "")
    return [] if re.fullmatch(UUID_V4, uuid) else [f"uuid {uuid!r} in {path}, a version-4 uuid expected"]


def site_installed(remote=False):
    """cache/tidelink/ holds the packaged site, file for file, or the remote one (the library keeps a
    list of its own)."""
    def check(run, step):
        site = site_folder(remote)
        active = library_path(run, "cache", "tidelink")
        problems = []
        for name in files_below(site):
            if name == f"site-{GAME_ID}.txt":
                continue
            try:
                with open(os.path.join(active, name), "rb") as a, open(os.path.join(site, name), "rb") as b:
                    if a.read() != b.read():
                        problems.append(f"{name} in {active} is not the {'remote' if remote else 'packaged'} one")
            except OSError as e:
                problems.append(str(e))
        return problems
    return check


def events_logged(*events):
    """Each event in the game's log or in a report the service was posted."""
    def check(run, step):
        posted = "".join(r["body"] for r in run.requests if r["path"].startswith("/service/report.php"))
        return [f"no event {e} logged or reported" for e in events
                if not any(f"[tidelink] {e}" in line for line in run.lines) and e not in posted]
    return check


def shows_colour(colour, shown=True):
    """Some pixel of the logical screen in the step's shot is of the colour (a banner that slides in
    shows it whole for a while), or, with shown false, none is."""
    def check(run, step):
        size = step["layout"]["logical_size"]
        found = not some_pixel(run, step, size, [0, 0, *size], lambda c: near(c, colour), "banner")
        if found == shown:
            return []
        return [f"{'no' if shown else 'a'} pixel of {list(colour)} in {step['shot']}"]
    return check


def tidelink_walk():
    first, again, third = TIDELINK_RUN, TIDELINK_RUN + " again", TIDELINK_RUN + " a third time"
    changed = lambda layout: layout["screens"]["tidelink"]["remote"]  # noqa: E731
    return [
        (67, "the first start writes a version-4 uuid into data/tidelink.cfg and installs the packaged site",
         "play", (first, [(at(1.0), "report", all_of(settings_uuid, site_installed()))])),
        (67, "the library logs ini, iam and active(true)", "play", (first, [
            (at(1.0), None, events_logged("ini(", "iam(", "active(true)"))])),
        (67, "the landing page shows on the first main menu and a scripted @close() closes it", "play", (first, [
            (at(1.6), "navigate @close()", in_order(r"\[tidelink\] landing\(true\)", r"\[tidelink\] landing\(false\)"))])),
        (67, "the grip is drawn at the rectangle the generator computed", "play", (first, [
            (at(2.6), "shot {shot}", shot_of(view_of("tidelink", "closed")))])),
        (67, "a click on the grip opens the more-games page and a scripted @close() closes it", "play", (first, [
            (at(3.0), "click {x:tidelink.grip} {y:tidelink.grip}", logged(r"\[tidelink\] moregames\(true\)")),
            (at(4.6), "navigate @close()", in_order(r"\[tidelink\] moregames\(true\)",
                                                    r"\[tidelink\] moregames\(false\)"))])),
        (67, "a second start installs the remote site while it runs and the grip gets its \"new\" marker", "play",
         (again, [(at(1.6), "navigate @close()", None),
                  (at(2.6), "shot {shot}", all_of(shot_of(view_of("tidelink", "updated")), site_installed(remote=True)))])),
        # The banners the more-games page made stay until the next start; they take turns after the
        # first wait, from the one after the banner the last start showed (2): the changed banner 1
        # first, then 2.
        (67, "after the next start the changed banner 1 slides in at the screen's edge, after the banner the last "
         "start showed", "play", (third, [
             (at(1.6), "navigate @close()", None),
             (at(5.0), "shot {shot}", lambda run, step: shows_colour(changed(step["layout"])["colour"])(run, step))])),
        (67, "banner 2's turn comes after the pause", "play", (third, [
            (at(11.8), "shot {shot}", lambda run, step: all_of(
                shows_colour(step["layout"]["screens"]["tidelink"]["banners"]["2"]),
                shows_colour(changed(step["layout"])["colour"], shown=False))(run, step))])),
    ]


STORY_RUNS = {
    "story": ({"CORVANE_TRACE_SOUND": "1"}, None),
    "new player": ({}, None),
    "new player again": ({}, "after:new player"),
    "chapter 3": ({"CORVANE_TRACE_SOUND": "1"}, "chapter3"),
    "five players": ({}, "five_players"),
    "completed game": ({"CORVANE_TRACE_SOUND": "1"}, "complete"),
    "story from the beach": ({"CORVANE_TRACE_SOUND": "1"}, "beach"),
    "story from the pier": ({"CORVANE_TRACE_SOUND": "1"}, "after:story from the beach"),
    "story restart": ({"CORVANE_TRACE_SOUND": "1"}, "after:story from the pier"),
    "cabin to the beach": ({"CORVANE_TRACE_SOUND": "1"}, None),
    "the beach's path": ({}, "after:story"),
    "beach without the lamp": ({}, "six_players"),
    "the beach's panel and map": ({}, "six_players"),
    "quit mid-wait": ({}, None),
    "quit mid-wait restart": ({}, "after:quit mid-wait"),
    "LANG=de": ({"LANG": "de_DE.UTF-8"}, None),
    "LANG=fr": ({"LANG": "fr_FR.UTF-8"}, None),
    "LANG=it": ({"LANG": "it_IT.UTF-8"}, None),
    "players": ({}, None),
    "tutorial skipped": ({}, None),
    "hog skip key": ({}, None),
    "hint bottle": ({}, None),
    "tutorial skip stored": ({}, None),
    "dragged key": ({}, None),
    "held key": ({}, None),
    "dragged amulet": ({}, "chapter3"),
    "keeper's talk again": ({}, "pier_talk"),
    "keeper's talk kept": ({}, "pier_talk"),
    "the ladder held": ({}, "pier_talk"),
    "the locked telescope": ({}, "platform"),
    "nine in the pool": ({}, "nine_in_pool"),
    "the key into the first free cell": ({}, "two_in_pool"),
    "the journal": ({}, "journal"),
    "the totem ceremony": ({"CORVANE_TRACE_SOUND": "1"}, "totem"),
    "the in-game menu": ({}, "custom_cursor"),
    TIDELINK_RUN: ({"TIDELINK_SERVICE_URL": SERVICE}, "five_players"),
    # The remote site comes with the second start: the first one installs the packaged site alone.
    TIDELINK_RUN + " again": ({"TIDELINK_SERVICE_URL": SERVICE_WITH_SITE}, "after:" + TIDELINK_RUN),
    TIDELINK_RUN + " a third time": ({"TIDELINK_SERVICE_URL": SERVICE_WITH_SITE}, "after:" + TIDELINK_RUN + " again"),
    **{f"the puzzle room: {what}": ({"CORVANE_TRACE_SOUND": "1", "CORVANE_MINIGAME_SEED": str(PUZZLE_SEED)},
                                    PUZZLE_ROOM) for what in PUZZLE_RUNS},
    **{f"the second puzzle room: {what}": ({"CORVANE_TRACE_SOUND": "1",
                                            "CORVANE_MINIGAME_SEED": str(minigames2.ANTENNA_SEED)},
                                           MECH_ROOM) for what in MECH_RUNS},
    **{f"the third puzzle room: {what}": ({"CORVANE_TRACE_SOUND": "1",
                                           "CORVANE_MINIGAME_SEED": str(minigames_room3.STATUE_SEED)}, ROOM3)
       for what in ROOM3_RUNS},
}

STORY_WALK = [(25, f"{name} loads with the game's loader", "scene", name) for name in STORY_SCENES] + [
    (31, "every scene of the game is made, restored and prepared as a player's game starts", "all", None),
    (31, "the projector's close-up holds its movie, video and random sounds where the scene file puts them",
     "media", None),
    (31, "the projector's film plays in its close-up, each end group runs once, a state saved mid-movie resumes "
     "at its frame and one saved after the end plays nothing again", "media play", None)] + [
    (26, f"{name}'s pictures from the pack show its items in place", "draw", name) for name in STORY_SCENES] + [
    # The start scene.
    (37, "Play asks a new player's name, Player1 proposed, and yes starts the start scene", "play", ("story", [
        (at(0.5), "click {x:play} {y:play}", logged(NEW_PLAYER)),
        (at(1.1), "click {x:question_dialog.yes} {y:question_dialog.yes}",
         in_order(NEW_PLAYER, r"^question dialog: answered yes$", r'^New player "Player1" in slot 0$',
                  r'^Play starts on "cabin_2048"$'))])),
    (39, "the in-game board enters the start scene", "play", ("story", [
        (at(1.6), "report", action_started("cabin_2048", "OnEnter"))])),
    (39, "the cabin shows its chest, door and shelf", "play", ("story", [
        (at(2.0), "shot {shot}", shot_of_scene("cabin_2048", ["chest", "door", "shelf"]))])),
    (39, "the board's buttons show 164 px left of their pictures, the cabin entered once", "play", ("story", [
        (at(2.2), "shot {shot}", all_of(shot_of_board(["journal", "menu", "map"]),
                                        logged_times_before_shot(r"^action start cabin_2048 OnEnter$", 1)))])),
    # The tutorial lets a click or a use through only when it is its step's: the chest, the key in
    # the close-up, then the key from the pool on the door. Its rows are tutorial_walk()'s.
    (40, "the chest opens its close-up", "play", ("story", [
        (at(2.5), "click {x:cabin_2048/chest} {y:cabin_2048/chest}", action_done("cabin_2048", "chest.normal_OnClick"))])),
    (42, "the tutorial refuses the door while it asks for the key", "play", ("story", [
        (at(3.8), "click {x:cabin_2048/door} {y:cabin_2048/door}",
         nothing_between(r"^action done cabin_2048 chest\.normal_OnClick$", r"^action start cabin_2048 key\.",
                         r"^action start cabin_2048 door\.closed_OnClick$"))])),
    (38, "the key goes to the pool with journal record 1", "play", ("story", [
        (at(4.2), "click {x:cabin_2048/key} {y:cabin_2048/key}", action_done("cabin_2048", "key.normal_OnClick"))])),
    (41, "the key lingers, then flies along its curve into the pool", "play", ("story", [
        (at(4.2 + 0.3 + 0.25), "shot {shot}", flight_shot("cabin_2048", "key", 0.25))])),
    # The panel shows under the pointer before the key is taken out of it.
    (41, "the key from the pool opens the door", "play", ("story", [
        (at(5.8), "move {x:pool/slot1} {y:pool/slot1}", None)] +
        use_from_pool(at(6.6), "pool/slot1", "cabin_2048/door", action_done("cabin_2048", "key.pool_OnUse01")))),
    (38, "the creaking floor's click ends once its random wait and its end group are over", "play", ("story", [
        (at(10.6), "click {x:cabin_2048/floor} {y:cabin_2048/floor}",
         all_of(in_order(r"^action start cabin_2048 floor\.normal_OnClick$", r"^action done cabin_2048 floor\.normal_OnClick$"),
                logged(r"^action done cabin_2048 OnEnter$")))])),
    (39, "hovering the map button plays its hover frames", "play", ("story", [
        (at(7.6), "move {x:board/map} {y:board/map}", None),
        (at(7.65), "shot {shot}", shot_of_map_frame(0))])),
    (28, "the sparkle leads into the hidden-object list", "play", ("story", [
        (at(11.0), "click {x:cabin_2048/sparkle} {y:cabin_2048/sparkle}",
         action_started("cabin_hog_03_final", "OnEnter"))])),
    (40, "the list's panel flies in: for three seconds the scene is dark but round the panel's place", "play",
     ("story", [(at(12.5), "shot {shot}", hog_spotlight_shot(True)),
                (at(14.3), "shot {shot}", hog_spotlight_shot(False))])),
    (28, "the six finds complete the list and the lamp goes to the pool", "play", ("story", [
        (at(14.5 + 0.3 * i), f"click {{x:cabin_hog_03_final/{item}}} {{y:cabin_hog_03_final/{item}}}", None)
        for i, item in enumerate(["shell", "coin", "feather", "bottle", "rope1", "rope2", "lens"])] + [
        (at(19.2), "report", action_done("cabin_hog_03_final", "cabin_hog_03_final_list1_OnCompleteRomashka"))])),
    # A flight starts from the item's place moved by half its size, and lingers there; its list name
    # is drawn from 8 px below the picture's centre, so the picture is looked at above that.
    (41, "a find lingers a second at its place with its list name", "play", ("story", [
        (at(15.0), "shot {shot}", shot_of(lambda layout: {"size": layout["logical_size"], "rects": {
            "shell lingering": lingering_core(layout, "cabin_hog_03_final", "shell", 6)}}))])),
    # A hidden-object scene sends the lamp in its "pool" state, which is the lit picture.
    (41, "the lamp flies into the pool lit, in its fly state", "play", ("story", [
        (at(19.1), "shot {shot}", shot_of(lambda layout: {"size": layout["logical_size"], "rects": {
            "lamp_fly": {"rect": [934, 649, 20, 20], "colour": [255, 230, 120]}}}))])),
    # The cabin fades in again once the lamp has reached the pool; its rug, darker than the wall,
    # matches the wall at one opacity of the fade.
    (40, "the cabin halfway through its fade-in", "play", ("story", [(at(20.8), "shot {shot}", None)])),
    (40, "the cabin fades in layer by layer, the rug over the wall at the scene's opacity", "play", ("story", [
        (at(21.8), "shot {shot}", faded_layers("the cabin halfway through its fade-in", (290, 600), (320, 600)))])),
    (40, "the open door leads to the beach", "play", ("story", [
        (at(22.0), "click {x:cabin_2048/door} {y:cabin_2048/door}", action_started("beach_right_side", "OnCompleteLoad"))])),
    (39, "the beach is entered once, after its fade-in", "play", ("story", [
        (at(23.3), "report", all_of(logged_times(r"^action start beach_right_side OnEnter$", 1),
                                    in_order(r"^action start beach_right_side OnCompleteLoad$",
                                             r"^action start beach_right_side OnEnter$")))])),
    # Chapter 1, the beach.
    (38, "the artefact goes to the pool and the totem chest appears", "play", ("story", [
        (at(23.5), "click {x:beach_right_side/artefact} {y:beach_right_side/artefact}",
         action_done("beach_right_side", "artefact.normal_OnClick"))])),
    (38, "the crab's click ends after its shake and the shake's end group", "play", ("story", [
        (at(23.8), "click {x:beach_right_side/crab} {y:beach_right_side/crab}",
         in_order(r"^action start beach_right_side crab\.normal_OnClick$",
                  r"^action done beach_right_side crab\.normal_OnClick$"))])),
    # The story's player quits on the beach, where a sample player who goes on from the beach starts.
    (40, "on the beach the store holds the lamp and the artefact in the pool and the cabin's tutorial done",
     "play", ("story", [
        (at(25.0), "key ctrl+q", all_of(
            progress_saved({("Main", "LastScene"): "scene:beach_right_side", ("Main", "Progress"): "0.2",
                            ("Main", "IsTutorialStarted"): "1"}),
            stored_matches("Main", "CurTutor", r"(.+,)?cabin_2048,3(,.+)?"),
            stored_matches("Pools", "1", r"(?s).*cabin_hog_03_final:lamp.*"),
            stored_matches("Pools", "1", r"(?s).*beach_right_side:artefact.*")))])),
    # Played on from that store: the path, which leaves the beach.
    (40, "with the lamp in the pool the path leads on", "play", ("the beach's path", [
        (at(1.0), "click {x:play} {y:play}", action_started("beach_right_side", "OnCompleteLoad")),
        (at(2.0), "click {x:beach_right_side/path} {y:beach_right_side/path}",
         action_done("beach_right_side", "path.normal_OnClick"))])),
    # The cabin's actions one by one, in a run that leaves for the beach and quits there, so that the
    # store holds what the cabin saved.
    (40, "the cabin's welcome group starts and ends, its creak played from the random pair", "play",
     ("cabin to the beach", [
         (at(0.5), "report", None),
         (at(1.1), "click {x:question_dialog.yes} {y:question_dialog.yes}", action_started("cabin_2048", "OnEnter")),
         # This new player goes without the tutorial.
         (at(1.8), "click {x:tutorial_question.no} {y:tutorial_question.no}",
          logged(r"^yes/no question: answered no$")),
         (at(4.8), "report", all_of(in_order(r"^action start cabin_2048 OnEnter$", r"^action done cabin_2048 OnEnter$"),
                                logged(r"^sound play data\.dat/sound/creak_[12]\.ogg$")))])),
    (40, "the welcome shows in the banner across the top, its text white on the shade", "play",
     ("cabin to the beach", [
         (at(2.4), "shot {shot}", all_of(shot_of(banner_shot),
                                         shot_shows_colour(lambda layout: layout["board"]["banner"]["text"],
                                                           (255, 255, 255))))])),
    # The close-up fades in for about half a second.
    (40, "the chest's close-up opens over the scene with the key in it, and closes behind the taken key", "play",
     ("cabin to the beach", [
         (at(5.0), "click {x:cabin_2048/chest} {y:cabin_2048/chest}", action_done("cabin_2048", "chest.normal_OnClick")),
         (at(5.8), "shot {shot}", shot_of_scene("cabin_2048", ["key"])),
         (at(6.0), "click {x:cabin_2048/key} {y:cabin_2048/key}",
          in_order(r"^action start cabin_2048 key\.normal_OnClick$", r"^sound play data\.dat/sound/take_item\.ogg$",
                   r"^action done cabin_2048 key\.normal_OnClick$")),
         (at(7.5), "shot {shot}", shot_of_scene("cabin_2048", ["box"]))])),
    # The panel shows under the pointer before the key is taken out of it.
    (40, "the key from the pool opens the door with its sound", "play", ("cabin to the beach", [
        (at(7.7), "move {x:pool/slot1} {y:pool/slot1}", None)] +
        use_from_pool(at(8.5), "pool/slot1", "cabin_2048/door", all_of(
            action_done("cabin_2048", "key.pool_OnUse01"), logged(r"^sound play data\.dat/sound/door_open\.ogg$"))))),
    (40, "the shelf's actions, each a kind the story has no other use for, start and end", "play",
     ("cabin to the beach", [
         (at(9.3), "click {x:cabin_2048/shelf} {y:cabin_2048/shelf}",
          in_order(r"^action start cabin_2048 shelf\.normal_OnClick$", r"^action done cabin_2048 shelf\.normal_OnClick$"))])),
    (40, "the door leads to the beach, where the store holds the cabin's progress, record and spots", "play",
     ("cabin to the beach", [
         (at(10.0), "click {x:cabin_2048/door} {y:cabin_2048/door}", action_started("beach_right_side", "OnCompleteLoad")),
         (at(12.0), "key ctrl+q", all_of(
             progress_saved({("Main", "LastScene"): "scene:beach_right_side", ("Main", "Progress"): "0.2"}),
             stored_matches("Main", "Map", r"(.+,)?1_2 1(,.+)?"),
             stored_matches("Notebook", "1", r"\d+,[01],[01],1,3"),
             # Medal off; spots 0 and 1 of the shelf cleared.
             stored_matches("Heart", "1", r"0,0,1,1,1")))])),
    # Dora of the six players resumes on the beach without the lamp.
    (40, "without the lamp the path is too dark", "play", ("beach without the lamp", [
        (at(1.0), "click {x:play} {y:play}", action_started("beach_right_side", "OnCompleteLoad")),
        (at(2.0), "click {x:beach_right_side/path} {y:beach_right_side/path}",
         all_of(action_done("beach_right_side", "path.normal_OnClick"),
                logged_times(r"^action start viewing_platform_final ", 0))),
        # The bubble's text slides down over the sea at the top.
        (at(2.3), "shot {shot}", shot_of(lambda layout: {"size": layout["logical_size"], "rects": {
            "too_dark bubble": {"rect": [440, 6, 140, 14], "colour": "not uniform"}}})),
        (at(3.0), "key ctrl+q", progress_saved({("Main", "LastScene"): "scene:beach_right_side"}))])),
    # Dora's panel slides away 4 s after the pointer leaves and comes back on a hover; her map shows the
    # open beach with its gear, the grey place still to come, and takes her back to the cabin, whose map
    # only shows the notice.
    (41, "the hovered panel stands shown", "play", ("the beach's panel and map", [
        (at(1.0), "click {x:play} {y:play}", action_started("beach_right_side", "OnCompleteLoad")),
        (at(1.5), "move {x:pool/slot1} {y:pool/slot1}", None),
        (at(2.5), "shot {shot}", panel_shot(False))])),
    (41, "4 s after the pointer leaves the panel has slid 100 px down, out of sight", "play", ("the beach's panel and map", [
        (at(2.6), "move {x:beach_right_side/crab} {y:beach_right_side/crab}", None),
        (at(6.7), "shot {shot}", panel_shot(True))])),
    (41, "a hover brings the panel back", "play", ("the beach's panel and map", [
        (at(7.0), "move {x:pool/slot1} {y:pool/slot1}", None),
        (at(8.0), "shot {shot}", panel_shot(False))])),
    (41, "the beach's map shows the open places, the grey one and the beach's gear", "play",
     ("the beach's panel and map", [
        (at(8.5), "click {x:board/map} {y:board/map}", None),
        # One picture a frame: a second shot in the same frame would take the first one's place.
        (at(9.4), "shot {shot}", map_shot(["cabin_2048", "beach_right_side", "beach_right_side.gear"],
                                          greys=["chapter_1_3"]))])),
    (41, "a click on the cabin travels there", "play", ("the beach's panel and map", [
        (at(9.6), "click {x:map.cabin_2048} {y:map.cabin_2048}", action_started("cabin_2048", "OnEnter"))])),
    (41, "the cabin's map shows the notice and closes", "play", ("the beach's panel and map", [
        (at(11.5), "click {x:board/map} {y:board/map}", None),
        (at(12.4), "shot {shot}", shot_of(map_notice_shot)),
        (at(12.5), "click {x:map.close} {y:map.close}", None),
        (at(13.5), "key ctrl+q", progress_saved({("Main", "LastScene"): "scene:cabin_2048"}))])),
    # Nina's pool holds nine entries, more than the six cells: the hovered one is drawn larger than
    # the others with its name over it, and the row pans with the pointer to the last entry.
    (41, "with nine entries the hovered cell is larger and the tooltip shows its name", "play",
     ("nine in the pool", [
        (at(1.0), "click {x:play} {y:play}", action_started("beach_right_side", "OnCompleteLoad")),
        (at(1.5), "move {x:pool/slot1} {y:pool/slot1}", None),
        (at(2.5), "shot {shot}", pool_shot(["hovered shell", "shell's name"]))])),
    (41, "the row pans to the ninth entry as the pointer nears the strip's right end", "play",
     ("nine in the pool", [
        (at(3.0), "move {x:pool/slot6} {y:pool/slot6}", None),
        (at(4.5), "shot {shot}", pool_shot(["amulet hovered at the right end"]))])),
    # Felix comes back to the cabin with two entries in the pool: the key he takes from the chest goes
    # into the third place, the first free one, where hovering it names it; the fourth is still free.
    (41, "the key goes into the first free cell", "play", ("the key into the first free cell", [
        (at(1.0), "click {x:play} {y:play}", action_started("cabin_2048", "OnEnter")),
        (at(2.0), "click {x:cabin_2048/chest} {y:cabin_2048/chest}", action_done("cabin_2048", "chest.normal_OnClick")),
        (at(2.8), "click {x:cabin_2048/key} {y:cabin_2048/key}", action_done("cabin_2048", "key.normal_OnClick")),
        (at(4.6), "move {x:pool/slot3} {y:pool/slot3}", None),
        (at(5.4), "shot {shot}", cell_shot("slot3", True)),
        (at(5.6), "move {x:pool/slot4} {y:pool/slot4}", None),
        (at(6.4), "shot {shot}", cell_shot("slot4", False)),
        (at(7.0), "key ctrl+q", stored_matches(
            "Pools", "1", r'(?s)<Pool>\s*<PoolPlace item="pir_hotel_final:amulet" item_state="pool"\s*/>\s*'
                          r'<PoolPlace item="beach_right_side:artefact" item_state="pool"\s*/>\s*'
                          r'<PoolPlace item="cabin_2048:key" item_state="pool"\s*/>\s*</Pool>\s*'))])),
    # Chapter 2: the minigame is won through the skip button, which fills in 10 s of minigame, then the
    # story video plays.
    (38, "the artefact goes into pool 1 and the totem is opened", "play", ("beach without the lamp", [
        (at(2.4), "click {x:beach_right_side/artefact} {y:beach_right_side/artefact}",
         all_of(action_done("beach_right_side", "artefact.normal_OnClick"),
                stored_matches("Pools", "1", r".*beach_right_side:artefact.*"),
                stored_matches("Main", "TotemOpen", "1")))])),
    # The cabin's first creak waits 1 to 3 s after the player comes in: quitting half a second in
    # keeps the time it has left, and a restart plays it out.
    (38, "quitting while the cabin's first creak waits keeps the time it has left", "play", ("quit mid-wait", [
        (at(0.5), "report", None),
        (at(1.1), "click {x:question_dialog.yes} {y:question_dialog.yes}", action_started("cabin_2048", "OnEnter")),
        (at(1.7), "key ctrl+q", all_of(
            progress_saved({("Main", "LastScene"): "scene:cabin_2048"}),
            stored_matches("Scenes", "cabin_2048", r'(?s).*time_stay="(0\.[5-9]|[12](\.\d+)?)\d*".*')))])),
    (38, "a restart resumes the creak, which ends with its time left", "play", ("quit mid-wait restart", [
        (at(1.0), "click {x:play} {y:play}", logged(r"^action done cabin_2048 OnEnter$")),
        (at(5.0), "key ctrl+q", stored_matches("Scenes", "cabin_2048", r'(?s)(?!.*time_stay).*'))])),
    # Greta resumes on the viewing platform, where the telescope's minigame opens locked: its scene
    # takes the close button away, a press where it would stand leaves the minigame open, and the lock
    # is stored with the close-up's state.
    (40, "the telescope's minigame opens locked, without its close button", "play", ("the locked telescope", [
        (at(0.5), "click {x:play} {y:play}", logged(r'^Play starts on "viewing_platform_final"$')),
        (at(1.5), "click {x:viewing_platform_final/telescope} {y:viewing_platform_final/telescope}",
         action_done("viewing_platform_final", "telescope.normal_OnClick")),
        (at(2.5), "shot {shot}", shot_of(view_of("platform_telescope", "locked")))])),
    (40, "a press where the locked close-up's close button would stand leaves it open", "play",
     ("the locked telescope", [
         (at(2.6), "click {x:platform_telescope.close} {y:platform_telescope.close}", None),
         # Well after a closing close-up would have faded out.
         (at(3.6), "shot {shot}", shot_of(view_of("platform_telescope", "locked"))),
         (at(4.0), "key ctrl+q", all_of(
             progress_saved({("Main", "LastScene"): "scene:viewing_platform_final"}),
             stored_matches("Scenes", "viewing_platform_final", r'(?s).*<Field (?=[^>]*name="telescope_mg")(?=[^>]*CloseHidden="1")[^>]*>.*')))])),
    # The story from the beach on: Erik resumes there with what the cabin gave him (the lamp in the pool,
    # record 1), takes the artefact and the lit path to the platform.
    (37, "the story's player resumes on the beach and takes the artefact and the path", "play",
     ("story from the beach", [
         (at(1.0), "click {x:play} {y:play}", logged(r'^Play starts on "beach_right_side"$')),
         (at(3.0), "click {x:beach_right_side/artefact} {y:beach_right_side/artefact}",
          action_done("beach_right_side", "artefact.normal_OnClick")),
         (at(4.5), "click {x:beach_right_side/path} {y:beach_right_side/path}",
          action_done("beach_right_side", "path.normal_OnClick"))])),
    # Chapter 2: the minigame is won through the skip button, which fills in 10 s of minigame, then the
    # story video plays.
    (40, "the telescope opens its minigame", "play", ("story from the beach", [
        (at(6.5), "click {x:viewing_platform_final/telescope} {y:viewing_platform_final/telescope}",
         action_done("viewing_platform_final", "telescope.normal_OnClick"))])),
    (39, "in the minigame restart shows at once, skip only after 10 s", "play", ("story from the beach", [
        (at(7.5), "shot {shot}", all_of(shot_of_board(["restart"]),
                                        not_shown(shot_of_board(["skip"]), "the skip button"))),
        (at(17.5), "shot {shot}", shot_of_board(["restart", "skip"]))])),
    (44, "the won minigame plays the signal video with music and ambient sound silent", "play",
     ("story from the beach", [
         (at(18.0), "click {x:board/skip} {y:board/skip}",
          all_of(action_started("viewing_platform_final", "telescope_mg_OnWin"),
                 in_order(r"^action start viewing_platform_final telescope\.", r"^volume ambient 0$",
                          r"^volume music 0$")))])),
    # The video runs 3 s: a second in, the skip ends it and the pier shows long before its own end.
    (44, "a press on the video's skip caption ends it; its done group starts once", "play", ("story from the beach", [
        (at(19.0), f"click {SKIP_POINT[0]} {SKIP_POINT[1]}",
         logged_times(r"^action start viewing_platform_final \S*OnDone\S*$", 1)),
        (at(19.8), "shot {shot}", shot_of_scene("pir_hotel_final", ["keeper", "totem"]))])),
    # The switch after the video saves nothing of its own: the quit at the pier stores the cluster.
    (44, "the pier is entered on the map's second cluster and the volumes come back", "play", ("story from the beach", [
        # The pier's music starts when the sound system gets to it, at no fixed frame.
        (at(20.5), "report", all_of(in_order(r"^action start viewing_platform_final \S*OnDone\S*$",
                                             r"^ambient start pier$"),
                                    in_order(r"^volume music 0$", r"^volume ambient 0\.\d+$", r"^volume music 0\.\d+$"))),
        (at(21.5), "key ctrl+q", progress_saved({("Main", "LastScene"): "scene:pir_hotel_final",
                                                  ("Main", "MapCurCluster"): "2", ("Main", "Progress"): "0.6"}))])),
    # Chapter 3, the pier hotel, resumed after the quit there.
    (43, "the artefact lights the totem's sun and the amulet takes its place", "play", ("story from the pier", [
        (at(1.0), "click {x:play} {y:play}", logged(r'^Play starts on "pir_hotel_final"$')),
        # The pointer over the panel first, so that it stands shown.
        (at(2.5), "move {x:pool/slot2} {y:pool/slot2}", None)] +
        use_from_pool(at(3.0), "pool/slot2", "pir_hotel_final/totem",
                      action_done("beach_right_side", "artefact.pool_OnUse00")) + [
        (at(4.5), "click {x:pir_hotel_final/totem.lit} {y:pir_hotel_final/totem.lit}",
         action_done("pir_hotel_final", "totem.lit_OnClick"))])),
    # The panel still stands up after the use at the totem.
    (43, "the lit totem keeps its body, the carried amulet is drawn in its cell, not at the pier", "play",
     ("story from the pier", [(at(6.0), "shot {shot}", all_of(
         lit_totem_shot(), pool_cells_shot({"slot1": ("cabin_hog_03_final", "lamp"),
                                            "slot2": ("pir_hotel_final", "amulet")})))])),
    (42, "the amulet opens the keeper's dialogue with the way", "play", ("story from the pier", [
        (at(6.5), "move {x:pool/slot2} {y:pool/slot2}", None)] +
        use_from_pool(at(7.0), "pool/slot2", "pir_hotel_final/keeper",
                      action_done("pir_hotel_final", "amulet.pool_OnUse00")))),
    # The amulet stays in hand after its use; a press where it fits nothing puts it back.
    # The traces of sounds, music, the menu and the question dialog, one line each.
    (40, "no empty line follows a traced line", "play", ("story from the pier", [(None, None, no_empty_line_after(
        r"^(sound play|music play|music stop|ambient|volume|main menu:|question dialog:|about screen:)"))])),
    (40, "the ladder hangs from the hook and leads to the jungle", "play", ("story from the pier", [
        (at(10.0), "click {x:pir_hotel_final/hook} {y:pir_hotel_final/hook}", None)] +
        carry(at(11.0), "pir_hotel_final/ladder", "pir_hotel_final/hook",
              action_done("pir_hotel_final", "ladder.normal_OnClick_00_OnDrop")) + [
        (at(13.0), "click {x:pir_hotel_final/ladder.hung} {y:pir_hotel_final/ladder.hung}",
         action_started("jungle_03_fin", "OnEnter"))])),
    # Chapter 4, the ending: 2 s after the jungle's entry the credits, which a press takes back to the menu.
    (44, "the ending completes the game and the credits go back to the menu", "play", ("story from the pier", [
        (at(16.5), "click 683 100", in_order(r"^action start jungle_03_fin OnEnter$", r"^about screen: ",
                                                      r"^main menu: shown$")),
        (at(18.0), "key ctrl+q", all_of(
            progress_saved({("Main", "IsGameComplete"): "1", ("Main", "Progress"): "1", ("Main", "Parts"): "1"}),
            # The six journal records in story order, each with its pages.
            stored_matches("Notebook", "1", r"\d+,[01],[01],1,3,2,2,3,2,4,2,5,2,6,2")))])),
    # The first Play after the restart resumes the jungle, where the story flow finds the game complete;
    # its yes goes back to the menu, and the next Play asks at once.
    (44, "progress survives a restart and the next Play asks GameComplete", "play", ("story restart", [
        (at(1.0), "click {x:play} {y:play}",
         in_order(r'^Play starts on "jungle_03_fin"$', r"^The player's game is complete: the story flow asks GameComplete$")),
        (at(2.6), "click {x:question_dialog.yes} {y:question_dialog.yes}", logged_times(r"^main menu: shown$", 2)),
        (at(4.5), "click {x:play} {y:play}", in_order(r"^main menu: Play$", r"^main menu: shown$", r"^main menu: Play$",
                                                     r"^question GameComplete$")),
        (at(6.5), "key ctrl+q", progress_saved({("Main", "LastScene"): "scene:jungle_03_fin",
                                                ("Main", "IsGameComplete"): "1"}))])),
    # Starting and resuming play. A new player quits on the start scene and resumes there.
    (37, "a new player's game is saved on the start scene", "play", ("new player", [
        (at(0.5), "click {x:play} {y:play}", None),
        (at(1.1), "click {x:question_dialog.yes} {y:question_dialog.yes}", logged(r'^Play starts on "cabin_2048"$')),
        (at(2.0), "key ctrl+q", all_of(exits_with(0), current_player("Player1"), progress_saved({})))])),
    (37, "after a restart Play resumes on the start scene without a question", "play", ("new player again", [
        (at(0.5), "click {x:play} {y:play}", all_of(logged(r'^Play starts on "cabin_2048"$'),
                                                   logged_times(NEW_PLAYER, 0))),
        (at(1.5), "key ctrl+q", current_player("Player1"))])),
    # Bruno of chapter 3: the pier hotel with the chapter's music, the amulet in the pool and the ladder
    # held; the pool and the totem go back to the store as they came.
    (37, "chapter 3 resumes on the pier hotel with its music", "play", ("chapter 3", [
        (at(0.5), "click {x:play} {y:play}",
         in_order(r'^Play starts on "pir_hotel_final"$', r"^music play data\.dat/music/cluster3_1\.ogg$"))])),
    (37, "the pool with its pending drag survives the restart", "play", ("chapter 3", [
        (at(2.0), "key ctrl+q", all_of(exits_with(0), stored_as_sample("chapter3", "Pools", "1")))])),
    # The in-game board starts the story flow, which loads the player's scenes and with them the totem.
    (39, "the totem record survives the restart", "play", ("chapter 3", [
        (at(2.0), None, all_of(stored_matches("Main", "Totem", r"1,0,0,0,0,0,0,0,0,0"),
                               stored_matches("Main", "TotemOpen", "1")))])),
    # Five players and none chosen: Play asks nothing.
    (37, "with five used slots Play shows nothing", "play", ("five players", [
        (at(0.5), "click {x:play} {y:play}", None),
        (at(1.5), "key ctrl+q", all_of(logged(r"^main menu: Play$"), logged_times(r"^question ", 0),
                                       logged_times(r"^Play starts on ", 0)))])),
    # Languages: German and French texts, and Italian, which the demo does not ship, falls back to English.
    (35, "LANG=de shows the German texts", "play", ("LANG=de", [
        (at(1.0), "key ctrl+q", logged(r"^Language file res/de_lang\.xml$"))])),
    (35, "LANG=fr shows the French texts", "play", ("LANG=fr", [
        (at(1.0), "key ctrl+q", logged(r"^Language file res/fr_lang\.xml$"))])),
    # The main menu's logo in the player's language, English where the picture set has none.
    (53, "LANG=de shows the German logo", "play", ("LANG=de", [
        (at(0.9), "shot {shot}", shot_of(view_of("main_menu", "german")))])),
    (53, "LANG=fr shows the English logo", "play", ("LANG=fr", [
        (at(0.9), "shot {shot}", shot_of(view_of("main_menu", "english")))])),
    # From an empty store: the menu's first frame asks a name, and the answer starts the new player's game;
    # the in-game menu, which saves, leads back to the menu, which greets Ann.
    (53, "the menu's first frame asks a name, centred from its back", "play", ("players", [
        (at(1.0), "shot {shot}", all_of(logged(NEW_PLAYER), shot_of(view_of("question_dialog", "normal"))))])),
    (53, "Ann typed over Player1 is the new player, and her game starts", "play", ("players", [
        *[(t, command, check) for _, t, command, check in erase_and_type(1.1, len("Player1"), "Ann")],
        (at(1.8), "click {x:question_dialog.yes} {y:question_dialog.yes}",
         in_order(r'^New player "Ann" in slot 0$', r'^Play starts on "cabin_2048"$')),
        (at(2.5), "click {x:tutorial_question.no} {y:tutorial_question.no}", logged(r"^yes/no question: answered no$"))])),
    (53, "back in the menu through the in-game menu, Ann's game on disk and Ann greeted", "play", ("players", [
        (at(6.0), "click {x:board/menu} {y:board/menu}", logged(r"^in-game menu: shown$")),
        (at(6.5), "click {x:game_menu.menu} {y:game_menu.menu}", None),
        (at(PLAYERS_MENU), "click {x:question_dialog.yes} {y:question_dialog.yes}",
         in_order(r"^in-game menu: shown$", ANSWERED + "yes$", r'^main menu: welcomes "Ann"$', r"^main menu: shown$")),
        # Saved by the way back; the players dialog below saves again.
        (at(PLAYERS_MENU + 1.0), *saved_then(all_of(
            players_on_disk(["Ann"]), current_player("Ann"), stored_matches("Main", "LastScene", r"scene:cabin_2048.*"))))])),
    # Ann's menu: no question; the splashes; the credits; exit, no; then the players dialog creates Bob
    # (selected at once), deletes him (Ann again) and renames Ann to Cleo, whose game close keeps.
    (53, "a player's menu asks nothing and after 6.2 s the splashes show on the water", "play", ("players", [
        (at(PLAYERS_MENU + 6.5), "shot {shot}", all_of(
            nothing_between(r'^main menu: welcomes "Ann"$', r"^players dialog: shown$", NEW_PLAYER),
            shot_of(water_splashes)))])),
    (53, "bonus shows the credits, climbing 50 px in a second, and a press goes back to the menu", "play",
     ("players", [
         (at(PLAYERS_MENU + 6.8), "click {x:bonus} {y:bonus}", in_order(r"^main menu: Credits$", r"^about screen: ")),
         (at(PLAYERS_MENU + 7.8), "shot {shot}", shot_of(credits_climbed(1.0))),
         (at(PLAYERS_MENU + 8.3), "click {x:credits.any} {y:credits.any}",
          in_order(r"^main menu: Credits$", r"^about screen: back to the main menu$", r"^main menu: shown$"))])),
    (53, "exit, then no, leaves the menu usable", "play", ("players", [
        (at(PLAYERS_MENU + 9.0), "click {x:exit} {y:exit}", logged(r"^main menu: Exit$")),
        (at(PLAYERS_MENU + 9.7), "click {x:question_dialog.no} {y:question_dialog.no}", logged(r"^exit dialog: no$")),
        (at(PLAYERS_MENU + 10.4), "click {x:welcome} {y:welcome}", logged(r"^players dialog: shown$"))])),
    (53, "the players dialog creates, deletes and renames, and close keeps Cleo's game", "play", ("players", [
        (at(PLAYERS_MENU + 11.1), "click {x:profiles.create} {y:profiles.create}",
         nothing_between(r"^players dialog: shown$", r"^question CreatePlayer$", r"^question ")),
        *[(t, command, check) for _, t, command, check in
          erase_and_type(PLAYERS_MENU + 11.8, len("Player2"), "Bob")],
        (at(PLAYERS_MENU + 12.6), "click {x:question_dialog.yes} {y:question_dialog.yes}",
         logged(r'^players dialog: new player "Bob" in slot 1$')),
        (at(PLAYERS_MENU + 13.3), "click {x:profiles.delete} {y:profiles.delete}", logged(r"^question DeletePlayer$")),
        (at(PLAYERS_MENU + 14.0), "click {x:question_dialog.yes} {y:question_dialog.yes}",
         logged(r'^players dialog: player "Bob" deleted$')),
        (at(PLAYERS_MENU + 14.7), "click {x:profiles.rename} {y:profiles.rename}", logged(r"^question RenamePlayer$")),
        *[(t, command, check) for _, t, command, check in erase_and_type(PLAYERS_MENU + 15.4, len("Ann"), "Cleo")],
        (at(PLAYERS_MENU + 16.1), "click {x:question_dialog.yes} {y:question_dialog.yes}",
         logged(r'^players dialog: player renamed "Cleo"$')),
        (at(PLAYERS_MENU + 16.8), "click {x:profiles.close} {y:profiles.close}",
         logged(r'^players dialog: "Cleo" plays on '))])),
    (53, "the run ends in the menu with exit, yes: status 0, Cleo's game whole on disk", "play", ("players", [
        (at(PLAYERS_MENU + 17.5), "click {x:exit} {y:exit}", logged_times(r"^main menu: Exit$", 2)),
        (at(PLAYERS_MENU + 18.2), "click {x:question_dialog.yes} {y:question_dialog.yes}",
         all_of(logged(r"^exit dialog: yes, the game ends$"), exits_with(0), store_is_whole,
                players_on_disk(["Cleo"]), stored_matches("Main", "LastScene", r"scene:cabin_2048.*")))])),
    (35, "LANG=it has no file and falls back to English", "play", ("LANG=it", [
        (at(1.0), "key ctrl+q", logged(r"^Language file res/en_lang\.xml$"))])),
] + question_dialog_walk(at(1.0)) + tutorial_walk() + extra_walk() + book_walk() + story_text_walk() + outline_walk() + \
    puzzle_room_walk() + mech_room_walk() + puzzle_room3_walk() + in_game_menu_walk() + tidelink_walk()


def overlaps(a, b):
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


def main_field_drawing(scene):
    """What the open main field of a scene shows at its start: the pictures in drawing order (layers of
    the field that are drawn: no "_hide" name, no hidden state layer) and the item rectangles no later
    picture covers."""
    shown = [l for l in scene["layers"] if l["field"] == "main" and "hide" not in l["flags"].split(",")]
    hidden = {l[0] for item in scene["items"].values() for s, state in item["states"].items()
              for l in state["layers"] if "hidden" in l[3].split(",")}
    shown = sorted((l for l in shown if l["name"] not in hidden), key=lambda l: l["z"])
    order = [l["name"] for l in shown]
    rects = {}
    for item, mark in scene["rects"].items():
        layer = next((l for l in shown if l["rect"][0] + 4 == mark["rect"][0] and l["rect"][1] + 4 == mark["rect"][1]
                      and l["rect"][2] - 8 == mark["rect"][2]), None)
        if layer is None:
            continue
        later = shown[order.index(layer["name"]) + 1:]
        if not any(overlaps(mark["rect"], l["rect"]) for l in later):
            rects[item] = mark
    return [f"{scene['picture_set']}/{l['name']}.png@{l['rect'][0]},{l['rect'][1]}" for l in shown], rects


def draw_problems(args, layout, name, work):
    """The scene's main field drawn from the pack's pictures with cvshot, against its item rectangles."""
    pictures, rects = main_field_drawing(layout["scenes"][name])
    if not rects:
        return ["no item rectangle left to check"]
    png = os.path.join(work, f"{name}_drawn.png")
    sw, sh = layout["logical_size"]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    # From the bundle's folder, so that the pictures are read from the pack as the game reads them.
    done = subprocess.run([os.path.abspath(args.cvshot), png, str(sw), str(sh), *pictures], cwd=args.resources, env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=RUN_SECONDS)
    if done.returncode != 0:
        return [f"cvshot exit {done.returncode}: {done.stdout.decode(errors='replace').strip()}"]
    problems = check_picture(png, {"size": [sw, sh], "rects": rects}, [0, 0, sw, sh])
    if not problems:
        os.remove(png)
    return problems


def cvscene_run(cvscene, resources, *args):
    env = dict(os.environ)
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    return subprocess.run([cvscene, os.path.join(resources, "data.dat.dat"), *args], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=RUN_SECONDS)


def all_scenes_problems(args, layout):
    """cvscene --all: one line per configured scene, in the configuration's order, and no error line."""
    done = cvscene_run(args.cvscene, args.resources, "--all")
    out, err = done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")
    problems = [f"cvscene --all exit {done.returncode}"] if done.returncode else []
    problems += [f"logged: {line}" for line in err.splitlines() if "error" in line.lower() or "not loaded" in line]
    names = [line.split()[1] for line in out.splitlines() if line.startswith("scene ")]
    want = STORY_SCENES + [layout["media"]["scene"], PUZZLE_ROOM, MECH_ROOM, ROOM3]
    if names != want:
        problems.append(f"scenes {names}, configured {want}")
    problems += [f"not prepared: {line}" for line in out.splitlines() if " error " in line]
    if not any(int(re.search(r"hint_ids=(\d+)", line)[1]) for line in out.splitlines() if "hint_ids=" in line):
        problems.append("no hint ids generated although GenerateHintIds/Game is 1")
    return problems


def media_problems(args, layout):
    """The projector's state with the three media layers, as the loader reads it from the pack."""
    media = layout["media"]
    done = cvscene_run(args.cvscene, args.resources, media["scene"])
    out = done.stdout.decode(errors="replace")
    if done.returncode:
        return [f"cvscene exit {done.returncode}: {done.stderr.decode(errors='replace').strip()}"]
    kinds = {}
    for line in out.splitlines():
        m = re.fullmatch(r"    slayer (\S+) z=(-?\d+) at=(-?[\d.]+),(-?[\d.]+) flags=(\S+) kind=(\w+)", line)
        if m and m[6] in ("movie", "video", "soundrnd"):
            kinds[m[6]] = (m[1], float(m[3]), float(m[4]), m[5].split(","))
    want = {"movie": (os.path.basename(media["movie"]["file"])[:-4], 0.0, 0.0),
            "video": (os.path.basename(media["video"]["file"]), *map(float, media["video"]["at"])),
            "soundrnd": (media["random_sounds"][0], 0.0, 0.0)}
    problems = [f"{k}: layout {w}, loaded {kinds.get(k, ('none',))[:3]}" for k, w in want.items()
                if kinds.get(k, ())[:3] != w]
    if "movie" in kinds and not {"fx", "disabled"} <= set(kinds["movie"][3]):
        problems.append(f"the movie takes clicks: flags {kinds['movie'][3]}")
    return problems


def media_play_problems(args, layout, work):
    """The projector's film played in its close-up through cvscene, its state "play" restored (which
    shows the movie and the video): the movie's cards around the screen's centre, the video's frames
    in its rectangle, each end group once; a state saved mid-movie resumes at its frame, one saved
    after the end plays nothing again."""
    media = layout["media"]
    movie, video, scene = media["movie"], media["video"], media["scene"]
    env = dict(os.environ, CORVANE_TRACE_ACTIONS="1")
    env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
    path = lambda name: os.path.join(work, name)  # noqa: E731

    def run(restore, seconds, shots=(), state=None):
        # A picture is always drawn: without a renderer the movie has nothing to load its cards into.
        script = "; ".join(f"{t:g} shot {path(name)}" for t, name in shots or [(seconds - 0.1, "media_last.png")])
        options = ["--restore", restore, "--frames", str(int(seconds * 60)), "--script", script]
        done = subprocess.run([args.cvscene, os.path.join(args.resources, "data.dat.dat"), scene, *options,
                               *(["--state", state] if state else [])], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=RUN_SECONDS)
        return done.returncode, done.stderr.decode(errors="replace").splitlines()

    def ends(lines, key):
        return sum(1 for line in lines if line.endswith(f"action start {scene} {media[key]['end_group']}"))

    play = path("media_play.xml")
    with open(play, "w") as f:
        f.write(f'<Scene draw_fields="{media["closeup"]}"><Item name="{media["item"]}" state="{media["state"]}"/></Scene>')
    problems = []
    # Two video frames a fifth of a second apart, once the close-up has faded in.
    t1, t2 = 0.8, 1.0
    code, lines = run(play, movie["seconds"] + 0.7, [(0.3, "media_movie.png"), (t1, "media_v1.png"),
                                                     (t2, "media_v2.png")], path("media_end.xml"))
    if code:
        return [f"cvscene exit {code}: {lines[-3:]}"]
    ox, oy = movie["origin"]
    for card in movie["cards"]:
        w, h = card["size"]
        at = (int(ox + card["x"] + w / 2), int(oy + h / 2))
        seen = colour_at(path("media_movie.png"), *at)
        if not near(seen, card["colour"]):
            problems.append(f"movie: card {card['mesh']} at {at} shows {seen}, {card['colour']} expected")
    x, y = video["at"]
    w, h = (int(s * k) for s, k in zip(video["size"], video["scale"]))
    inside = [(x + i, y + j) for i in (2, w // 2, w - 3) for j in (2, h // 2, h - 3)]
    outside = [(x - 3, y + h // 2), (x + w + 2, y + h // 2), (x + w // 2, y - 3), (x + w // 2, y + h + 2)]
    frames = []
    for shot in ("media_v1.png", "media_v2.png"):
        ins = {tuple(colour_at(path(shot), *p)) for p in inside}
        outs = [colour_at(path(shot), *p) for p in outside]
        if len(ins) != 1 or any(near(o, next(iter(ins))) for o in outs):
            problems.append(f"video: {shot} shows {ins} inside its rectangle and {outs} around it")
        frames.append(ins)
    if frames[0] == frames[1]:
        problems.append(f"video: the same picture {frames[0]} at {t1:g} s and {t2:g} s")
    for key in ("movie", "video"):
        if ends(lines, key) != 1:
            problems.append(f"{key}: its end group ran {ends(lines, key)} times in the whole film")

    # Saved half a second in: a fresh run ends the movie in the rest of its time, a replay from its
    # start would not have ended yet.
    mid = path("media_mid.xml")
    run(play, 0.5, state=mid)
    rest = movie["seconds"] - 0.5 + 0.3
    for restore, want in ((mid, 1), (play, 0)):
        code, lines = run(restore, rest)
        if code or ends(lines, "movie") != want:
            problems.append(f"movie: restored from {os.path.basename(restore)}, {ends(lines, 'movie')} ends in "
                            f"{rest:g} s, {want} expected")
    code, lines = run(path("media_end.xml"), movie["seconds"] + 0.7)
    if code or ends(lines, "movie") or ends(lines, "video"):
        problems.append(f"a state saved after the end played again: {lines}")
    return problems


def unknown_points(layout):
    """Points the story walk's commands name that the layout lacks: a wrong name in a scene it has is a
    fault; a point of a screen it does not have yet waits for the issue that draws that screen."""
    wrong, waiting = [], {}
    for issue, stage, kind, what in STORY_WALK:
        if kind != "play":
            continue
        for _, command, _ in what[1]:
            for name in re.findall(r"\{x:([\w/.]+)\}", command or ""):
                scene, slash, point = name.rpartition("/")
                if slash and scene == "board":
                    known = point in board_points(layout)
                elif slash and scene == "pool" and "pool" in layout:
                    known = point in layout["pool"]["points"]
                elif slash and scene in layout["scenes"]:
                    known = point in layout["scenes"][scene].get("points", {})
                elif slash:
                    waiting.setdefault(issue, set()).add(name)
                    continue
                else:
                    screen, _, point = name.rpartition(".")
                    known = point in layout["screens"].get(screen or "main_menu", {}).get("points", {})
                if not known:
                    wrong.append(f"{stage}: no layout point {name}")
    return wrong, waiting


STORY_WORKERS = 4
_STORY_CHAINS = None


def story_chains(runs):
    """The runs in chains: a run that starts from the store another run left ("after:<run>") plays
    after that run, in its chain; every other run starts a chain of its own."""
    chains, previous = [], None
    for name in runs:
        store = STORY_RUNS[name][1]
        after = store[len("after:"):] if store and store.startswith("after:") else None
        # "kept": the store of the run before in the table
        after = previous if store == "kept" else after
        previous = name
        chain = next((c for c in chains if after in c), None) if after else None
        if after and chain is None:
            print(f"story: {name} starts from the store of {after}, which does not run; it starts empty")
        if chain is None:
            chains.append([name])
        else:
            chain.append(name)
    return chains


def play_chain(index):
    """Plays one chain of runs (in a worker process) and gives back what it printed and its results."""
    import contextlib
    import io
    args, layout, work, runs, chains = _STORY_CHAINS
    chain_work = os.path.join(work, re.sub(r"\W+", "_", chains[index][0]))
    os.makedirs(chain_work, exist_ok=True)
    out, passed = io.StringIO(), []
    with contextlib.redirect_stdout(out):
        for name in chains[index]:
            table = runs[name]
            env, store = STORY_RUNS[name]
            # A run whose quitting row waits for a later issue ends a second after its last step.
            if not any(command and "ctrl+q" in command for _, _, command, _ in table):
                table.append(("the run ends", max(step[1] or 0 for step in table) + 1.0, "key ctrl+q", exits_with(0)))
            if store is not None and store != "kept" and not store.startswith("after:"):
                seed_player_store(args, chain_work, store)
            passed.append(play_run(args, layout, chain_work, name, "1920x1080", [171, 0, 1024, 768],
                                   sorted(table, key=lambda step: step[1] or 0), False, env, store is not None))
    return out.getvalue(), passed


def command_story(args):
    with open(args.layout) as f:
        layout = json.load(f)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    wrong, waiting = unknown_points(layout)
    for problem in wrong:
        print(f"story: FAIL {problem}")
    for issue, names in sorted(waiting.items()):
        print(f"story: issue {issue} adds the layout points {', '.join(sorted(names))}")
    skipped, results, runs = {}, [not wrong], {}
    only = set(args.runs.split(",")) if args.runs else None
    for issue, stage, kind, what in STORY_WALK:
        if only is not None and (kind != "play" or what[0] not in only):
            continue
        if issue not in BUILT and not args.every_issue:
            skipped[issue] = skipped.get(issue, 0) + 1
            print(f"story: skip (issue {issue}) {stage}")
            continue
        if kind in ("all", "media", "media play"):
            problems = all_scenes_problems(args, layout) if kind == "all" else media_problems(args, layout) \
                if kind == "media" else media_play_problems(args, layout, work)
            print(f"story: {'FAIL' if problems else 'ok  '} {stage}")
            for p in problems:
                print(f"    {p}")
            results.append(not problems)
        elif kind == "hint":
            problems = hint_problems(args, layout, work, *what)
            print(f"story: {'FAIL' if problems else 'ok  '} {stage}")
            for p in problems:
                print(f"    {p}")
            results.append(not problems)
        elif kind in ("scene", "draw"):
            problems = scene_problems(args.cvscene, args.resources, what, layout["scenes"][what]) \
                if kind == "scene" else draw_problems(args, layout, what, work)
            print(f"story: {'FAIL' if problems else 'ok  '} {stage}")
            for p in problems:
                print(f"    {p}")
            results.append(not problems)
        else:
            name, steps = what
            runs.setdefault(name, []).extend((stage, t, command, check) for t, command, check in steps)
    chains = story_chains(runs)
    TIDELINK_FOLDERS.update(resources=os.path.abspath(args.resources), remote=os.path.join(
        os.path.dirname(os.path.abspath(args.layout)), layout["screens"]["tidelink"]["remote"]["folder"]))
    global SHEET_FOLDER
    SHEET_FOLDER = os.path.join(work, "sheet")
    shutil.rmtree(SHEET_FOLDER, ignore_errors=True)
    global _STORY_CHAINS
    _STORY_CHAINS = (args, layout, work, runs, chains)
    # Each chain of runs plays on its own displays and in its own folder, beside the others.
    with multiprocessing.get_context("fork").Pool(min(STORY_WORKERS, len(chains)) or 1) as pool:
        for text, passed in pool.map(play_chain, range(len(chains))):
            print(text, end="")
            results.extend(passed)
    sheet = write_contact_sheet(SHEET_FOLDER, os.path.join(work, "contact_sheet.png"))
    if sheet:
        print(f"story: the contact sheet of its screenshots is {sheet}")
    if only is not None:
        return 0 if all(results) else 1
    ran = len(STORY_WALK) - sum(skipped.values())
    print(f"story: {ran} of {len(STORY_WALK)} rows ran, {sum(skipped.values())} skipped: " +
          ", ".join(f"issue {i}: {n}" for i, n in sorted(skipped.items())))
    return 0 if all(results) else 1


SCREENSHOT_SIZE = (512, 384)


def command_screenshot(args):
    """A new player in the cabin without the tutorial, a shot of the logical picture, scaled down into
    the given file."""
    from PIL import Image
    with open(args.layout) as f:
        layout = json.load(f)
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    picture = [171, 0, 1024, 768]
    shot = os.path.join(work, "screenshot_full.png")
    table = [(t, command) for _, t, command, _ in new_player()] + [(at(3.5), "shot {shot}"), (at(4.0), "key ctrl+q")]
    script = "; ".join(f"{t:g} {script_command(c, layout, picture, shot)}" for t, c in table)
    run = play(args.game, args.xvfb, script, work, "1920x1080")
    if not os.path.exists(shot):
        print("screenshot: the game wrote no picture:\n" + run.output[-2000:])
        return 1
    index = next((i for i, l in enumerate(run.lines) if l.startswith(f"appkit: shot {shot} ")), None)
    x, y, w, h = (run.layout_before(index) if index is not None else None) or picture
    with Image.open(shot) as image:
        image.crop((x, y, x + w, y + h)).convert("RGB").resize(SCREENSHOT_SIZE).save(args.out, optimize=True)
    print(f"screenshot: {args.out}")
    return 0


# The longest a busy process of --load lives, should the runner itself be killed before it stops them.
LOAD_SECONDS = 3 * 3600


def start_load(count):
    """count busy processes, one plain busy loop each, so that a walk can show its verdict does not
    depend on how busy the machine is; stop_load ends them."""
    return [subprocess.Popen(["timeout", str(LOAD_SECONDS), "sh", "-c", "while :; do :; done"],
                             stdin=subprocess.DEVNULL, start_new_session=True) for _ in range(count)]


def stop_load(processes):
    for process in processes:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--load", type=int, default=0, metavar="N",
                        help="N busy processes beside the runs while they play, stopped at the end")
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
    scenes = sub.add_parser("scenes")
    scenes.add_argument("--cvscene", required=True)
    scenes.add_argument("--layout", required=True)
    scenes.add_argument("--resources", required=True)
    scenes.add_argument("--work", required=True)
    story = sub.add_parser("story")
    story.add_argument("--game", required=True)
    story.add_argument("--xvfb", required=True)
    story.add_argument("--cvscene", required=True)
    story.add_argument("--cvshot", required=True)
    story.add_argument("--layout", required=True)
    story.add_argument("--resources", required=True)
    story.add_argument("--work", required=True)
    story.add_argument("--runs", help="play only these runs (comma-separated names), no other row")
    story.add_argument("--every-issue", action="store_true", help="run the rows of issues not in BUILT too")
    closeups = sub.add_parser("closeups")
    closeups.add_argument("--cvscene", required=True)
    closeups.add_argument("--layout", required=True)
    closeups.add_argument("--resources", required=True)
    closeups.add_argument("--work", required=True)
    screenshot = sub.add_parser("screenshot")
    for option in ("--game", "--xvfb", "--layout", "--work", "--out"):
        screenshot.add_argument(option, required=True)
    args = parser.parse_args()
    if args.load < 0:
        parser.error("--load takes a count of processes, 0 or more")
    load = start_load(args.load)
    try:
        return {"run": command_run, "proof": command_proof, "scenes": command_scenes, "story": command_story,
                "closeups": command_closeups, "screenshot": command_screenshot}[args.command](args)
    finally:
        stop_load(load)
        if load:
            print(f"playthrough: {len(load)} busy processes stopped; load average {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    sys.exit(main())
