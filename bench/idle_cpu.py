#!/usr/bin/env python3
"""The real game's idle cost beside plain SDL2 programs, in one run on one virtual X server.

    bench/idle_cpu.py --build BUILD_DIR [--repeats N] [--seconds S]

Each repetition runs, one after another on the same Xvfb (1920 x 1080, no window manager):
  clear    corvane_sdl_idle_peer clear: a 1366 x 768 window cleared and presented at 60 Hz
  quad     corvane_sdl_idle_peer quad: the same with one 1024 x 768 textured quad a frame
  landing  the game on its first menu, the cross-promotion landing page open over it (the library
           shows it on the first menu of a run), real time, no script
  menu     the same game idle on its main menu once a click on the page's link has closed it
  hidden   the same game right after, its window unmapped (what a minimised window is to X)
and measures the CPU time of each process (user + system, from /proc) over S seconds, after the
program has settled. The game prints its frame figures (CORVANE_FRAME_STATS): frames presented and
game time over the same window. Reported: min / median / max over the repetitions of each figure
and of the same-run ratios menu / quad and menu / clear. Only same-run ratios count on a machine
that other work shares.

Targets: menu at most 1.0 x quad; hidden at most 2 % of a core; at most 61 presented frames a
second; 10 s of wall time give 10 +- 0.2 s of game time.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

TICK = os.sysconf("SC_CLK_TCK")
MENU_AT = 14.0  # seconds of wall time after the start by which the menu has faded in
# The landing page's "Play" link (the demo's landing.html, WebKit's default style) in the client.
LANDING_LINK = (23, 88)
STATS_EVERY = 2.0  # seconds of wall time per frame figures line of the game


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime, stime


def start_xvfb(work):
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("idle_cpu: the X server did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def measure(pid, seconds):
    before, start = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / (time.monotonic() - start)


def stop(process, timeout=20):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        out, _ = process.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        out, _ = process.communicate()
    return out.decode("utf-8", "replace")


def frame_lines(text):
    return [dict((k, float(v)) for k, v in re.findall(r"(\w+)=([\d.]+)", line))
            for line in text.splitlines() if line.startswith("frames: ")]


def run_peer(build, env, mode, settle, seconds):
    peer = subprocess.Popen([os.path.join(build, "bench", "corvane_sdl_idle_peer"), mode], env=env,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    time.sleep(settle)
    cpu = measure(peer.pid, seconds)
    stop(peer)
    return cpu


def game_window(env, pid):
    for _ in range(100):
        found = subprocess.run(["xdotool", "search", "--pid", str(pid)], env=env, capture_output=True, text=True)
        ids = found.stdout.split()
        if ids:
            # The game's own window: SDL connects to the server before GTK does (the web pages'
            # window), and the server gives each connection its ids in a range above the last.
            return min(ids, key=int)
        time.sleep(0.1)
    return None


def run_game(build, env, work, seconds):
    game = os.path.join(build, "Corvane.app", "Contents", "MacOS", "Corvane")
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    genv = dict(env, SDL_AUDIODRIVER="dummy", XDG_DATA_HOME=data, XDG_CACHE_HOME=os.path.join(work, "cache"),
                CORVANE_FRAME_STATS=str(STATS_EVERY))
    genv.pop("CORVANE_APPKIT_SCRIPT", None)
    process = subprocess.Popen([game], env=genv, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    started = time.monotonic()
    arrived = []  # (arrival, output line)

    def read():
        for raw in process.stdout:
            arrived.append((time.monotonic(), raw.decode("utf-8", "replace")))

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    time.sleep(MENU_AT)
    landing = measure(process.pid, seconds)
    window = game_window(env, process.pid)
    closed = False
    if window:
        place = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env, capture_output=True,
                               text=True).stdout
        at = dict(line.split("=", 1) for line in place.split() if "=" in line)
        x, y = int(at.get("X", 0)) + LANDING_LINK[0], int(at.get("Y", 0)) + LANDING_LINK[1]
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=False)
        for _ in range(50):
            if any("landing(false)" in line for _, line in arrived):
                closed = True
                break
            time.sleep(0.1)
        if not closed:
            sys.stderr.write("idle_cpu: the landing page did not close; the menu is measured under it\n")
        time.sleep(1.0)
    idle_from = time.monotonic()
    menu = measure(process.pid, seconds)
    idle_to = time.monotonic()
    hidden = None
    if window:
        subprocess.run(["xdotool", "windowunmap", window], env=env, check=False)
        time.sleep(1.0)
        hidden = measure(process.pid, seconds)
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=20)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    reader.join(timeout=5)
    # The frame figures of the intervals that lie within the measured idle time on the menu.
    figures = {"presented": 0.0, "game": 0.0, "wall": 0.0}
    for at, line in arrived:
        for f in frame_lines(line):
            if at - f.get("wall", 0) >= idle_from - 0.5 and at <= idle_to + 0.5:
                for key in figures:
                    figures[key] += f.get(key, 0.0)
    output = "".join(line for _, line in arrived)
    return landing, menu, hidden, figures if figures["wall"] > 0 else None, output


def spread(values):
    values = [v for v in values if v is not None]
    if not values:
        return "n/a"
    return f"{min(values):.3f} / {statistics.median(values):.3f} / {max(values):.3f}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--repeats", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=2.0)
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="idle_cpu.")
    server, display = start_xvfb(work)
    env = dict(os.environ, DISPLAY=display)
    env.pop("SDL_VIDEODRIVER", None)
    rows = {"clear": [], "quad": [], "landing": [], "menu": [], "hidden": [], "landing/quad": [], "menu/quad": [],
            "menu/clear": [],
            "fps": [], "game s per 10 s": [], "idle figures wall": []}
    try:
        for i in range(args.repeats):
            clear = run_peer(args.build, env, "clear", args.settle, args.seconds)
            quad = run_peer(args.build, env, "quad", args.settle, args.seconds)
            landing, menu, hidden, figures, output = run_game(args.build, env, work, args.seconds)
            rows["clear"].append(clear)
            rows["quad"].append(quad)
            rows["landing"].append(landing)
            rows["landing/quad"].append(landing / quad if quad else None)
            rows["menu"].append(menu)
            rows["hidden"].append(hidden)
            rows["menu/quad"].append(menu / quad if quad else None)
            rows["menu/clear"].append(menu / clear if clear else None)
            if figures:
                rows["fps"].append(figures["presented"] / figures["wall"])
                rows["game s per 10 s"].append(10.0 * figures["game"] / figures["wall"])
                rows["idle figures wall"].append(figures["wall"])
            else:
                sys.stderr.write("idle_cpu: no frame figures from the game:\n" + output[-2000:] + "\n")
            print(f"run {i + 1}: clear {clear:.3f} quad {quad:.3f} landing {landing:.3f} menu {menu:.3f} hidden "
                  f"{hidden if hidden is None else round(hidden, 4)} figures {figures}", flush=True)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)
    print("\nCPU in cores (min / median / max over %d paired runs, %.0f s windows):" % (args.repeats, args.seconds))
    for name, values in rows.items():
        print(f"  {name:16s} {spread(values)}")


if __name__ == "__main__":
    main()
