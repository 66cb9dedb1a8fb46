#!/usr/bin/env python3
"""The documents against the tree: README.md opens with its two commands and then the player's
part before the developers', and its layout table names every folder the tree has; every
option of the programs' table (game/main/options.cpp) is named in README.md's options and in
the man page's source, and the environment variables the programs read are there too.

docs.py SOURCE_DIR"""
import os
import re
import subprocess
import sys

src = sys.argv[1]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


readme = open(os.path.join(src, "README.md"), encoding="utf-8").read()

# The two commands come first, exactly.
check(readme.startswith("```sh\nbash tools/play   # installs what is missing, builds and starts the game\n"
                        "bash tools/test   # installs what is missing, builds and runs every test\n```\n"),
      "README.md does not open with its two commands")

# The player's part, in this order, before the developers'.
heads = [m.group(1) for m in re.finditer(r"^(#{1,2} .*)$", readme, re.M)]
order = ["# Quorvane Solitaire", "## Installing", "## Playing", "## What it needs", "## When it refuses",
         "# For developers", "## Layout"]
at = [heads.index(h) if h in heads else -1 for h in order]
check(-1 not in at and at == sorted(at), f"README.md's parts are not {order} in that order: {heads}")


def folders():
    """Every folder that holds a file of the tree: git's own list where there is one, else the
    tree as it stands without the build folders."""
    try:
        files = subprocess.run(["git", "-C", src, "ls-files"], capture_output=True, text=True, check=True).stdout.split()
    except (OSError, subprocess.CalledProcessError):
        files = []
        for top, dirs, names in os.walk(src):
            dirs[:] = [d for d in dirs if d not in (".git", "build")]
            files += [os.path.relpath(os.path.join(top, n), src) for n in names]
    found = set()
    for f in files:
        d = os.path.dirname(f)
        while d:
            found.add(d)
            d = os.path.dirname(d)
    return found


layout = readme.split("## Layout", 1)[1].split("\n## ", 1)[0] if "## Layout" in readme else ""
named = set(re.findall(r"`([^`]+/)`", layout))
patterns = {n[: n.index("<")] for n in named if "<" in n}  # `fuzz/corpus/<harness>/` names every child
for d in sorted(folders()):
    covered = d + "/" in named or any(os.path.dirname(d) + "/" == p for p in patterns)
    check(covered, f"README.md's layout table does not name the folder {d}/")

options = re.findall(r'^\s*\{"(--[a-z-]+)"', open(os.path.join(src, "game/main/options.cpp")).read(), re.M)
check(len(options) >= 5, f"no option table found in game/main/options.cpp: {options}")
man = open(os.path.join(src, "dist/quorvane.6"), encoding="utf-8").read().replace("\\-", "-")
playing = readme.split("# For developers", 1)[0]
for o in options + ["-h"]:
    check(f"`{o}" in playing, f"README.md's player part does not name {o}")
    # an entry of its own: the line after a .TP starts with it (or with -h, for --help)
    check(re.search(rf"^\.TP\n\.B[IR]? (-h \", \" )?{re.escape(o)}\b", man, re.M) is not None,
          f"dist/quorvane.6 has no entry for {o}")
# mandoc's lint (run on the built pages by package.deb) wants text lines of at most 80 bytes; a
# line of text starts a new sentence on a line of its own.
for n, line in enumerate(open(os.path.join(src, "dist/quorvane.6"), encoding="utf-8").read().split("\n"), 1):
    if not line.startswith(".") and len(line.encode()) > 80:
        check(False, f"dist/quorvane.6:{n}: a text line longer than 80 bytes (mandoc -Tlint refuses it)")
# Every variable the programs read themselves, in the man page's ENVIRONMENT.
environment = man.split(".SH ENVIRONMENT", 1)[1].split(".SH ", 1)[0] if ".SH ENVIRONMENT" in man else ""
mains = "".join(open(os.path.join(src, "game/main", f)).read() for f in os.listdir(os.path.join(src, "game/main"))
                if f.endswith(".cpp"))
for var in sorted(set(re.findall(r'getenv\("([A-Za-z_]+)"\)', mains))):
    check(re.search(rf"\b{var}\b", environment) is not None, f"dist/quorvane.6's ENVIRONMENT does not name {var}")
check("QUORVANE_DISPLAY" in playing, "README.md's player part does not name QUORVANE_DISPLAY")

for f in failures:
    print("FAIL", f)
print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
