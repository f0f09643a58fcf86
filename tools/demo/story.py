"""The demo adventure: five locations in four chapters, a hidden-object scene, a close-up, a minigame,
a story video and an ending, written with the names the game's code looks for.

make_demo.py calls write_story(stage, tools) for the story's scenes, texts, sounds and tables; the start
scene cabin_2048 itself is make_demo's table (CABIN_LAYERS, CABIN_ITEMS), since the scene tests read it
in detail. check_tree(tree) is the content check over a generated (unpacked) tree, and
write_bad_input(tree, out) makes the damaged variant of a tree that the loaders' tests read.
"""

import json
import os
import re
import shutil
import xml.etree.ElementTree as ElementTree

# ---- the story's names

START_SCENE = "cabin_2048"
HOG_SCENE = "cabin_hog_03_final"
HOG_LIST = "list1"
GAME_TITLE = "Vellmoor"
# Every progress part is one location's AddProgress, so the ending reaches 1.
PROGRESS_PARTS = 5

# The map's clusters 1..4 (the map and the music take positions 0-3 from them), with a comment, a
# CRLF line end and blanks that the reader drops. The hidden-object scene is in no cluster: its
# cluster comes from the game's fixed table.
SCENES_INI = ("# Map clusters: cluster_index=scene\n"
              "1_1=cabin_2048\r\n"
              "1_2 = beach_right_side\n"
              "2_1=viewing_platform_final\n"
              "3_1=pir_hotel_final\n"
              "4_1=jungle_03_fin\n")
SCENES_MAP = [(1, 1, "cabin_2048"), (1, 2, "beach_right_side"), (2, 1, "viewing_platform_final"),
              (3, 1, "pir_hotel_final"), (4, 1, "jungle_03_fin")]
STORY_SCENES = [START_SCENE, HOG_SCENE] + [n for _, _, n in SCENES_MAP[1:]]

# The picture sets the game's screens open: (screen, set under data.dat/, its layers, tracker issue that
# draws it). Layers given here get a labelled placeholder (a flat picture of a colour of its own,
# named in layers.xml) when no other part of the generator writes the set; "" means the drawing issue
# names them.
PICTURE_SETS = [
    ("in-game board", "gui/interface_final", ["closeup_frame/frame", "closeup_frame/close/in",
                                              "closeup_frame/close/ac"], "27, 29, 36, 39"),
    ("map", "gui/map_final", [f"chapter{c}/location{i}" for c, i, _ in SCENES_MAP], "41"),
    ("progress totem", "gui/progress_final", [], "43"),
    ("journal", "gui/journal_final", [f"records/{n:02d}" for n in range(1, 7)] +
     [f"records/{n:02d}t" for n in range(1, 7)], "43"),
    ("dialogue", "gui/qstdialog", ["frame/corne_01", "frame/corne_02", "frame/corne_03", "frame/corne_04",
                                   "frame/up", "frame/bottom", "frame/left", "frame/right", "line", "back",
                                   "text"], "42"),
    ("video skip", "gui/skip_button", [], "44"),
    ("tutorial box", "gui/tutorial", [], "42"),
    ("tutorial question", "gui/tutorial/question_dialog", [], "42"),
    ("main menu", "gui/main_menu_final", [], "37"),
    ("yes/no dialog", "gui/dialog_yes_no_final", [], "36"),
    ("players", "gui/profiles_final", [], "37"),
    ("options", "gui/options_final", [], "36"),
    ("game menu", "gui/game_menu", [], "39"),
    ("comic", "gui/comix_final", [], "43"),
    ("credits", "gui/credits", [], "37"),
]
PLACEHOLDER_SIZE = (64, 32)

# Sounds the story and the interface play: sounds.ini key -> tone (Hz), so that a recording tells
# them apart; each file is named after its key.
SOUNDS = [
    ("buttonEnter", 1210), ("hog_click", 1270), ("01_Intro", 1330), ("insert_artefact", 1390),
    ("magic_totem1", 1450), ("magic_totem2", 1510), ("move_artefact", 1570), ("take_item", 1630),
    ("creak_1", 1690), ("creak_2", 1750), ("crab_click", 1810), ("door_open", 1870), ("signal", 1930),
    ("found_item", 1990),
]
SOUND_SECONDS = 0.25
# buttonPress.ogg is the start board's own chord (make_demo).
SOUNDS_INI_EXTRA = [("buttonPress", "buttonPress.ogg")]

# The story video and its subtitles.
STORY_VIDEO = "signal"
VIDEO_SIZE = "682x384"

# ---- texts: section -> id -> English. The German file holds the same ids with "DE " before the text.

def hog_texts():
    texts = {f"{HOG_SCENE}_{HOG_LIST}": "Everything found!"}
    for tag, _ in HOG_FINDS:
        texts[f"{HOG_SCENE}_{HOG_LIST}_{tag}"] = tag.capitalize()
    return texts


# The hidden-object list: (tag, the items that make it up).
HOG_FINDS = [("shell", ["shell"]), ("coin", ["coin"]), ("feather", ["feather"]), ("bottle", ["bottle"]),
             ("rope", ["rope1", "rope2"]), ("lens", ["lens"])]

TEXTS = {
    "Interface": {
        "game_title": GAME_TITLE,
        "GameComplete": "You have finished the game. Play it again from the start?",
        "FieldSkip": "Skip",
        "NoMoreHints": "No more hints here",
        "Tarnwick": "Solve the puzzle first",
        "unload_data": "Loading...",
        "gear_legend": "Locations",
        "hog_legend": "Hidden objects",
        "Player": "Player",
    },
    "MsgBubble": {
        "cabin_welcome": "Grandfather's cabin. Something rattles in the chest.",
        "door_locked": "The door is locked.",
        "too_dark": "Too dark to go on without a lamp.",
        "keeper_silent": "The keeper will not talk to a stranger.",
        "shelf_dust": "Only dust on the shelf.",
    },
    "Tutorial": {
        "start": "Do you want to play the tutorial?",
        "cabin_chest": "Click the chest to look inside.",
        "cabin_key": "Take the key.",
        "cabin_door": "Use the key on the door.",
        "beach_artefact": "Something glints in the sand.",
    },
    "book_new": {
        "head": "Journal",
        "rec01_1": "The key was in grandfather's chest.",
        "rec01_2": "It fits the cabin door.",
        "rec02_1": "An artefact lay in the sand of the beach.",
        "rec03_1": "A signal flashed from the hotel pier.",
        "rec04_1": "The keeper showed me the way.",
        "rec05_1": "The ladder reached the hook.",
        "rec06_1": "The jungle idol. The journey ends here.",
    },
    "book_old": {
        "rec01_1": "An old page from the boat's log.",
    },
    "Dialog": {
        "keeper_start": "Who are you?",
        "keeper_start2": "Ah, you carry the amulet.",
        "keeper_ask_way": "Which way to the jungle?",
        "keeper_way": "Climb from the pier, the ladder is yours.",
        "keeper_weather": "Nice weather today.",
        "keeper_weather_answer": "It will rain by night.",
    },
    "Hog": hog_texts(),
    "QuestLog": {
        "quest_shelf": "Look at the shelf",
        "quest_shelf_caption": "The shelf",
    },
    "PoolItems": {
        "cabin_2048:key_pool": "Key",
        "cabin_hog_03_final:lamp_pool": "Lamp",
        "beach_right_side:artefact_pool": "Artefact",
        "pir_hotel_final:amulet_pool": "Amulet",
    },
    "Hint": {
        "WrongUse1": "That does not work.",
        "WrongUse2": "No.",
        "WrongUse3": "Try something else.",
    },
    "PermanentTutor": {
        "telescope_mg": "Turn the lens until the signal is sharp.",
    },
}


def lang_xml(prefix=""):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Lang>"]
    for section in sorted(TEXTS):
        lines.append(f"  <{section}>")
        for key in sorted(TEXTS[section]):
            lines.append(f'    <T id="{xml_attr(key)}">{xml_text(prefix + TEXTS[section][key])}</T>')
        lines.append(f"  </{section}>")
    lines.append("</Lang>")
    return "\n".join(lines) + "\n"


LANGUAGES = [("en", ""), ("de", "DE ")]

# ---- configuration

def game_xml():
    scenes = ",".join(STORY_SCENES)
    sections = {
        "Main": {"StartScene": START_SCENE, "HintTime": "10"},
        "Game": {},
        "ProgressParts": {"Game": str(PROGRESS_PARTS)},
        "ShowStartTutorialDialog": {"Game": "1"},
        "TimeZoom": {"SceneExit": "0.5"},
        "Clusters": {"Scenes": scenes},
        "GenerateHintIds": {"Game": "0"},
    }
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<Ini>"]
    for name, keys in sections.items():
        if not keys:
            continue
        lines.append(f'  <Section name="{name}">')
        lines += [f'    <IniData key="{k}" value="{xml_attr(v)}"/>' for k, v in keys.items()]
        lines.append("  </Section>")
    lines.append("</Ini>")
    return "\n".join(lines) + "\n"


def sounds_ini():
    rows = sorted([(name, name + ".ogg") for name, _ in SOUNDS] + SOUNDS_INI_EXTRA)
    return "# sound name = file below data.dat/sound/\n" + "".join(f"{n}={f}\n" for n, f in rows)


# ---- scenes (apart from the start scene)
#
# A scene: picture layers [(name, rect, colour)], in the set's order (its z is index x 100); items
# [(name, field or None, start state or None, item attributes, states)], a state (name, attributes,
# children); fields [(name, mask, type, children)]; scene attributes and further children (events,
# lists, dialogues, tutorial). Every picture layer is drawn by at most one state, so a state layer's z
# is its picture's.

def flat_state(name, image, body="", attrs=""):
    a = f'image="{image}"' if image else ""
    return (name, (a + " " + attrs).strip(), body)


BEACH = {
    "name": "beach_right_side", "ambient": "beach",
    "layers": [
        ("main/bg", (0, 0, 1024, 768), (210, 190, 140)),
        ("main/water", (0, 0, 1024, 240), (40, 110, 170)),
        ("main/artefact", (300, 520, 60, 40), (200, 60, 200)),
        ("main/totem_chest", (620, 420, 120, 100), (110, 70, 40)),
        ("main/path", (860, 200, 140, 360), (90, 120, 60)),
        ("main/crab", (140, 600, 80, 50), (220, 80, 40)),
        ("main/tutor_arrow_hide", (330, 480, 24, 24), (255, 0, 255)),
    ],
    "items": [
        ("artefact", None, None, 'artefact="pir_hotel_final:amulet" artefact_num="0"', [
            flat_state("normal", "main/artefact",
                       '<OnClick><ToPool new_state="pool"><ShowVisibleGroup group_name="totem"/>'
                       '<MsgBook record="2"/><Sound sound_name="take_item"/></ToPool></OnClick>'),
            flat_state("pool", None,
                       '<OnUse target_item="pir_hotel_final:totem" target_item_state="normal">'
                       '<SetState item="pir_hotel_final:totem" new_state="lit"/>'
                       '<Sound sound_name="insert_artefact"/><RemoveFromPool/>'
                       '<ToPool item="pir_hotel_final:amulet" new_state="pool"/></OnUse>'),
        ]),
        ("path", None, None, "", [
            flat_state("normal", "main/path",
                       '<OnClick><CheckState item1="cabin_hog_03_final:lamp" state1="pool"><AddProgress/>'
                       '<ToScene scene_name="viewing_platform_final"/>'
                       '<Else><MsgBubble text="too_dark"/></Else></CheckState></OnClick>'),
        ]),
        ("crab", None, None, "", [
            flat_state("normal", "main/crab",
                       '<OnClick><Shake time="0.6"><Sound sound_name="crab_click"/></Shake></OnClick>'),
        ]),
    ],
    "fields": [("main", "main/", "scene", '<VisibleGroup name="totem" mask="main/totem"/>')],
    "children": [
        '<OnCompleteLoad><CheckState item1="artefact" state1="normal"><HideVisibleGroup group_name="totem"/>'
        '</CheckState></OnCompleteLoad>',
        '<Tutorial><Click item_name="artefact" item_state="normal" lang_id="beach_artefact" '
        'arrow="main/tutor_arrow_hide" dialog_center="main/tutor_arrow_hide"/></Tutorial>',
    ],
}

VIEWING_PLATFORM = {
    "name": "viewing_platform_final", "ambient": "platform",
    "layers": [
        ("main/bg", (0, 0, 1024, 768), (120, 150, 190)),
        ("main/rail", (0, 560, 1024, 40), (80, 80, 90)),
        ("main/telescope", (460, 360, 100, 200), (60, 60, 70)),
        ("telescope_mg/back", (262, 134, 500, 500), (20, 20, 40)),
        ("telescope_mg/lens", (412, 284, 200, 200), (150, 200, 230)),
    ],
    "items": [
        ("telescope", None, None, "", [
            flat_state("normal", "main/telescope",
                       '<OnClick><AddPopupField field_name="telescope_mg"/>'
                       '<SetMinigameMode field_name="telescope_mg"/>'
                       '<DisablePopupClose field_name="telescope_mg"/></OnClick>'),
        ]),
    ],
    # A field of the type "minigame" until the minigames give the telescope a puzzle of its own.
    "fields": [("main", "main/", "scene", ""),
               ("telescope_mg", "telescope_mg/", "minigame",
                '<OnWin><RemovePopupField field_name="telescope_mg"/><MovieMode set="on"/>'
                f'<ToVideo video_name="{STORY_VIDEO}" next_scene="pir_hotel_final" sound_name="signal">'
                '<OnDone><MovieMode set="off"/><MsgBook record="3"/><AddProgress/></OnDone></ToVideo></OnWin>')],
    "children": [],
}

PIR_HOTEL = {
    "name": "pir_hotel_final", "ambient": "pier",
    "layers": [
        ("main/bg", (0, 0, 1024, 768), (70, 90, 110)),
        ("main/totem", (120, 300, 120, 260), (150, 130, 90)),
        ("main/totem_sun", (140, 320, 80, 80), (250, 210, 60)),
        ("main/keeper", (460, 280, 120, 300), (90, 50, 60)),
        ("main/ladder", (700, 500, 60, 200), (160, 110, 60)),
        ("main/hook", (820, 120, 40, 40), (170, 170, 180)),
        ("main/ladder_hung", (810, 150, 60, 360), (170, 120, 70)),
        ("main/amulet", (0, 0, 40, 40), (60, 200, 120)),
    ],
    "items": [
        ("totem", None, None, "", [
            flat_state("normal", "main/totem"),
            flat_state("lit", "main/totem_sun", "<OnClick><MsgBook record=\"4\"/></OnClick>"),
        ]),
        # The amulet takes the artefact's place in the pool; it has no place in the scene.
        ("amulet", None, "off", "", [
            flat_state("pool", "main/amulet",
                       '<OnUse target_item="keeper" target_item_state="normal"><AddDialog dialog="keeper"/>'
                       '<EnableTheme dialog="keeper" theme="ask_way" enabled="1"/>'
                       '<SetStartDialogText dialog="keeper" text="keeper_start2"/></OnUse>'),
        ]),
        ("keeper", None, None, "", [
            flat_state("normal", "main/keeper", '<OnClick><MsgBubble text="keeper_silent"/></OnClick>'),
        ]),
        ("ladder", None, None, "", [
            flat_state("normal", "main/ladder",
                       '<OnClick><Drag new_state="held"><OnDrop><SetState new_state="hung"/>'
                       '<MsgBook record="5"/></OnDrop></Drag></OnClick>'),
            flat_state("held", None),
            flat_state("hung", "main/ladder_hung",
                       '<OnClick><AddProgress/><ToScene scene_name="jungle_03_fin"/></OnClick>'),
        ]),
        ("hook", None, None, "", [flat_state("normal", "main/hook", "", 'no_hint="1"')]),
    ],
    "fields": [("main", "main/", "scene", "")],
    "children": [
        '<Dialog name="keeper" id="keeper" pos="262,200" start_text="keeper_start">'
        '<Theme id="ask_way" enabled="0" caption="keeper_ask_way" text="keeper_way">'
        '<RemoveDialog/><ForceHint/></Theme>'
        '<Theme id="weather" enabled="1" caption="keeper_weather" text="keeper_weather_answer"/></Dialog>',
    ],
}

JUNGLE = {
    "name": "jungle_03_fin", "ambient": "jungle",
    "layers": [
        ("main/bg", (0, 0, 1024, 768), (30, 90, 40)),
        ("main/trees", (0, 0, 1024, 300), (20, 60, 25)),
        ("main/idol", (440, 300, 140, 260), (180, 160, 60)),
    ],
    "items": [("idol", None, None, "", [flat_state("normal", "main/idol")])],
    "fields": [("main", "main/", "scene", "")],
    "children": [
        '<OnEnter><Wait time="2"><MsgBook record="6"/><AddProgress/><TextEvent event="the_end"/></Wait></OnEnter>',
    ],
}

# The hidden-object scene: six finds, the rope in two parts; completing the list sends the lamp to the
# pool. Its cluster comes from the game's fixed table, so it is in no line of res/scenes.ini.
HOG_LAYERS = [("main/bg", (0, 0, 1024, 768), (60, 50, 70))] + [
    (f"main/{item}", (80 + 130 * i, 200 + 60 * (i % 3), 60, 50), (100 + 20 * i, 200 - 15 * i, 80 + 10 * i))
    for i, item in enumerate(["shell", "coin", "feather", "bottle", "rope1", "rope2", "lens"])] + [
    ("main/lamp", (900, 600, 60, 90), (200, 170, 90))]

HOG = {
    "name": HOG_SCENE, "ambient": "cabin", "attrs": f'is_frog="1" exit_scene="{START_SCENE}"',
    "layers": HOG_LAYERS,
    "items": [(item, None, None, "", [flat_state(
        "normal", f"main/{item}", '<OnClick><Sound sound_name="found_item"/><SetState new_state="off"/></OnClick>')])
        for _, items in HOG_FINDS for item in items] + [
        ("lamp", None, None, "", [flat_state("normal", "main/lamp", "", 'no_hint="1"'), flat_state("pool", None)])],
    "fields": [("main", "main/", "scene", "")],
    "children": [
        '<OnEnter><HogMode pos="0,668"/></OnEnter>',
        f'<Romashka name="{HOG_LIST}" pos="0,668">' + "".join(
            f'<RomashkaItem tag="{tag}" item="{items[0]}" in="1"/>' if len(items) == 1 else
            f'<RomashkaItem tag="{tag}">' + "".join(f'<RomashkaItemPart item="{i}"/>' for i in items) +
            "</RomashkaItem>" for tag, items in HOG_FINDS) +
        '<Complete><ToPool item="lamp" new_state="pool"/></Complete></Romashka>',
    ],
}

SCENES = [HOG, BEACH, VIEWING_PLATFORM, PIR_HOTEL, JUNGLE]


def xml_attr(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;"))


def xml_text(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def item_xml(item):
    name, _, start, attrs, states = item
    head = f'<Item name="{name}"' + (f' start_state="{start}"' if start else "") + (f" {attrs}" if attrs else "")
    body = "".join(f'<State name="{s}"{" " + a if a else ""}>{c}</State>' for s, a, c in states)
    return f"{head}>{body}</Item>"


def scene_xml(scene):
    attrs = f' {scene["attrs"]}' if scene.get("attrs") else ""
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', f'<Scene ambient_sounds="{scene["ambient"]}"{attrs}>']
    lines += [f"  {c}" for c in scene["children"]]
    lines += [f"  {item_xml(i)}" for i in scene["items"] if i[1] is None]
    for name, mask, kind, children in scene["fields"]:
        inner = "".join(item_xml(i) for i in scene["items"] if i[1] == name) + children
        lines.append(f'  <Field name="{name}" mask="{mask}" type="{kind}">{inner}</Field>' if inner
                     else f'  <Field name="{name}" mask="{mask}" type="{kind}"/>')
    lines.append("</Scene>")
    return "\n".join(lines) + "\n"


def name_flags(name):
    """The flags a picture layer's name gives it, as the scene loader reports them."""
    leaf = name.rsplit("/", 1)[-1]
    flags = []
    if name.endswith("_fx"):
        flags.append("fx")
    if name.endswith("_hide"):
        flags.append("hide")
    if leaf.startswith("_"):
        flags.append("disabled")
    if re.search(r"_over..$", name):
        flags.append("ontop")
    if name.endswith("/back") or name.endswith("/_back"):
        flags.append("brect")
    return flags


def state_layers(state):
    """A state's picture layers in reading order: (layer, kind, is exit)."""
    name, attrs, children = state
    element = ElementTree.fromstring(f"<State {attrs}>{children}</State>")
    out = []
    if element.get("image"):
        out.append((element.get("image"), "image", False))
    if element.get("exit"):
        out.append((element.get("exit"), "image", True))
    for child in element:
        if child.tag in ("Image", "SeaBack"):
            out.append((child.get("image"), "sea" if child.tag == "SeaBack" else "image", False))
    return out, element


def scene_layout(scene):
    """What the scene loader must read from a story scene, in the layout's scene form. The action list
    holds the event groups every reader registers; the action types' own names come on top."""
    name = scene["name"]
    index = {n: i for i, (n, _, _) in enumerate(scene["layers"])}
    fields = sorted((f[0], f[1]) for f in scene["fields"])
    field_of = {n: next((f for f, m in fields if n.startswith(m)), None) for n, _, _ in scene["layers"]}
    used, items, actions = set(), {}, []
    for item_name, _, start, _, states in scene["items"]:
        declared = {s[0] for s in states}
        start = start or ("normal" if "normal" in declared else "off")
        out = {}
        for state in states:
            layers, element = state_layers(state)
            rows = []
            for layer, kind, is_exit in layers:
                used.add(layer)
                flags = name_flags(layer) + (["hidden"] if is_exit or state[0] != start else []) + \
                    (["exit"] if is_exit else [])
                rows.append([layer, kind, index[layer] * 100, ",".join(flags) or "none"])
            click = f"{item_name}.{state[0]}_OnClick" if element.find("OnClick") is not None else ""
            uses = []
            for n, use in enumerate(element.findall("OnUse")):
                target = use.get("target_item")
                uses.append([target if ":" in target else f"{name}:{target}", use.get("target_item_state"),
                             f"{item_name}.{state[0]}_OnUse{n:02d}"])
            actions += [click] if click else []
            actions += [u[2] for u in uses]
            out[state[0]] = {"layers": rows, "click": click, "exit": any(l[2] for l in layers), "uses": uses}
        out.setdefault("off", {"layers": [], "click": "", "exit": False, "uses": []})
        items[item_name] = {"start": start, "field": None, "states": out}
    root = ElementTree.fromstring(scene_xml(scene).split("\n", 1)[1])
    for tag in ("OnEnter", "OnCompleteLoad", "OnLeave", "OnPhotoDone"):
        if root.find(tag) is not None:
            actions.append(tag)
    for romashka in root.findall("Romashka"):
        if romashka.find("Complete") is not None:
            actions.append(f"{name}_{romashka.get('name')}_OnCompleteRomashka")
    return {
        "picture_set": "data.dat/scenes/" + name,
        "layers": [{"name": n, "rect": list(r), "z": i * 100, "field": field_of[n],
                    "flags": ",".join(name_flags(n)) or "none", "used": n in used}
                   for i, (n, r, _) in enumerate(scene["layers"])],
        "items": items,
        "fields": [{"name": n, "mask": m} for n, m in fields],
        "actions": sorted(actions),
        "actions_at_least": True,
        "events": {"enter": "OnEnter" if root.find("OnEnter") is not None else ""},
        "popups": 1,
    }


# ---- writing

def write_story(stage, run_tool, tools, write_layer_folder, write_text):
    """The story's scenes, texts, configuration, sounds, video and tables below stage; returns the
    layout's story section and scene entries."""
    for scene in SCENES:
        write_layer_folder(os.path.join(stage, "data.dat", "scenes", scene["name"]), scene["layers"])
        write_text(os.path.join(stage, "data.dat", "scenes", scene["name"] + ".xml"), scene_xml(scene))
    for code, prefix in LANGUAGES:
        write_text(os.path.join(stage, "res", f"{code}_lang.xml"), lang_xml(prefix))
    write_text(os.path.join(stage, "res", "game.xml"), game_xml())
    with open(os.path.join(stage, "res", "scenes.ini"), "w", encoding="utf-8", newline="") as f:
        f.write(SCENES_INI)
    write_text(os.path.join(stage, "res", "sounds.ini"), sounds_ini())
    for name, hz in SOUNDS:
        target = os.path.join(stage, "data.dat", "sound", name + ".ogg")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        run_tool(os.path.join(tools, "cvsoundgen"), [target, "--tone", str(hz), "--seconds", str(SOUND_SECONDS)],
                 f"data.dat/sound/{name}.ogg")
    video = os.path.join(stage, "data.dat", "video", STORY_VIDEO + ".ogv")
    os.makedirs(os.path.dirname(video), exist_ok=True)
    run_tool(os.path.join(tools, "cvtheoraenc"), [video, "--size", VIDEO_SIZE, "--frames", "25", "--fps", "25/1",
                                                  "--pattern", "motion", "--quality", "32"],
             f"data.dat/video/{STORY_VIDEO}.ogv")
    for path, layers in set_placeholders():
        # A set that another part of the generator draws keeps its own pictures.
        if not os.path.exists(os.path.join(stage, path)):
            write_layer_folder(os.path.join(stage, path), layers)
    return {
        "sounds": {name: {"path": f"data.dat/sound/{name}.ogg", "hz": hz} for name, hz in SOUNDS},
        "languages": {code: {"file": f"res/{code}_lang.xml", "prefix": prefix} for code, prefix in LANGUAGES},
        "title": GAME_TITLE,
    }, {scene["name"]: scene_layout(scene) for scene in SCENES}


def set_placeholders():
    """(set path, [(layer, rect, colour)]) for every picture set of the table with named layers."""
    out = []
    for _, path, layers, _ in PICTURE_SETS:
        if not layers:
            continue
        w, h = PLACEHOLDER_SIZE
        rows = []
        for i, layer in enumerate(layers):
            # A colour of its own per layer, from its position in the set; laid out in a grid.
            colour = ((37 * (i + 1)) % 200 + 40, (91 * (i + 3)) % 200 + 40, (53 * (i + 5)) % 200 + 40)
            rows.append((layer, ((i % 12) * w, (i // 12) * h, w, h), colour))
        out.append(("data.dat/" + path, rows))
    return out


# ---- the authors' page

# The story as the scenes play it: (scene, chapter, what the player does, leads to).
STORY_TABLE = [
    ("cabin_2048", "1", "OnEnter: bubble \"cabin_welcome\" and, after 1-3 s, a random creak (the named group "
     "\"common_creak\", which the floor board's click runs again). Tutorial of 3 steps: click the chest: its "
     "close-up \"chest_closeup\" opens; click the key in it: the key goes to the pool with journal record 1; use "
     "the key on the door: the door opens, the key leaves the pool, a progress part. The sparkle leads into the "
     "hidden-object scene at list \"list1\". The shelf holds the actions the story has no use for, each named",
     "beach_right_side (the open door); cabin_hog_03_final"),
    ("cabin_hog_03_final", "HOG", "List \"list1\": shell, coin, feather, bottle, rope (two parts), lens; "
     "HogMode on entry; Complete sends the lamp to the pool", "back to cabin_2048 (exit_scene)"),
    ("beach_right_side", "1", "Click the artefact in the sand: it goes to the pool, journal record 2, the totem "
     "chest (visible group \"totem\", hidden on load while the artefact lies there) appears. The path: CheckState "
     "lamp in the pool gives a progress part and the way on, Else the bubble \"too_dark\". The crab shakes and "
     "clicks", "viewing_platform_final"),
    ("viewing_platform_final", "2", "The telescope opens the field \"telescope_mg\" (type \"minigame\") in "
     "minigame mode without its close button; its OnWin closes it, turns the movie mode on and plays the video "
     "\"signal\" with its sound; OnDone: movie mode off, record 3, a progress part", "video, then pir_hotel_final"),
    ("pir_hotel_final", "3", "Use the artefact (artefact=\"pir_hotel_final:amulet\", artefact_num=\"0\") on the "
     "totem: its sun lights, the artefact leaves the pool and the amulet takes its place; the lit totem gives "
     "record 4. Use the amulet on the keeper: dialogue \"keeper\", theme \"ask_way\" enabled, a new opening text; "
     "the theme's group closes the dialogue and forces a hint. Drag the ladder: on its drop it hangs from the "
     "hook (record 5); the hung ladder gives a progress part", "jungle_03_fin"),
    ("jungle_03_fin", "4", "OnEnter: after 2 s record 6, the last progress part and the text event \"the_end\"",
     "credits, then the main menu; the next Play asks \"GameComplete\""),
]

# Where the story differs from its first design, and why.
DIFFERENCES = [
    "The welcome and the other short texts are message bubbles (MsgBubble, section \"MsgBubble\"): no action "
    "shows a banner.",
    "Journal records are numbers (MsgBook takes the integer value of its record: record \"1\" has the texts "
    "book_new/rec01_1, rec01_2).",
    "The artefact is used on the totem (an OnUse of its pool state), since a Drag moves an item of the scene, "
    "not one of the pool; the Drag is the ladder's. The comic page is the totem window's.",
    "The key's uses belong to its pool state, as the key is used from the pool.",
    "A Dialog element carries both \"name\" (read by today's scene loader) and \"id\".",
    "The hidden-object scene here is the story's stand-in; the scene's own issue replaces its pictures and "
    "list handling.",
]


def docs_now_rows():
    """Rows of the page's "In the demo now" table for what this module writes."""
    scenes = ", ".join(s["name"] for s in SCENES)
    return [
        f"| story scenes | scenes/<name>.xml over layer folders for {scenes} | the generator (tools/demo/story.py) |",
        "| configuration | res/game.xml: Main/StartScene, Main/HintTime, ProgressParts/Game, "
        "ShowStartTutorialDialog/Game, TimeZoom/SceneExit, Clusters/Scenes, GenerateHintIds/Game | the generator |",
        "| texts | res/en_lang.xml and res/de_lang.xml (the same ids, \"DE \" before each text): sections "
        + ", ".join(sorted(TEXTS)) + " | the generator |",
        "| tables | res/scenes.ini (clusters 1 to 4, a comment, a CRLF line, a line with spaces); res/sounds.ini | "
        "the generator |",
        "| story sounds | " + ", ".join(f"sound/{n}.ogg ({hz} Hz)" for n, hz in SOUNDS) +
        f", {SOUND_SECONDS} s tones | `cvsoundgen` |",
        f"| story video | video/{STORY_VIDEO}.ogv, {VIDEO_SIZE.replace('x', ' x ')}, 1 s | `cvtheoraenc` |",
        "| placeholder sets | " + "; ".join(f"{p[len('data.dat/'):]} ({len(l)} layers)" for p, l in set_placeholders())
        + ", a flat picture of its own colour per layer | the generator |",
    ]


def docs_sections():
    lines = ["## The story", "",
             "Five locations in four chapters (res/scenes.ini), the hidden-object scene outside them. Every "
             "one of the 38 action names occurs in a scene.", "",
             "| scene | chapter | what the player does | leads to |", "|---|---|---|---|"]
    lines += [f"| {a} | {b} | {c} | {d} |" for a, b, c, d in STORY_TABLE]
    lines += ["", "Where the story differs from its first design:", ""]
    lines += [f"- {d}" for d in DIFFERENCES]
    lines += ["", "## Picture sets the screens open", "",
              "Layers listed get a placeholder; the issue that draws the screen replaces the pictures, never the "
              "names.", "", "| screen | set | layers | by |", "|---|---|---|---|"]
    for screen, path, layers, by in PICTURE_SETS:
        lines.append(f"| {screen} | {path} | {', '.join(layers) if layers else 'named by the drawing issue'} | {by} |")
    return lines + [""]
