#!/usr/bin/env python3
"""quorvane-window natively on Wayland: a real compositor (weston on its X11 backend, inside
Xvfb, which gives it a seat), the game started with no X display to fall back on. It deals,
a card moves by mouse, F11 takes it to full screen and back, and the close button of its title
bar (drawn by libdecor's plugin) ends it with status 0.

usage: window_wayland.py QUORVANE-WINDOW WINDOW-REFERENCE   (run from the build folder)
Exit status 0 passed, 1 failed, 77 skipped (no Xvfb or no weston).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_play as wp  # noqa: E402

check, wait_for = wp.check, wp.wait_for
OUTPUT = (1600, 1200)  # weston's screen: twice the game's picture, so full screen is a whole scale
DEAL = 588094847       # its last card in column 5 is the ace of hearts
ACE = (570, 300)       # a point on that card, in frame pixels
HOME = (60, 80)        # a point on the first home stack
REST = (700, 560)      # where the pointer waits: on the felt, away from the message line
SCREEN = (1700, 1300)  # the X server's, around weston's window at its top left
STATUS_ROW = 18        # a row of the line under the status row: one colour, edge to edge


class Compositor:
    """weston on the X display, with a runtime folder and a socket of its own."""

    def __init__(self, display):
        self.runtime = tempfile.mkdtemp(prefix="quorvane-wl-")
        os.chmod(self.runtime, 0o700)
        self.log = tempfile.TemporaryFile("w+")
        env = dict(display.env, XDG_RUNTIME_DIR=self.runtime, XDG_CONFIG_HOME=self.runtime)
        self.proc = subprocess.Popen(["weston", "--backend=x11-backend.so", "--socket=quorvane", "--idle-time=0",
                                      f"--width={OUTPUT[0]}", f"--height={OUTPUT[1]}"],
                                     env=env, stdout=self.log, stderr=self.log)
        self.ok = wait_for(lambda: os.path.exists(os.path.join(self.runtime, "quorvane")), 15)
        # The game's own: Wayland only, no X display to fall back on.
        # The played deals are counted in a folder of the test's, not in the user's; not in
        # the runtime folder itself, where the socket's name is the game's folder's.
        state = os.path.join(self.runtime, "state")
        os.mkdir(state)
        self.env = dict(display.env, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY="quorvane", XDG_STATE_HOME=state)
        for name in ("DISPLAY", "SDL_VIDEODRIVER"):
            self.env.pop(name, None)

    def said(self):
        self.log.seek(0)
        return self.log.read()[-2000:]

    def close(self):
        wp.stop(self.proc)
        shutil.rmtree(self.runtime, ignore_errors=True)


class Seen:
    """What the game's program sees of the display: the compositor's environment; xdotool and
    the screenshots still go to the X server weston shows its screen on."""

    def __init__(self, display, compositor):
        self.env, self.run, self.shot = compositor.env, display.run, display.shot


def find(shot, ref, scale=1):
    """The top-left corner on the screen of the game's picture shown at scale, or None: where
    the status line's row and the title above it are the reference's."""
    row = ref.getpixel((0, STATUS_ROW)) * (800 * scale)
    for y in range(shot.height):
        line = shot.data[3 * y * shot.width:3 * (y + 1) * shot.width]
        at = line.find(row)
        while at >= 0 and at % 3:
            at = line.find(row, at + 1)
        if at < 0:
            continue
        ox, oy = at // 3, y - STATUS_ROW * scale
        if oy >= 0 and all(shot.getpixel((ox + scale * x, oy + scale * y2)) == ref.getpixel((x, y2))
                           for x in range(320, 464, 3) for y2 in range(0, 16, 2)):
            return ox, oy
        return None
    return None


def click(display, x, y):
    display.run("xdotool", "mousemove", str(x), str(y))
    time.sleep(0.1)
    display.run("xdotool", "click", "1")


def opened(display, compositor, exe, dealt):
    """The game started on the compositor, and where its dealt board shows; None if it did not."""
    game = wp.Game(Seen(display, compositor), exe, f"--deal={DEAL}")
    corner = wait_for(lambda: find(display.shot(), dealt), 30, 0.2)
    if not check(corner is not None, "the window opens on the compositor and shows the board"):
        print(compositor.said())
        return game, None, None
    ox, oy = corner
    check(pointed(display, ox, oy, dealt), "the compositor brings the mouse to the game where X has it")
    board = game.wait_board(ox, oy, dealt)
    return game, corner, board


def pointed(display, ox, oy, dealt):
    """Brings the mouse into weston's window from outside it, to the rest point on the board,
    until the game's own pointer shows there. weston's X11 backend moves its pointer by the
    distance between two of X's motion events, and takes a whole position only from the
    pointer entering its window. While it starts it misses some of those (the pointer already
    in its window as that maps, say), and its pointer then stays that far from X's: a click
    lands beside the game, on weston's panel, which takes the keyboard from the game, and the
    keys after it never reach the game. Entering anew puts it right."""
    for _ in range(3):
        display.run("xdotool", "mousemove", str(SCREEN[0] - 1), str(SCREEN[1] - 1))
        display.run("xdotool", "mousemove", str(ox + REST[0]), str(oy + REST[1]))
        if wait_for(lambda: wp.pointer_at(display.shot(), *REST, dealt, ox, oy, 1), 10, 0.2):
            return True
    return False


def play(display, compositor, exe, dealt):
    game, corner, board = opened(display, compositor, exe, dealt)
    try:
        if board is None:
            return
        ox, oy = corner
        for name, box in wp.STATIC.items():
            check(wp.region(board, box, ox, oy) == wp.region(dealt, box), f"{name}: as the simulated machine draws them")

        home = wp.region(board, (30, 30, 110, 142), ox, oy)
        click(display, ox + ACE[0], oy + ACE[1])
        click(display, ox + HOME[0], oy + HOME[1])
        moved = wait_for(lambda: wp.region(display.shot(), (30, 30, 110, 142), ox, oy) != home, 5)
        check(moved, "the ace clicked and then its home stack goes home")

        display.run("xdotool", "key", "F11")
        full = wait_for(lambda: find(display.shot(), dealt, 2), 10, 0.2)
        check(full == (0, 0), f"F11: full screen, the picture twice its size over the whole output ({full})")
        display.run("xdotool", "key", "F11")
        back = wait_for(lambda: find(display.shot(), dealt), 10, 0.2)
        check(back is not None, "F11 again: back in its window at its own size")
        # After leaving full screen weston 10 takes the pointer over the window as if it
        # stood elsewhere (the same without decorations), so the close button is tried in a
        # session of its own.
        display.run("xdotool", "key", "Escape")
        game.end("Escape")
    finally:
        game.kill()


def close(display, compositor, exe, dealt):
    """libdecor's title bar ends with its close button at the right; closing the window ends
    the game through the runtime's shutdown."""
    game, corner, board = opened(display, compositor, exe, dealt)
    try:
        if board is None:
            return
        ox, oy = corner
        x, y = ox + 800 - 16, oy - 12
        # The button takes a press that comes after the pointer has entered it, as a hand's
        # does; on a loaded machine the bar may take input a moment after it shows, and a hand
        # would click again.
        for _ in range(3):
            display.run("xdotool", "mousemove", str(x - 5), str(y))
            time.sleep(0.2)
            display.run("xdotool", "mousemove", str(x), str(y))
            time.sleep(0.2)
            display.run("xdotool", "mousedown", "1")
            time.sleep(0.1)
            display.run("xdotool", "mouseup", "1")
            if wait_for(lambda: game.proc.poll() is not None, 3):
                break
        game.end("the title bar's close button")
    finally:
        game.kill()


def main():
    window_exe, reference_exe = sys.argv[1], sys.argv[2]
    missing = wp.tools(("Xvfb", "weston"), ("xdotool", "import", "convert"), "tools/packages-test.txt")
    if missing is not None:
        return missing
    out = os.path.join(os.getcwd(), "test-output")
    os.makedirs(out, exist_ok=True)
    refs = wp.references(reference_exe, out, "wayland-ref")
    if refs is None:
        return 1
    dealt = refs[0]

    display = wp.Display()
    compositor = Compositor(display)
    try:
        if check(compositor.ok, "weston starts on its X11 backend"):
            play(display, compositor, window_exe, dealt)
            close(display, compositor, window_exe, dealt)
        else:
            print(compositor.said())
    finally:
        compositor.close()
        display.close()
    print(f"{wp.passed} passed, {len(wp.failures)} failed")
    return 1 if wp.failures else 0


if __name__ == "__main__":
    sys.exit(main())
