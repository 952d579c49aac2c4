#!/usr/bin/env python3
"""gcc's optimiser warnings (the Release build's -O3) in every kind of source fail CI.

A small project built in a temporary folder with the tree's tools/check-release, tools/build.sh
and cmake/KvTargets.cmake: a library (what a Release build ships), a benchmark and a test source,
and a source the build writes. The planted warning is one gcc gives at -O3 and not at -O2 (a
-Wrestrict through std::string inlined from a lambda). CI runs check-release, which must fail on
it in a shipped source or a benchmark, and then tools/build.sh with warnings as errors, which must
fail on it in a test source. Skips where gcc, ninja or cmake is not installed.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TREE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")

CMAKE = """cmake_minimum_required(VERSION 3.25)
project(Small LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE RelWithDebInfo)
endif()
set(KV_SOURCE_DIR ${CMAKE_SOURCE_DIR})
add_compile_options(-Wall -Wextra)
option(KV_WERROR "" OFF)
if(KV_WERROR)
  add_compile_options(-Werror)
endif()
include(cmake/KvTargets.cmake)
file(WRITE ${CMAKE_BINARY_DIR}/Written.cpp "int Written() { return 1; }\n")
add_library(Small STATIC Good.cpp Planted.cpp ${CMAKE_BINARY_DIR}/Written.cpp)
add_library(SmallBench STATIC bench/Planted.cpp)
add_library(SmallTests STATIC tests/Planted.cpp)
kv_optimise_test_sources(${CMAKE_SOURCE_DIR})
"""
GOOD = "int Good(int a) { return a + 1; }\n"
CLEAN = "int Planted(int a) { return a * 2; }\n"
# -Wrestrict at -O3 only: "[" + name, inlined through the std::function's call of the lambda.
PLANTED = """#include <functional>
#include <string>

std::string Name(long i)
{
    std::string n;
    do {
        n += (char)('a' + i % 26);
        i /= 26;
    } while (i > 0);
    return n;
}

std::string Make(const std::function<std::string(long)>& piece)
{
    std::string text;
    for (long i = 0; i < 100; ++i)
        text += piece(i);
    return text;
}

std::string Planted() { return Make([](long i) { return "[" + Name(i) + "]\\n"; }); }
"""


@unittest.skipUnless(shutil.which("g++") and shutil.which("ninja") and shutil.which("cmake"),
                     "gcc, ninja or cmake is not installed")
class OptimiserWarnings(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.tree = self.folder.name
        for name in ("tools/check-release", "tools/build.sh", "cmake/KvTargets.cmake"):
            os.makedirs(os.path.join(self.tree, os.path.dirname(name)), exist_ok=True)
            shutil.copy(os.path.join(TREE, name), os.path.join(self.tree, name))
        self.write("CMakeLists.txt", CMAKE)
        self.write("Good.cpp", GOOD)
        for source in ("Planted.cpp", "bench/Planted.cpp", "tests/Planted.cpp"):
            self.write(source, CLEAN)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, path, text):
        os.makedirs(os.path.join(self.tree, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(self.tree, path), "w", encoding="utf-8") as f:
            f.write(text)

    def run_tool(self, *command):
        env = dict(os.environ, KV_JOBS="2", KV_WERROR="ON")
        return subprocess.run([os.path.join(self.tree, *command[0].split("/")), *command[1:]], cwd=self.tree,
                              env=env, capture_output=True, text=True)

    def test_a_clean_tree_passes_and_the_tests_are_left_to_the_build(self):
        r = self.run_tool("tools/check-release")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("3 sources, 0 with gcc warnings", r.stdout)  # not the test nor the written one
        r = self.run_tool("tools/check-release", "--all")
        self.assertIn("4 sources, 0 with gcc warnings", r.stdout)
        r = self.run_tool("tools/build.sh")
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_a_shipped_source_or_a_benchmark_with_the_warning_fails_the_check(self):
        for source in ("Planted.cpp", "bench/Planted.cpp"):
            with self.subTest(source=source):
                for other in ("Planted.cpp", "bench/Planted.cpp"):
                    self.write(other, PLANTED if other == source else CLEAN)
                r = self.run_tool("tools/check-release")
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertIn("--- " + source, r.stdout)
                self.assertIn("-Werror=restrict", r.stdout)
                self.assertIn("1 with gcc warnings", r.stdout)
                # The default build's -O2 does not see it: that is why the check is there.
                r = self.run_tool("tools/build.sh")
                self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_a_test_source_with_the_warning_fails_the_build(self):
        self.write("tests/Planted.cpp", PLANTED)
        r = self.run_tool("tools/build.sh")
        self.assertNotEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertIn("tests/Planted.cpp", r.stdout)
        self.assertIn("-Werror=restrict", r.stdout)
        r = self.run_tool("tools/check-release", "--all")
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertIn("--- tests/Planted.cpp", r.stdout)


if __name__ == "__main__":
    unittest.main()
