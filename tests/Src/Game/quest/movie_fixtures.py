"""Writes the movie fixtures of the quest layer tests into a folder, laid out as data.dat/movie/.

Usage: movie_fixtures.py <output folder>

tiny.scn plays 1 s: card "a" at x -30 and card "b" at x +10 around the scene's origin, 20 x 20 each;
truncated.scn is tiny.scn cut short, lost_library.scn names a library that is not there.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "tools", "demo"))
import lwscene as lw  # noqa: E402



def card(name, mesh, x, z, library="tiny"):
    return lw.SceneObject(name, library, mesh, channels={
        lw.POS_X: lw.constant(x), lw.POS_Z: lw.constant(z)})


def main(out):
    movie = os.path.join(out, "movie")
    os.makedirs(os.path.join(movie, "images"), exist_ok=True)
    tiny = lw.scene_bytes("tiny", 0.0, 1.0, [card("a", "A", -30.0, -1.0), card("b", "B", 10.0, -2.0)])
    files = {
        "images/a.png": lw.flat_png(4, 4, (255, 0, 0, 255)),
        "images/b.png": lw.flat_png(4, 4, (0, 0, 255, 255)),
        "tiny.lib": lw.quad_library([("A", "a.png", 0, 0, 20, 20), ("B", "b.png", 0, 0, 20, 20)]),
        "tiny.scn": tiny,
        "truncated.scn": tiny[:len(tiny) // 2],
        "lost_library.scn": lw.scene_bytes("lost", 0.0, 1.0, [card("a", "A", 0.0, -1.0, library="gone")]),
    }
    for name, data in files.items():
        with open(os.path.join(movie, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
