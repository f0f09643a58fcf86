#!/usr/bin/env python3
"""Site folders for the update-service tests: the files and their list "site-<game id>.txt",
one "%s %u %X" line per file (name, revision, zlib CRC-32 in upper-case hexadecimal).

As a module: write_site(folder, game_id, files, faults=()) where files is a list of
(name, revision, bytes). As a program: site_fixtures.py FOLDER SITE.json with
{"game_id": ..., "files": [[name, revision, text]], "faults": [...]}.

Faults the service must refuse or handle (each changes the list only, not the files):
  blank_line      an empty line among the others
  short_line      a line with two pieces
  zero_revision   the first file's revision written as 0
  zero_crc        the first file's CRC written as 0
  bad_crc         the first file's CRC off by one (the list reads, the download fails its check)
  absolute_name   a line naming "/etc/passwd"
  colon_name      a line naming "c:evil"
  parent_name     a line naming "../outside"
  wipe            the wipe mark "-1" line first
  duplicate       the first file listed a second time with a higher revision (the first line counts)
  long_line       a line of 300 characters
"""

import json
import os
import sys
import zlib

FAULTS = {"blank_line", "short_line", "zero_revision", "zero_crc", "bad_crc", "absolute_name", "colon_name",
          "parent_name", "wipe", "duplicate", "long_line"}


def crc(data):
    return zlib.crc32(data) & 0xFFFFFFFF


def list_lines(files, faults=()):
    unknown = set(faults) - FAULTS
    if unknown:
        raise ValueError(f"unknown faults {sorted(unknown)}")
    lines = []
    if "wipe" in faults:
        lines.append("wipe -1 1")
    for i, (name, revision, data) in enumerate(files):
        value = crc(data)
        if i == 0 and "zero_revision" in faults:
            revision = 0
        if i == 0 and "zero_crc" in faults:
            value = 0
        if i == 0 and "bad_crc" in faults:
            value = (value + 1) & 0xFFFFFFFF
        lines.append("%s %u %X" % (name, revision, value))
    if "duplicate" in faults and files:
        name, revision, data = files[0]
        lines.append("%s %u %X" % (name, revision + 1, crc(data)))
    extra = {"blank_line": "", "short_line": "short 1", "absolute_name": "/etc/passwd 1 1",
             "colon_name": "c:evil 1 1", "parent_name": "../outside 1 1", "long_line": "n" * 290 + " 1 1"}
    for fault in sorted(set(faults) & set(extra)):
        lines.insert(min(1, len(lines)), extra[fault])
    return lines


def write_site(folder, game_id, files, faults=()):
    os.makedirs(folder, exist_ok=True)
    for name, _revision, data in files:
        target = os.path.join(folder, name)
        os.makedirs(os.path.dirname(target) or folder, exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
    with open(os.path.join(folder, f"site-{game_id}.txt"), "w", encoding="utf-8", newline="\n") as f:
        for line in list_lines(files, faults):
            f.write(line + "\n")


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    folder, site_path = argv
    with open(site_path, encoding="utf-8") as f:
        site = json.load(f)
    files = [(n, int(r), t.encode("utf-8")) for n, r, t in site["files"]]
    write_site(folder, site["game_id"], files, site.get("faults", ()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
