#!/usr/bin/env python3
"""Checks the module graph declared in the build files against ModuleLayers.txt.

    check_module_graph.py <source root>     check the project; exit 1 with one line per fault
    check_module_graph.py --self-test       check the checker on small made-up projects

Each module library (corvane_module, add_library) belongs to the folder of the build file that
defines it, or to the nearest enclosing folder listed in the table. Its links come from the DEPS of
corvane_module and from target_link_libraries. Faults: a cycle between libraries, a link to a
folder that is not on a lower level, a library in a folder the table does not list, a link to a
corvane_ library that no build file defines, and a malformed table.
"""

import os
import re
import sys
import tempfile

TABLE_NAME = "ModuleLayers.txt"
# Folders that hold no module libraries: their targets may link anything.
SKIPPED_DIRS = {"tests", "bench", "tools", "cmake", "docs"}
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


def read_table(text):
    """Returns ({folder: level}, [folders in table order], [faults])."""
    levels, order, faults = {}, [], []
    last = None
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        fields = line.split()
        if len(fields) < 2 or not fields[0].isdigit():
            faults.append(f"{TABLE_NAME}:{number}: expected '<level> <folder> [what lives there]'")
            continue
        level, folder = int(fields[0]), fields[1].strip("/")
        if folder in levels:
            faults.append(f"{TABLE_NAME}:{number}: {folder} is listed twice")
            continue
        if last is not None and level < last:
            faults.append(f"{TABLE_NAME}:{number}: {folder} (level {level}) is listed after level {last}; "
                          "keep the rows bottom to top")
        last = level
        levels[folder] = level
        order.append(folder)
    return levels, order, faults


def strip_comments(text):
    out = []
    for line in text.splitlines():
        quoted = False
        for i, c in enumerate(line):
            if c == '"':
                quoted = not quoted
            elif c == "#" and not quoted:
                line = line[:i]
                break
        out.append(line)
    return "\n".join(out)


def commands(text):
    """Yields (command name in lower case, argument list) for every command of a CMake file."""
    text = strip_comments(text)
    for match in re.finditer(r"\b([A-Za-z_][A-Za-z0-9_]*)\s*\(", text):
        depth, i = 1, match.end()
        while i < len(text) and depth:
            if text[i] == "(":
                depth += 1
            elif text[i] == ")":
                depth -= 1
            i += 1
        body = text[match.end():i - 1]
        yield match.group(1).lower(), re.findall(r'"[^"]*"|[^\s"]+', body)


def read_build_file(text, path, faults):
    """Returns ({library: [linked names]}) declared by one build file."""
    variables, libraries = {}, {}

    def expand(args):
        out = []
        for a in args:
            a = a.strip('"')
            m = re.fullmatch(r"\$\{([A-Za-z0-9_]+)\}", a)
            if m:
                out.extend(variables.get(m.group(1), []))
            elif "${" in a and "corvane_" in a:
                faults.append(f"{path}: cannot read the link '{a}'; name the library plainly")
            else:
                out.append(a)
        return out

    for name, args in commands(text):
        if not args:
            continue
        if name == "set":
            variables[args[0]] = expand(args[1:])
        elif name == "corvane_module":
            deps = []
            if "DEPS" in args:
                deps = args[args.index("DEPS") + 1:]
                for stop in ("SOURCES",):
                    if stop in deps:
                        deps = deps[:deps.index(stop)]
            libraries.setdefault("corvane_" + args[0], []).extend(expand(deps))
        elif name == "add_library":
            libraries.setdefault(args[0], [])
        elif name == "target_link_libraries":
            libraries.setdefault(args[0], []).extend(a for a in expand(args[1:]) if a not in LINK_KEYWORDS)
    return libraries


def module_of(folder, levels):
    while folder:
        if folder in levels:
            return folder
        folder = os.path.dirname(folder)
    return None


def find_cycles(graph):
    """Returns every cycle found by a depth-first walk, each as a list of libraries."""
    state, stack, cycles = {}, [], []

    def visit(node):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            if state.get(nxt) == 1:
                # Told from its smallest name, so that one cycle always reads the same.
                ring = stack[stack.index(nxt):]
                start = ring.index(min(ring))
                ring = ring[start:] + ring[:start]
                cycles.append(ring + [ring[0]])
            elif nxt not in state:
                visit(nxt)
        stack.pop()
        state[node] = 2

    for node in sorted(graph):
        if node not in state:
            visit(node)
    return cycles


def check(files, table_text):
    """files: {folder relative to the root: build file text}. Returns the list of faults."""
    levels, _, faults = read_table(table_text)
    owner, graph = {}, {}
    for folder, text in sorted(files.items()):
        top = folder.split("/", 1)[0]
        if not folder or top in SKIPPED_DIRS or top.startswith("build"):
            continue
        path = f"{folder}/CMakeLists.txt"
        for lib, links in read_build_file(text, path, faults).items():
            if lib in owner and owner[lib][1] != folder:
                faults.append(f"{path}: {lib} is also defined in {owner[lib][1]}/CMakeLists.txt")
            module = module_of(folder, levels)
            # A row "<folder>:<library>" gives one library of a folder a level of its own.
            if module is not None and f"{module}:{lib}" in levels:
                module = f"{module}:{lib}"
            if module is None:
                faults.append(f"{path}: {lib} is in a folder that {TABLE_NAME} does not list; add a row")
            owner[lib] = (module, folder)
            graph.setdefault(lib, set()).update(links)

    # Only the module libraries count; the rest are imported packages.
    for lib in sorted(graph):
        module = owner[lib][0]
        for dep in sorted(graph[lib]):
            if dep not in owner:
                if dep.startswith("corvane_"):
                    faults.append(f"{lib} links {dep}, which no build file defines")
                continue
            dep_module = owner[dep][0]
            if module is None or dep_module is None or dep_module == module:
                continue
            if levels[dep_module] >= levels[module]:
                faults.append(f"{lib} ({module}, level {levels[module]}) must not use {dep} "
                              f"({dep_module}, level {levels[dep_module]}): only lower levels")
        graph[lib] = {d for d in graph[lib] if d in owner}

    for cycle in find_cycles(graph):
        faults.append("cycle: " + " -> ".join(cycle))
    return faults


def read_project(root):
    files = {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and
                       not (rel == "" and (d in SKIPPED_DIRS or d.startswith("build")))]
        if "CMakeLists.txt" in filenames:
            with open(os.path.join(dirpath, "CMakeLists.txt"), encoding="utf-8") as f:
                files[rel] = f.read()
    with open(os.path.join(root, "cmake", TABLE_NAME), encoding="utf-8") as f:
        return files, f.read()


# --- self-test ---------------------------------------------------------------------------------

SELF_TABLE = """\
# level folder
0   Platform/Foundation
10  Corvane/Core/Base
20  Corvane/Core/File
20  Corvane/Core/Input
30  Corvane/Core/Render
40  tidelink
45  Src/Game:corvane_game_core
50  Src/Game
"""

SELF_FILES = {
    "Platform/Foundation": "corvane_module(foundation SOURCES a.cpp)\n"
                           "target_link_libraries(corvane_foundation PUBLIC Threads::Threads)\n",
    "Corvane/Core/Base": "corvane_module(base SOURCES a.cpp DEPS corvane_foundation)\n",
    "Corvane/Core/File": "find_package(tinyxml2 REQUIRED)\n"
                         "corvane_module(file SOURCES a.cpp  # a comment (with parens)\n"
                         "  DEPS corvane_base tinyxml2::tinyxml2)\n",
    "Corvane/Core/Input": "corvane_module(input SOURCES a.cpp DEPS corvane_base)\n",
    "Corvane/Core/Render": "set(R_DEPS corvane_file corvane_input)\n"
                           "corvane_module(render SOURCES a.cpp DEPS ${R_DEPS})\n"
                           "corvane_module(render_extra SOURCES b.cpp DEPS corvane_render)\n",
    "tidelink": "corvane_module(tidelink SOURCES a.cpp DEPS corvane_foundation)\n",
    "Src/Game": "corvane_module(game SOURCES a.cpp DEPS corvane_render_extra corvane_tidelink)\n"
                "add_executable(Game main.cpp)\ntarget_link_libraries(Game PRIVATE corvane_game)\n",
    "tests/Corvane/Core/Base": "target_link_libraries(test_base PRIVATE corvane_game)\n",
}


def self_test():
    cases = [
        # (what, changed files, a piece every fault list must hold, or None for a clean graph)
        ("the fixture project is clean", {}, None),
        ("a planted cycle across two levels",
         {"Corvane/Core/Base": "corvane_module(base SOURCES a.cpp DEPS corvane_foundation)\n"
                               "target_link_libraries(corvane_base PUBLIC corvane_render)\n"},
         "cycle: corvane_base -> corvane_render"),
        ("a planted cycle inside one folder",
         {"Corvane/Core/Render": "corvane_module(render SOURCES a.cpp DEPS corvane_render_extra corvane_file)\n"
                                 "corvane_module(render_extra SOURCES b.cpp DEPS corvane_render)\n"},
         "cycle: corvane_render -> corvane_render_extra -> corvane_render"),
        ("a library linking itself",
         {"Corvane/Core/Input": "corvane_module(input SOURCES a.cpp DEPS corvane_input)\n"},
         "cycle: corvane_input -> corvane_input"),
        ("a link upwards without a cycle",
         {"Corvane/Core/Input": "corvane_module(input SOURCES a.cpp DEPS corvane_base corvane_tidelink)\n"},
         "corvane_input (Corvane/Core/Input, level 20) must not use corvane_tidelink"),
        ("the library must not use the game",
         {"tidelink": "corvane_module(tidelink SOURCES a.cpp DEPS corvane_game)\n"},
         "corvane_tidelink (tidelink, level 40) must not use corvane_game"),
        ("two folders on one level",
         {"Corvane/Core/Input": "corvane_module(input SOURCES a.cpp DEPS corvane_file)\n"},
         "must not use corvane_file (Corvane/Core/File, level 20)"),
        ("a folder the table does not list",
         {"Corvane/Core/Extra": "corvane_module(extra SOURCES a.cpp DEPS corvane_base)\n"},
         "corvane_extra is in a folder that ModuleLayers.txt does not list"),
        ("a subfolder belongs to its listed parent",
         {"Corvane/Core/Render/OSX": "corvane_module(render_osx SOURCES a.cpp DEPS corvane_render)\n"}, None),
        ("a link to a library nobody defines",
         {"Corvane/Core/Input": "corvane_module(input SOURCES a.cpp DEPS corvane_base corvane_nothing)\n"},
         "corvane_input links corvane_nothing, which no build file defines"),
        ("a library row stands below its folder's other libraries",
         {"Src/Game": "corvane_module(game_core SOURCES a.cpp DEPS corvane_render)\n"
                      "corvane_module(game SOURCES b.cpp DEPS corvane_game_core corvane_tidelink)\n",
          "tidelink": "corvane_module(tidelink SOURCES a.cpp DEPS corvane_game_core)\n"},
         "corvane_tidelink (tidelink, level 40) must not use corvane_game_core"),
        ("a link the checker cannot read",
         {"Corvane/Core/Input": "corvane_module(input SOURCES a.cpp DEPS corvane_${X})\n"},
         "cannot read the link 'corvane_${X}'"),
    ]
    table_cases = [
        ("a row listed out of order", SELF_TABLE + "45 Corvane/Core/Late\n", "keep the rows bottom to top"),
        ("a folder listed twice", SELF_TABLE + "60 tidelink\n", "tidelink is listed twice"),
        ("a row without a level", SELF_TABLE + "Corvane/Core/Lang\n", "expected '<level> <folder>"),
    ]
    failed = 0
    runs = [(what, dict(SELF_FILES, **changes), SELF_TABLE, expect) for what, changes, expect in cases]
    runs += [(what, SELF_FILES, table, expect) for what, table, expect in table_cases]
    for what, files, table, expect in runs:
        faults = check(files, table)
        ok = not faults if expect is None else any(expect in f for f in faults)
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failed += 1
            print("      expected " + ("no fault" if expect is None else repr(expect)) + ", got:")
            for f in faults or ["(no fault)"]:
                print("        " + f)

    # The reader of the real tree: a project on disk with a planted cycle fails.
    with tempfile.TemporaryDirectory() as root:
        planted = dict(SELF_FILES)
        planted["Corvane/Core/Base"] += "target_link_libraries(corvane_base PUBLIC corvane_file)\n"
        for folder, text in planted.items():
            os.makedirs(os.path.join(root, folder), exist_ok=True)
            with open(os.path.join(root, folder, "CMakeLists.txt"), "w", encoding="utf-8") as f:
                f.write(text)
        os.makedirs(os.path.join(root, "cmake"))
        with open(os.path.join(root, "cmake", TABLE_NAME), "w", encoding="utf-8") as f:
            f.write(SELF_TABLE)
        faults = check(*read_project(root))
        ok = any(f.startswith("cycle: corvane_base -> corvane_file") for f in faults)
        print(("ok    " if ok else "FAIL  ") + "a project on disk with a planted cycle")
        failed += not ok
    print(f"{failed} of {len(runs) + 1} self-test cases failed" if failed else "self-test passed")
    return 1 if failed else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip())
        return 2
    faults = check(*read_project(argv[1]))
    for f in faults:
        print(f)
    if faults:
        print(f"module graph: {len(faults)} fault(s); see cmake/{TABLE_NAME}")
        return 1
    print("module graph: no cycle, every link goes to a lower level")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
