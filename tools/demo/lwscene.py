"""Writers of the keyframed scene files (".scn") and mesh libraries (".lib") the engine plays.

Both formats are little-endian; a string is a 32-bit byte count and the bytes. The demo generator
and the tests' fixtures use this one module, so the engine is tested against the files it ships.

    scene_bytes(name, start, end, [SceneObject(...)])    -> the bytes of a ".scn" file
    library_bytes(indices, vertices, [Piece(...)])       -> the bytes of a ".lib" file
    quad_library([(name, texture, x, y, w, h)])          -> a library of one textured quad per piece
    flat_png(width, height, (r, g, b, a))                -> a one-colour picture for a library's images/
"""

import struct
import zlib
from dataclasses import dataclass, field

# Shape of the span that ends at a key.
TCB, HERMITE, BEZIER, LINEAR, STEPPED, BEZIER2D = range(6)
# Behaviours before the first and after the last key.
RESET, CONSTANT, REPEAT, OSCILLATE, OFFSET_REPEAT, LINEAR_BEHAVIOUR = range(6)
# Channels of an object, in file order.
POS_X, POS_Y, POS_Z, HEADING, PITCH, BANK, SCALE_X, SCALE_Y, SCALE_Z, DISSOLVE = range(10)
VERSION = 2012


def string(text):
    data = text.encode("latin-1") if isinstance(text, str) else bytes(text)
    return struct.pack("<I", len(data)) + data


def key(value, time, shape=LINEAR, p=(0.0, 0.0, 0.0, 0.0), reserved=(0, 0)):
    """One 36-byte key."""
    return struct.pack("<ffi4f2I", value, time, shape, *p, *reserved)


@dataclass
class Envelope:
    keys: list = field(default_factory=list)  # key(...) records
    pre: int = CONSTANT
    post: int = CONSTANT
    count: int = None  # written in place of len(keys) when set (damaged files)

    def bytes(self):
        n = len(self.keys) if self.count is None else self.count
        return struct.pack("<III", n, self.pre, self.post) + b"".join(self.keys)


def constant(value):
    return Envelope([key(value, 0.0)])


def linear(*points, pre=CONSTANT, post=CONSTANT):
    """An envelope through (time, value) points with linear spans."""
    return Envelope([key(v, t, LINEAR) for t, v in points], pre, post)


@dataclass
class SceneObject:
    name: str
    library: str = "null"
    mesh: str = "null"
    parent: int = 0  # 0 none, n = the object at index n - 1
    additive: int = 0
    own_alpha: int = 0
    colour: list = None  # four Envelopes (red, green, blue, tint amount), or None
    channels: dict = field(default_factory=dict)  # channel index -> Envelope; scale defaults to 1

    def bytes(self):
        out = string(self.name) + string(self.library) + string(self.mesh)
        out += struct.pack("<IIII", self.parent, self.additive, self.own_alpha, 1 if self.colour else 0)
        if self.colour:
            out += b"".join(e.bytes() for e in self.colour)
        for c in range(10):
            default = constant(1.0) if c in (SCALE_X, SCALE_Y, SCALE_Z) else Envelope()
            out += self.channels.get(c, default).bytes()
        return out


def scene_bytes(name, start, end, objects, count=None):
    n = len(objects) if count is None else count
    return string(name) + struct.pack("<ffI", start, end, n) + b"".join(o.bytes() for o in objects)


@dataclass
class Piece:
    name: str
    texture: str
    vertex_start: int
    vertex_count: int
    index_start: int
    index_count: int

    def bytes(self):
        return string(self.name) + string(self.texture) + struct.pack(
            "<IIII", self.vertex_start, self.vertex_count, self.index_start, self.index_count)


def library_bytes(indices, vertices, pieces, version=VERSION):
    """indices: 1-based positions in the whole vertex array; vertices: (x, y, z, u, v)."""
    out = struct.pack("<I", len(indices)) + struct.pack("<%dI" % len(indices), *indices)
    out += struct.pack("<I", len(vertices)) + b"".join(struct.pack("<5f", *v) for v in vertices)
    out += struct.pack("<I", len(pieces)) + b"".join(p.bytes() for p in pieces)
    return out + struct.pack("<I", version)


def quad_library(quads, version=VERSION):
    """One piece per (name, texture, x, y, width, height): a quad of two triangles, texture v
    running down the quad as the engine flips it."""
    indices, vertices, pieces = [], [], []
    for name, texture, x, y, w, h in quads:
        first = len(vertices)
        vertices += [(x, y, 0.0, 0.0, 1.0), (x + w, y, 0.0, 1.0, 1.0),
                     (x + w, y + h, 0.0, 1.0, 0.0), (x, y + h, 0.0, 0.0, 0.0)]
        pieces.append(Piece(name, texture, first, 4, len(indices), 6))
        indices += [first + 1 + i for i in (0, 1, 2, 0, 2, 3)]
    return library_bytes(indices, vertices, pieces, version)


def flat_png(width, height, rgba):
    """An 8-bit RGBA PNG of one colour."""
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\0" + bytes(rgba) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
