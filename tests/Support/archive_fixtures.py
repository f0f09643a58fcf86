#!/usr/bin/env python3
"""Archives for the archive-driver tests: zip through zipfile, 7z through 7zz (Debian 7zip).

As a module: zip_archive(path, entries, ...) and seven_zip(path, entries, ...) write the archive.
An entry is (name, bytes); a name ending in "/" is a directory entry.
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


def zip_archive(path, entries, method="deflated", fault=None, huge_entry=None):
    """method: "stored" or "deflated". fault: "local_header" (the first local header's signature
    broken). huge_entry: the name of an entry whose headers claim 4 GiB - 1 uncompressed bytes."""
    compression = zipfile.ZIP_STORED if method == "stored" else zipfile.ZIP_DEFLATED
    with zipfile.ZipFile(path, "w", compression) as archive:
        for name, data in entries:
            if name.endswith("/"):
                archive.writestr(zipfile.ZipInfo(name), b"")
            else:
                archive.writestr(name, data)
    with open(path, "rb") as f:
        blob = bytearray(f.read())
    if fault == "local_header":
        at = blob.find(LOCAL_HEADER)
        blob[at:at + 4] = b"PK\x00\x00"
    if huge_entry is not None:
        claim = struct.pack("<I", 0xFFFFFFFF)
        name = huge_entry.encode("utf-8")
        at = 0
        while True:
            at = blob.find(LOCAL_HEADER, at)
            if at < 0:
                break
            length = struct.unpack_from("<H", blob, at + 26)[0]
            if blob[at + 30:at + 30 + length] == name:
                blob[at + 22:at + 26] = claim
            at += 4
        at = 0
        while True:
            at = blob.find(CENTRAL_HEADER, at)
            if at < 0:
                break
            length = struct.unpack_from("<H", blob, at + 28)[0]
            if blob[at + 46:at + 46 + length] == name:
                blob[at + 24:at + 28] = claim
            at += 4
    with open(path, "wb") as f:
        f.write(blob)


def seven_zip(path, entries, method="LZMA", solid=True, bcj=False):
    """method: "Copy", "LZMA" or "LZMA2"; solid: -ms=on/off; bcj: the BCJ filter (-mf=BCJ)."""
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
        if os.path.exists(path):
            os.remove(path)
        args = ["7zz", "a", "-bd", "-y", f"-m0={method}", "-ms=" + ("on" if solid else "off")]
        if bcj:
            args.append("-mf=BCJ")
        subprocess.run(args + [os.path.abspath(path)] + names, cwd=work, check=True, capture_output=True)
    finally:
        shutil.rmtree(work)


def write_item(path, kind, arguments):
    entries = [(n, t.encode("utf-8")) for n, t in arguments.pop("entries")]
    (zip_archive if kind == "zip" else seven_zip)(path, entries, **arguments)


def main(argv):
    return fixture_list.run(argv, __doc__, write_item)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
