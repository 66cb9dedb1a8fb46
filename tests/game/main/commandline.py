#!/usr/bin/env python3
"""Both programs answer --help and --version, and refuse an unknown option, before they touch
the terminal or the screen: run on a pseudo-terminal, each exits with its status, writes no
escape sequence, and leaves the terminal's settings as they were. The window program runs with
no display at all, so reaching its window would fail."""
import os
import pty
import select
import subprocess
import sys
import termios

version, emulator, programs = sys.argv[1], [w for w in sys.argv[2].split(";") if w], sys.argv[3:]
failures = 0


def check(what, ok, detail=""):
    global failures
    if not ok:
        failures += 1
        print(f"FAIL {what} {detail}")


def run(program, words):
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env["SDL_VIDEODRIVER"] = "x11"
    p = subprocess.Popen(emulator + [program] + words, stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=env)
    try:
        _, err = p.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        p.kill()
        _, err = p.communicate()
    out = b""
    while select.select([master], [], [], 0.2)[0]:
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    after = termios.tcgetattr(slave)
    os.close(master)
    os.close(slave)
    return p.returncode, out.decode(errors="replace"), err.decode(errors="replace"), before == after


for program in programs:
    name = os.path.basename(program)
    for words, status in ((["--help"], 0), (["-h"], 0), (["--version"], 0), (["--bogus"], 2), (["x", "--cards"], 2),
                          (["--x", "--help"], 2), (["--x", "--version"], 2), (["--b\udcff\x1b[2J"], 2)):
        what = f"{name} {' '.join(words)}:"
        code, out, err, same = run(program, words)
        check(what, code == status, f"exit status {code}, not {status}; output {out!r} {err!r}")
        check(what, same, "the terminal's settings changed")
        check(what, "\x1b" not in out, f"escape sequences written: {out!r}")
        if words in (["--help"], ["-h"]):
            check(what, out.startswith(f"Usage: {name} ") and "--classic" in out and err == "", repr(out[:200]))
        if words == ["--version"]:
            check(what, out == f"{name} {version}\r\n" and err == "", repr(out))
        if status == 2:
            check(what, out == "" and err.count("\n") == 1 and err.endswith("\n") and err.startswith(f"{name}: "),
                  repr((out, err)))
            if words[0] in ("--bogus", "--x"):
                check(what, f"unknown option {words[0]} " in err, repr(err))
        if words == ["--b\udcff\x1b[2J"]:
            check(what, "\x1b" not in err and "--b\\xff\\x1b[2J" in err, repr(err))

print(f"{0 if failures else 1} passed, {failures} failed")
sys.exit(1 if failures else 0)
