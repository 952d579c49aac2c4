#!/usr/bin/env python3
"""The commands README.md shows run as written, and the main job draws the same picture whatever
the user stored.

The commands are the README's indented code blocks, a line ending in a backslash or a pipe going
on in the next one. They run one after the other, in the README's order, from a stand-in for a
fresh checkout after tools/run.sh: its build/bin is the build's own, its build/samples a copy and
its out/ starts empty, with settings in a folder of the test's own (KV_REGISTRY_DIR), so the user's
out/ and settings are never touched. tools/run.sh runs as it is, its set-up and build steps
(tools/setup.sh, tools/build.sh) standing in as done: CTest runs after the build.

Skipped, by these rules:
- a command with --dialog: it needs a display;
- a command that removes files (rm): it would remove the settings folder;
- tools/test.sh: it builds and runs every test, this one among them.

Every other command must exit 0 and the host must say nothing on standard error (a note there
means the example does not draw what it shows).

Usage: readme_commands_test.py SOURCE_DIR BUILD_DIR
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = BUILD = None


def readme_commands(text):
    """The commands of the README's indented code blocks, each joined into one line."""
    commands, current, previous_blank = [], None, True
    in_block = False
    for line in text.splitlines():
        if line.startswith("    ") and (in_block or previous_blank):
            in_block = True
            code = line.strip()
            current = code if current is None else current + " " + code
            if current.endswith("\\"):
                current = current[:-1].rstrip()
            elif not current.endswith("|"):
                commands.append(current)
                current = None
        else:
            in_block = False
        previous_blank = not line.strip()
    if current is not None:
        commands.append(current)
    return commands


def skip_reason(command):
    """Why the command is not run here; None when it runs."""
    words = command.split()
    if "--dialog" in words:
        return "needs a display"
    if words[0] == "rm":
        return "removes the settings folder"
    if words[0] == "tools/test.sh":
        return "runs every test, this one among them"
    return None


class Checkout:
    """A stand-in for a fresh checkout after tools/run.sh, in a temporary folder."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="kvreadme-")
        self.root = os.path.join(self.folder, "checkout")
        tools = os.path.join(self.root, "tools")
        os.makedirs(tools)
        os.symlink(os.path.join(SOURCE, "tools", "run.sh"), os.path.join(tools, "run.sh"))
        for done in ("setup.sh", "build.sh"):
            path = os.path.join(tools, done)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(path, 0o755)
        os.makedirs(os.path.join(self.root, "build"))
        os.symlink(os.path.join(BUILD, "bin"), os.path.join(self.root, "build", "bin"))
        shutil.copytree(os.path.join(BUILD, "samples"), os.path.join(self.root, "build", "samples"))
        self.registry = os.path.join(self.folder, "registry")
        os.makedirs(self.registry)

    def run(self, command):
        env = dict(os.environ, KV_REGISTRY_DIR=self.registry)
        return subprocess.run(["bash", "-o", "pipefail", "-c", command], cwd=self.root, env=env,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=300)

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def folder_bytes(folder):
    """Every file under the folder with its bytes."""
    found = {}
    for where, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(where, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def png_image(path):
    """A PNG file's header and image data: its pixels as the writer coded them, without the
    chunks that change from run to run (the creation time)."""
    with open(path, "rb") as f:
        data = f.read()
    kept, at = b"", 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        if kind in (b"IHDR", b"IDAT"):
            kept += kind + data[at + 8:at + 8 + length]
        at += 12 + length
    return kept


def host_notes(stderr):
    """What the host said on standard error, its progress lines (tools/run.sh's --progress) aside."""
    return [line for line in stderr.splitlines()
            if line.startswith("lumvero:") and not re.fullmatch(r"lumvero: \d+%", line)]


class ReadmeCommands(unittest.TestCase):
    def setUp(self):
        self.checkout = Checkout()

    def tearDown(self):
        self.checkout.remove()

    def test_the_commands_are_found(self):
        commands = readme_commands("Text:\n\n    a --x \\\n        b c\n    d |\n        e\nText\n    f\n\n    g\n")
        self.assertEqual(commands, ["a --x b c", "d | e", "g"])

    def test_every_command_the_readme_shows_runs_as_written(self):
        with open(os.path.join(SOURCE, "README.md"), encoding="utf-8") as f:
            commands = readme_commands(f.read())
        self.assertIn("tools/run.sh", commands)
        ran = 0
        for command in commands:
            reason = skip_reason(command)
            if reason:
                print("skipped (%s): %s" % (reason, command))
                continue
            with self.subTest(command=command):
                done = self.checkout.run(command)
                self.assertEqual(done.returncode, 0, "%s\n%s%s" % (command, done.stdout, done.stderr))
                self.assertEqual(host_notes(done.stderr), [], command)
                ran += 1
        self.assertGreaterEqual(ran, 8)
        self.assertTrue(os.path.isfile(self.checkout.path("out", "headline-sample.png")))

    def test_the_main_job_draws_its_own_look_and_leaves_the_stored_one(self):
        checkout = self.checkout
        done = checkout.run("tools/run.sh")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        # Its lines go to standard error, the last naming the picture drawn over and the one written.
        self.assertEqual(done.stdout, "")
        self.assertEqual(done.stderr.splitlines()[-1],
                         "run: drew the headline over the sample image build/samples/sample.png, wrote "
                         + checkout.path("out", "headline-sample.png"))
        fresh = checkout.path("out", "fresh.png")
        os.rename(checkout.path("out", "headline-sample.png"), fresh)
        # The look the README's Japanese example leaves, and more that the main job does not name.
        stored = ('build/bin/lumvero --text "こんにちは" --font Dejima --style Bold --effect Fire '
                  '--primary red --secondary yellow --keep-aspect no build/samples/sample.png out/japanese.png')
        done = checkout.run(stored)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        before = folder_bytes(checkout.registry)
        done = checkout.run("tools/run.sh")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(host_notes(done.stderr), [])
        drawn = png_image(checkout.path("out", "headline-sample.png"))
        self.assertEqual(drawn, png_image(fresh), "the main job drew another picture after a stored look")
        # The picture of the default look: the headline and effect alone, with no look stored.
        done = checkout.run("KV_REGISTRY_DIR=\"$(mktemp -d -p ..)\" build/bin/lumvero --text Lumvero --effect Steel "
                            "build/samples/sample.png out/default.png")
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(drawn, png_image(checkout.path("out", "default.png")))
        self.assertEqual(folder_bytes(checkout.registry), before, "the main job changed the stored look")


if __name__ == "__main__":
    SOURCE, BUILD = (os.path.abspath(a) for a in sys.argv[1:3])
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
