"""The demo's quest media: a projector room whose close-up "screen" holds a movie (an animated scene
with its mesh library), a Theora video and a random-sound list, all in the projector's "play" state.

    write_media(stage, run_tool, tools, write_layer_folder, write_text)  -> the scene's layout entry
    docs_rows()                                                           -> the demo page's rows

The projector's start state "idle" shows its frame only; restoring the state "play" shows the three
layers, which is when the movie and the video start. The movie's two cards stand at x -120 and +40
around the screen's centre (512, 384) for MOVIE_SECONDS; the video plays VIDEO_FRAMES frames at
VIDEO_AT in the close-up, scaled by VIDEO_SCALE.
"""

import os

import lwscene

SCENE = "projector_room"
MOVIE = "projector"
MOVIE_SECONDS = 1.5
MOVIE_CARDS = [("P", "projector_p.png", -120.0, -1.0, (80, 60), (240, 200, 60)),
               ("Q", "projector_q.png", 40.0, -2.0, (80, 60), (60, 200, 240))]
VIDEO = "projector.ogv"
VIDEO_SIZE = (96, 64)
# Longer than the close-up's fade-in, so that frames show at full colour.
VIDEO_FRAMES = 40
VIDEO_FPS = 25
VIDEO_AT = (40, 30)
VIDEO_SCALE = (2.0, 1.5)
RANDOM_SOUNDS = ["creak_1", "creak_2"]
LAYERS = [
    ("main/bg", (0, 0, 1024, 768), (50, 40, 60)),
    ("main/projector", (440, 520, 140, 100), (120, 120, 130)),
    ("screen/back", (262, 184, 500, 400), (15, 15, 20)),
    ("screen/frame", (282, 204, 460, 360), (200, 200, 190)),
]


def movie_files(stage):
    """The movie's scene, library and card pictures under data.dat/movie/."""
    folder = os.path.join(stage, "data.dat", "movie")
    os.makedirs(os.path.join(folder, "images"), exist_ok=True)
    for _, picture, _, _, (w, h), rgb in MOVIE_CARDS:
        with open(os.path.join(folder, "images", picture), "wb") as f:
            f.write(lwscene.flat_png(8, 8, (*rgb, 255)))
    with open(os.path.join(folder, MOVIE + ".lib"), "wb") as f:
        f.write(lwscene.quad_library([(mesh, picture, 0, 0, w, h) for mesh, picture, _, _, (w, h), _ in MOVIE_CARDS]))
    objects = [lwscene.SceneObject("card_" + mesh.lower(), MOVIE, mesh, channels={
        lwscene.POS_X: lwscene.constant(x), lwscene.POS_Z: lwscene.constant(z)})
        for mesh, _, x, z, _, _ in MOVIE_CARDS]
    with open(os.path.join(folder, MOVIE + ".scn"), "wb") as f:
        f.write(lwscene.scene_bytes(MOVIE, 0.0, MOVIE_SECONDS, objects))


def scene_xml():
    play = (f'<Movie movie_name="{MOVIE}" insert_after="screen/frame"><Sound sound_name="take_item"/></Movie>'
            f'<Video video_name="{VIDEO}" x="{VIDEO_AT[0]}" y="{VIDEO_AT[1]}" scale_x="{VIDEO_SCALE[0]}" '
            f'scale_y="{VIDEO_SCALE[1]}" insert_after="screen/frame" align_layer="screen/frame">'
            '<Sound sound_name="found_item"/></Video>'
            '<SoundRnd time1="2" time2="1">' + "".join(f'<Sound sound_name="{s}"/>' for s in RANDOM_SOUNDS) +
            "</SoundRnd>")
    return "\n".join([
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<Scene ambient_sounds="cabin">',
        '  <Item name="projector"><State name="normal" image="main/projector">'
        '<OnClick><AddPopupField field_name="screen"/></OnClick></State></Item>',
        '  <Field name="main" mask="main/" type="scene"/>',
        '  <Field name="screen" mask="screen/" type="closeup"><Item name="film" start_state="idle">'
        '<State name="idle" image="screen/frame"/>'
        f'<State name="play" image="screen/frame">{play}</State></Item></Field>',
        "</Scene>",
    ]) + "\n"


# The hint texts the projector's states ask for, by hint id.
HINT_TEXTS = {f"{SCENE}.screen/frame": "The projector's screen, waiting for a film."}


def write_media(stage, run_tool, tools, write_layer_folder, write_text):
    movie_files(stage)
    video = os.path.join(stage, "data.dat", "video", VIDEO)
    os.makedirs(os.path.dirname(video), exist_ok=True)
    run_tool(os.path.join(tools, "cvtheoraenc"), [video, "--size", "%dx%d" % VIDEO_SIZE, "--frames", str(VIDEO_FRAMES),
                                                  "--fps", f"{VIDEO_FPS}/1", "--pattern", "steps"], f"data.dat/video/{VIDEO}")
    scenes = os.path.join(stage, "data.dat", "scenes")
    write_layer_folder(os.path.join(scenes, SCENE), LAYERS)
    write_text(os.path.join(scenes, SCENE + ".xml"), scene_xml())
    frame = next(r for n, r, _ in LAYERS if n == "screen/frame")
    return {
        "scene": SCENE, "closeup": "screen", "item": "film", "state": "play",
        "movie": {"file": f"data.dat/movie/{MOVIE}.scn", "seconds": MOVIE_SECONDS, "origin": [512, 384],
                  "cards": [{"mesh": m, "x": x, "size": list(s), "colour": list(c)} for m, _, x, _, s, c in MOVIE_CARDS],
                  "end_group": "film.play_OnMovieEnd"},
        "video": {"file": f"data.dat/video/{VIDEO}", "size": list(VIDEO_SIZE), "frames": VIDEO_FRAMES, "fps": VIDEO_FPS,
                  "at": [frame[0] + VIDEO_AT[0], frame[1] + VIDEO_AT[1]], "scale": list(VIDEO_SCALE),
                  "end_group": "film.play_OnVideoDone"},
        "random_sounds": RANDOM_SOUNDS,
    }


def docs_rows():
    cards = ", ".join(f"{m} at x {x:g}" for m, _, x, *_ in MOVIE_CARDS)
    return [
        f"| movie | movie/{MOVIE}.scn with movie/{MOVIE}.lib and images/" +
        ", ".join(p for _, p, *_ in MOVIE_CARDS) + f": two flat cards ({cards}) for {MOVIE_SECONDS:g} s, laid "
        "out around the screen's centre | `tools/demo/lwscene.py` |",
        f"| quest video | video/{VIDEO}, {VIDEO_SIZE[0]} x {VIDEO_SIZE[1]}, {VIDEO_FRAMES} frames at {VIDEO_FPS} a second "
        "| `cvtheoraenc` |",
        f"| scene | scenes/{SCENE}.xml (test-only) over its layer folder: the projector opens the close-up "
        "screen, whose item "
        "film's state play holds the movie (end group film.play_OnMovieEnd), the video at "
        f"({VIDEO_AT[0]}, {VIDEO_AT[1]}) from screen/frame scaled {VIDEO_SCALE[0]:g} x {VIDEO_SCALE[1]:g} (end "
        "group film.play_OnVideoDone) and the random sounds " + ", ".join(RANDOM_SOUNDS) + " | the generator |",
    ]
