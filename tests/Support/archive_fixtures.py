#!/usr/bin/env python3
"""Archives for the archive-driver tests: zip through zipfile, 7z through 7zz (Debian 7zip).

As a module: zip_archive(path, entries, ...) and seven_zip(path, entries, ...) write the archive.
An entry is (name, bytes), or for zip (name, bytes, method); a name ending in "/" is a directory
entry. Every entry carries the same fixed time, so an archive comes out the same on every run.
As a program: archive_fixtures.py OUT_DIR LIST.json, the list's items {"kind": "zip" | "7z",
"name": file name, "entries": [[name, text]], ...keyword arguments}.
"""

import fixture_list
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

LOCAL_HEADER = b"PK\x03\x04"
CENTRAL_HEADER = b"PK\x01\x02"
END_RECORD = b"PK\x05\x06"
DATE_TIME = (2013, 5, 30, 15, 44, 12)
# 2013-05-30 15:44:13.1234567 UTC in nanoseconds: the time the 7z fixtures' files carry.
MTIME_NS = 1369928653123456700


def _claim(blob, name, size):
    """Sets the uncompressed size of the entry name in its local and its central header."""
    claim = struct.pack("<I", size)
    name = name.encode("utf-8")
    for signature, name_at, size_at, base in ((LOCAL_HEADER, 26, 22, 30), (CENTRAL_HEADER, 28, 24, 46)):
        at = 0
        while True:
            at = blob.find(signature, at)
            if at < 0:
                break
            length = struct.unpack_from("<H", blob, at + name_at)[0]
            if blob[at + base:at + base + length] == name:
                blob[at + size_at:at + size_at + 4] = claim
            at += 4


def zip_archive(path, entries, method="deflated", fault=None, huge_entry=None, claims=None):
    """method: "stored" or "deflated", for entries that do not name their own. fault: "local_header"
    (the first local header's signature broken), "truncated" (the end record cut off), "crc" (every
    CRC wrong, in the local and the central headers alike). huge_entry: the name of an entry whose headers claim 4 GiB - 1 uncompressed bytes. claims: {name: size}, the
    uncompressed sizes the headers of those entries state instead of their own."""
    kinds = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED}
    with zipfile.ZipFile(path, "w") as archive:
        for entry in entries:
            name, data = entry[0], entry[1]
            info = zipfile.ZipInfo(name, DATE_TIME)
            info.compress_type = kinds[entry[2] if len(entry) > 2 else method]
            if name.endswith("/"):
                info.compress_type = zipfile.ZIP_STORED
                info.external_attr = 0o40755 << 16 | 0x10
            archive.writestr(info, data)
    with open(path, "rb") as f:
        blob = bytearray(f.read())
    if fault == "local_header":
        at = blob.find(LOCAL_HEADER)
        blob[at:at + 4] = b"PK\x00\x00"
    elif fault == "truncated":
        blob = blob[:blob.rfind(END_RECORD)]
    elif fault == "crc":
        at = 0
        for signature, crc_at in ((LOCAL_HEADER, 14), (CENTRAL_HEADER, 16)):
            at = 0
            while (at := blob.find(signature, at)) >= 0:
                blob[at + crc_at] ^= 0xFF
                at += 4
    elif fault is not None:
        raise ValueError(f"unknown zip fault {fault}")
    for name, size in (claims or {}).items():
        _claim(blob, name, size)
    if huge_entry is not None:
        _claim(blob, huge_entry, 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(blob)


def seven_zip(path, entries, method="LZMA", solid=True, bcj=False, header_compression=True, cut_half=False,
              flip_at=None):
    """method: "Copy", "LZMA" or "LZMA2"; solid: -ms=on/off; bcj: the BCJ filter (-mf=BCJ);
    header_compression: -mhc=on/off; cut_half: only the first half of the archive is kept; flip_at:
    the offset of a byte whose bits are all flipped (the packed data starts at 32)."""
    if method not in ("Copy", "LZMA", "LZMA2"):
        raise ValueError(f"unknown 7z method {method}")
    work = tempfile.mkdtemp()
    try:
        names = []
        for name, data in entries:
            target = os.path.join(work, name)
            if name.endswith("/"):
                os.makedirs(target, exist_ok=True)
            else:
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target, "wb") as f:
                    f.write(data)
            names.append(name.rstrip("/"))
        for name, _ in entries:
            os.utime(os.path.join(work, name), ns=(MTIME_NS, MTIME_NS))
        if os.path.exists(path):
            os.remove(path)
        args = ["7zz", "a", "-bd", "-y", f"-m0={method}", "-ms=" + ("on" if solid else "off"),
                "-mhc=" + ("on" if header_compression else "off"), "-mtm=on", "-mtc=off", "-mta=off"]
        if bcj:
            args.append("-mf=BCJ")
        subprocess.run(args + [os.path.abspath(path)] + names, cwd=work, check=True, capture_output=True)
        with open(path, "rb") as f:
            blob = bytearray(f.read())
        if cut_half:
            blob = blob[:len(blob) // 2]
        if flip_at is not None:
            blob[flip_at] ^= 0xFF
        with open(path, "wb") as f:
            f.write(blob)
    finally:
        shutil.rmtree(work)


def write_item(path, kind, arguments):
    entries = [(e[0], e[1].encode("utf-8"), *e[2:]) for e in arguments.pop("entries")]
    (zip_archive if kind == "zip" else seven_zip)(path, entries, **arguments)


def main(argv):
    return fixture_list.run(argv, __doc__, write_item)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
