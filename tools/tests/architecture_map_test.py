#!/usr/bin/env python3
"""Holds ARCHITECTURE.md to the tree it describes.

- Its table of folders has one row per folder of KV_LAYERS (top CMakeLists.txt), in that order,
  and no row for a folder that is not there.
- Every source file it names (`KvFoo.cpp`, `plugin/app/KvFoo.h`, `KvGfxBrush*.cpp`, `a.h/.cpp`)
  exists in the tree: a bare name anywhere, a path as the end of a file's path.

Usage: architecture_map_test.py [TREE]   (TREE defaults to the tree this script is in)
"""

import fnmatch
import os
import re
import sys
import unittest

SOURCE_SUFFIXES = (".h", ".hpp", ".inc", ".c", ".cc", ".cpp", ".py", ".sh")
SKIPPED_DIRS = {".git", "build", "out", "node_modules"}


def layers(tree):
    with open(os.path.join(tree, "CMakeLists.txt"), encoding="utf-8") as f:
        text = f.read()
    code = "\n".join(line.split("#", 1)[0] for line in text.splitlines())
    m = re.search(r"set\(\s*KV_LAYERS\s+([^)]*)\)", code)
    if not m:
        raise AssertionError("no KV_LAYERS list in CMakeLists.txt")
    return m.group(1).split()


def table_folders(text):
    """The first cell of each row of the folder table, in order."""
    rows = []
    for line in text.splitlines():
        m = re.match(r"\|\s*`([^`]+)`\s*\|", line)
        if m:
            rows.append(m.group(1))
    return rows


def named_files(text):
    """Every backticked source file name, with 'a.h/.cpp' read as both files; names with a
    placeholder (Kv<Name>.cpp) stand for files yet to be written and are left out."""
    names = []
    for token in re.findall(r"`([^`\s]+)`", text):
        token = token.rstrip(".,;:")
        if "<" in token:
            continue
        m = re.match(r"(.*)(\.[a-z]+)/(\.[a-z]+)$", token)
        candidates = [m.group(1) + m.group(2), m.group(1) + m.group(3)] if m else [token]
        names += [c for c in candidates if c.endswith(SOURCE_SUFFIXES)]
    return names


def tree_files(tree):
    files = []
    for folder, dirs, entries in os.walk(tree):
        dirs[:] = [d for d in dirs if d not in SKIPPED_DIRS]
        rel = os.path.relpath(folder, tree)
        for e in entries:
            files.append(e if rel == "." else rel.replace(os.sep, "/") + "/" + e)
    return files


def missing(names, files):
    gone = []
    for name in names:
        if not any(fnmatch.fnmatchcase(f, name) or fnmatch.fnmatchcase(f, "*/" + name) for f in files):
            gone.append(name)
    return gone


class ArchitectureMap(unittest.TestCase):
    tree = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

    def setUp(self):
        with open(os.path.join(self.tree, "ARCHITECTURE.md"), encoding="utf-8") as f:
            self.text = f.read()

    def test_the_table_follows_the_layers(self):
        self.assertEqual(table_folders(self.text), layers(self.tree))

    def test_every_named_file_exists(self):
        self.assertEqual(missing(named_files(self.text), tree_files(self.tree)), [])

    # The readers above on a planted page, so that a reader that finds nothing cannot pass.
    def test_a_planted_page_is_read(self):
        page = ("| folder | what |\n|---|---|\n| `a/b` | x |\n| `c` | `d.h` |\n"
                "See `x/KvOne.h/.cpp`, `KvTwo*.cpp`, `Kv<Name>.cpp`, `Effects.txt` and `KvGone.h`.\n")
        self.assertEqual(table_folders(page), ["a/b", "c"])
        self.assertEqual(named_files(page), ["d.h", "x/KvOne.h", "x/KvOne.cpp", "KvTwo*.cpp", "KvGone.h"])
        files = ["d.h", "src/x/KvOne.h", "src/x/KvOne.cpp", "y/KvTwoA.cpp"]
        self.assertEqual(missing(named_files(page), files), ["KvGone.h"])
        self.assertEqual(missing(["x/KvOne.h"], ["srcx/KvOne.h"]), ["x/KvOne.h"])


if __name__ == "__main__":
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ArchitectureMap.tree = sys.argv.pop(1)
    unittest.main()
