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


# --stats reads the player's folder under XDG_STATE_HOME and prints its table, or says there is
# none yet, before the terminal or the screen is touched.
def fnv(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


state = os.path.join(os.getcwd(), f"commandline-state-{os.getpid()}")
os.environ["XDG_STATE_HOME"] = state
body = (b"quorvane-stats 1\nbest 95\nlongest 2\nplayed 4\nrecent 17w 3l\nstreak 1\nwon 3\nwontime 400\n")
for program in programs:
    name = os.path.basename(program)
    what = f"{name} --stats:"
    code, out, err, same = run(program, ["--stats"])
    check(what, code == 0 and same and "No games counted yet" in out and "\x1b" not in out, repr((code, out, err)))
    os.makedirs(os.path.join(state, "quorvane"), exist_ok=True)
    with open(os.path.join(state, "quorvane", "statistics"), "wb") as f:
        f.write(body + b"sum %08x\n" % fnv(body))
    code, out, err, same = run(program, ["--stats"])
    for row in ("games played     4", "games won        3", "win rate         75%", "best time        1:35",
                "average time     2:13", "current streak   1", "longest streak   2", "last deals       17 won, 3 lost"):
        check(what, row in out, f"no row {row!r} in {out!r}")
    check(what, code == 0 and same and "\x1b" not in out, repr((code, err)))
    os.remove(os.path.join(state, "quorvane", "statistics"))
    os.rmdir(os.path.join(state, "quorvane"))
    os.rmdir(state)

print(f"{0 if failures else 1} passed, {failures} failed")
sys.exit(1 if failures else 0)
