"""Writes the animation and mesh-library fixtures of the animation tests into a folder.

Usage: anim_fixtures.py <output folder>
"""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "tools", "demo"))
import lwscene as lw  # noqa: E402



def at(z=0.0, x=0.0, y=0.0, dissolve=0.0):
    return {lw.POS_X: lw.constant(x), lw.POS_Y: lw.constant(y), lw.POS_Z: lw.constant(z),
            lw.DISSOLVE: lw.constant(dissolve)}


def rebase_library(version=lw.VERSION, vertex_start=10, vertex_count=3, index_start=0, indices=(11, 12, 13)):
    """13 vertices; one piece of three vertices from vertex_start. Vertex i has x = i, v = 0.25."""
    vertices = [(float(i), 0.0, 0.0, 0.5, 0.25) for i in range(13)]
    return lw.library_bytes(list(indices), vertices,
                            [lw.Piece("tri", "a.png", vertex_start, vertex_count, index_start, len(indices))],
                            version)


def main(out):
    images = os.path.join(out, "images")
    os.makedirs(images, exist_ok=True)
    files = {
        "images/a.png": lw.flat_png(4, 4, (255, 0, 0, 255)),
        "images/b.png": lw.flat_png(4, 4, (0, 0, 255, 255)),
        "images/white.png": lw.flat_png(4, 4, (255, 255, 255, 255)),
        # Pieces A and C share a picture: the library makes two images.
        "cards.lib": lw.quad_library([("A", "a.png", 0, 0, 10, 10), ("B", "b.png", 0, 0, 10, 10),
                                      ("C", "a.png", 0, 0, 10, 10), ("W", "white.png", 0, 0, 10, 10)]),
        "v2011.lib": rebase_library(2011),
        "v2012.lib": rebase_library(2012),
        "v2013.lib": rebase_library(2013),
        "vertex_range.lib": rebase_library(vertex_start=11),
        "index_range.lib": rebase_library(index_start=1),
        "bad_index.lib": rebase_library(indices=(11, 12, 14)),
        "below_start.lib": rebase_library(indices=(10, 12, 13)),
        "huge_indices.lib": struct.pack("<I", 0xFFFFFFF0) + rebase_library()[4:],
        "huge_meshes.lib": rebase_library()[:-4 - len(lw.Piece("tri", "a.png", 0, 0, 0, 0).bytes()) - 4]
        + struct.pack("<I", 0x7FFFFFFF),
    }

    # Objects without meshes: a child before its parent, a colour block, a "screen_res" library and
    # flag words of 2.
    colour = [lw.constant(0.25), lw.linear((0, 0.0), (1, 2.0)), lw.constant(-1.0), lw.constant(0.5)]
    files["plain.scn"] = lw.scene_bytes("plain", 0.5, 2.0, [
        lw.SceneObject("child", parent=2, channels={lw.POS_X: lw.linear((0, 0.0), (1, 10.0))}),
        lw.SceneObject("parent", channels={lw.POS_X: lw.constant(100.0)}),
        lw.SceneObject("tinted", colour=colour, own_alpha=1, additive=1),
        lw.SceneObject("screen", library="screen_res", mesh="A"),
        lw.SceneObject("flags2", additive=2, own_alpha=2, mesh="A"),
    ])
    # Meshes at world z -1, -3, -2, one faded out, one in front of the screen, one at 0; each at its
    # own x, so that a draw shows which object it is.
    files["cards.scn"] = lw.scene_bytes("cards", 0.0, 4.0, [
        lw.SceneObject("m1", "cards", "A", channels=at(-1.0, x=10)),
        lw.SceneObject("m3", "cards", "B", channels=at(-3.0, x=30)),
        lw.SceneObject("m2", "cards", "C", channels=at(-2.0, x=20)),
        lw.SceneObject("faded", "cards", "A", channels=at(-0.5, x=40, dissolve=1.0)),
        lw.SceneObject("front", "cards", "B", channels=at(0.5, x=50)),
        lw.SceneObject("zero", "cards", "C", channels=at(0.0, x=0)),
    ])
    # Two cards four times their size crossing in depth: A (red) from z -0.5 to -1.5 over 4 s through
    # B (blue) at -1; they overlap on (30, 30)-(50, 50).
    big = {lw.SCALE_X: lw.constant(4.0), lw.SCALE_Y: lw.constant(4.0)}
    files["cross.scn"] = lw.scene_bytes("cross", 0.0, 4.0, [
        lw.SceneObject("a", "cards", "A", channels={**big, lw.POS_X: lw.constant(10.0), lw.POS_Y: lw.constant(10.0),
                                                    lw.POS_Z: lw.linear((0, -0.5), (4, -1.5))}),
        lw.SceneObject("b", "cards", "B", channels={**big, lw.POS_X: lw.constant(30.0), lw.POS_Y: lw.constant(30.0),
                                                    lw.POS_Z: lw.constant(-1.0)}),
    ])
    files["missing_mesh.scn"] = lw.scene_bytes("m", 0, 1, [lw.SceneObject("x", "cards", "nope")])
    files["bad_library.scn"] = lw.scene_bytes("b", 0, 1, [lw.SceneObject("x", "index_range", "tri")])
    files["no_library.scn"] = lw.scene_bytes("n", 0, 1, [lw.SceneObject("x", "absent", "tri")])
    # Parents: past the object count, and a circle 0 -> 1 -> 0 with object 2 hanging from 1.
    files["parent_past.scn"] = lw.scene_bytes("p", 0, 1, [lw.SceneObject("orphan", parent=99),
                                                         lw.SceneObject("root")])
    files["cycle.scn"] = lw.scene_bytes("c", 0, 1, [lw.SceneObject("a", parent=2), lw.SceneObject("b", parent=1),
                                                   lw.SceneObject("c", parent=2), lw.SceneObject("d")])
    # Counts the file cannot hold.
    files["huge_objects.scn"] = lw.scene_bytes("h", 0, 1, [lw.SceneObject("x")], count=0xFFFFFFFF)
    files["huge_keys.scn"] = lw.scene_bytes("h", 0, 1, [lw.SceneObject(
        "x", channels={lw.POS_X: lw.Envelope([lw.key(1, 0)], count=0x10000000)})])
    files["huge_string.scn"] = struct.pack("<I", 0xFFFFFFF0) + lw.scene_bytes("h", 0, 1, [])[5:]

    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
