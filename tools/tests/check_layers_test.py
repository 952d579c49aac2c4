#!/usr/bin/env python3
"""tools/check-layers on small trees built in a temporary folder.

The tree has the shapes the real one has: a library inside another library's folder that is
listed below it (as spans is inside KvGfxLib2), headers found through the KvLib2/ include root
and relative to the including file, tests in a subfolder, and an include of data outside every
library.
"""

import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-layers")

TREE = {
    "CMakeLists.txt": "# lowest first\nset(KV_LAYERS base KvLib2/Mid/inner KvLib2/Mid top)\n",
    "base/CMakeLists.txt": "kv_library(NAME Base)\n",
    "base/Base.h": "#pragma once\n#include <vector>\n",
    "KvLib2/Mid/inner/CMakeLists.txt": "add_library(Inner STATIC Inner.cpp)\n"
                                       "target_link_libraries(Inner PUBLIC Base)\n",
    "KvLib2/Mid/inner/Inner.h": '#pragma once\n#include "base/Base.h"\n',
    "KvLib2/Mid/inner/Inner.cpp": '#include "Mid/inner/Inner.h"\n',
    "KvLib2/Mid/CMakeLists.txt": "# Top is named in this comment only\n"
                                 "kv_library(NAME Mid DEPS Inner\n           Base)\n",
    "KvLib2/Mid/Mid.h": '#pragma once\n#include "Mid/inner/Inner.h"\n#include "base/Base.h"\n',
    "KvLib2/Mid/Mid.cpp": '#include "Mid.h"\n',
    "KvLib2/Mid/tests/MidFixture.h": '#pragma once\n#include "Mid/Mid.h"\n',
    "KvLib2/Mid/tests/MidTest.cpp": '#include "MidFixture.h"\n// #include "top/Top.h" is not an include\n',
    "top/CMakeLists.txt": "kv_library(NAME Top DEPS Mid)\n"
                          "add_custom_command(OUTPUT x COMMAND Top DEPENDS Base)\n",
    "top/Top.cpp": '#include "Mid/Mid.h"\n#include "resources/Strings.inc"\n',
    "resources/Strings.inc": "// data\n",
}


class CheckLayers(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tree = self.folder.name
        self.restore()

    def restore(self):
        for path, text in TREE.items():
            self.write(path, text)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        full = os.path.join(self.tree, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)

    def append(self, path, text):
        with open(os.path.join(self.tree, path), "a", encoding="utf-8") as f:
            f.write(text)

    def run_tool(self):
        return subprocess.run([sys.executable, TOOL, self.tree], capture_output=True, text=True)

    def assertFailsWith(self, *fragments):
        result = self.run_tool()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        for fragment in fragments:
            self.assertIn(fragment, result.stderr)

    def test_PassesOnATreeInOrder(self):
        result = self.run_tool()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("4 folders, 8 files, 9 includes in order", result.stdout)

    def test_FailsOnAnUpwardInclude(self):
        # Straight up, and up out of a library that lives inside the folder above it.
        cases = [
            ("base/Base.h", '#include "top/Top.cpp"\n', "base/Base.h:3: #include \"top/Top.cpp\" "
             "runs up the order: top is above base"),
            ("KvLib2/Mid/inner/Inner.h", '#include "../Mid.h"\n', "KvLib2/Mid/inner/Inner.h:3: "
             "#include \"../Mid.h\" runs up the order: KvLib2/Mid is above KvLib2/Mid/inner"),
            ("KvLib2/Mid/tests/MidTest.cpp", '  #  include "top/NotWrittenYet.h"\n',
             "KvLib2/Mid/tests/MidTest.cpp:3: #include \"top/NotWrittenYet.h\" runs up the order"),
        ]
        for path, line, message in cases:
            with self.subTest(path=path):
                self.restore()
                self.append(path, line)
                self.assertFailsWith(message)

    def test_FailsOnAnUndeclaredInclude(self):
        # Top links Mid, which links Base; Top still has to name Base to include it.
        self.append("top/Top.cpp", '#include "base/Base.h"\n')
        self.assertFailsWith('top/Top.cpp:3: #include "base/Base.h" uses base (Base), which '
                             "top's CMakeLists does not name", "1 problem(s)")

    def test_FailsOnAnUpwardLink(self):
        self.write("KvLib2/Mid/CMakeLists.txt", "kv_library(NAME Mid\n  DEPS Inner Base\n  TEST_DEPS Top)\n")
        self.assertFailsWith("KvLib2/Mid/CMakeLists.txt:3: names Top, the target of top, "
                             "which is above KvLib2/Mid")

    def test_AllowListCoversOnlyWhatStillOccurs(self):
        self.append("base/Base.h", '#include "top/Top.cpp"\n')
        self.write("tools/check-layers.allow", "# moving\nbase/Base.h top/Top.cpp\n")
        result = self.run_tool()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("1 allowed for now", result.stdout)

        self.write("base/Base.h", "#pragma once\n")
        self.assertFailsWith("tools/check-layers.allow:2: base/Base.h top/Top.cpp no longer occurs")

    def test_TreeWithoutAnOrderIsAnError(self):
        self.write("CMakeLists.txt", "project(x)\n")
        result = self.run_tool()
        self.assertEqual(result.returncode, 2)
        self.assertIn("no set(KV_LAYERS ...)", result.stderr)


if __name__ == "__main__":
    unittest.main()
