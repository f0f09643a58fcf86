#!/usr/bin/env python3
"""Checks the module graph declared in the build files, and the includes of the sources, against
ModuleLayers.txt.

    check_module_graph.py <source root>     check the project; exit 1 with one line per fault
    check_module_graph.py --self-test       check the checker on small made-up projects
    check_module_graph.py --include-graph <source root> <folder>...
                                            the include graph of each folder: its files and
                                            subfolders as nodes, circles, arrows back up; a folder
                                            written "<folder>/..." has every file below as a node

Each module library (corvane_module, add_library) belongs to the folder of the build file that
defines it, or to the nearest enclosing folder listed in the table. Its links come from the DEPS of
corvane_module and from target_link_libraries. Faults: a cycle between libraries, a link to a
folder that is not on a lower level, a library in a folder the table does not list, a link to a
corvane_ library that no build file defines, and a malformed table.

Every #include "..." is found the way the build finds it: beside the including file, then from the
source root (and, for tests and benchmarks, from tests/ and the folders their build files add). A
file stands on the row of its folder and belongs to the library that compiles it; a header to the
library that names it in its sources or compiles its source of the same name, else to the library
that compiles most files of its folder. Faults: an include of a header on a higher row or of a
library beside on the same level; an include of a library that the file's library does not reach
through its declared links (directly or through the libraries it links); a source compiled into a
library of another folder's row. Tests, tools and benchmarks may include any library their program
reaches through its links.
"""

import fnmatch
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


SOURCE_COMMANDS = {"corvane_module", "corvane_test", "corvane_fuzz", "add_library", "add_executable", "target_sources"}
TARGET_WORDS = {"STATIC", "SHARED", "MODULE", "OBJECT", "INTERFACE", "IMPORTED", "ALIAS", "GLOBAL", "EXCLUDE_FROM_ALL",
                "WIN32", "MACOSX_BUNDLE", "PUBLIC", "PRIVATE"}


def target_name(command, name):
    return {"corvane_module": f"corvane_{name}", "corvane_test": f"test_{name}",
            "corvane_fuzz": f"{name}_fuzz"}.get(command, name)


def read_build_file(text, path, faults, folder=None):
    """Returns {target: [linked names]} declared by one build file. With folder given, returns
    ({target: [linked names]}, {target: [source paths relative to the root]}); a source "glob:<pattern>"
    stands for the files a file(GLOB) finds."""
    variables, libraries, sources = {}, {}, {}

    def expand(args, paths=False):
        out = []
        for a in args:
            a = a.strip('"')
            m = re.fullmatch(r"\$\{([A-Za-z0-9_]+)\}", a)
            if m:
                out.extend(variables.get(m.group(1), []))
            elif "${" in a and "corvane_" in a:
                faults.append(f"{path}: cannot read the link '{a}'; name the library plainly")
            elif paths and folder is not None and "$" in a:
                # A source the checker cannot place (a generator expression) is left out.
                a = a.replace("${CMAKE_SOURCE_DIR}/", "/").replace("${CMAKE_CURRENT_SOURCE_DIR}/", "")
                if "$" not in a:
                    out.append(a)
            else:
                out.append(a)
        return out

    def place(paths):
        """Paths as the build reads them: from the root when they start with '/', else from the folder."""
        out = []
        for s in paths:
            if s.startswith("glob:"):
                out.append(s)
                continue
            full = s[1:] if s.startswith("/") else f"{folder}/{s}" if folder else s
            out.append(os.path.normpath(full).replace(os.sep, "/"))
        return out

    for name, args in commands(text):
        if not args:
            continue
        if name == "set":
            variables[args[0]] = expand(args[1:], paths=True)
        elif name == "list" and len(args) > 1 and args[0] == "APPEND":
            variables.setdefault(args[1], []).extend(expand(args[2:], paths=True))
        elif name == "foreach" and len(args) > 1:
            # The loop variable stands for all its items at once: enough to read what a loop links.
            variables[args[0]] = expand([a for a in args[1:] if a not in ("IN", "ITEMS", "LISTS")], paths=True)
        elif name == "file" and len(args) > 2 and args[0] in ("GLOB", "GLOB_RECURSE"):
            patterns = [a for a in expand(args[2:], paths=True) if a != "CONFIGURE_DEPENDS"]
            variables[args[1]] = ["glob:" + p for p in place(patterns)]
        elif name in ("corvane_module", "corvane_test", "corvane_fuzz"):
            target = target_name(name, args[0])
            deps, listed = [], []
            if "DEPS" in args:
                deps = args[args.index("DEPS") + 1:]
                if "SOURCES" in deps:
                    deps = deps[:deps.index("SOURCES")]
            if "SOURCES" in args:
                listed = args[args.index("SOURCES") + 1:]
                if "DEPS" in listed:
                    listed = listed[:listed.index("DEPS")]
            libraries.setdefault(target, []).extend(expand(deps))
            sources.setdefault(target, []).extend(place(expand(listed, paths=True)))
        elif name in ("add_library", "add_executable", "target_sources"):
            libraries.setdefault(args[0], [])
            if "ALIAS" not in args and "IMPORTED" not in args:
                listed = [a for a in expand(args[1:], paths=True) if a not in TARGET_WORDS]
                sources.setdefault(args[0], []).extend(place(listed))
        elif name == "target_link_libraries":
            libraries.setdefault(args[0], []).extend(a for a in expand(args[1:]) if a not in LINK_KEYWORDS)
    if folder is None:
        return libraries
    return libraries, sources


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


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
SOURCE_SUFFIXES = (".h", ".hpp", ".inc", ".c", ".cc", ".cpp", ".mm")
COMPILED_SUFFIXES = (".c", ".cc", ".cpp", ".mm")


def resolve_include(name, including, known, include_dirs):
    """The project file an #include "name" in the file 'including' reads, or None (a system or
    generated header): the including file's folder first, then the include folders in order."""
    for base in [os.path.dirname(including)] + include_dirs:
        path = os.path.normpath(os.path.join(base, name)).replace(os.sep, "/")
        if path in known:
            return path
    return None


def closure(graph, start):
    seen, todo = set(), [start]
    while todo:
        for nxt in graph.get(todo.pop(), ()):
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return seen


def check(files, table_text, sources=None, known_circles=()):
    """files: {folder relative to the root: build file text}; sources: {path relative to the root:
    text} of the C and C++ files whose includes are read (none when not given); known_circles: files
    of the game (paths below GAME_FOLDER, no suffix) that stand in circles still to be broken.
    Returns the faults."""
    levels, _, faults = read_table(table_text)
    owner, graph = {}, {}
    compiled = {}        # module library -> the sources it compiles
    programs = {}        # test, tool and benchmark target -> the sources it compiles
    links = {}           # every target -> the names it links
    include_dirs = []    # folders the test and tool targets add to the include path
    sources = sources or {}
    for folder, text in sorted(files.items()):
        top = folder.split("/", 1)[0]
        path = f"{folder}/CMakeLists.txt" if folder else "CMakeLists.txt"
        skipped = not folder or top in SKIPPED_DIRS or top.startswith("build")
        declared, listed = read_build_file(text, path, [] if skipped else faults, folder)
        for target, names in declared.items():
            links.setdefault(target, []).extend(names)
        for target, paths in listed.items():
            found = []
            for s in paths:
                if s.startswith("glob:"):
                    found.extend(sorted(k for k in sources if fnmatch.fnmatchcase(k, s[5:])))
                else:
                    found.append(s)
            (programs if skipped else compiled).setdefault(target, []).extend(found)
        for m in re.finditer(r"target_include_directories\s*\([^)]*\$\{CMAKE_CURRENT_SOURCE_DIR\}([^\s)]*)", text):
            include_dirs.append(os.path.normpath(folder + m.group(1)).replace(os.sep, "/"))
        if skipped:
            continue
        for lib, lib_links in declared.items():
            if lib in owner and owner[lib][1] != folder:
                faults.append(f"{path}: {lib} is also defined in {owner[lib][1]}/CMakeLists.txt")
            module = module_of(folder, levels)
            # A row "<folder>:<library>" gives one library of a folder a level of its own.
            if module is not None and f"{module}:{lib}" in levels:
                module = f"{module}:{lib}"
            if module is None:
                faults.append(f"{path}: {lib} is in a folder that {TABLE_NAME} does not list; add a row")
            owner[lib] = (module, folder)
            graph.setdefault(lib, set()).update(lib_links)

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
    if sources:
        faults += check_includes(sources, levels, owner, graph, compiled, programs, links, include_dirs)
        faults += check_game_circles(sources, known_circles)
    return faults


def check_includes(sources, levels, owner, graph, compiled, programs, links, include_dirs):
    """Every #include "..." of the project's files against the libraries and the table. A file
    belongs to the library that compiles it (a header: the one that names it or compiles its source
    of the same name, else its folder's main library) and stands on its folder's row."""
    faults = []
    base = lambda module: module.split(":", 1)[0] if module else None
    compiler = {}
    for lib, paths in compiled.items():
        for s in paths:
            compiler.setdefault(s, lib)
    # A header no build file names belongs to its folder's main library: the one that compiles the
    # most files of that folder. A header for another library is named in that library's sources.
    main_lib, count = {}, {}
    for lib, paths in compiled.items():
        for s in paths:
            folder = os.path.dirname(s)
            count[folder, lib] = count.get((folder, lib), 0) + 1
    for (folder, lib), n in sorted(count.items(), key=lambda kv: (-kv[1], not kv[0][1].startswith("corvane_"), kv[0][1])):
        main_lib.setdefault(folder, lib)

    def place(path):
        """(library or None, module row) of a file outside the test, tool and benchmark folders."""
        folder_module = module_of(os.path.dirname(path), levels)
        lib = compiler.get(path)
        if lib is None and path.endswith((".h", ".hpp", ".inc")):
            stem = os.path.splitext(path)[0]
            lib = next((compiler[stem + s] for s in COMPILED_SUFFIXES if stem + s in compiler), None)
        if lib is None:
            lib = main_lib.get(os.path.dirname(path))
        if lib is not None and base(owner[lib][0]) == folder_module:
            return lib, owner[lib][0]
        return lib, folder_module

    for lib, paths in sorted(compiled.items()):
        for s in paths:
            folder_module = module_of(os.path.dirname(s), levels)
            if s in sources and folder_module != base(owner[lib][0]):
                faults.append(f"{s}: compiled into {lib} ({owner[lib][0]}) but its folder is in "
                              f"{folder_module or 'no row'}; move the file to its library's folder")

    reach, lib_reach = {}, {}

    def lib_reaches(lib):
        if lib not in lib_reach:
            lib_reach[lib] = closure(graph, lib)
        return lib_reach[lib]

    def reaches(target):
        if target not in reach:
            reach[target] = closure({t: set(n) for t, n in links.items()}, target) | {target}
        return reach[target]

    users = {}
    for target, paths in programs.items():
        for s in paths:
            users.setdefault(s, []).append(target)
    known = set(sources)
    tests_dirs = ["", "tests"] + include_dirs
    for path in sorted(sources):
        top = path.split("/", 1)[0]
        outside = top in SKIPPED_DIRS
        if outside and path not in users:
            continue   # a test, tool or benchmark header: read with the file that includes it
        here_lib, here_module = (None, None) if outside else place(path)
        for m in INCLUDE.finditer(sources[path]):
            line = sources[path].count("\n", 0, m.start()) + 1
            header = resolve_include(m.group(1), path, known, tests_dirs if outside else [""])
            if header is None or header.split("/", 1)[0] in SKIPPED_DIRS:
                continue
            lib, module = place(header)
            if module is None:
                continue
            where = f"{path}:{line}: includes {header}"
            if outside:
                # Tests, tools and benchmarks may include any library their program links.
                for target in users[path]:
                    if lib is not None and lib not in reaches(target):
                        faults.append(f"{where} of {lib}, which {target} does not link")
                continue
            if here_module is None or module == here_module:
                pass
            elif levels[module] > levels[here_module]:
                faults.append(f"{where} of {lib or module} ({module}, level {levels[module]}) from "
                              f"{here_module} (level {levels[here_module]}): only lower levels")
                continue
            elif levels[module] == levels[here_module] and base(module) != base(here_module):
                faults.append(f"{where} of {lib or module} ({module}, level {levels[module]}): "
                              f"{here_module} stands beside it on one level")
                continue
            if here_lib is not None and lib is not None and lib != here_lib \
                    and lib not in lib_reaches(here_lib):
                faults.append(f"{where} of {lib}, which {here_lib} does not link")
    return faults


DOC_NAME = "docs/architecture.md"


def table_rows(text):
    """The rows of the layer table as (level, folder, what lives there), in table order."""
    rows = []
    for raw in text.splitlines():
        line = raw.split("#", 1)[0].strip()
        fields = line.split(None, 2)
        if len(fields) >= 2 and fields[0].isdigit():
            rows.append((int(fields[0]), fields[1].strip("/"), " ".join(fields[2].split()) if len(fields) > 2 else ""))
    return rows


def doc_rows(text):
    """The rows of the architecture page's layer table (the one headed level | folder | what lives
    there), or None when the page has no such table."""
    rows, inside = None, False
    for raw in text.splitlines():
        line = raw.strip()
        cells = [c.strip() for c in line.strip("|").split("|")] if line.startswith("|") else None
        if cells is None:
            if inside:
                break
            continue
        if not inside:
            if [c.lower() for c in cells] == ["level", "folder", "what lives there"]:
                inside, rows = True, []
            continue
        if all(set(c) <= set("-: ") for c in cells):
            continue
        if len(cells) != 3 or not cells[0].isdigit():
            rows.append((None, " | ".join(cells), ""))
            continue
        rows.append((int(cells[0]), cells[1].strip("`").strip("/"), " ".join(cells[2].split())))
    return rows


def check_layer_doc(table_text, doc_text):
    """The architecture page's layer table must read as ModuleLayers.txt does, row for row."""
    want = table_rows(table_text)
    got = doc_rows(doc_text) if doc_text is not None else None
    if got is None:
        return [f"{DOC_NAME}: no layer table (a table headed | level | folder | what lives there |)"]
    faults = []
    show = lambda row: f"{row[0]} {row[1]} {row[2]}".rstrip()
    for number, (a, b) in enumerate(zip(want, got), 1):
        if a != b:
            faults.append(f"{DOC_NAME}: layer table row {number} reads '{show(b)}', {TABLE_NAME} '{show(a)}'")
    for row in want[len(got):]:
        faults.append(f"{DOC_NAME}: the layer table lacks the row '{show(row)}'")
    for row in got[len(want):]:
        faults.append(f"{DOC_NAME}: the layer table has the row '{show(row)}', which {TABLE_NAME} does not")
    return faults


def read_project(root):
    files, sources = {}, {}
    for dirpath, dirnames, filenames in os.walk(root):
        rel = os.path.relpath(dirpath, root).replace(os.sep, "/")
        rel = "" if rel == "." else rel
        dirnames[:] = [d for d in dirnames if not d.startswith(".") and
                       not (rel == "" and (d in ("cmake", "docs") or d.startswith("build")))]
        for name in filenames:
            path = os.path.join(dirpath, name)
            if name == "CMakeLists.txt":
                with open(path, encoding="utf-8") as f:
                    files[rel] = f.read()
            elif name.endswith(SOURCE_SUFFIXES):
                with open(path, encoding="utf-8", errors="replace") as f:
                    sources[f"{rel}/{name}" if rel else name] = f.read()
    with open(os.path.join(root, "cmake", TABLE_NAME), encoding="utf-8") as f:
        return files, f.read(), sources


# --- include graph ---------------------------------------------------------------------------

def include_graph(sources, folder, flat=False):
    """The include graph under the folder: ({node: {node}}, {(node, node): [(file, header)]}) whose
    nodes are the folder's own files, a header and its source of the same name as one, and each
    subfolder as one (flat: every file below as its own node, by its path); an edge is an #include from one node's file of a header of another."""
    prefix = folder.strip("/") + "/"
    known = set(sources)

    def node(path):
        rest = path[len(prefix):]
        if "/" in rest and not flat:
            return rest.split("/", 1)[0] + "/"
        return os.path.splitext(rest)[0]

    graph, why = {}, {}
    for path in sorted(p for p in sources if p.startswith(prefix)):
        here = node(path)
        graph.setdefault(here, set())
        for name in INCLUDE.findall(sources[path]):
            target = resolve_include(name, path, known, [""])
            if not target or not target.startswith(prefix) or node(target) == here:
                continue
            graph[here].add(node(target))
            graph.setdefault(node(target), set())
            why.setdefault((here, node(target)), []).append((path, target))
    return graph, why


def strong_components(graph):
    """The strongly connected components of more than one node, each sorted."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            ring = []
            while True:
                w = stack.pop()
                on.discard(w)
                ring.append(w)
                if w == v:
                    break
            if len(ring) > 1:
                found.append(sorted(ring))

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return sorted(found)


def arrows_back_up(graph):
    """The edges that point up once the nodes stand in layers, users above what they use: a small
    set whose removal leaves no circle (the greedy order of Eades, Lin and Smyth: sinks to the
    bottom, sources to the top, otherwise the node with most more arrows out than in)."""
    left = {v: set(ws) for v, ws in graph.items()}
    into = {v: set() for v in graph}
    for v, ws in graph.items():
        for w in ws:
            into[w].add(v)
    top, bottom = [], []

    def drop(v):
        for w in left.pop(v):
            into[w].discard(v)
        for u in into.pop(v):
            left[u].discard(v)

    while left:
        moved = True
        while moved:
            moved = False
            for v in sorted(left):
                if v in left and not left[v]:
                    bottom.insert(0, v)
                    drop(v)
                    moved = True
            for v in sorted(left):
                if v in left and not into[v]:
                    top.append(v)
                    drop(v)
                    moved = True
        if left:
            v = max(sorted(left), key=lambda n: len(left[n]) - len(into[n]))
            top.append(v)
            drop(v)
    order = {v: i for i, v in enumerate(top + bottom)}
    return sorted((v, w) for v, ws in graph.items() for w in ws if order[w] < order[v])


def report_include_graph(sources, folder, flat=False):
    graph, why = include_graph(sources, folder, flat)
    circles = strong_components(graph)
    back = arrows_back_up(graph)
    lines = [f"{folder}{' (every file)' if flat else ''}: {len(graph)} nodes, {sum(len(w) for w in graph.values())} arrows, "
             f"{len(circles)} circle(s), {len(back)} arrow(s) back up"]
    for ring in circles:
        lines.append("  circle: " + " ".join(ring))
    for v, w in back:
        first = why[(v, w)][0]
        lines.append(f"  back up: {v} -> {w} ({first[0]} includes {first[1]})")
    return lines


# The game's own files, a header and its source as one: a new circle of includes among them is a
# fault; the known ones below wait to be broken, and one that is gone must leave the list.
GAME_FOLDER = "Src/Game"
KNOWN_GAME_CIRCLES = (
    "progress/GameControllerCommon",  # with ScenarioBase: the game state and the story flow it calls
    "quest/QstScene",  # the scene, its pool and store, and the controller
    "quest/QstItemState",  # with its item, the field's layers and the actions that reach the item back
)


def check_game_circles(sources, known):
    graph, _ = include_graph(sources, GAME_FOLDER, flat=True)
    faults = []
    circles = strong_components(graph)
    for ring in circles:
        if not any(name in ring for name in known):
            faults.append(f"{GAME_FOLDER}: a circle of includes: {' '.join(ring)}")
    for name in known:
        if not any(name in ring for ring in circles):
            faults.append(f"{GAME_FOLDER}: {name} stands in no circle any more; drop it from KNOWN_GAME_CIRCLES")
    return faults


# --- self-test ---------------------------------------------------------------------------------

SELF_TABLE = """\
# level folder
0   Platform/Foundation    files and threads
10  Corvane/Core/Base
20  Corvane/Core/File
20  Corvane/Core/Input
30  Corvane/Core/Render
40  tidelink
45  Src/Game:corvane_game_core
50  Src/Game       the game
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
    "tests/Corvane/Core/File": "corvane_test(file SOURCES FileTest.cpp DEPS corvane_file)\n",
}

# The sources of the made-up project: every include here is allowed.
SELF_SOURCES = {
    "Platform/Foundation/a.h": "",
    "Platform/Foundation/a.cpp": '#include "Platform/Foundation/a.h"\n#include <vector>\n',
    "Corvane/Core/Base/a.h": '#include "Platform/Foundation/a.h"\n',
    "Corvane/Core/Base/a.cpp": '#include "Corvane/Core/Base/a.h"\n#include "a.h"\n',
    "Corvane/Core/File/a.h": "",
    # Through the base library's link: a link reaches what its libraries link.
    "Corvane/Core/File/a.cpp": '#include "Corvane/Core/File/a.h"\n#include "Platform/Foundation/a.h"\n',
    "Corvane/Core/Input/a.h": "",
    "Corvane/Core/Input/a.cpp": '#include "Corvane/Core/Input/a.h"\n#include "generated/Table.inc"\n',
    "Corvane/Core/Render/a.h": '#include "Corvane/Core/File/a.h"\n',
    "Corvane/Core/Render/a.cpp": '#include "Corvane/Core/Render/a.h"\n#include "Corvane/Core/Render/Shared.h"\n',
    # Named by no build file: the folder's main library, the one compiling most of its files.
    "Corvane/Core/Render/Shared.h": '#include "Corvane/Core/Input/a.h"\n',
    "Corvane/Core/Render/b.h": "",
    "Corvane/Core/Render/b.cpp": '#include "Corvane/Core/Render/b.h"\n#include "Corvane/Core/Render/a.h"\n',
    "Corvane/Core/Render/c.cpp": "",
    "tidelink/a.h": "",
    "tidelink/a.cpp": '#include "tidelink/a.h"\n',
    "Src/Game/a.cpp": '#include "Corvane/Core/Render/b.h"\n#include "Corvane/Core/Base/a.h"\n#include "tidelink/a.h"\n',
    "Src/Game/main.cpp": '#include "Src/Game/a.h"\n',
    "Src/Game/a.h": "",
    # Tests include any level their program links, and their own helpers from tests/.
    "tests/Support/Helper.h": '#include "Corvane/Core/Render/a.h"\n',
    "tests/Corvane/Core/File/FileTest.cpp": '#include "Corvane/Core/File/a.h"\n#include "Support/Helper.h"\n'
                                            '#include "Platform/Foundation/a.h"\n',
}
SELF_FILES["Corvane/Core/Render"] += "target_sources(corvane_render PRIVATE c.cpp)\n"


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
    include_cases = [
        # (what, changed build files, changed sources, a piece every fault list must hold or None)
        ("a planted upward include", {},
         {"Corvane/Core/Base/a.cpp": '#include "Corvane/Core/Base/a.h"\n  #  include "Corvane/Core/Render/a.h"\n'},
         "Corvane/Core/Base/a.cpp:2: includes Corvane/Core/Render/a.h of corvane_render "
         "(Corvane/Core/Render, level 30) from Corvane/Core/Base (level 10): only lower levels"),
        ("an upward include found from the file's own folder", {},
         {"Corvane/Core/File/a.cpp": '#include "../Render/a.h"\n'},
         "Corvane/Core/File/a.cpp:1: includes Corvane/Core/Render/a.h of corvane_render"),
        ("an upward include from a header", {},
         {"Corvane/Core/Base/a.h": '#include "tidelink/a.h"\n'},
         "Corvane/Core/Base/a.h:1: includes tidelink/a.h of corvane_tidelink (tidelink, level 40)"),
        ("a planted include of a library that is not linked", {},
         {"tidelink/a.cpp": '#include "Corvane/Core/File/a.h"\n'},
         "tidelink/a.cpp:1: includes Corvane/Core/File/a.h of corvane_file, which corvane_tidelink does not link"),
        ("an include of a library beside on one level", {},
         {"Corvane/Core/Input/a.cpp": '#include "Corvane/Core/File/a.h"\n'},
         "Corvane/Core/Input/a.cpp:1: includes Corvane/Core/File/a.h of corvane_file (Corvane/Core/File, level 20): "
         "Corvane/Core/Input stands beside it on one level"),
        ("a header belongs to the library compiling its source", {},
         {"Corvane/Core/Render/a.cpp": '#include "Corvane/Core/Render/b.h"\n'},
         "includes Corvane/Core/Render/b.h of corvane_render_extra, which corvane_render does not link"),
        ("a header named in a library's sources belongs to it",
         {"Corvane/Core/Render": SELF_FILES["Corvane/Core/Render"] + "target_sources(corvane_render_extra PRIVATE Shared.h)\n"},
         {}, "Corvane/Core/Render/a.cpp:2: includes Corvane/Core/Render/Shared.h of corvane_render_extra, "
             "which corvane_render does not link"),
        ("a source compiled from another module's folder",
         {"Corvane/Core/Render": SELF_FILES["Corvane/Core/Render"] + "target_sources(corvane_render PRIVATE ../Base/x.cpp)\n"},
         {"Corvane/Core/Base/x.cpp": '#include "Corvane/Core/Render/a.h"\n'},
         "Corvane/Core/Base/x.cpp: compiled into corvane_render (Corvane/Core/Render) but its folder is in Corvane/Core/Base"),
        ("a source compiled from another module's folder stands on that folder's row",
         {"Corvane/Core/Render": SELF_FILES["Corvane/Core/Render"] + "target_sources(corvane_render PRIVATE ../Base/x.cpp)\n"},
         {"Corvane/Core/Base/x.cpp": '#include "Corvane/Core/Render/a.h"\n'},
         "Corvane/Core/Base/x.cpp:1: includes Corvane/Core/Render/a.h of corvane_render (Corvane/Core/Render, level 30) "
         "from Corvane/Core/Base (level 10)"),
        ("a test includes a library its program does not link", {},
         {"tests/Corvane/Core/File/FileTest.cpp": '#include "Corvane/Core/Input/a.h"\n'},
         "tests/Corvane/Core/File/FileTest.cpp:1: includes Corvane/Core/Input/a.h of corvane_input, "
         "which test_file does not link"),
        ("a library row's own level counts for its includes",
         {"Src/Game": "corvane_module(game_core SOURCES core.cpp DEPS corvane_render)\n"
                      "corvane_module(game SOURCES a.cpp DEPS corvane_game_core corvane_render_extra corvane_tidelink)\n"},
         {"Src/Game/core.cpp": '#include "Src/Game/core.h"\n', "Src/Game/core.h": '#include "Src/Game/a.h"\n'},
         "Src/Game/core.h:1: includes Src/Game/a.h of corvane_game (Src/Game, level 50) from "
         "Src/Game:corvane_game_core (level 45): only lower levels"),
        ("a circle of includes among the game's files", {},
         {"Src/Game/a.h": '#include "Src/Game/b.h"\n', "Src/Game/b.h": "", "Src/Game/b.cpp": '#include "Src/Game/a.h"\n'},
         "Src/Game: a circle of includes: a b"),
    ]
    table_cases = [
        ("a row listed out of order", SELF_TABLE + "45 Corvane/Core/Late\n", "keep the rows bottom to top"),
        ("a folder listed twice", SELF_TABLE + "60 tidelink\n", "tidelink is listed twice"),
        ("a row without a level", SELF_TABLE + "Corvane/Core/Lang\n", "expected '<level> <folder>"),
    ]
    failed = 0
    runs = [(what, dict(SELF_FILES, **changes), SELF_TABLE, SELF_SOURCES, expect) for what, changes, expect in cases]
    runs += [(what, dict(SELF_FILES, **changes), SELF_TABLE, dict(SELF_SOURCES, **sources), expect)
             for what, changes, sources, expect in include_cases]
    runs += [(what, SELF_FILES, table, SELF_SOURCES, expect) for what, table, expect in table_cases]
    for what, files, table, sources, expect in runs:
        faults = check(files, table, sources)
        ok = not faults if expect is None else any(expect in f for f in faults)
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failed += 1
            print("      expected " + ("no fault" if expect is None else repr(expect)) + ", got:")
            for f in faults or ["(no fault)"]:
                print("        " + f)

    # The report: one circle of three and a file above it, cut by one arrow back up.
    graph = {"a": {"b"}, "b": {"c"}, "c": {"a"}, "d": {"a"}, "e": set()}
    report = (strong_components(graph), len(arrows_back_up(graph)))
    ok = report == ([["a", "b", "c"]], 1)
    print(("ok    " if ok else "FAIL  ") + "the include graph's circles and arrows back up")
    if not ok:
        failed += 1
        print(f"      got {report}")

    # The reader of the real tree: a project on disk, clean, then with a planted cycle and a planted
    # upward include.
    def on_disk(files, sources):
        with tempfile.TemporaryDirectory() as root:
            written = {f"{folder}/CMakeLists.txt": text for folder, text in files.items()}
            written.update(sources)
            written[f"cmake/{TABLE_NAME}"] = SELF_TABLE
            for path, text in written.items():
                os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as f:
                    f.write(text)
            return check(*read_project(root))

    planted = dict(SELF_FILES)
    planted["Corvane/Core/Base"] += "target_link_libraries(corvane_base PUBLIC corvane_file)\n"
    upward = dict(SELF_SOURCES)
    upward["Corvane/Core/File/a.h"] = '#include "Src/Game/a.h"\n'
    disk_cases = [
        ("a clean project on disk", SELF_FILES, SELF_SOURCES, None),
        ("a project on disk with a planted cycle", planted, SELF_SOURCES, "cycle: corvane_base -> corvane_file"),
        ("a project on disk with a planted upward include", SELF_FILES, upward,
         "Corvane/Core/File/a.h:1: includes Src/Game/a.h of corvane_game (Src/Game, level 50)"),
    ]
    for what, files, sources, expect in disk_cases:
        faults = on_disk(files, sources)
        ok = not faults if expect is None else any(f.startswith(expect) for f in faults)
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failed += 1
            for f in faults or ["(no fault)"]:
                print("        " + f)
    # The architecture page's layer table against the table.
    doc_head = "# Architecture\n\n| level | folder | what lives there |\n|---|---|---|\n"
    doc_lines = [f"| {l} | `{f}` | {w} |" for l, f, w in table_rows(SELF_TABLE)]
    doc_body = "\n".join(doc_lines) + "\n"
    doc_cases = [
        ("the page's layer table equals the table", doc_head + doc_body + "\nMore text.\n", None),
        ("the page without a layer table", "# Architecture\n", "no layer table"),
        ("a row of the page with another level",
         doc_head + doc_body.replace("| 20 | `Corvane/Core/File`", "| 25 | `Corvane/Core/File`"),
         "layer table row 3 reads '25 Corvane/Core/File', ModuleLayers.txt '20 Corvane/Core/File'"),
        ("a row missing from the page", doc_head + "\n".join(doc_lines[:-1]) + "\n",
         "the layer table lacks the row '50 Src/Game the game'"),
        ("a row the table does not have", doc_head + doc_body + "| 60 | `Src/Extra` | more |\n",
         "the layer table has the row '60 Src/Extra more'"),
        ("a description that differs", doc_head + doc_body.replace("files and threads", "files"),
         "layer table row 1 reads '0 Platform/Foundation files', ModuleLayers.txt '0 Platform/Foundation files "
         "and threads'"),
    ]
    for what, doc, expect in doc_cases:
        faults = check_layer_doc(SELF_TABLE, doc)
        ok = not faults if expect is None else any(expect in f for f in faults)
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            failed += 1
            for f in faults or ["(no fault)"]:
                print("        " + f)
    total = len(runs) + len(disk_cases) + len(doc_cases)
    print(f"{failed} of {total} self-test cases failed" if failed else "self-test passed")
    return 1 if failed else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) >= 4 and argv[1] == "--include-graph":
        _, _, sources = read_project(argv[2])
        for folder in argv[3:]:
            flat = folder.endswith("/...")
            for line in report_include_graph(sources, folder[:-4] if flat else folder, flat):
                print(line)
        return 0
    if len(argv) != 2:
        print(__doc__.strip())
        return 2
    faults = check(*read_project(argv[1]), KNOWN_GAME_CIRCLES)
    doc = os.path.join(argv[1], DOC_NAME)
    doc_text = None
    if os.path.exists(doc):
        with open(doc, encoding="utf-8") as f:
            doc_text = f.read()
    with open(os.path.join(argv[1], "cmake", TABLE_NAME), encoding="utf-8") as f:
        faults += check_layer_doc(f.read(), doc_text)
    for f in faults:
        print(f)
    if faults:
        print(f"module graph: {len(faults)} fault(s); see cmake/{TABLE_NAME}")
        return 1
    print("module graph: no cycle, every link goes to a lower level")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
