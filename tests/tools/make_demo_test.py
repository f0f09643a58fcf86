#!/usr/bin/env python3
"""The demo generator: the bundle holds every file of the manifest where the engine looks for it,
a fresh run gives the same bytes as the build's, a failing tool leaves the old pack whole, and the
content authors' page is the generator's table.

    make_demo_test.py TOOLS_DIR RESOURCES_DIR DEMO_DIR WORK_DIR
"""

import filecmp
import json
import os
import shutil
import subprocess
import sys
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
import make_demo  # noqa: E402

TOOLS = RESOURCES = DEMO = WORK = None
GENERATED = ("data.dat.dat", "data.dat", "res", "data", "logo", "tidelink")


def generate(tools, resources, demo):
    return subprocess.run([sys.executable, os.path.join(ROOT, "tools", "demo", "make_demo.py"), "--tools", tools,
                           "--resources", resources, "--demo", demo],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def pack_list(pack):
    done = subprocess.run([os.path.join(TOOLS, "cvpack"), "--list", pack], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    return done.returncode, {line.split(" ", 1)[1]: int(line.split(" ", 1)[0]) for line in done.stdout.splitlines()}


def tree(folder):
    return sorted(os.path.relpath(os.path.join(b, n), folder) for b, _, names in os.walk(folder) for n in names)


class Generator(unittest.TestCase):
    def test_every_manifest_row_is_where_the_engine_looks(self):
        with open(os.path.join(DEMO, "manifest.json")) as f:
            rows = json.load(f)
        code, entries = pack_list(os.path.join(RESOURCES, "data.dat.dat"))
        self.assertEqual(code, 0)
        for row in rows:
            with self.subTest(row["path"]):
                if row["where"] == "pack":
                    self.assertTrue(row["path"].startswith("data.dat/"))
                    self.assertIn(row["path"][len("data.dat/"):], entries)
                    self.assertGreater(entries[row["path"][len("data.dat/"):]], 0)
                else:
                    self.assertTrue(os.path.isfile(os.path.join(RESOURCES, row["path"])))
        # Nothing else in the pack, and the names this issue fills are all there.
        self.assertEqual(sorted("data.dat/" + e for e in entries),
                         sorted(r["path"] for r in rows if r["where"] == "pack"))
        paths = {r["path"] for r in rows}
        for name in make_demo.FONT_NAMES:
            self.assertIn(f"data.dat/fonts/{name}.fnt", paths)
            self.assertIn(f"data.dat/fonts/{name}_0.png", paths)
        for path in ("data.dat/video/01_Intro.ogv", "data.dat/fx/fx.ptc", "data.dat/gui/test_card.psd",
                     "data.dat/gui/colour_bars/layers.xml", "data.dat/gui/demo_layers/layers.xml",
                     "data.dat/gui/demo_layers/wide.png", "res/game.xml", "res/en_lang.xml",
                     "data.dat/scenes/cabin_2048.xml", "data.dat/scenes/cabin_2048/layers.xml",
                     "data/game.xml", make_demo.DIALOG_SHOW + ".scn", make_demo.DIALOG_HIDE + ".scn"):
            self.assertIn(path, paths)

    def test_the_sound_demo_is_where_its_theme_file_and_the_layout_say(self):
        import xml.etree.ElementTree as ET
        with open(os.path.join(DEMO, "manifest.json")) as f:
            where = {r["path"]: r["where"] for r in json.load(f)}
        with open(os.path.join(DEMO, "layout.json")) as f:
            sound = json.load(f)["sound"]
        tracks = sound["music"]
        # The game's music table: the menu's track and one list per chapter, each of its own pitch.
        self.assertEqual(sorted(t["path"] for t in tracks.values()),
                         [f"data.dat/music/{n}.ogg" for n in ("cluster1_1", "cluster1_2", "cluster2_1", "cluster3_1",
                                                               "cluster4_1", "track_menu")])
        self.assertEqual(len({t["hz"] for t in tracks.values()}), len(tracks))
        for track in tracks.values():
            self.assertEqual(where.get(track["path"]), "pack", track["path"])
        ambient = sound["ambient"]
        self.assertEqual(where.get(ambient["file"]), "disk")
        root = ET.parse(os.path.join(RESOURCES, ambient["file"])).getroot()
        self.assertEqual(root.tag, "AmbientSound")
        themes = root.findall("Theme")
        # The demo's own theme "start" first, then one for each story scene's ambient_sounds.
        self.assertEqual([t.get("name") for t in themes], [ambient["theme"]] + make_demo.story.AMBIENT_THEMES)
        theme = themes[0]
        self.assertEqual({e.tag: e.text for e in theme if e.tag != "Sound"},
                         {"Delay": "0.5", "Pause": "1/2", "Volume": "0.4/0.8", "Pan": "-1/1"})
        # Every sound of the theme is one chirp of the layout, found in the pack under the directory.
        files = [root.findtext("AmbientSoundDir") + f.text for s in theme.findall("Sound") for f in s.findall("File")]
        self.assertEqual(sorted(files), sorted(ambient["sounds"]))
        self.assertEqual(sorted(v["hz"] for v in ambient["sounds"].values()), [880, 990])
        for path in files:
            self.assertEqual(where.get(path), "pack", path)

    def test_a_fresh_run_gives_the_same_bytes(self):
        out = os.path.join(WORK, "again")
        shutil.rmtree(out, ignore_errors=True)
        done = generate(TOOLS, os.path.join(out, "Resources"), os.path.join(out, "demo"))
        self.assertEqual(done.returncode, 0, done.stderr)
        for name in ("layout.json", "manifest.json"):
            self.assertTrue(filecmp.cmp(os.path.join(DEMO, name), os.path.join(out, "demo", name), shallow=False))
        for name in GENERATED:
            built, fresh = os.path.join(RESOURCES, name), os.path.join(out, "Resources", name)
            self.assertEqual(os.path.exists(built), os.path.exists(fresh), name)
            if os.path.isfile(built):
                self.assertTrue(filecmp.cmp(built, fresh, shallow=False), name)
            elif os.path.isdir(built):
                self.assertEqual(tree(built), tree(fresh))
                for path in tree(built):
                    self.assertTrue(filecmp.cmp(os.path.join(built, path), os.path.join(fresh, path), shallow=False),
                                    path)
        shutil.rmtree(out)

    def test_a_failing_tool_is_named_and_the_old_pack_stays_whole(self):
        out = os.path.join(WORK, "failing")
        shutil.rmtree(out, ignore_errors=True)
        tools = os.path.join(out, "tools")
        os.makedirs(tools)
        for name in ("cvpack", "cvfontgen", "cvtheoraenc"):
            os.symlink(os.path.join(TOOLS, name), os.path.join(tools, name))
        with open(os.path.join(tools, "cvsoundgen"), "w") as f:
            f.write("#!/bin/sh\necho 'no sound today' >&2\nexit 3\n")
        os.chmod(os.path.join(tools, "cvsoundgen"), 0o755)
        resources = os.path.join(out, "Resources")
        os.makedirs(resources)
        old = b"an older pack"
        with open(os.path.join(resources, "data.dat.dat"), "wb") as f:
            f.write(old)
        done = generate(tools, resources, os.path.join(out, "demo"))
        self.assertEqual(done.returncode, 1)
        self.assertIn("cvsoundgen failed on data.dat/sound/buttonPress.ogg (exit 3)", done.stderr)
        self.assertIn("no sound today", done.stderr)
        with open(os.path.join(resources, "data.dat.dat"), "rb") as f:
            self.assertEqual(f.read(), old)
        self.assertEqual(os.listdir(resources), ["data.dat.dat"])
        self.assertFalse(os.path.exists(os.path.join(out, "demo", "layout.json")))
        self.assertEqual(os.listdir(os.path.join(out, "demo")), [])
        shutil.rmtree(out)

    def test_a_damaged_pack_does_not_list(self):
        damaged = os.path.join(WORK, "damaged.dat")
        with open(os.path.join(RESOURCES, "data.dat.dat"), "rb") as f:
            head = f.read(100)
        with open(damaged, "wb") as f:
            f.write(head)
        self.assertEqual(pack_list(damaged)[0], 1)
        self.assertEqual(pack_list(os.path.join(WORK, "missing.dat"))[0], 1)

    def site_lines(self, site):
        # The library refuses a list with one bad line, or a file whose CRC-32 differs from it.
        list_name = f"site-{make_demo.GAME_ID}.txt"
        with open(os.path.join(site, list_name), encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.endswith("\n") and "\n\n" not in text)
        lines = [line.split(" ") for line in text.splitlines()]
        self.assertEqual(sorted(name for name, _, _ in lines), sorted(set(os.listdir(site)) - {list_name}),
                         "every file of the site listed, and only those")
        for name, revision, crc in lines:
            with self.subTest(name), open(os.path.join(site, name), "rb") as f:
                self.assertEqual(crc, "%X" % (zlib.crc32(f.read()) & 0xFFFFFFFF))
        return {name: revision for name, revision, _ in lines}

    def test_the_cross_promotion_site_is_packaged_whole(self):
        revisions = self.site_lines(os.path.join(RESOURCES, "tidelink"))
        self.assertIn(f"config-{make_demo.GAME_ID}.txt", revisions)
        self.assertEqual(set(revisions.values()), {"1"})

    def test_the_remote_site_changes_one_banner_at_revision_two(self):
        packaged, remote = os.path.join(RESOURCES, "tidelink"), os.path.join(DEMO, "tidelink_remote")
        revisions = self.site_lines(remote)
        changed, _ = make_demo.TIDELINK_CHANGED_BANNER
        self.assertEqual(set(revisions), set(self.site_lines(packaged)))
        for name, revision in revisions.items():
            with self.subTest(name):
                self.assertEqual(revision, "2" if name == changed else "1")
                self.assertEqual(filecmp.cmp(os.path.join(packaged, name), os.path.join(remote, name), shallow=False),
                                 name != changed)

    def test_the_authors_page_is_the_generators_table(self):
        with open(os.path.join(ROOT, "docs", "demo-game.md"), encoding="utf-8") as f:
            self.assertEqual(f.read(), make_demo.docs_text(),
                             "docs/demo-game.md is stale: python3 tools/demo/make_demo.py --docs docs/demo-game.md")
        for asset, names in make_demo.NAMES:
            self.assertIn(f"| {asset} | {names} |", make_demo.docs_text())

    def test_no_scene_point_lies_where_the_pool_panel_takes_the_pointer(self):
        # The panel's place takes presses and hovers even while the panel is slid away.
        with open(os.path.join(DEMO, "layout.json")) as f:
            layout = json.load(f)
        px, py, pw, ph = layout["pool"]["panel"]
        under = [f"{scene}/{name}" for scene, s in sorted(layout["scenes"].items())
                 for name, (x, y) in sorted(s.get("points", {}).items()) if px <= x < px + pw and py <= y < py + ph]
        self.assertEqual(under, [])

    def test_layer_groups_come_from_the_names(self):
        # From the bottom: a, g/b, g/h/c, g/d, e. Records bottom up, with group ends below and group
        # records above their layers.
        path = os.path.join(WORK, "groups.psd")
        pixel = bytes([1, 2, 3, 255])
        make_demo.psd_fixtures.write_layered_file(path, 4, 4, [
            ("a", (0, 0, 1, 1), pixel), ("g/b", (0, 0, 1, 1), pixel), ("g/h/c", (1, 1, 1, 1), pixel),
            ("g/d", (2, 2, 1, 1), pixel), ("e", (3, 3, 1, 1), pixel)])
        with open(path, "rb") as f:
            data = f.read()
        at = 0
        for name in (b"a", b"</Layer group>", b"b", b"</Layer group>", b"c", b"h", b"d", b"g", b"e"):
            found = data.find(bytes([len(name)]) + name, at)
            self.assertGreater(found, at, name)
            at = found
        with self.assertRaises(ValueError):
            make_demo.psd_fixtures.write_layered_file(path, 4, 4, [("x", (0, 0, 2, 2), pixel)])
        with self.assertRaises(ValueError):
            make_demo.psd_fixtures.write_layered_file(path, 4, 4, [("g//x", (0, 0, 1, 1), pixel)])


class PuzzleRoom(unittest.TestCase):
    def test_the_rand_copy_draws_what_the_c_library_draws(self):
        # The chip swap's scripted start is the game's own shuffle only while the copy is exact.
        import ctypes
        libc = ctypes.CDLL("libc.so.6")
        for seed in (0, 1, 54, 12345, 2**31 + 5, 2**32 - 1):
            libc.srand(ctypes.c_uint(seed))
            want = [libc.rand() for _ in range(400)]
            copy = make_demo.minigames.CRand(seed)
            self.assertEqual([copy.rand() for _ in range(400)], want, seed)

    def test_the_chip_drags_sort_the_board(self):
        for seed in (1, 54, 99):
            places = make_demo.minigames.chip_board(seed)
            drags = make_demo.minigames.chip_solution(seed)
            self.assertLessEqual(len(drags), 24)
            for start, end in drags:
                chip, other = places.index(start), places.index(end)
                self.assertNotEqual(places[other], other, "a drop partner is never home")
                places[chip], places[other] = end, start
            self.assertEqual(places, list(range(25)), seed)


class ThirdPuzzleRoom(unittest.TestCase):
    room = make_demo.minigames_room3

    def test_the_statue_drags_sort_the_board(self):
        for seed in (1, 56, 99):
            board = self.room.statue_board(seed)
            kinds = {part: board[kind] for kind, part in self.room.MIXED.items()}
            for part, start, end in self.room.statue_solution(seed):
                owners = kinds[part]
                self.assertEqual(owners[start], end, "the dragged part is the target statue's own")
                self.assertNotEqual(owners[end], end, "a drop partner is never home")
                owners[start], owners[end] = owners[end], owners[start]
            self.assertEqual(kinds, {part: list(range(10)) for part in kinds}, seed)

    def test_the_scales_turns_win_only_after_the_last(self):
        turns = self.room.scales_solution()
        self.assertEqual(len(turns), 47)
        gems = self.room.scales_gems()
        for disc, clockwise in turns[:-1]:
            self.room.scales_turn(gems, disc, clockwise)
        self.assertFalse(all(self.room.lasers_through(gems)))
        self.room.scales_turn(gems, *turns[-1])
        self.assertTrue(all(self.room.lasers_through(gems)))
        # A clockwise turn moves the gem above a disc to its right.
        gems = [[230, 114, "g"], [320, 204, "w"], [230, 294, "w"], [140, 204, "r"]]
        self.room.scales_turn(gems, 0, True)
        self.assertEqual(gems, [[320, 204, "g"], [230, 294, "w"], [140, 204, "w"], [230, 114, "r"]])

    def test_the_safe_script_sets_every_step_after_one_refusal(self):
        at, steps = [0, 0, 0], []
        for dial, positions, step in self.room.safe_script():
            at[dial] = (at[dial] + positions) % 10
            self.assertLessEqual(abs(positions), 5)
            bearings = self.room.safe_bearings(positions)
            self.assertEqual(bearings[0] - bearings[-1], positions * 36, "counter-clockwise raises")
            if at[dial] != self.room.SAFE_STEPS[dial][step - 1]:
                steps.append(("refused", step))
                at = [0, 0, 0]
            elif dial == 2:
                steps.append(("won", step))
        self.assertEqual(steps, [("won", 1), ("refused", 2), ("won", 1), ("won", 2), ("won", 3), ("won", 4)])


class Drawings(unittest.TestCase):
    """Where a drawn picture is looked at: the part of it that keeps its colour, its outline, and the
    share of a check's rectangle its colour covers."""

    FILL, LINE = (200, 100, 50), (20, 20, 20)

    def picture(self, lines=(), frame=False, centre=None):
        image = make_demo.draw.Image.new("RGBA", (20, 12), (*self.FILL, 255))
        d = make_demo.draw.ImageDraw.Draw(image)
        if frame:
            d.rectangle([0, 0, 19, 11], outline=(*self.LINE, 255), width=2)
        for x in lines:
            d.line([(x, 0), (x, 11)], fill=(*self.LINE, 255))
        if centre:
            image.putpixel((10, 6), (*centre, 255))
        return image

    def test_the_core_grows_from_the_centre_up_to_the_first_other_colour(self):
        for name, picture, core in [
                ("all fill", self.picture(), (0, 0, 20, 12)),
                ("a line right of the centre", self.picture(lines=(14,)), (0, 0, 14, 12)),
                ("lines on both sides", self.picture(lines=(3, 15)), (4, 0, 11, 12)),
                ("inside a frame", self.picture(frame=True), (2, 2, 16, 8)),
                ("another colour at the centre", self.picture(centre=(0, 0, 0)), None)]:
            with self.subTest(name):
                self.assertEqual(make_demo.draw.core(picture, self.FILL), core)

    def test_the_outline_strip_is_the_longest_upright_run_cut_to_its_middle(self):
        make_demo.draw.thing_image.cache_clear()
        strip = make_demo.draw.outline_strip("door", 160, 380, (96, 60, 30))
        self.assertEqual(strip[:3], (0, 95, 2))
        image = make_demo.draw.thing_image("door", 160, 380, (96, 60, 30))
        line = (*make_demo.draw.outline_colour((96, 60, 30)), 255)
        x, y, w, h = strip
        self.assertTrue(all(image.getpixel((x + i, y + j)) == line for i in range(w) for j in range(h)))
        # A star has no upright edge.
        self.assertIsNone(make_demo.draw.outline_strip("sparkle", 40, 40, (250, 250, 200)))

    def test_a_check_of_a_drawn_thing_asks_for_the_share_its_colour_covers(self):
        chest, other = (130, 80, 40), (10, 200, 10)
        layers = [("main/bg", (0, 0, 400, 300), other), ("main/chest", (100, 100, 160, 110), chest)]
        checks = make_demo.with_shares({
            "chest": {"rect": [104, 104, 152, 102], "colour": list(chest)},
            "back": {"rect": [2, 2, 12, 12], "colour": list(other)},
            "set": {"rect": [104, 104, 152, 102], "colour": list(chest), "share": 0.5}}, layers, "scenes/x")
        image = make_demo.draw.thing_image("chest", 160, 110, chest)
        covered = make_demo.draw.fill_share(image, chest, (4, 4, 152, 102))
        self.assertLess(covered, 0.95)
        self.assertAlmostEqual(checks["chest"]["share"], covered * 0.9, delta=0.01)
        self.assertLess(checks["chest"]["share"], covered)
        self.assertNotIn("share", checks["back"], "a flat back is looked at as it is")
        self.assertEqual(checks["set"]["share"], 0.5, "a share given by hand stays")


if __name__ == "__main__":
    TOOLS, RESOURCES, DEMO, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
