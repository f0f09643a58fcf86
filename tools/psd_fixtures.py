#!/usr/bin/env python3
"""Writes small layered image files (".psd", version 1), valid and damaged, for the decoder tests.

Usage: psd_fixtures.py OUTPUT_DIR

Other tools import the module for write_layered_file, which writes a plain layered picture from named
RGBA layers.

Every file is built from a description (header, colour-mode data, resource blocks, layer and image
sections); thumbnails wrap JPEG bytes made by ImageMagick's convert. Additional-information blocks
of layer records are written on their own as NAME.bin (the block's data only).
"""

import os
import struct
import subprocess
import sys


def be16(v):
    return struct.pack(">h" if v < 0 else ">H", v)


def be32(v):
    return struct.pack(">i" if v < 0 else ">I", v)


def pad_even(data):
    return data + b"\0" * (len(data) & 1)


def header(channels=3, height=4, width=4, depth=8, mode=3, signature=b"8BPS", version=1):
    return signature + be16(version) + b"\0" * 6 + be16(channels) + be32(height) + be32(width) + be16(depth) + be16(mode)


def section(data):
    return be32(len(data)) + data


def resource(rid, data, name=b"", signature=b"8BIM"):
    # The name with its length byte is padded to an even size; the data too.
    return signature + be16(rid) + pad_even(bytes([len(name)]) + name) + be32(len(data)) + pad_even(data)


def pascal(text):
    return bytes([len(text)]) + text


def unicode(text):
    return be32(len(text)) + text.encode("utf-16-be")


def psd(head=None, color_mode=b"", resources=b"", layers=b"", image=b"\0\0"):
    return (head or header()) + section(color_mode) + section(resources) + section(layers) + image


def thumbnail(jpeg, rid=1036, fmt=1, width=160, height=120):
    data = (be32(fmt) + be32(width) + be32(height) + be32(width * 3) + be32(width * height * 3) + be32(len(jpeg))
            + be16(24) + be16(1) + jpeg)
    return resource(rid, data)


def convert(*args):
    return subprocess.run(["convert", *args], check=True, stdout=subprocess.PIPE).stdout


def strip_adobe_marker(jpeg):
    """Removes APP14 segments, so a CMYK JPEG reads as plain (not inverted) CMYK."""
    out = bytearray(jpeg[:2])
    i = 2
    while i < len(jpeg):
        marker = jpeg[i + 1]
        if marker == 0xDA:  # start of scan: the rest is entropy-coded data
            out += jpeg[i:]
            break
        length = struct.unpack(">H", jpeg[i + 2:i + 4])[0]
        if marker != 0xEE:
            out += jpeg[i:i + 2 + length]
        i += 2 + length
    return bytes(out)


def info_block(key, data):
    """An additional-information block of a layer record, for layer records built by later fixtures."""
    return b"8BIM" + key + be32(len(pad_even(data))) + pad_even(data)


def levels(version=2, records=29, trailer=b""):
    body = be16(version)
    for i in range(records):
        body += be16(i) + be16(255 - i) + be16(0) + be16(255) + be16(100 + i)
    return body + trailer


def curves(version=4, points=((0, 0), (255, 255)), repeat=None, mask=0b101):
    """Curves for every set bit of mask; repeat: None (no repetition) or (count, per-curve points)."""
    body = b"\0" + be16(version) + be32(mask)
    channels = [b for b in range(32) if mask >> b & 1]
    for _ in channels:
        body += be16(len(points)) + b"".join(be16(o) + be16(i) for o, i in points)
    if repeat is not None:
        count, rpoints = repeat
        body += b"Crv " + be16(4) + be32(count)
        for n, ch in enumerate(channels[:count]):
            body += be16(ch + 10) + be16(len(rpoints)) + b"".join(be16(o) + be16(i) for o, i in rpoints)
    return body


def color_record(r, g, b, space=0):
    return be16(space) + bytes([r, 0, g, 0, b, 0, 0, 0])


def gradient_map():
    body = be16(1) + b"\x01\x00" + unicode("Map")
    body += be16(2) + be32(0) + be32(50) + color_record(255, 0, 0) + be16(0)
    body += be32(4096) + be32(50) + color_record(0, 0, 255) + be16(0)
    body += be16(2) + be32(0) + be32(50) + be16(100) + be32(4096) + be32(50) + be16(30)
    body += be16(1) + be16(0) + be16(32) + be16(0) + be32(1234) + be16(1) + be16(0) + be32(2048) + be16(0)
    body += be16(0x10) + be16(0x20) + be16(0x30) + be16(0)
    body += be16(0x7F) + be16(0x60) + be16(0x50) + be16(0)
    return body + be16(0)


def type_tool():
    body = b"".join(struct.pack(">d", v) for v in (1.0, 0.0, 0.0, 1.0, 10.0, 20.0))
    body += be16(1) + be16(0) + be32(1) + pascal(b"Font") + pascal(b"Family") + pascal(b"Regular") + be16(0)
    body += be32(2) + be32(5) + be32(6)
    body += be16(1) + be16(0) + be16(0) + be32(12) + be32(0) + be32(0) + be32(14) + be32(0) + b"\x01\x00\x00"
    body += be16(0) + be32(100) + be32(5) + be32(0) + be32(0) + be32(0) + be32(5)
    body += be16(1) + be32(5) + be16(0) + be16(0) + be16(0) + be16(0)
    return body + color_record(1, 2, 3) + b"\x01"


# Layer records and their channel data.

def pattern(x, y, c):
    """The sample the layer fixtures store at (x, y) of channel c; the tests compute the same."""
    return (x * 16 + y * 3 + c * 50 + 7) & 0xFF


def plane(width, height, c, depth=8, low=0x34):
    """A plane of the pattern; at depth 16 each sample is the pattern byte then low."""
    out = bytearray()
    for y in range(height):
        for x in range(width):
            v = pattern(x, y, c)
            out += bytes([v, low]) if depth == 16 else bytes([v])
    return bytes(out)


def packbits(row):
    out = bytearray()
    i = 0
    while i < len(row):
        run = 1
        while i + run < len(row) and run < 128 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes([257 - run, row[i]])
            i += run
            continue
        start = i
        while i < len(row) and i - start < 128 and not (i + 1 < len(row) and row[i + 1] == row[i]):
            i += 1
        out += bytes([i - start - 1]) + row[start:i]
    return bytes(out)


def predict(data, row_bytes, depth):
    """The horizontal delta of zip-with-prediction, row by row."""
    out = bytearray(data)
    step = 2 if depth == 16 else 1
    for r in range(0, len(out), row_bytes):
        row = data[r:r + row_bytes]
        if step == 2:
            values = [row[i] << 8 | row[i + 1] for i in range(0, len(row), 2)]
            deltas = [values[0]] + [(values[i] - values[i - 1]) & 0xFFFF for i in range(1, len(values))]
            out[r:r + row_bytes] = b"".join(be16(v) for v in deltas)
        else:
            out[r:r + row_bytes] = bytes([row[0]] + [(row[i] - row[i - 1]) & 0xFF for i in range(1, len(row))])
    return bytes(out)


def encode(data, compression, rows, row_bytes, depth=8):
    """The compression field and the stored bytes of one channel."""
    import zlib
    if compression == 0:
        body = data
    elif compression == 1:
        packed = [packbits(data[r * row_bytes:(r + 1) * row_bytes]) for r in range(rows)]
        body = b"".join(be16(len(p)) for p in packed) + b"".join(packed)
    elif compression == 2:
        body = zlib.compress(data)
    else:
        body = zlib.compress(predict(data, row_bytes, depth))
    return be16(compression) + body


def mask_data(top, left, bottom, right, color=255, flags=0, real=None, length=20):
    body = be32(top) + be32(left) + be32(bottom) + be32(right) + bytes([color, flags])
    if length == 20:
        return body + b"\0\0"
    rtop, rleft, rbottom, rright = real or (0, 0, 0, 0)
    return (body + bytes([flags, color]) + be32(rtop) + be32(rleft) + be32(rbottom) + be32(rright))[:length].ljust(length, b"\0")


def ranges(channels=3):
    return be32(8 + 8 * channels) + b"\0\0\0\0\xff\xff\xff\xff" + (b"\0\0\0\0\xff\xff\xff\xff") * channels


def layer_name(name, pad=b"\0"):
    field = bytes([len(name)]) + name
    return field + (pad * 4)[:-len(field) % 4]


class Layer:
    def __init__(self, name, rect=(0, 0, 0, 0), channels=(), opacity=255, flags=0, mask=b"",
                 blending=None, blocks=b"", blend=b"norm", pad=b"\0"):
        self.name, self.rect, self.channels, self.pad = name, rect, list(channels), pad
        self.opacity, self.flags, self.mask, self.blocks, self.blend = opacity, flags, mask, blocks, blend
        self.blending = ranges() if blending is None else blending

    def record(self):
        top, left, bottom, right = self.rect
        out = be32(top) + be32(left) + be32(bottom) + be32(right) + be16(len(self.channels))
        for cid, data in self.channels:
            out += be16(cid) + be32(len(data))
        extra = be32(len(self.mask)) + self.mask + self.blending + layer_name(self.name, self.pad) + self.blocks
        return out + b"8BIM" + self.blend + bytes([self.opacity, 0, self.flags, 0]) + be32(len(extra)) + extra

    def data(self):
        return b"".join(d for _, d in self.channels)


def pixel_layer(name, rect, ids, compression=0, depth=8, mask_size=(3, 3), **kw):
    """A layer whose channels hold the pattern (channel index c = id + 1, so -1 is 0 and the user
    mask -2, of mask_size, is 9)."""
    top, left, bottom, right = rect
    size = 2 if depth == 16 else 1
    chans = []
    for cid in ids:
        w, h, c = (*mask_size, 9) if cid == -2 else (right - left, bottom - top, cid + 1)
        chans.append((cid, encode(plane(w, h, c, depth), compression, h, w * size, depth)))
    return Layer(name, rect, chans, **kw)


def empty_channels(ids=(-1, 0, 1, 2)):
    return [(cid, be16(0)) for cid in ids]


def divider(kind, name=b"</Layer group>", length=None):
    data = be32(kind) + (b"8BIM" + b"norm" if length == 12 else b"") + (be32(0) if length == 16 else b"")
    return Layer(name, channels=empty_channels(), blocks=info_block(b"lsct", data))


def layer_info(layers, count=None):
    n = len(layers) if count is None else count
    body = be16(n) + b"".join(l.record() for l in layers) + b"".join(l.data() for l in layers)
    body = pad_even(body)
    return be32(len(body)) + body


def layer_section(info, global_mask=b"", tagged=b""):
    return info + be32(len(global_mask)) + global_mask + tagged


def layered(layers, head=None, count=None, color_mode=b"", resources=b"", tagged=b""):
    return psd(head or header(channels=4, height=8, width=8), color_mode, resources,
               layer_section(layer_info(layers, count), tagged=tagged))


def did(k):
    """A descriptor key or id: a four-character code, or a string with its length."""
    return be32(0) + k if len(k) == 4 else be32(len(k)) + k


def dobj(class_id, items):
    return unicode("") + did(class_id) + be32(len(items)) + b"".join(items)


def ditem(k, type_code, value):
    return did(k) + type_code + value


def doub(v):
    return struct.pack(">d", v)


def untf(unit, v):
    return unit + doub(v)


def denum(type_id, value):
    return did(type_id) + did(value)


def rgb_object(r, g, b):
    return dobj(b"RGBC", [ditem(b"Rd  ", b"doub", doub(r)), ditem(b"Grn ", b"doub", doub(g)),
                          ditem(b"Bl  ", b"doub", doub(b))])


def color_stop(rgb, kind, location):
    return b"Objc" + dobj(b"Clrt", [ditem(b"Clr ", b"Objc", rgb), ditem(b"Type", b"enum", denum(b"Clry", kind)),
                                    ditem(b"Lctn", b"long", be32(location)), ditem(b"Mdpn", b"long", be32(50))])


def gradient_fill(extra=()):
    stops = [color_stop(rgb_object(255.9, 300, 7), b"UsrS", 0), color_stop(rgb_object(0, 0, 0), b"BckC", 4096)]
    transparency = [b"Objc" + dobj(b"TrnS", [ditem(b"Opct", b"UntF", untf(b"#Prc", 100.0)),
                                             ditem(b"Lctn", b"long", be32(0)), ditem(b"Mdpn", b"long", be32(50))])]
    gradient = dobj(b"Grdn", [ditem(b"Nm  ", b"TEXT", unicode("Fore")),
                              ditem(b"GrdF", b"enum", denum(b"GrdF", b"CstS")),
                              ditem(b"Intr", b"doub", doub(4096.0)),
                              ditem(b"Clrs", b"VlLs", be32(len(stops)) + b"".join(stops)),
                              ditem(b"Trns", b"VlLs", be32(len(transparency)) + b"".join(transparency))])
    items = [ditem(b"Grad", b"Objc", gradient), ditem(b"Angl", b"UntF", untf(b"#Ang", -45.7)),
             ditem(b"Type", b"enum", denum(b"GrdT", b"Rdl ")), ditem(b"Rvrs", b"bool", b"\x01"),
             ditem(b"Dthr", b"bool", b"\x01"), ditem(b"Algn", b"bool", b"\x00"),
             ditem(b"Ofst", b"Objc", dobj(b"Pnt ", [ditem(b"Hrzn", b"UntF", untf(b"#Prc", 0.0))])),
             ditem(b"longKeyName", b"tdta", be32(3) + b"abc"), *extra]
    return be32(16) + dobj(b"null", items)


def nested(depth):
    inner = dobj(b"null", [])
    for _ in range(depth):
        inner = dobj(b"null", [ditem(b"Nest", b"Objc", inner)])
    return inner


def files():
    out = {}
    rgb_jpeg = convert("-size", "160x120", "xc:rgb(200,40,10)", "-quality", "95", "jpg:-")
    noise_jpeg = convert("-size", "160x120", "plasma:fractal", "-seed", "7", "-quality", "95", "jpg:-")
    gray_jpeg = convert("-size", "16x8", "xc:gray(120)", "-colorspace", "Gray", "-type", "Grayscale", "jpg:-")
    cmyk_jpeg = convert("-size", "8x8", "xc:white", "-colorspace", "CMYK", "jpg:-")
    progressive_jpeg = convert("-size", "64x48", "xc:rgb(10,200,40)", "-interlace", "JPEG", "jpg:-")

    # Header and file-level failures.
    out["empty.psd"] = b""
    out["short_8bps.psd"] = b"8BPS" + b"\0" * 16
    out["bad_signature.psd"] = psd(header(signature=b"8BPX", version=2))
    out["version2.psd"] = psd(header(version=2))
    out["depth32.psd"] = psd(header(depth=32))
    out["mode5.psd"] = psd(header(mode=5))
    out["too_wide.psd"] = psd(header(width=30001))
    out["negative_height.psd"] = psd(header(height=0x80000000))
    out["too_many_channels.psd"] = psd(header(channels=57))
    out["largest.psd"] = psd(header(channels=56, width=30000, height=30000, depth=16))
    out["color_mode_past_end.psd"] = header() + be32(1000) + b"\0" * 10

    # Colour-mode data: a full indexed table, and a duotone section that is not a multiple of 3.
    table = bytes(range(256)) + bytes(255 - i for i in range(256)) + bytes([7] * 256)
    out["indexed_768.psd"] = psd(header(channels=1, mode=2), table)
    out["indexed_768_count_index.psd"] = psd(header(channels=1, mode=2), table,
                                             resource(1046, be16(200)) + resource(1047, be16(7)))
    out["duotone_10.psd"] = psd(header(channels=1, mode=8), bytes(range(1, 11)), resource(1037, be32(45)))

    # Resource blocks: name sizes 0, 1, 2, odd data sizes, unknown ids, then known values after them.
    blocks = (resource(2000, b"abcde")                      # odd size 5 + one padding byte
              + resource(2001, b"x", name=b"A")            # name of length 1: 2 bytes
              + resource(2002, b"xyz", name=b"AB")         # name of length 2: 4 bytes
              + resource(1037, be32(120))
              + resource(1049, be32(45))
              + resource(1024, be16(3) + b"\0" * 5)          # read 2 of 7 bytes; the rest is skipped
              + resource(1005, be32(72 << 16) + be16(1) + be16(2) + be32(int(300.5 * 65536)) + be16(1) + be16(3))
              + resource(1007, be16(0) + bytes([10, 0, 20, 0, 30, 0, 0, 0]) + be16(50) + b"\x01\x00")
              + resource(1008, pascal(b"caption text"))
              + resource(1026, be16(1) + be16(2) + be16(-1))
              + resource(1057, be32(1) + b"\x01" + unicode("Writer") + unicode("Reader") + be32(1))
              + resource(0, b""))                          # size 0: passed over
    out["resources.psd"] = psd(resources=blocks)
    out["resources_empty_section.psd"] = psd()
    out["bad_resource_signature.psd"] = psd(resources=resource(1037, be32(1), signature=b"MIB8"))
    out["resources_past_end.psd"] = header() + section(b"") + be32(5000) + resource(1037, be32(1))
    # A version block whose writer name claims more than the block holds: the next block still reads.
    bad_version = be32(1) + b"\x01" + be32(1000) + "Wr".encode("utf-16-be")
    out["resource_overrun.psd"] = psd(resources=resource(1057, bad_version) + resource(1037, be32(77)))

    # Alpha channels.
    out["alpha_1006.psd"] = psd(header(channels=4), resources=resource(1006, pascal(b"Alpha 1")))
    names = pascal(b"one") + pascal(b"two") + pascal(b"three")
    out["alpha_all.psd"] = psd(header(channels=5),
                               resources=resource(1006, names)
                               + resource(1045, unicode("Uno") + unicode("Dos"))
                               + resource(1053, be32(11) + be32(12) + be32(13) + be32(14)))
    out["alpha_unicode_empty_name.psd"] = psd(header(channels=4), resources=resource(1045, be32(0)))
    out["alpha_more_than_channels.psd"] = psd(header(channels=1), resources=resource(1053, be32(1) * 4))

    # Thumbnails.
    rest = resource(1037, be32(99))
    out["thumb_rgb.psd"] = psd(resources=thumbnail(rgb_jpeg) + rest)
    out["thumb_rgb_1033.psd"] = psd(resources=thumbnail(rgb_jpeg, rid=1033))
    out["thumb_gray.psd"] = psd(resources=thumbnail(gray_jpeg, width=16, height=8))
    out["thumb_cmyk_adobe.psd"] = psd(resources=thumbnail(cmyk_jpeg, width=8, height=8))
    out["thumb_cmyk_plain.psd"] = psd(resources=thumbnail(strip_adobe_marker(cmyk_jpeg), width=8, height=8))
    out["thumb_progressive.psd"] = psd(resources=thumbnail(progressive_jpeg, width=64, height=48))
    out["thumb_large.psd"] = psd(resources=thumbnail(noise_jpeg) + rest)
    out["thumb_truncated.psd"] = psd(resources=thumbnail(noise_jpeg[:len(noise_jpeg) * 2 // 5]) + rest)
    out["thumb_before_header.psd"] = psd(resources=thumbnail(rgb_jpeg[:20]) + rest)
    broken = bytearray(rgb_jpeg)
    sof = broken.find(b"\xff\xc0")
    broken[sof + 5:sof + 9] = b"\0\0\0\0"  # zero height and width: libjpeg refuses the image
    out["thumb_broken.psd"] = psd(resources=thumbnail(bytes(broken)) + rest)
    out["thumb_raw.psd"] = psd(resources=thumbnail(b"\x11" * 57, fmt=0) + rest)

    # A layer section without layers (an empty layer info block) and a long global mask.
    out["with_layer_section.psd"] = psd(resources=rest, layers=be32(0) + be32(5001) + b"\x55" * 5001,
                                        image=b"\0\0" + b"\x33" * 48)
    out.update(layer_files())

    # Additional-information blocks (data only).
    out["levl_292.bin"] = levels()
    out["levl_296.bin"] = levels() + b"\0" * 4
    out["levl_lvls.bin"] = levels(trailer=b"Lvls" + be16(3) + be16(31) + levels(records=2)[2:])
    out["levl_no_lvls.bin"] = levels(trailer=b"Lvlx" + be16(3) + be16(29))
    out["levl_lvls_version.bin"] = levels(trailer=b"Lvls" + be16(2) + be16(29))
    out["levl_version.bin"] = levels(version=1)
    many = tuple((i, 2 * i) for i in range(25))
    out["curv_single.bin"] = curves(version=1)
    out["curv_match.bin"] = curves(repeat=(2, ((0, 0), (255, 255))))
    out["curv_mismatch.bin"] = curves(repeat=(2, ((0, 0), (128, 64), (255, 255))))
    out["curv_many_points.bin"] = curves(points=many, mask=1)
    out["curv_no_crv.bin"] = curves() + b"Crx " + be16(4) + be32(2)
    out["curv_version.bin"] = curves(version=2)
    out["SoCo.bin"] = be32(16) + dobj(b"null", [ditem(b"Clr ", b"Objc", rgb_object(12.5, 34.0, 256.0 + 56))])
    out["GdFl.bin"] = gradient_fill(extra=[ditem(b"Scl ", b"UntF", untf(b"#Prc", 80.0))])
    # A value type of unknown size ends the walk: the scale after it is never read.
    out["GdFl_unknown_type.bin"] = gradient_fill(extra=[ditem(b"what", b"Zzzz", b"\0" * 9),
                                                        ditem(b"Scl ", b"UntF", untf(b"#Prc", 80.0))])
    out["GdFl_nested.bin"] = be32(16) + dobj(b"null", [ditem(b"Grad", b"Objc", nested(200))])
    out["PtFl.bin"] = be32(16) + dobj(b"null", [
        ditem(b"Ptrn", b"Objc", dobj(b"Ptrn", [ditem(b"Nm  ", b"TEXT", unicode("Dots")),
                                               ditem(b"Idnt", b"TEXT", unicode("id-42"))])),
        ditem(b"Scl ", b"UntF", untf(b"#Prc", 50.0)), ditem(b"Algn", b"bool", b"\x01")])
    out["grdm.bin"] = gradient_map()
    out["tySh.bin"] = type_tool()
    # A font count far beyond the block: the reader stops at the block's end.
    out["tySh_counts.bin"] = type_tool()[:48] + be16(30000) + b"\0" * 20
    effects_and_image_files(out)
    return out


# ---- Layer effects, patterns and composites ----

def old_color(r, g, b):
    return color_record(r, g, b)


def old_blend(key):
    return b"8BIM" + key


def old_record(key, version, body):
    return b"8BIM" + key + be32(4 + len(body)) + be32(version) + body


def lrfx(records, version=0, count=None):
    return be16(version) + be16(len(records) if count is None else count) + b"".join(records)


def old_shadow(key=b"dsdw", version=2):
    body = be32(7) + be32(3) + be32(90) + be32(12) + old_color(10, 20, 30) + old_blend(b"scrn") + b"\x01\x00\xc8"
    if version == 2:
        body += old_color(40, 50, 60)
    return old_record(key, version, body)


def old_glow(key, version=2, invert=True):
    body = be32(9) + be32(4) + old_color(1, 2, 3) + old_blend(b"mul ") + b"\x01\x80"
    if version == 2:
        body += (b"\x01" if invert else b"\x00") if key == b"iglw" else b""
        body += old_color(4, 5, 6)
    return old_record(key, version, body)


def old_bevel(version=2):
    body = (be32(60) + be32(8) + be32(2) + old_blend(b"lite") + old_blend(b"dark") + old_color(255, 254, 253)
            + old_color(7, 8, 9) + b"\x03\x40\x50\x01\x00\x01")
    if version == 2:
        body += old_color(11, 12, 13) + old_color(14, 15, 16)
    return old_record(b"bevl", version, body)


def old_solid_fill(version=2):
    return old_record(b"sofi", version, old_blend(b"diff") + old_color(200, 100, 50) + b"\x99\x01" + old_color(1, 1, 1))


def old_common(version=0, visible=True):
    return old_record(b"cmnS", version, (b"\x01" if visible else b"\x00") + b"\0\0")


def dbool(v):
    return b"\x01" if v else b"\x00"


def percent(v):
    return untf(b"#Prc", v)


def contour(points, name="Linear"):
    """points: (input, output[, corner])."""
    crv = []
    for p in points:
        items = [ditem(b"Hrzn", b"doub", doub(p[0])), ditem(b"Vrtc", b"doub", doub(p[1]))]
        if len(p) > 2:
            items.append(ditem(b"Cnty", b"bool", dbool(not p[2])))
        crv.append(b"Objc" + dobj(b"CrPt", items))
    return dobj(b"ShpC", [ditem(b"Nm  ", b"TEXT", unicode(name)), ditem(b"Crv ", b"VlLs", be32(len(crv)) + b"".join(crv))])


def lfx2(items, version=16):
    return be32(0) + be32(version) + dobj(b"null", items)


def lfx2_fixture():
    shadow = dobj(b"DrSh", [
        ditem(b"enab", b"bool", b"\x01"), ditem(b"Md  ", b"enum", denum(b"BlnM", b"Scrn")),
        ditem(b"Clr ", b"Objc", rgb_object(255.9, 300, 10)), ditem(b"Opct", b"UntF", percent(75.0)),
        ditem(b"uglg", b"bool", b"\x00"), ditem(b"lagl", b"UntF", untf(b"#Ang", 90.7)),
        ditem(b"Dstn", b"UntF", untf(b"#Pxl", 12.0)), ditem(b"Ckmt", b"UntF", untf(b"#Pxl", 3.0)),
        ditem(b"blur", b"UntF", untf(b"#Pxl", 7.0)), ditem(b"Nose", b"UntF", percent(4.0)),
        ditem(b"AntA", b"bool", b"\x01"), ditem(b"TrnS", b"Objc", contour([(0, 0), (255, 255)])),
        ditem(b"layerConceals", b"bool", b"\x01")])
    glow = dobj(b"IrGl", [
        ditem(b"enab", b"bool", b"\x01"), ditem(b"glwS", b"enum", denum(b"IGSr", b"SrcC")),
        ditem(b"GlwT", b"enum", denum(b"BETE", b"PrBL")),
        ditem(b"TrnS", b"Objc", contour([(30, 40), (128, 200, True), (200, 100)])),
        ditem(b"Grad", b"Objc", dobj(b"Grdn", [ditem(b"Nm  ", b"TEXT", unicode("G"))]))])
    stroke = dobj(b"FrFX", [
        ditem(b"enab", b"bool", b"\x01"), ditem(b"Styl", b"enum", denum(b"FStl", b"CtrF")),
        ditem(b"PntT", b"enum", denum(b"FrFl", b"GrFl")), ditem(b"Sz  ", b"UntF", untf(b"#Pxl", 4.0)),
        ditem(b"Scl ", b"UntF", percent(50.0)),
        ditem(b"phase", b"Objc", dobj(b"Pnt ", [ditem(b"Hrzn", b"doub", doub(5.0)), ditem(b"Vrtc", b"doub", doub(6.0))]))])
    bevel = dobj(b"ebbl", [
        ditem(b"enab", b"bool", b"\x01"), ditem(b"bvlS", b"enum", denum(b"BESl", b"strokeEmboss")),
        ditem(b"bvlD", b"enum", denum(b"BESs", b"Out ")), ditem(b"hglO", b"UntF", percent(100.0)),
        ditem(b"useTexture", b"bool", b"\x01"),
        ditem(b"phase", b"Objc", dobj(b"Pnt ", [ditem(b"Hrzn", b"doub", doub(-3.9)), ditem(b"Vrtc", b"doub", doub(2.0))]))])
    pattern = dobj(b"patternFill", [
        ditem(b"enab", b"bool", b"\x01"), ditem(b"Scl ", b"UntF", percent(25.0)),
        ditem(b"Ptrn", b"Objc", dobj(b"Ptrn", [ditem(b"Idnt", b"TEXT", unicode("p-1"))]))])
    after = dobj(b"SoFi", [ditem(b"enab", b"bool", b"\x01")])
    return lfx2([
        ditem(b"Scl ", b"UntF", percent(100.0)), ditem(b"masterFXSwitch", b"bool", b"\x01"),
        ditem(b"DrSh", b"Objc", shadow), ditem(b"IrGl", b"Objc", glow), ditem(b"FrFX", b"Objc", stroke),
        ditem(b"ebbl", b"Objc", bevel), ditem(b"patternFill", b"Objc", pattern),
        ditem(b"dropShadowMulti", b"VlLs", be32(1) + b"Objc" + dobj(b"DrSh", [])),
        # A value type of unknown size ends the walk: the colour overlay after it is never read.
        ditem(b"what", b"Zzzz", b"\0" * 5), ditem(b"SoFi", b"Objc", after)])


def pattern_record(mode, width, height, planes, compression=0, name="Pat", uid=b"uid-1", length=None,
                   version=1, palette=b"", depth=8, written=1):
    """planes: the stored bytes of each channel entry."""
    entries = b""
    for data in planes:
        entries += be32(written) + be32(23 + len(data)) + be32(depth) + b"\0" * 18 + bytes([compression]) + data
    body = (be32(version) + be32(mode) + be16(height) + be16(width) + unicode(name) + pascal(uid) + palette
            + be32(3) + be32(0) + be32(0) + be32(0) + be32(height) + be32(width) + be32(len(planes)) + entries)
    if length is not None:
        body += b"\0" * (length - len(body))
    return be32(len(body)) + body + b"\0" * (-len(body) % 4)


def rle_rows(rows):
    """Each row packed as one literal run."""
    packed = [bytes([len(r) - 1]) + r for r in rows]
    return b"".join(be16(len(p)) for p in packed), b"".join(packed)


def effects_and_image_files(out):
    import zlib

    out["lrFX.bin"] = lrfx([old_common(), old_shadow(version=0), old_shadow(b"isdw"), old_glow(b"oglw"),
                            old_glow(b"iglw"), old_bevel(), old_solid_fill()])
    out["lrFX_version1.bin"] = lrfx([old_common()], version=1)
    out["lrFX_abcd.bin"] = lrfx([old_record(b"abcd", 0, b"")])
    out["lrFX_no_8bim.bin"] = lrfx([b"8BIX" + old_common()[4:]])
    out["lrFX_cmnS_version.bin"] = lrfx([old_common(version=1)])
    out["lrFX_dsdw_version.bin"] = lrfx([old_shadow(version=1)])
    out["lrFX_oglw_version.bin"] = lrfx([old_glow(b"oglw", version=1)])
    out["lrFX_iglw_version.bin"] = lrfx([old_glow(b"iglw", version=3)])
    out["lrFX_bevl_version.bin"] = lrfx([old_bevel(version=1)])
    out["lrFX_sofi_version.bin"] = lrfx([old_solid_fill(version=0)])
    bad_blend = old_shadow(version=0).replace(b"8BIMscrn", b"8BIXscrn")
    out["lrFX_blend_signature.bin"] = lrfx([bad_blend])
    out["lrFX_count_past_end.bin"] = lrfx([old_common()], count=30000)
    out["lfx2.bin"] = lfx2_fixture()
    out["lfx2_version.bin"] = lfx2([], version=15)
    long_key = b"k" * 300
    out["lfx2_long_key.bin"] = lfx2([ditem(long_key, b"bool", b"\x01"),
                                     ditem(b"SoFi", b"Objc", dobj(b"SoFi", [ditem(b"enab", b"bool", b"\x01")]))])

    # Pattern block: a gray pattern whose record length is 101 (the next record starts 104 bytes
    # after the length field), an RGB one with a transparency plane, a run-length gray one.
    first = pattern_record(1, 2, 1, [bytes([5, 6])], name="", uid=b"", length=101)
    rgb = [bytes([10, 11]), bytes([20, 21]), bytes([30, 31]), bytes([64, 255])]
    counts, rows = rle_rows([bytes([7, 8, 9])])
    out["Patt.bin"] = (first + pattern_record(3, 2, 1, rgb)
                       + pattern_record(1, 3, 1, [counts + rows], compression=1, name="Gray"))
    palette = bytes([0, 0, 0, 255, 0, 0]) + b"\0" * 762
    out["Patt_indexed.bin"] = pattern_record(2, 2, 1, [bytes([1, 0])], palette=palette)
    out["Patt_version.bin"] = pattern_record(3, 1, 1, [b"\1"], version=2)
    out["Patt_mode.bin"] = pattern_record(5, 1, 1, [b"\1"])
    out["Patt_compression.bin"] = pattern_record(3, 1, 1, [b"\1"], compression=4)
    short = pattern_record(3, 4, 4, [b"\1" * 16])
    out["Patt_short.bin"] = short[:-8]
    out["Patt_huge.bin"] = pattern_record(3, 65535, 65535, [b"\1"])
    # 2^31 - 1 channel entries in a record that claims to reach far past its data.
    endless = pattern_record(1, 1, 1, [])
    body = endless[4:4 + int.from_bytes(endless[:4], "big")]
    out["Patt_channels_past_end.bin"] = be32(0x7FFFFF00) + body[:-4] + be32(0x7FFFFFFF)

    # Composites.
    rgba = bytes([10] * 4 + [20] * 4 + [30] * 4 + [64] * 4)  # 2 x 2, four planes
    head4 = header(channels=4, height=2, width=2)
    out["composite_rgba_raw.psd"] = psd(head4, image=be16(0) + rgba)
    out["composite_alpha_named.psd"] = psd(head4, resources=resource(1006, pascal(b"Alpha 1")), image=be16(0) + rgba)
    planes = [bytes([1, 2, 3, 4, 5, 6]), bytes([7, 8, 9, 10, 11, 12]), bytes([13, 14, 15, 16, 17, 18])]
    head3 = header(channels=3, height=2, width=3)
    table, packed = b"", b""
    for plane in planes:
        t, r = rle_rows([plane[:3], plane[3:]])
        table += t
        packed += r
    out["composite_rle.psd"] = psd(head3, image=be16(1) + table + packed)
    raw = b"".join(planes)
    out["composite_raw.psd"] = psd(head3, image=be16(0) + raw)
    out["composite_zip.psd"] = psd(head3, image=be16(2) + zlib.compress(raw))
    delta = bytearray(raw)
    for row in range(6):
        for i in range(2, 0, -1):
            delta[row * 3 + i] = (delta[row * 3 + i] - delta[row * 3 + i - 1]) & 0xFF
    out["composite_zip_prediction.psd"] = psd(head3, image=be16(3) + zlib.compress(bytes(delta)))
    out["composite_zip_short.psd"] = psd(head3, image=be16(2) + zlib.compress(raw[:10]))
    out["composite_zip_cut.psd"] = psd(head3, image=be16(2) + zlib.compress(bytes(range(200)) * 40)[:30])
    out["composite_compression4.psd"] = psd(head3, image=be16(4) + raw)
    out["composite_truncated.psd"] = psd(head3, image=be16(0) + raw[:10])
    out["composite_empty.psd"] = psd(header(channels=3, height=0, width=5), image=be16(0))
    out["composite_rle_past_end.psd"] = psd(head3, image=be16(1) + table + packed[:-3])
    out["composite_16.psd"] = psd(header(channels=3, height=1, width=1, depth=16),
                                  image=be16(0) + bytes([0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC]))
    out["composite_gray_alpha.psd"] = psd(header(channels=2, height=1, width=2, mode=1),
                                          image=be16(0) + bytes([100, 200, 255, 0]))
    out["composite_cmyk.psd"] = psd(header(channels=4, height=1, width=1, mode=4), image=be16(0) + bytes([255, 255, 255, 0]))


def layer_files():
    out = {}
    rgb, rgba = (0, 1, 2), (-1, 0, 1, 2)
    base = (0, 0, 8, 8)      # top, left, bottom, right
    inner = (1, 2, 4, 7)     # a 5 x 3 layer at (2, 1)

    # Every compression at depths 8 and 16, with and without a transparency channel.
    for depth in (8, 16):
        for compression in range(4):
            out[f"layers_rgb{depth}_c{compression}.psd"] = layered(
                [pixel_layer(b"base", base, rgb, compression, depth),
                 pixel_layer(b"alpha", inner, rgba, compression, depth, opacity=200, flags=2)],
                head=header(channels=4, height=8, width=8, depth=depth))

    # Picture sets: from the top, a group ui holding ok and cancel, back, base (never registered);
    # then tagged names, duplicates, a group whose name hides its layers, and an empty marker.
    def rect(x, y, w, h):
        return (y, x, y + h, x + w)
    set_layers = [
        pixel_layer(b"base", rect(0, 0, 4, 4), rgb),
        pixel_layer(b"back", rect(1, 2, 3, 2), rgba),
        divider(3),
        pixel_layer(b"cancel", rect(5, 6, 2, 2), rgba),
        pixel_layer(b"ok", rect(7, 8, 2, 3), rgba, opacity=128),
        divider(1, b"ui"),
        pixel_layer(b"star", rect(0, 0, 3, 2), rgba),
        pixel_layer(b"star", rect(9, 9, 1, 1), rgba),
        pixel_layer(b"hint|center", rect(10, 20, 31, 41), rgba),
        pixel_layer(b"frame|box", rect(3, 4, 5, 6), rgba),
        divider(3),
        pixel_layer(b"inside", rect(1, 1, 2, 2), rgba),
        divider(2, b"g|box"),
        Layer(b"marker", channels=empty_channels()),
    ]
    out["picture_set.psd"] = layered(set_layers, head=header(channels=4, height=64, width=64))
    out["one_layer.psd"] = layered([pixel_layer(b"only", base, rgb)])

    # Nested groups, top down: a { b { c }, d }, then base. "lsct" of length 12 and 16.
    out["nested_groups.psd"] = layered([
        pixel_layer(b"base", base, rgb),
        divider(3),
        pixel_layer(b"d", inner, rgba),
        divider(3, length=16),
        pixel_layer(b"c", inner, rgba),
        divider(2, b"b", length=16),
        divider(1, b"a", length=12),
    ])
    bad_section = Layer(b"g", channels=empty_channels(),
                        blocks=info_block(b"lsct", be32(1) + b"8BIX" + b"norm"))
    out["lsct_bad_signature.psd"] = layered([pixel_layer(b"base", base, rgb), bad_section])

    # Record-level details: a negative count, masks of 20 and 36 bytes with a user-mask channel,
    # no blending ranges, other keys (odd length, Unicode name, id), more than 20 item blocks.
    out["negative_count.psd"] = layered([pixel_layer(b"l%d" % i, base, rgb) for i in range(3)], count=-3)
    mask20 = mask_data(2, 1, 5, 4, color=0, flags=4)
    out["mask20.psd"] = layered([pixel_layer(b"m", base, (-1, 0, 1, 2, -2), mask=mask20)])
    mask36 = mask_data(2, 1, 5, 4, color=0, flags=1, real=(0, 0, 8, 8), length=36)
    real = encode(plane(8, 8, 9), 1, 8, 8)
    out["mask36.psd"] = layered([pixel_layer(b"m", base, (-1, 0, 1, 2, -2), 1, mask=mask36)])
    masked = pixel_layer(b"m", base, (-1, 0, 1, 2, -2), 1, mask=mask36)
    masked.channels.append((-3, real))
    out["mask36_real.psd"] = layered([masked])
    out["mask28.psd"] = layered([pixel_layer(b"m", base, (-1, 0, 1, 2, -2), mask=mask_data(2, 1, 5, 4, length=28))])
    # The bytes that pad a name to a multiple of 4 are not part of it, whatever they hold.
    out["name_padding.psd"] = layered([pixel_layer(b"abcde", base, rgb, pad=b"XY"), pixel_layer(b"ab", base, rgb, pad=b"Z")])
    out["no_ranges.psd"] = layered([pixel_layer(b"n", base, rgb, blending=be32(0))])
    out["ranges8.psd"] = layered([pixel_layer(b"n", base, rgb, blending=be32(8) + b"\0" * 8)])
    keys = (info_block(b"zzzz", b"1234567") + info_block(b"luni", unicode("Ünï")) + info_block(b"lyid", be32(77))
            + info_block(b"iOpa", b"\x80\0\0\0") + info_block(b"brst", be32(1)))
    out["record_keys.psd"] = layered([pixel_layer(b"k", base, rgb, blocks=keys)])
    many = b"".join(info_block(b"post", be16(i + 2) + be16(0)) for i in range(25)) + info_block(b"lyid", be32(5))
    out["many_blocks.psd"] = layered([pixel_layer(b"p", base, rgb, blocks=many)])
    out["levels_632.psd"] = layered([pixel_layer(b"lv", base, rgb, blocks=info_block(b"levl", levels() + b"\0" * 340))])

    # Colour modes.
    def mode_file(mode, ids, channels, depth=8, **kw):
        return layered([pixel_layer(b"m", base, ids, 1, depth)], head=header(channels=channels, height=8, width=8,
                                                                               depth=depth, mode=mode), **kw)
    out["layers_gray8.psd"] = mode_file(1, (-1, 0), 2)
    out["layers_gray16.psd"] = mode_file(1, (0,), 1, depth=16)
    out["layers_duotone8.psd"] = mode_file(8, (0,), 1, color_mode=b"\0" * 10)
    out["layers_cmyk8.psd"] = mode_file(4, (-1, 0, 1, 2, 3), 5)
    out["layers_cmyk16.psd"] = mode_file(4, (0, 1, 2, 3), 4, depth=16)
    out["layers_lab8.psd"] = mode_file(9, (-1, 0, 1, 2), 4)
    out["layers_multichannel8.psd"] = mode_file(7, (0, 1, 2), 3)
    out["layers_multichannel16.psd"] = mode_file(7, (0, 1, 2), 3, depth=16)
    table = bytes(range(256)) + bytes(255 - i for i in range(256)) + bytes([7] * 256)
    out["layers_indexed8.psd"] = mode_file(2, (0,), 1, color_mode=table,
                                           resources=resource(1046, be16(200)) + resource(1047, be16(7)))
    bits = bytes([0b10110000, 0b01000000] * 3)  # 10 x 3, rows of 2 bytes
    out["layers_bitmap1.psd"] = layered([Layer(b"bits", (0, 0, 3, 10), [(0, be16(0) + bits)])],
                                        head=header(channels=1, height=3, width=10, depth=1, mode=0))
    out["layers_rgb32.psd"] = psd(header(depth=32))

    # Packed rows of different output lengths: the output runs on from row to row.
    rows = be16(1) + be16(6) + be16(3) + bytes([2, 0x0A, 0x0B, 0x0C, 0xFE, 0x07]) + bytes([0x80, 0xFF, 0x00])
    out["rle_rows.psd"] = layered([Layer(b"rows", (0, 0, 2, 6), [(0, rows)])],
                                  head=header(channels=1, height=2, width=6, mode=1))

    # Planes a layer lacks or that carry nothing, and two channels of one id.
    out["missing_plane.psd"] = layered([pixel_layer(b"m", base, (0, 1))])
    no_data = pixel_layer(b"m", base, rgb)
    no_data.channels[1] = (1, be16(0))
    out["no_data_channel.psd"] = layered([pixel_layer(b"first", base, rgba), no_data])
    twice = pixel_layer(b"t", base, (0, 1, 2))
    twice.channels.append((0, encode(bytes([0x99] * 64), 0, 8, 8)))
    out["two_red_channels.psd"] = layered([twice])
    out["reversed_rect.psd"] = layered([pixel_layer(b"base", base, rgb),
                                        Layer(b"fill", (0, 0, -1, 0), empty_channels())])
    # A large layer whose four channels store only their compression field (2 bytes each), between
    # two layers with data; the document is as large as the layer.
    out["large_empty_layer.psd"] = layered([pixel_layer(b"base", base, rgb),
                                            Layer(b"empty", (0, 0, 1024, 1024), empty_channels()),
                                            pixel_layer(b"top", inner, rgba)],
                                           head=header(channels=4, height=1024, width=1024))

    # "Lr16": 16-bit layers after an empty main block, and after a main block it replaces.
    lr16_layers = [pixel_layer(b"base", base, rgb, 1, 16), pixel_layer(b"top", inner, rgba, 1, 16)]
    lr16 = b"8BIM" + b"Lr16" + layer_info(lr16_layers)
    head16 = header(channels=4, height=8, width=8, depth=16)
    out["lr16.psd"] = psd(head16, layers=be32(0) + be32(0) + lr16)
    out["lr16_replaces.psd"] = psd(head16, layers=layer_info([pixel_layer(b"old", base, rgb, 0, 16)]) + be32(0) + lr16)

    # Damaged channel data and records.
    good = pixel_layer(b"base", base, rgb, 1)
    def with_channel(data):
        l = pixel_layer(b"bad", base, rgb, 1)
        l.channels[0] = (0, data)
        return layered([good, l])
    rle_rows = b"".join(be16(2) for _ in range(8))
    out["rle_row_past_data.psd"] = with_channel(be16(1) + be16(200) + be16(2) * 7 + b"\xF9\x01" * 8)
    out["rle_table_past_data.psd"] = with_channel(be16(1) + be16(2) * 3)
    out["rle_run_past_plane.psd"] = with_channel(be16(1) + rle_rows + b"\x81\x05" * 8)
    out["rle_literal_past_data.psd"] = with_channel(be16(1) + rle_rows[:-2] + be16(4) + b"\xF9\x01" * 7 + b"\x7F\x01")
    import zlib
    out["zip_truncated.psd"] = with_channel(be16(2) + zlib.compress(plane(8, 8, 1))[:20])
    out["compression4.psd"] = with_channel(be16(4) + plane(8, 8, 1))
    out["raw_short.psd"] = with_channel(be16(0) + plane(8, 8, 1)[:40])
    truncated = layered([good, pixel_layer(b"bad", base, rgb, 0)])
    out["channel_past_end.psd"] = truncated[:len(truncated) - 100]
    nosig = Layer(b"x", base, [(0, be16(0) + b"\0" * 64)])
    out["record_no_signature.psd"] = layered([nosig]).replace(b"8BIMnorm", b"8BIXnorm", 1)
    out["info_no_signature.psd"] = layered([pixel_layer(b"i", base, rgb, blocks=b"MIB8lyid" + be32(4) + be32(1))])
    # A small layer under a large user mask of one value, zip-compressed to a few kilobytes; and
    # the same file cut inside the mask's zip data.
    side = 4096
    big_mask = pixel_layer(b"small", (0, 0, 16, 16), rgba, 1, mask=mask_data(0, 0, side, side))
    packed_mask = zlib.compress(bytes([255]) * (side * side))
    big_mask.channels.append((-2, be16(2) + packed_mask))
    out["big_zip_mask.psd"] = layered([big_mask], head=header(channels=4, height=16, width=16))
    big_mask.channels[-1] = (-2, be16(2) + packed_mask[:len(packed_mask) * 3 // 4])
    out["big_zip_mask_cut.psd"] = layered([big_mask], head=header(channels=4, height=16, width=16))
    out["huge_layer.psd"] = layered([Layer(b"huge", (0, 0, 30000, 30000), [(0, encode(b"", 1, 0, 0))] * 3)])
    out["too_wide_layer.psd"] = layered([Layer(b"wide", (0, 0, 1, 40000), empty_channels())])
    out["count_past_block.psd"] = layered([pixel_layer(b"c", base, rgb)], count=30000)
    return out


def write_layered_file(path, width, height, layers):
    """Writes a layered picture of 8-bit RGBA layers to path.

    layers: (name, (x, y, w, h), rgba) from the bottom of the stack up; rgba holds w * h pixels of
    four bytes, rows from the top. The bottom layer is the background. "a/b/c" puts the layer c into
    a group b inside a group a; neighbouring layers with the same groups share them. Channels are
    run-length packed, so flat pictures stay small; the merged image is left empty."""
    def group_end():
        return divider(3)

    def group_start(name):
        return divider(1, name.encode())

    records = []
    open_groups = []
    for name, (x, y, w, h), rgba in layers:
        if len(rgba) != w * h * 4:
            raise ValueError(f"layer {name}: {len(rgba)} bytes for {w} x {h} pixels")
        *groups, own = name.split("/")
        if not own or any(not g for g in groups):
            raise ValueError(f"layer {name}: empty name or group")
        keep = 0
        while keep < min(len(groups), len(open_groups)) and groups[keep] == open_groups[keep]:
            keep += 1
        # Going up the stack, a group's own record comes above its layers, its end marker below.
        while len(open_groups) > keep:
            records.append(group_start(open_groups.pop()))
        for g in groups[keep:]:
            records.append(group_end())
            open_groups.append(g)
        channels = []
        for cid, offset in ((-1, 3), (0, 0), (1, 1), (2, 2)):
            channels.append((cid, encode(bytes(rgba[offset::4]), 1, h, w)))
        records.append(Layer(own.encode(), (y, x, y + h, x + w), channels))
    while open_groups:
        records.append(group_start(open_groups.pop()))
    data = layered(records, head=header(channels=4, height=height, width=width))
    with open(path, "wb") as f:
        f.write(data)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    target = sys.argv[1]
    os.makedirs(target, exist_ok=True)
    for name, data in files().items():
        with open(os.path.join(target, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
