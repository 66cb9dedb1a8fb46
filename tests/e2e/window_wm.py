#!/usr/bin/env python3
"""quorvane-window under Xvfb with a real window manager (openbox), played with xdotool: full
screen with F11 and back, and resizing. Through all of it the picture stays letterboxed at its
own aspect, sharp (every pixel on the screen is some pixel of the game's frame, no blend of
two), the pointer and clicks land on the card under the mouse, and keys still reach the game.

usage: window_wm.py QUORVANE-WINDOW WINDOW-REFERENCE   (run from the build folder)
Exit status 0 passed, 1 failed, 77 skipped (no Xvfb).
"""
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_play as wp  # noqa: E402
from ppm import ARROW  # noqa: E402

SCREEN = (1700, 1300)  # the size window_play's Display gives the X screen
FRAME = (800, 600)
check, wait_for = wp.check, wp.wait_for


def letterbox(ww, wh):
    """Where the game puts its 800 x 600 picture in a window of ww x wh: the largest whole
    scale unless it falls short of nine tenths of the fractional fit, centred."""
    pw, ph = FRAME
    s = min(ww // pw, wh // ph)
    fit = min(ww / pw, wh / ph)
    if s >= 1 and s * 10 >= fit * 9:
        w, h = pw * s, ph * s
    elif ww * ph <= wh * pw:
        w, h = ww, max(1, (ww * ph + pw // 2) // pw)
    else:
        w, h = max(1, (wh * pw + ph // 2) // ph), wh
    return (ww - w) // 2, (wh - h) // 2, w, h


class View:
    """The game's picture on the screen: the window's client corner (ox, oy) and the
    picture's place (x, y, w, h) inside it."""

    def __init__(self, ox, oy, ww, wh):
        x, y, self.w, self.h = letterbox(ww, wh)
        self.x, self.y = ox + x, oy + y

    def screen(self, fx, fy):
        """The screen pixel in the middle of frame pixel (fx, fy)."""
        return self.x + (2 * fx + 1) * self.w // (2 * FRAME[0]), self.y + (2 * fy + 1) * self.h // (2 * FRAME[1])

    def at(self, img, fx, fy):
        return img.getpixel(self.screen(fx, fy))

    def same(self, img, ref, box):
        x0, y0, x1, y1 = box
        return all(self.at(img, x, y) == ref.getpixel((x, y)) for y in range(y0, y1) for x in range(x0, x1))

    def pointer(self, img, x, y, ref):
        rx, ry = wp.REF_POINTER
        return all(self.at(img, x + col, y + row) == ref.getpixel((rx + col, ry + row))
                   for row, cells in enumerate(ARROW) for col, c in enumerate(cells) if c != " ")

    def colours(self, img):
        """Every colour inside the picture (every other row)."""
        seen = set()
        for y in range(self.y, self.y + self.h, 2):
            row = img.data[3 * (y * img.width + self.x):3 * (y * img.width + self.x + self.w)]
            seen.update(row[i:i + 3] for i in range(0, len(row), 3))
        return seen

    def bars_black(self, img, ox, oy, ww, wh):
        """The window's area outside the picture, sampled along its middle lines."""
        black = b"\x00\x00\x00"
        xs = [x for x in range(ox, ox + ww, 7) if not self.x <= x < self.x + self.w]
        ys = [y for y in range(oy, oy + wh, 7) if not self.y <= y < self.y + self.h]
        return (all(img.getpixel((x, oy + wh // 2)) == black for x in xs) and
                all(img.getpixel((ox + ww // 2, y)) == black for y in ys))


KEYS = {"W-f": "ToggleFullscreen", "W-m": "ToggleMaximize"}


class Manager:
    """openbox on the display, with a configuration folder of its own; ready once it has run
    its start-up command."""

    def __init__(self, display):
        self.home = tempfile.TemporaryDirectory()
        ready = os.path.join(self.home.name, "ready")
        # The manager's own full screen and maximise, on keys of their own, as a player has
        # them on the window menu or the title bar.
        with open("/etc/xdg/openbox/rc.xml") as f:
            rc = f.read().replace("<keyboard>", "<keyboard>" + "".join(
                f'<keybind key="{key}"><action name="{action}"/></keybind>' for key, action in KEYS.items()), 1)
        os.makedirs(os.path.join(self.home.name, "openbox"))
        with open(os.path.join(self.home.name, "openbox", "rc.xml"), "w") as f:
            f.write(rc)
        env = dict(display.env, XDG_CONFIG_HOME=self.home.name, HOME=self.home.name)
        self.proc = subprocess.Popen(["openbox", "--sm-disable", "--startup", f"touch {ready}"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.ok = wait_for(lambda: os.path.exists(ready), 10)

    def close(self):
        wp.stop(self.proc)
        self.home.cleanup()


class Game(wp.Game):
    def geometry(self):
        """The client area in root coordinates. Under a reparenting manager xdotool's answer
        adds the frame's offset twice, so xwininfo's absolute corner is taken."""
        keys = ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")
        for _ in range(20):
            r = self.display.run("xwininfo", "-id", self.wid)
            geo = {}
            for line in r.stdout.splitlines():
                key, _, value = line.strip().partition(":")
                geo[key] = value.strip()
            if all(k in geo for k in keys):
                return tuple(int(geo[k]) for k in keys)
            time.sleep(0.1)
        self.errors.seek(0)
        state = "runs" if self.proc.poll() is None else f"ended with status {self.proc.returncode}"
        raise RuntimeError(f"no geometry for window {self.wid} ({r.stderr.strip()!r}); the program {state}; "
                           f"its standard error: {self.errors.read()[-2000:]!r}")


def settled(game, want, timeout=5):
    """Waits until the window's geometry (x, y, w, h) satisfies want; returns the last seen."""
    last = [None]

    def now():
        last[0] = game.geometry()
        return want(last[0])
    wait_for(now, timeout)
    return last[0]


def looks_right(display, game, geo, ref, what, message=wp.MESSAGE):
    """The board as the reference shows it, letterboxed and sharp in a window of geometry geo."""
    view = View(*geo)
    boxes = dict(wp.STATIC, message=message)
    shot = wait_for(lambda: (lambda im: im if all(view.same(im, ref, b) for b in boxes.values()) else None)(display.shot()), 5)
    check(shot is not None, f"{what}: title, status line, home stacks, buttons and message as the simulated machine draws them")
    if shot is None:
        return view, None
    check(view.colours(shot) <= ref_colours(ref), f"{what}: sharp, every pixel one of the game's colours")
    check(view.bars_black(shot, *geo), f"{what}: black bars around the picture")
    return view, shot


_colours = {}


def ref_colours(ref):
    if id(ref) not in _colours:
        _colours[id(ref)] = {ref.data[i:i + 3] for i in range(0, len(ref.data), 3)}
    return _colours[id(ref)]


def mouse(display, view, fx, fy, *then):
    display.run("xdotool", "mousemove", *map(str, view.screen(fx, fy)), *then)


def pointer_follows(display, view, ref, what):
    for x, y in ((600, 520), (137, 411)):
        mouse(display, view, x, y)
        seen = wait_for(lambda: view.pointer(display.shot(), x, y, ref), 3)
        check(seen, f"{what}: the game's pointer sits under the mouse at ({x}, {y})")


def click_refused(display, view, refused, what):
    """A click on column 1's top card, face down in every deal, is refused: the click reached
    that card."""
    mouse(display, view, *wp.FACE_DOWN, "click", "1")
    seen = wait_for(lambda: view.same(display.shot(), refused, wp.MESSAGE), 2)
    check(seen, f'{what}: a click on the face-down card is refused with "Only face-up cards can move"')


def undo_relays(display, view, shot, what):
    """U re-lays every column (the undo copy of a fresh deal is the deal): cards take new
    offsets, so the columns' picture changes."""
    columns = (130, 30, 770, 600)

    def area(im):
        return [view.at(im, x, y) for y in range(columns[1], columns[3], 3) for x in range(columns[0], columns[2], 3)]
    before = area(shot)
    display.run("xdotool", "key", "u")
    check(wait_for(lambda: area(display.shot()) != before, 4), f"{what}: the key U reaches the game (the columns are re-laid)")


def session(display, exe, dealt, refused):
    game = Game(display, exe)
    try:
        if game.find() is None:
            return
        windowed = game.geometry()
        display.run("xdotool", "mousemove", str(windowed[0] + 700), str(windowed[1] + 560))
        if game.wait_board(windowed[0], windowed[1], dealt) is None:
            return
        looks_right(display, game, windowed, dealt, "framed by the window manager")

        display.run("xdotool", "key", "F11")
        full = settled(game, lambda g: g == (0, 0) + SCREEN)
        check(full == (0, 0) + SCREEN, f"F11 fills the screen ({full})")
        view, shot = looks_right(display, game, full, dealt, "full screen")
        if shot is not None:
            display.run("import", "-window", "root", os.path.join(display.out, "window-fullscreen.png"))
            pointer_follows(display, view, dealt, "full screen")
            click_refused(display, view, refused, "full screen")
            undo_relays(display, view, display.shot(), "full screen")

        display.run("xdotool", "key", "F11")
        back = settled(game, lambda g: g == windowed)
        check(back == windowed, f"F11 again gives the window back at its place and size ({back}, was {windowed})")
        looks_right(display, game, back, dealt, "back in the window")

        # A size at no whole scale: the picture fills the width, centred between bars above and
        # below, pixels repeated unevenly but never blended.
        display.run("xdotool", "windowsize", game.wid, "1000", "900")
        sized = settled(game, lambda g: g[2:] == (1000, 900))
        check(sized[2:] == (1000, 900), f"the window manager resizes the window to 1000 x 900 ({sized})")
        view, shot = looks_right(display, game, sized, dealt, "resized to 1000 x 900")
        if shot is not None:
            display.run("import", "-window", "root", os.path.join(display.out, "window-resized.png"))
            pointer_follows(display, view, dealt, "resized to 1000 x 900")
            click_refused(display, view, refused, "resized to 1000 x 900")

        display.run("xdotool", "key", "F11")
        full = settled(game, lambda g: g == (0, 0) + SCREEN)
        looks_right(display, game, full, dealt, "full screen from the resized window")
        display.run("xdotool", "key", "F11")
        back = settled(game, lambda g: g == sized)
        check(back == sized, f"F11 again gives back the resized window ({back}, was {sized})")

        # Full screen made by the manager, of which the game is not told: F11 leaves it.
        display.run("xdotool", "key", "super+f")
        full = settled(game, lambda g: g == (0, 0) + SCREEN)
        check(full == (0, 0) + SCREEN, f"the window manager's own full screen fills the screen ({full})")
        looks_right(display, game, full, dealt, "the window manager's full screen")
        display.run("xdotool", "key", "F11")
        back = settled(game, lambda g: g == sized)
        check(back == sized, f"F11 leaves the window manager's full screen at once ({back}, was {sized})")

        # A maximised window goes to full screen and comes back maximised.
        display.run("xdotool", "key", "super+m")
        maxed = settled(game, lambda g: g[0] == 0 and g[2] == SCREEN[0] and g[3] < SCREEN[1])
        check(maxed[0] == 0 and maxed[2] == SCREEN[0], f"the window manager maximises the window ({maxed})")
        looks_right(display, game, maxed, dealt, "maximised")
        display.run("xdotool", "key", "F11")
        full = settled(game, lambda g: g == (0, 0) + SCREEN)
        check(full == (0, 0) + SCREEN, f"F11 takes the maximised window to full screen ({full})")
        display.run("xdotool", "key", "F11")
        back = settled(game, lambda g: g == maxed)
        check(back == maxed, f"F11 again gives the window back maximised ({back}, was {maxed})")
        looks_right(display, game, back, dealt, "maximised again")

        display.run("xdotool", "key", "Escape")
        game.end("Escape after full screen and resizing")
    finally:
        game.kill()


def main():
    window_exe, reference_exe = sys.argv[1], sys.argv[2]
    missing = wp.tools(("Xvfb",), ("xdotool", "xwininfo", "import", "convert", "openbox"), "tools/packages-test.txt")
    if missing is not None:
        return missing
    out = os.path.join(os.getcwd(), "test-output")
    os.makedirs(out, exist_ok=True)

    refs = wp.references(reference_exe, out, "window-wm-ref")
    if refs is None:
        return 1
    dealt, refused = refs

    display = wp.Display()
    display.out = out
    try:
        manager = Manager(display)
        try:
            if check(manager.ok, "openbox manages the display"):
                session(display, window_exe, dealt, refused)
        finally:
            manager.close()
    finally:
        display.close()
    print(f"{wp.passed} passed, {len(wp.failures)} failed")
    return 1 if wp.failures else 0


if __name__ == "__main__":
    sys.exit(main())
