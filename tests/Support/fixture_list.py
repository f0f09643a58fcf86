"""The command line the fixture writers share: TOOL OUT_DIR LIST.json, the list's items
{"kind": ..., "name": file name, ...keyword arguments of that kind's writer}."""

import json
import os
import sys


def run(argv, usage, write):
    """Calls write(path, kind, arguments) for each item of the list; 2 with the usage when the
    arguments are wrong."""
    if len(argv) != 2:
        print(usage, file=sys.stderr)
        return 2
    out_dir, list_path = argv
    with open(list_path, encoding="utf-8") as f:
        items = json.load(f)
    os.makedirs(out_dir, exist_ok=True)
    for item in items:
        item = dict(item)
        kind, name = item.pop("kind"), item.pop("name")
        write(os.path.join(out_dir, name), kind, item)
    return 0
