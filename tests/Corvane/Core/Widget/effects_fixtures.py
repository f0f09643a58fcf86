"""Writes the dialog effects tests' animation files into a folder.

Usage: effects_fixtures.py <output folder>
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..",
                                "tools", "demo"))
import lwscene as lw  # noqa: E402


def dialog(channels):
    return lw.SceneObject("dialog", channels=channels)


def main(out):
    os.makedirs(out, exist_ok=True)
    files = {
        # Slides down from y -300 and appears over 0.5 s.
        "show.scn": lw.scene_bytes("show", 0.0, 0.5, [dialog({
            lw.POS_Y: lw.linear((0.0, -300.0), (0.5, 0.0)), lw.DISSOLVE: lw.linear((0.0, 1.0), (0.5, 0.0))})]),
        # Fades out over 0.4 s from its start time of 1 s.
        "hide.scn": lw.scene_bytes("hide", 1.0, 1.4, [dialog({lw.DISSOLVE: lw.linear((1.0, 0.0), (1.4, 1.0))})]),
        "instant.scn": lw.scene_bytes("instant", 0.25, 0.25, [dialog({lw.POS_X: lw.constant(7.0)})]),
        "two.scn": lw.scene_bytes("two", 0.0, 1.0, [dialog({}), lw.SceneObject("other")]),
        "none.scn": lw.scene_bytes("none", 0.0, 1.0, []),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main(sys.argv[1])
