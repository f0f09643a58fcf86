#!/usr/bin/env python3
"""The demo's content check over the tree the build made: every name a scene, action or tutorial uses
resolves, every text is in both languages, every sound is in the table with its file, every action of
the factory occurs, and the tree is what the pack holds. On the bad-input variant each planted fault
is found by its own check, and nothing else is.

    demo_content_test.py TOOLS_DIR RESOURCES_DIR DEMO_DIR WORK_DIR
"""

import json
import os
import re
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tools", "demo"))
import look  # noqa: E402
import make_demo  # noqa: E402
import story  # noqa: E402

TOOLS = RESOURCES = DEMO = WORK = None


def factory_tags():
    """The action element names of the game's factory, in its table's order."""
    with open(os.path.join(ROOT, "Src", "Game", "quest", "actions", "QstActionFactory.cpp"), encoding="utf-8") as f:
        text = f.read()
    table = text[text.index("kKinds[] = {"):]
    return re.findall(r'\{"(\w+)", ', table[:table.index("};")])


class Content(unittest.TestCase):
    def test_the_factory_has_its_38_names(self):
        tags = factory_tags()
        self.assertEqual(len(tags), 38)
        self.assertEqual(tags[0], "SetState")
        self.assertEqual(tags[-1], "EnableTutorial")

    def test_the_generated_tree_passes_every_check(self):
        found = story.check_tree(os.path.join(DEMO, "tree"), factory_tags())
        self.assertEqual(sorted(found), sorted(["reading"] + [name for name, _ in story.CHECKS]))
        for check, problems in sorted(found.items()):
            with self.subTest(check):
                self.assertEqual(problems, [])

    def test_the_map_has_four_chapters_and_one_location_without_a_grey_picture(self):
        with open(os.path.join(DEMO, "tree", "data.dat", "gui", "map_final", "layers.xml"), encoding="utf-8") as f:
            names = set(re.findall(r'name="([^"]+)"', f.read()))
        locations = {n[:-len("/in")] for n in names if re.fullmatch(r"chapter_\d/\d+/in", n)}
        self.assertEqual({n.split("/")[0] for n in locations}, {f"chapter_{c}" for c in range(1, 5)})
        self.assertEqual(sorted(l for l in locations if l + "/gr" not in names), ["chapter_1/1"])
        # The table's cluster ids are the map's chapters 1 to 4, in order.
        with open(os.path.join(DEMO, "tree", "res", "scenes.ini"), encoding="utf-8") as f:
            ids = {int(m) for m in re.findall(r"^\s*(\d+)\s*_", f.read(), re.M)}
        self.assertEqual(ids, {1, 2, 3, 4})

    def test_the_tree_is_what_the_pack_and_the_plain_folders_hold(self):
        with open(os.path.join(DEMO, "manifest.json")) as f:
            rows = json.load(f)
        tree = os.path.join(DEMO, "tree")
        listed = subprocess.run([os.path.join(TOOLS, "cvpack"), "--list",
                                 os.path.join(RESOURCES, "data.dat.dat")], stdout=subprocess.PIPE, text=True)
        sizes = {line.split(" ", 1)[1]: int(line.split(" ", 1)[0]) for line in listed.stdout.splitlines()}
        for row in rows:
            with self.subTest(row["path"]):
                path = os.path.join(tree, *row["path"].split("/"))
                self.assertTrue(os.path.isfile(path))
                if row["where"] == "pack":
                    self.assertEqual(os.path.getsize(path), sizes[row["path"][len("data.dat/"):]])

    def test_each_planted_fault_is_found_by_its_check_alone(self):
        bad = os.path.join(WORK, "bad_input")
        done = subprocess.run([sys.executable, os.path.join(ROOT, "tools", "demo", "make_demo.py"), "--bad-input", bad,
                               "--from", os.path.join(DEMO, "tree")], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(bad, "bad_input.json")) as f:
            faults = json.load(f)
        self.assertEqual(len(faults), len(story.BAD_INPUT))
        found = story.check_tree(bad, factory_tags())
        for fault in faults:
            with self.subTest(fault["fault"]):
                self.assertTrue(any(fault["named"] in p for p in found[fault["check"]]), found[fault["check"]])
        # Every line the checks write about the bad tree is one of the planted faults.
        named = {f["check"]: [g["named"] for g in faults if g["check"] == f["check"]] for f in faults}
        for check, problems in found.items():
            for p in problems:
                with self.subTest(check=check, problem=p):
                    self.assertTrue(any(n in p for n in named.get(check, [])), p)
        # A second run over the same good tree gives the same bad tree.
        again = os.path.join(WORK, "bad_input_again")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "demo", "make_demo.py"), "--bad-input", again,
                        "--from", os.path.join(DEMO, "tree")], check=True, stdout=subprocess.PIPE)
        self.assertEqual(subprocess.run(["diff", "-r", bad, again], stdout=subprocess.PIPE).returncode, 0)

    def test_player_files_name_the_storys_items_and_states(self):
        import shutil
        tree = os.path.join(WORK, "players")
        shutil.rmtree(tree, ignore_errors=True)
        shutil.copytree(os.path.join(DEMO, "tree"), tree)
        sample = os.path.join(tree, "profiles", "chapter3.xml")
        with open(sample, encoding="utf-8") as f:
            good = f.read()
        cases = [("a pool entry of no item", "pir_hotel_final:amulet", "pir_hotel_final:amulett", "no item"),
                 ("a pool entry in a state the item lacks", 'item_state=&quot;pool', 'item_state=&quot;worn',
                  "no state worn"),
                 ("a pending drag of no item", "pir_hotel_final:ladder", "pir_hotel_final:rope", "no item"),
                 ("a scene state of an item the scene lacks", 'name=&quot;key', 'name=&quot;spoon', "no item"),
                 ("a scene state in a state the item lacks", 'state=&quot;open', 'state=&quot;ajar', "no state ajar")]
        for name, old, new, problem in cases:
            with self.subTest(name):
                self.assertIn(old, good)
                with open(sample, "w", encoding="utf-8") as f:
                    f.write(good.replace(old, new, 1))
                found = story.check_profiles(story.Tree(tree), [])
                self.assertEqual(len(found), 1, found)
                self.assertIn(problem, found[0])

    def test_a_scene_set_as_a_layered_picture_is_checked_by_its_layers(self):
        import shutil
        sys.path.insert(0, os.path.join(ROOT, "tools"))
        import psd_fixtures
        tree = os.path.join(WORK, "psd_set")
        shutil.rmtree(tree, ignore_errors=True)
        shutil.copytree(os.path.join(DEMO, "tree"), tree)
        folder = os.path.join(tree, "data.dat", "scenes", "jungle_03_fin")
        shutil.rmtree(folder)
        layers = [(name, (x, y, w, h), bytes([*rgb, 255]) * (w * h)) for name, (x, y, w, h), rgb in story.JUNGLE["layers"]]
        # The bottom layer is the background, which is no image of the set.
        for name, kept, problem in [("every layer", layers, None),
                                    ("without the idol", [l for l in layers if l[0] != "main/idol"], "main/idol")]:
            with self.subTest(name):
                psd_fixtures.write_layered_file(folder + ".psd", 1024, 768, [("background", (0, 0, 1, 1), bytes(4))] + kept)
                found = story.check_layers(story.Tree(tree), [])
                self.assertEqual(found, [] if problem is None else [
                    f"data.dat/scenes/jungle_03_fin.xml: state normal names the missing picture layer {problem}"])

    def test_a_picture_below_its_fields_back_is_named(self):
        import shutil
        tree = os.path.join(WORK, "covered")
        shutil.rmtree(tree, ignore_errors=True)
        shutil.copytree(os.path.join(DEMO, "tree"), tree)
        path = os.path.join(tree, "data.dat", "scenes", "cabin_2048", "layers.xml")
        with open(path, encoding="utf-8") as f:
            good = f.read()
        back, key = (re.search(rf'name="chest_closeup/{n}".* ind="(\d+)"', good)[1] for n in ("back", "key"))
        self.assertLess(int(back), int(key))
        # The key's and the back's places exchanged: the back is drawn over the key.
        swapped = re.sub(r'(name="chest_closeup/(back|key)".* ind=")(\d+)"',
                         lambda m: m[1] + (key if m[2] == "back" else back) + '"', good)
        with open(path, "w", encoding="utf-8") as f:
            f.write(swapped)
        self.assertEqual(story.check_layers(story.Tree(tree), []), [
            "data.dat/scenes/cabin_2048.xml: field chest_closeup's chest_closeup/back covers chest_closeup/key"])

    def test_a_pool_action_holding_actions_outside_a_hidden_object_scene_is_named(self):
        import types
        held = '<ToPool new_state="pool"><Sound sound_name="take_item"/></ToPool>'
        after = '<ToPool new_state="pool"/><Sound sound_name="take_item"/>'
        named = ["data.dat/scenes/s.xml: ToPool holds actions that never run outside a hidden-object scene"]
        for attrs, click, problems in (("", held, named), (' is_frog="1"', held, []), ("", after, []),
                                       (' is_frog="0"', held, named)):
            with self.subTest(attrs=attrs, click=click):
                scene = story.ElementTree.fromstring(
                    f'<Scene{attrs}><Item name="key"><State name="normal"><OnClick>{click}</OnClick></State>'
                    '</Item></Scene>')
                tree = types.SimpleNamespace(scenes={"s": scene})
                self.assertEqual(story.check_tags(tree, ["ToPool", "Sound"]), problems)

    def test_a_pool_entry_without_its_name_is_named(self):
        import shutil
        tree = os.path.join(WORK, "pool_names")
        shutil.rmtree(tree, ignore_errors=True)
        shutil.copytree(os.path.join(DEMO, "tree"), tree)
        # The game would write "???" for them back into the language file.
        for key, where in [("cabin_2048:key_pool", "data.dat/scenes/cabin_2048.xml"),
                           ("cabin_hog_03_final:shell_pool", "data.dat/scenes/cabin_hog_03_final.xml"),
                           ("cabin_hog_03_final:lens_normal", "profiles/nine_in_pool.xml")]:
            with self.subTest(key):
                path = os.path.join(tree, "res", "en_lang.xml")
                shutil.copyfile(os.path.join(DEMO, "tree", "res", "en_lang.xml"), path)
                story._drop_texts(path, [key])
                self.assertEqual(story.check_texts(story.Tree(tree), []), [
                    f"res/en_lang.xml: PoolItems/{key} (asked by {where}) is missing"])

    def test_an_action_without_what_it_needs_is_named(self):
        cases = [('<SetState item="door"/>', ["SetState without new_state"]),
                 ('<Wait time_max="2"/>', ["Wait without time or time_min"]),
                 ('<ToVideo video_name="signal.ogv"/>', ["ToVideo without <OnDone>"]),
                 ('<ToHOG scene_name="h" hog_item="x"/>', ["ToHOG without item1"]),
                 ('<ClearBlood show_medal="1"/>', []), ('<Drag new_state="held"><OnDrop/></Drag>', []),
                 ('<Teleport/>', [])]
        for xml, missing in cases:
            with self.subTest(xml):
                element = story.ElementTree.fromstring(xml)
                self.assertEqual([f"{element.tag} without {m}" for m in story.missing_parts(element)], missing)

    def test_the_ogg_check_tells_whole_from_cut_files(self):
        whole = os.path.join(DEMO, "tree", "data.dat", "sound", "take_item.ogg")
        with open(whole, "rb") as f:
            data = f.read()
        cases = [("whole", data, None), ("cut in a page", data[:len(data) // 2], "cut short"),
                 ("without its last page", data[:self.last_page(data)], "no last page"),
                 ("not Ogg", b"RIFF" + data[4:], "no page"), ("empty", b"", "empty")]
        for name, content, problem in cases:
            with self.subTest(name):
                path = os.path.join(WORK, "case.ogg")
                with open(path, "wb") as f:
                    f.write(content)
                found = story.ogg_problem(path)
                if problem is None:
                    self.assertIsNone(found)
                else:
                    self.assertIn(problem, found or "")

    @staticmethod
    def last_page(data):
        return data.rindex(b"OggS")


def copy_tree(name):
    import shutil
    tree = os.path.join(WORK, name)
    shutil.rmtree(tree, ignore_errors=True)
    shutil.copytree(os.path.join(DEMO, "tree"), tree)
    return tree


def set_layer_rect(tree, folder, layer, rect):
    path = os.path.join(tree, *folder.split("/"), "layers.xml")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    x, y, w, h = rect
    changed = re.sub(rf'(<Layer name="{re.escape(layer)}") x="\d+" y="\d+" width="\d+" height="\d+"',
                     rf'\1 x="{x}" y="{y}" width="{w}" height="{h}"', text)
    assert changed != text, layer
    with open(path, "w", encoding="utf-8") as f:
        f.write(changed)


def repaint(tree, picture, rgb):
    """The picture (path below the tree, no ".png") painted over in one colour, its size kept."""
    from PIL import Image
    path = os.path.join(tree, *picture.split("/")) + ".png"
    with Image.open(path) as image:
        size = image.size
    Image.new("RGBA", size, (*rgb, 255)).save(path)


class Look(unittest.TestCase):
    """What a player sees: the generated tree passes every look check, and each planted fault is found
    by its own check alone."""

    def test_the_generated_tree_passes_every_look_check(self):
        found = look.check_look(os.path.join(DEMO, "tree"), make_demo.look_table())
        for check, problems in sorted(found.items()):
            with self.subTest(check):
                self.assertEqual(problems, [])

    def test_each_planted_fault_is_found_by_its_check(self):
        paper = make_demo.INTERFACE
        cases = [
            ("a text on a picture of too little contrast", "contrast", "data.dat/gui/tutorial/_back",
             lambda t: repaint(t, make_demo.TUTORIAL_BOX + "/_back", (236, 224, 190))),
            ("a label wider than its button", "widths", "board menu caption",
             lambda t: set_layer_rect(t, paper, "int/menu/in", (76 - make_demo.BOARD_OFFSET, 728, 90, 36))),
            ("a close-up's back outside its frame", "frames", "chest_closeup/back",
             lambda t: set_layer_rect(t, make_demo.CABIN, "chest_closeup/back", (262, 134, 500, 500))),
            ("a list place off the paper", "frames", "is not on the paper",
             lambda t: set_layer_rect(t, paper, "int/items/paper_back", (320 - make_demo.BOARD_OFFSET, 610, 384, 96))),
            ("a list place under a board button", "frames", "under the board's hint",
             lambda t: set_layer_rect(t, paper, "int/hint/back", (250 - make_demo.BOARD_OFFSET, 700, 40, 64))),
            ("a tutorial box over the close-up's close button", "frames", "tutorial step key",
             lambda t: set_layer_rect(t, make_demo.CABIN, "main/tutor_box_key_hide", (512, 220, 16, 16))),
            ("a magenta picture", "markers", "main/tutor_arrow_hide.png",
             lambda t: repaint(t, make_demo.CABIN + "/main/tutor_arrow_hide", (255, 0, 255))),
            ("a cursor without its tip at the centre", "cursors", "cursor_arrow",
             lambda t: repaint(t, "data.dat/images/cursor_arrow", (200, 200, 200))),
        ]
        for name, check, named, damage in cases:
            with self.subTest(name):
                tree = copy_tree("look_fault")
                damage(tree)
                found = look.check_look(tree, make_demo.look_table())
                self.assertTrue(found[check] and all(named in p for p in found[check]), found[check])
                others = {c: p for c, p in found.items() if c != check and p}
                self.assertEqual(others, {})

    def test_a_cursor_is_checked_by_where_its_hot_spot_lies(self):
        import draw
        from PIL import Image
        size = make_demo.CURSOR_SIZE
        half = size // 2

        def shifted(pixels, dx, dy):
            image = Image.frombytes("RGBA", (size, size), pixels)
            moved = Image.new("RGBA", (size, size), (0, 0, 0, 0))
            moved.paste(image, (dx, dy))
            return moved.tobytes()

        arrow = draw.cursor_arrow(size, (250, 250, 250))
        lens = draw.cursor_magnifier(size, **make_demo.CURSOR_MAGNIFIER)
        cases = [("an arrow with its tip at the centre", arrow, "tip", True),
                 ("an arrow 40 px down-right", shifted(arrow, 40, 40), "tip", False),
                 ("a magnifier centred", lens, "centre", True),
                 ("a magnifier 30 px right", shifted(lens, 30, 0), "centre", False)]
        for name, pixels, kind, good in cases:
            with self.subTest(name):
                tree = os.path.join(WORK, "cursor_case")
                os.makedirs(os.path.join(tree, "c"), exist_ok=True)
                Image.frombytes("RGBA", (size, size), pixels).save(os.path.join(tree, "c", "x.png"))
                table = {"cursors": [{"path": "c/x", "size": [size, size], "hot_spot": [half, half], "kind": kind}]}
                problems = look.check_cursors({"root": tree, "sets": look.Sets(tree)}, table)
                self.assertEqual(problems == [], good, problems)

    def test_contrast_follows_relative_luminance(self):
        cases = [((255, 255, 255), (0, 0, 0), 21.0), ((255, 255, 255), (255, 255, 255), 1.0),
                 ((255, 255, 255), (118, 118, 118), 4.54), ((0, 0, 0), (255, 16, 15), 5.33)]
        for ink, back, ratio in cases:
            with self.subTest(ink=ink, back=back):
                self.assertAlmostEqual(look.contrast(ink, back), ratio, places=2)


if __name__ == "__main__":
    TOOLS, RESOURCES, DEMO, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
    os.makedirs(WORK, exist_ok=True)
    unittest.main(argv=sys.argv[:1] + sys.argv[5:])
