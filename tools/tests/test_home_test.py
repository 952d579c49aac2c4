#!/usr/bin/env python3
"""Every registered test runs with the build's own home folder, never the developer's.

A test that ran with the developer's HOME (or XDG_CONFIG_HOME, XDG_CACHE_HOME, KV_REGISTRY_DIR, ...)
would write the settings the registry keeps, the font name cache or the Compose cache in the
developer's own ~/.config and ~/.cache. CTest lists every test with its properties: each must set
HOME to the build's test home and unset the variables that would name other folders.

Usage: test_home_test.py CTEST BUILD_DIR TEST_HOME
"""

import json
import os
import subprocess
import sys

# Kept in step with KV_TEST_ENVIRONMENT (cmake/KvTargets.cmake).
UNSET = ("XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_DOCUMENTS_DIR", "XDG_DESKTOP_DIR",
         "KV_REGISTRY_DIR", "KV_FONT_NAME_CACHE", "XCOMPOSECACHE")


def faults(tests, home):
    """The tests whose environment does not keep them in HOME, with what is missing."""
    wanted = ["HOME=set:" + home] + [name + "=unset:" for name in UNSET]
    found = []
    for test in tests:
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        given = props.get("ENVIRONMENT_MODIFICATION", [])
        missing = [w for w in wanted if w not in given]
        # A plain ENVIRONMENT entry for one of these would name the folder past the modification.
        named = [e for e in props.get("ENVIRONMENT", []) if e.split("=", 1)[0] in ("HOME",) + UNSET]
        if missing or named:
            found.append("%s: %s" % (test["name"], ", ".join(["missing " + m for m in missing] +
                                                              ["names " + n for n in named])))
    return found


def main():
    ctest, build, home = sys.argv[1:4]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], check=True,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    tests = [t for t in json.loads(listing)["tests"] if not t["name"].endswith("_NOT_BUILT")]
    if len(tests) < 2:
        print("CTest listed %d tests: nothing to check" % len(tests))
        return 1
    found = faults(tests, home)
    for line in found:
        print(line)
    print("%d of %d tests run outside %s" % (len(found), len(tests), home))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
