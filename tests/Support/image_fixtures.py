#!/usr/bin/env python3
"""Picture files for decoder tests: PNG of any colour type, depth and filter (with faults), TGA,
PVR version 2, and JPEG through cjpeg.

As a module: png(...), tga(...), pvr2(...), jpeg(...) return the file's bytes.
As a program: image_fixtures.py OUT_DIR LIST.json, the list's items
{"kind": "png" | "tga" | "pvr2" | "jpeg", "name": file name, ...keyword arguments of that writer}.
Pixels are given as rows of samples; when absent, a gradient fills the picture.
"""

import fixture_list
import os
import struct
import subprocess
import sys
import tempfile
import zlib

# Samples per pixel of each PNG colour type.
PNG_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}
PNG_DEPTHS = {0: (1, 2, 4, 8, 16), 2: (8, 16), 3: (1, 2, 4, 8), 4: (8, 16), 6: (8, 16)}


def chunk(kind, data):
    kind = kind.encode("latin-1") if isinstance(kind, str) else kind
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def gradient(width, height, channels, depth):
    top = (1 << depth) - 1
    return [[((x * 7 + y * 13 + c * 5) % (top + 1)) for x in range(width) for c in range(channels)]
            for y in range(height)]


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | (s & ((1 << depth) - 1))
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(kind, row, prev, bpp):
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i] if prev else 0
        c = prev[i - bpp] if prev and i >= bpp else 0
        predictor = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
        out.append((x - predictor) & 0xFF)
    return bytes(out)


def png(width=4, height=3, color_type=6, bit_depth=8, pixels=None, filter=0, idat_splits=None,
        ancillary=None, palette=None, interlace=0, fault=None, ihdr_size=None, trailing=None):
    """filter: 0-4 for every row, or a list of one per row. idat_splits: sizes of the IDAT chunks
    the compressed stream is cut into (the rest goes into the last). ancillary: [[kind, hex data]]
    written before the IDAT; trailing: the same, written after it. fault: "short_idat" (the stream
    cut in half), "iend_first" (IEND before the IDAT), "huge_ihdr" (a 1000000 x 1000000 header over
    the same data), "bad_crc". ihdr_size: [width, height] the header announces over the same data."""
    if bit_depth not in PNG_DEPTHS.get(color_type, ()):
        raise ValueError(f"colour type {color_type} has no depth {bit_depth}")
    channels = PNG_CHANNELS[color_type]
    rows = pixels or gradient(width, height, channels, bit_depth)
    bpp = max(1, channels * bit_depth // 8)
    filters = filter if isinstance(filter, list) else [filter] * height
    raw, prev = b"", None
    for y, samples in enumerate(rows):
        row = pack_row(samples, bit_depth)
        raw += filter_row(filters[y % len(filters)], row, prev, bpp)
        prev = row
    stream = zlib.compress(raw, 9)
    if fault == "short_idat":
        stream = stream[: len(stream) // 2]

    header_size = (1000000, 1000000) if fault == "huge_ihdr" else tuple(ihdr_size or (width, height))
    ihdr = struct.pack(">IIBBBBB", header_size[0], header_size[1], bit_depth, color_type, 0, 0, interlace)
    out = b"\x89PNG\r\n\x1a\n" + chunk("IHDR", ihdr)
    if color_type == 3:
        entries = palette or [[(i * 40) % 256, (i * 80) % 256, (i * 120) % 256] for i in range(1 << bit_depth)]
        out += chunk("PLTE", bytes(v for rgb in entries for v in rgb))
    for kind, data in ancillary or []:
        out += chunk(kind, bytes.fromhex(data))
    if fault == "iend_first":
        out += chunk("IEND", b"")
    pieces, rest = [], stream
    for size in idat_splits or []:
        pieces.append(rest[:size])
        rest = rest[size:]
    pieces.append(rest)
    for piece in pieces:
        data = chunk("IDAT", piece)
        if fault == "bad_crc":
            data = data[:-4] + bytes(4 * [0xAB])
        out += data
    for kind, data in trailing or []:
        out += chunk(kind, bytes.fromhex(data))
    if fault != "iend_first":
        out += chunk("IEND", b"")
    return out


def tga(width=4, height=3, bits=32, pixels=None, top_left=False, grey=False, image_id="", fault=None):
    """Uncompressed TGA: true-colour (type 2) of 24 or 32 bits, pixels as rows of [r, g, b(, a)];
    16 bits, pixels as rows of 16-bit values; grey (type 3) of 8 bits. image_id: hex bytes of the
    image ID field. fault: "short" (half the pixel data), "huge" (a 65535 x 65535 header in a
    100-byte file)."""
    if bits == 16:
        rows = pixels or [[(x * 2741 + y * 977) & 0xFFFF for x in range(width)] for y in range(height)]
    else:
        rows = pixels or gradient(width, height, 1 if grey else bits // 8, 8)
    ident = bytes.fromhex(image_id)
    descriptor = (8 if bits == 32 else 0) | (0x20 if top_left else 0)
    size = (65535, 65535) if fault == "huge" else (width, height)
    out = struct.pack("<BBBHHBHHHHBB", len(ident), 0, 3 if grey else 2, 0, 0, 0, 0, 0, size[0], size[1], bits,
                      descriptor) + ident
    data = b""
    for samples in rows:
        if bits == 16:
            data += b"".join(struct.pack("<H", v) for v in samples)
        elif grey:
            data += bytes(samples)
        else:
            channels = bits // 8
            for x in range(width):
                px = samples[x * channels:(x + 1) * channels]
                data += bytes([px[2], px[1], px[0]] + px[3:])  # stored as B G R (A)
    if fault == "short":
        data = data[: len(data) // 2]
    out += data
    return (out + bytes(100))[:100] if fault == "huge" else out


PVR_FORMATS = {"RGBA8888": (0x12, 32), "RGB565": (0x13, 16), "RGBA4444": (0x10, 16), "RGBA5551": (0x11, 16),
               "RGB888": (0x15, 24)}


def pvr2(width=4, height=4, pixel_format="RGBA8888", data=None, mipmaps=0, flags_extra=0, fault=None, tag="PVR!"):
    """A PVR version 2 file: the 52-byte header with the tag ("PVR!" or "PSP!"), then the surface
    bytes of every level (mipmaps levels below the first, each half the size, flag 0x100 set).
    fault: "short" (half the data), "bad_tag", "short_header" (the first 30 bytes only)."""
    code, bpp = PVR_FORMATS[pixel_format]
    size = sum((width >> i) * (height >> i) * bpp // 8 for i in range(mipmaps + 1))
    surface = data if data is not None else bytes((i * 37) % 256 for i in range(size))
    masks = {0x12: (0xFF, 0xFF00, 0xFF0000, 0xFF000000), 0x13: (0xF800, 0x7E0, 0x1F, 0),
             0x10: (0xF000, 0xF00, 0xF0, 0xF), 0x11: (0xF800, 0x7C0, 0x3E, 0x1),
             0x15: (0xFF, 0xFF00, 0xFF0000, 0)}[code]
    tag = b"XXXX" if fault == "bad_tag" else tag.encode("latin-1")
    flags = code | flags_extra | (0x100 if mipmaps else 0)
    header = struct.pack("<IIIIIIIIIII", 52, height, width, mipmaps, flags, len(surface), bpp,
                         *masks) + tag + struct.pack("<I", 1)
    if fault == "short":
        surface = surface[: len(surface) // 2]
    if fault == "short_header":
        return header[:30]
    return header + surface


def jpeg(width=8, height=8, pixels=None, quality=90, grayscale=False, progressive=False, sample=None,
         restart=None, baseline=False, fault=None):
    """A JPEG made by cjpeg (libjpeg-turbo-progs) from a PPM/PGM of the pixels, with cjpeg's
    -sample, -restart and -baseline when given. fault: "huge_sof" (the frame announces 65535 x
    65535), "undefined_qt" (the first component uses table 3, never defined), "cut_scan" (the
    file cut in the middle of its scan)."""
    channels = 1 if grayscale else 3
    rows = pixels or gradient(width, height, channels, 8)
    magic = b"P5" if grayscale else b"P6"
    ppm = magic + f"\n{width} {height}\n255\n".encode() + b"".join(bytes(r) for r in rows)
    args = ["cjpeg", "-quality", str(quality)] + (["-grayscale"] if grayscale else []) + \
        (["-progressive"] if progressive else []) + (["-baseline"] if baseline else []) + \
        (["-sample", sample] if sample else []) + (["-restart", str(restart)] if restart is not None else [])
    with tempfile.NamedTemporaryFile(suffix=".ppm") as source:
        source.write(ppm)
        source.flush()
        out = bytearray(subprocess.run(args + [source.name], check=True, capture_output=True).stdout)
    sof = out.find(b"\xff\xc0")
    if fault == "huge_sof":
        out[sof + 5:sof + 9] = struct.pack(">HH", 65535, 65535)
    elif fault == "undefined_qt":
        out[sof + 12] = 3
    elif fault == "cut_scan":
        scan = out.find(b"\xff\xda")
        out = out[: scan + (len(out) - scan) // 2]
    return bytes(out)


WRITERS = {"png": png, "tga": tga, "pvr2": pvr2, "jpeg": jpeg}


def write_item(path, kind, arguments):
    with open(path, "wb") as f:
        f.write(WRITERS[kind](**arguments))


def main(argv):
    return fixture_list.run(argv, __doc__, write_item)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
