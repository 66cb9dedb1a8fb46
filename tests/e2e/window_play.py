#!/usr/bin/env python3
"""Plays quorvane-window under Xvfb the way a person would, with xdotool, and compares its
screenshots with the simulated machine's rendering of the same game.

usage: window_play.py QUORVANE-WINDOW WINDOW-REFERENCE   (run from the build folder)
Exit status 0 passed, 1 failed, 77 skipped (no Xvfb).
"""
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ppm import ARROW, Picture  # noqa: E402


def picture(source, env=None):
    """source: a file, or "x:root" for the whole X screen."""
    args = ["import", "-window", "root", "-depth", "8", "ppm:-"] if source == "x:root" else ["convert", source, "-depth", "8", "ppm:-"]
    return Picture(subprocess.run(args, env=env, capture_output=True, timeout=10, check=True).stdout)


# Parts of the board that every deal shares (x0, y0, x1, y1), in frame pixels.
MESSAGE = (16, 0, 240, 16)
STATIC = {
    "title": (320, 0, 464, 16),
    "status line": (0, 17, 800, 20),
    "home stacks": (30, 30, 110, 478),
    "buttons": (34, 500, 97, 583),
}
FACE_DOWN = (248, 46)   # the top card of column 1 is face down in every deal
REF_POINTER = (400, 300)  # where the reference leaves the pointer: the runtime's centre

failures = []
passed = 0


def check(ok, what):
    global passed
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if ok:
        passed += 1
    else:
        failures.append(what)
    return ok


def wait_for(pred, timeout, step=0.05):
    end = time.monotonic() + timeout
    while True:
        value = pred()
        if value or time.monotonic() > end:
            return value
        time.sleep(step)


class Display:
    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", "1700x1300x24", "-nolisten", "tcp"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(w)
        number = b""
        end = time.monotonic() + 10
        while not number.endswith(b"\n") and time.monotonic() < end:
            ready, _, _ = select.select([r], [], [], 0.2)
            if ready:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                number += chunk
        os.close(r)
        if not number.strip():
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip())
        self.env.pop("WAYLAND_DISPLAY", None)
        # Under the sanitizers: the desktop libraries SDL loads (D-Bus, modules the X client
        # opens and closes) keep a few allocations to the end, which are not the game's.
        self.env["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))

    def run(self, *args):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=10)

    def shot(self):
        return picture("x:root", self.env)

    def close(self):
        self.proc.terminate()
        self.proc.wait(timeout=5)


def stop(proc):
    """Ends a program the test started beside the game: asked first, killed if it stays."""
    proc.terminate()
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def tools(optional, needed, listed):
    """77 when a tool whose absence skips the test is missing, 1 when a needed one is (listed
    names the packages file that brings it), None when all are there."""
    for tool in optional:
        if not shutil.which(tool):
            print(f"skipped: {tool} is not installed")
            return 77
    for tool in needed:
        if not shutil.which(tool):
            print(f"FAIL {tool} is not installed ({listed})")
            return 1
    return None


def references(reference_exe, out, prefix):
    """The simulated machine's dealt and refused boards as pictures, or None (a failed check)
    when it could not render them."""
    dealt_png, refused_png = os.path.join(out, prefix + "-dealt.png"), os.path.join(out, prefix + "-refused.png")
    r = subprocess.run([reference_exe, dealt_png, refused_png], capture_output=True, text=True, timeout=60)
    if not check(r.returncode == 0, "the simulated machine renders the reference: " + r.stderr.strip()):
        return None
    return picture(dealt_png), picture(refused_png)


def region(img, box, dx=0, dy=0):
    x0, y0, x1, y1 = box
    return img.crop((x0 + dx, y0 + dy, x1 + dx, y1 + dy))


def pointer_at(img, x, y, ref, ox, oy, scale):
    """True when the arrow's drawn cells at frame (x, y), shown at the given scale, equal
    those of the reference's pointer."""
    rx, ry = REF_POINTER
    for row, cells in enumerate(ARROW):
        for col, c in enumerate(cells):
            if c != " " and img.getpixel((ox + scale * (x + col), oy + scale * (y + row))) != ref.getpixel((rx + col, ry + row)):
                return False
    return True


class Game:
    """quorvane-window started from a terminal of its own (a pseudo-terminal)."""

    def __init__(self, display, exe, *args):
        self.display = display
        self.master, self.slave = pty.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.errors = tempfile.TemporaryFile("w+")
        self.proc = subprocess.Popen([exe, *args], stdin=self.slave, stdout=self.slave, stderr=self.errors, env=display.env)

    def find(self):
        """The window's top-left corner on the screen, or None."""
        wid = wait_for(lambda: self.display.run("xdotool", "search", "--name", "^Quorvane Solitaire( - deal [0-9]+)?$").stdout.split(), 30)
        if not check(bool(wid), 'a window titled "Quorvane Solitaire" opens'):
            return None
        self.wid = wid[0]
        geo = self.geometry()
        check(geo[2:] == (800, 600), "it opens at 800 x 600")
        return geo[:2]

    def geometry(self):
        """The window's corner and size. A window that stays without them (gone with its
        program, say) stops the test with what xdotool and the program said."""
        for _ in range(20):
            r = self.display.run("xdotool", "getwindowgeometry", "--shell", self.wid)
            geo = dict(line.split("=", 1) for line in r.stdout.split() if "=" in line)
            if all(k in geo for k in ("X", "Y", "WIDTH", "HEIGHT")):
                return int(geo["X"]), int(geo["Y"]), int(geo["WIDTH"]), int(geo["HEIGHT"])
            time.sleep(0.1)
        self.errors.seek(0)
        state = "runs" if self.proc.poll() is None else f"ended with status {self.proc.returncode}"
        raise RuntimeError(f"no geometry for window {self.wid} ({r.stdout.strip()!r}, {r.stderr.strip()!r}); "
                           f"the program {state}; its standard error: {self.errors.read()[-2000:]!r}")

    def wait_board(self, ox, oy, dealt):
        board = wait_for(lambda: (lambda im: im if region(im, MESSAGE, ox, oy) == region(dealt, MESSAGE) else None)(
            self.display.shot()), 20)
        check(board is not None, 'the dealt board asks "Click on a card to move"')
        return board

    def end(self, how):
        """Waits for the program to end and checks it left its terminal as it found it."""
        try:
            status = self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            status = self.proc.wait()
        check(status == 0, f"{how} ends the program with status 0 (status {status})")
        check(termios.tcgetattr(self.slave) == self.before, "the launching terminal's settings are unchanged")
        text = b""
        while select.select([self.master], [], [], 0)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            text += chunk
        check(b"\x1b" not in text, f"no console escape sequences reach the terminal ({text!r})")
        self.errors.seek(0)
        err = self.errors.read()
        check(err == "", f"nothing on standard error ({err.strip()!r})")
        os.close(self.master)
        os.close(self.slave)

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()


def play(display, exe, dealt, refused, out):
    game = Game(display, exe)
    try:
        corner = game.find()
        if corner is None:
            return
        ox, oy = corner
        display.run("xdotool", "mousemove", str(ox + 700), str(oy + 560))
        board = game.wait_board(ox, oy, dealt)
        if board is None:
            return
        display.run("import", "-window", "root", os.path.join(out, "window-dealt.png"))
        for name, box in STATIC.items():
            check(region(board, box, ox, oy) == region(dealt, box), f"{name}: as the simulated machine draws them")

        display.run("xdotool", "mousemove", str(ox + FACE_DOWN[0]), str(oy + FACE_DOWN[1]), "click", "1")
        msg = wait_for(lambda: region(display.shot(), MESSAGE, ox, oy) == region(refused, MESSAGE), 1.8)
        check(msg, 'a click on a face-down card is refused with "Only face-up cards can move"')

        for x, y in ((600, 520), (137, 411), (0, 0), (799, 599)):
            display.run("xdotool", "mousemove", str(ox + x), str(oy + y))
            whole = x + 12 <= 800 and y + 21 <= 600
            seen = wait_for(lambda: (lambda im: pointer_at(im, x, y, dealt, ox, oy, 1) if whole
                                     else im.getpixel((ox + x, oy + y)) == dealt.getpixel(REF_POINTER))(display.shot()), 3)
            check(seen, f"the game's pointer follows the mouse to ({x}, {y}) exactly")

        # Twice the size: the picture doubles, and the pointer still sits under the mouse.
        display.run("xdotool", "windowmove", game.wid, "0", "0")
        display.run("xdotool", "windowsize", game.wid, "1600", "1200")
        ox, oy = game.geometry()[:2]
        display.run("xdotool", "mousemove", str(ox + 2 * 600 + 1), str(oy + 2 * 520 + 1))
        scaled = wait_for(lambda: (lambda im: pointer_at(im, 600, 520, dealt, ox, oy, 2) and
                                   all(im.getpixel((ox + 2 * x, oy + 2 * y)) == dealt.getpixel((x, y))
                                       for x in range(320, 464) for y in range(0, 20)))(display.shot()), 5)
        check(scaled, "at 1600 x 1200 the picture is scaled twice and the pointer follows")

        display.run("xdotool", "key", "u")
        display.run("xdotool", "key", "Escape")
        game.end("Escape")
    finally:
        game.kill()


def close(display, exe, dealt):
    """Closing the window (here: the signal SDL turns into a quit, as a window manager's close
    is) ends the game through the runtime's shutdown."""
    game = Game(display, exe)
    try:
        corner = game.find()
        if corner is None or game.wait_board(*corner, dealt) is None:
            return
        game.proc.terminate()
        game.end("closing the window")
    finally:
        game.kill()


def main():
    window_exe, reference_exe = sys.argv[1], sys.argv[2]
    missing = tools(("Xvfb",), ("xdotool", "import", "convert"), "tools/packages.txt")
    if missing is not None:
        return missing
    out = os.path.join(os.getcwd(), "test-output")
    os.makedirs(out, exist_ok=True)

    refs = references(reference_exe, out, "window-ref")
    if refs is None:
        return 1
    dealt, refused = refs

    display = Display()
    try:
        play(display, window_exe, dealt, refused, out)
        close(display, window_exe, dealt)
    finally:
        display.close()
    print(f"{passed} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
