#!/usr/bin/env python3
"""Holds the one-way order of src/'s folders for #include lines.

Every library sees the whole src/ root, so the link order alone does not stop a header of a
higher folder from being included lower down. This reads the quoted #include lines of src/ and
fails on an include that goes up the order below (or sideways between folders that do not use
each other), on an include of a folder's top header from below it inside the folder (TOPS), and
on files that include each other, directly or round a longer loop.

    scripts/check_includes.py [source root]     (default: the src/ folder beside scripts/)
"""
import pathlib
import re
import sys

# Each folder and the folders it may include directly; what those may include follows.
# Longer prefixes are matched first.
USES = {
    "app": ["ui"],
    "ui": ["picture", "imageops", "platform/widgets"],
    "picture": ["platform/controls"],
    "imageops": ["platform/controls"],
    "platform/widgets": ["platform/controls", "platform/graphics"],
    "platform/controls": ["platform/graphics"],
    "platform/graphics": ["platform/metafile"],
    "platform/metafile": ["platform/formats"],
    "platform/formats": ["platform/system", "platform/failures"],
    "platform/system": ["platform/failures"],
    "platform/failures": [],
}

# Headers that are the top of their own folder: inside it, only the files named may include
# them. The metafile reader dispatches to both players, so a record header or player that
# included it would run an arrow back up the folder; they take MetafileInfo from its own header.
TOPS = {
    "platform/metafile/metafile_reader.h": {"platform/metafile/metafile_reader.cpp"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}


def folder_of(path):
    for folder in sorted(USES, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def reachable():
    below = {}
    def walk(folder):
        if folder not in below:
            below[folder] = set()
            for used in USES[folder]:
                below[folder] |= {used} | walk(used)
        return below[folder]
    for folder in USES:
        walk(folder)
    return below


def include_graph(root):
    graph = {}
    for file in sorted(root.rglob("*")):
        if file.suffix not in SOURCE_SUFFIXES or not file.is_file():
            continue
        name = file.relative_to(root).as_posix()
        targets = []
        for number, line in enumerate(file.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = match.group(1)
            # Includes are written from the src/ root; a bare name is beside the includer.
            if not (root / included).is_file() and (file.parent / included).is_file():
                included = (file.parent / included).relative_to(root).as_posix()
            if (root / included).is_file():
                targets.append((number, included))
        graph[name] = targets
    return graph


def loops(graph):
    """Strongly connected groups of more than one file (Tarjan's algorithm, iterative)."""
    index, low, on_stack, stack, found, counter = {}, {}, set(), [], [], [0]
    for start in graph:
        if start in index:
            continue
        work = [(start, iter(graph.get(start, [])))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, edges = work[-1]
            advanced = False
            for _, nxt in edges:
                if nxt not in index:
                    index[nxt] = low[nxt] = counter[0]
                    counter[0] += 1
                    stack.append(nxt)
                    on_stack.add(nxt)
                    work.append((nxt, iter(graph.get(nxt, []))))
                    advanced = True
                    break
                if nxt in on_stack:
                    low[node] = min(low[node], index[nxt])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    found.append(sorted(group))
    return found


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                        pathlib.Path(__file__).resolve().parent.parent / "src").resolve()
    below = reachable()
    graph = include_graph(root)
    faults = []
    for name, targets in graph.items():
        source = folder_of(name)
        if source is None:
            faults.append(f"{name}: in no folder of the order; add its folder to {__file__}")
            continue
        for number, included in targets:
            target = folder_of(included)
            if included in TOPS and target == source and name not in TOPS[included]:
                faults.append(f"{name}:{number}: includes {included}, the top of {source}; "
                              f"only {', '.join(sorted(TOPS[included]))} may")
                continue
            if target is None or target == source or target in below[source]:
                continue
            faults.append(f"{name}:{number}: includes {included}: {source} may not use {target}")
    for group in loops(graph):
        faults.append("files that include each other: " + " <-> ".join(group))
    for fault in faults:
        print(fault, file=sys.stderr)
    edges = sum(len(t) for t in graph.values())
    if faults:
        print(f"include order: {len(faults)} fault(s) in {len(graph)} files", file=sys.stderr)
        return 1
    print(f"include order: {len(graph)} files, {edges} includes, all one way")
    return 0


if __name__ == "__main__":
    sys.exit(main())
