#!/usr/bin/env python3
"""tools/check-clang on a small project built in a temporary folder.

The project has a clean source, a source with a planted warning, a source the build writes (with
a warning of its own, which the check leaves out) and a flag in its compile command that a front
end pass must not keep (-o, the dependency file). Skips where clang is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "check-clang")

CMAKE = """cmake_minimum_required(VERSION 3.20)
project(Small LANGUAGES CXX)
add_compile_options(-Wall -Wextra)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/Written.cpp
  COMMAND ${CMAKE_COMMAND} -E echo "int Written() { int unused = 0; return 1; }" > ${CMAKE_BINARY_DIR}/Written.cpp)
add_library(Small STATIC Good.cpp Planted.cpp ${CMAKE_BINARY_DIR}/Written.cpp)
"""
GOOD = "int Good(int a) { return a + 1; }\n"
PLANTED_CLEAN = "int Planted(int a) { return a * 2; }\n"
PLANTED_WARNING = "int Planted(int a) { int unused = a; return a * 2; }\n"


@unittest.skipUnless(shutil.which("clang++") and shutil.which("ninja") and shutil.which("cmake"),
                     "clang, ninja or cmake is not installed")
class CheckClang(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tree = self.folder.name
        os.makedirs(os.path.join(self.tree, "tools"))
        shutil.copy(TOOL, os.path.join(self.tree, "tools", "check-clang"))
        self.write("CMakeLists.txt", CMAKE)
        self.write("Good.cpp", GOOD)
        self.write("Planted.cpp", PLANTED_CLEAN)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        with open(os.path.join(self.tree, path), "w", encoding="utf-8") as f:
            f.write(text)

    def run_check(self, *files, build="build-clang"):
        env = dict(os.environ, KV_JOBS="2", KV_CLANG_BUILD=os.path.join(self.tree, build))
        return subprocess.run([sys.executable, os.path.join(self.tree, "tools", "check-clang"), *files],
                              cwd=self.tree, env=env, capture_output=True, text=True)

    def test_a_clean_tree_passes_and_the_written_source_is_left_out(self):
        r = self.run_check()
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("2 sources, 0 with clang warnings", r.stdout)
        # The front end pass writes no object and no dependency file.
        objects = [n for _, _, names in os.walk(os.path.join(self.tree, "build-clang")) for n in names
                   if n.endswith((".o", ".o.d"))]
        self.assertEqual(objects, [])

    def test_a_warning_fails_the_check_and_names_its_source(self):
        self.write("Planted.cpp", PLANTED_WARNING)
        r = self.run_check()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("--- Planted.cpp", r.stdout)
        self.assertIn("-Wunused-variable", r.stdout)
        self.assertNotIn("--- Good.cpp", r.stdout)
        self.assertIn("[2/2] ", r.stdout)  # each source shown as it is done, with the count
        self.assertIn("2 sources, 1 with clang warnings", r.stdout)

    def test_named_sources_only_are_checked(self):
        self.write("Planted.cpp", PLANTED_WARNING)
        r = self.run_check("Good.cpp")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("1 sources, 0 with clang warnings", r.stdout)
        r = self.run_check("Missing.cpp")
        self.assertIn("Missing.cpp is not a source of the build", r.stderr)

    def test_a_folder_configured_with_another_compiler_is_refused_untouched(self):
        other = os.path.join(self.tree, "build-gcc")
        os.makedirs(other)
        cache = "CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/c++\n"
        self.write("build-gcc/CMakeCache.txt", cache)
        r = self.run_check(build="build-gcc")
        self.assertNotEqual(r.returncode, 0)
        self.assertIn("configured with another compiler", r.stdout + r.stderr)
        with open(os.path.join(other, "CMakeCache.txt"), encoding="utf-8") as f:
            self.assertEqual(f.read(), cache)


if __name__ == "__main__":
    unittest.main()
