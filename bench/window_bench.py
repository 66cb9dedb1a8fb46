#!/usr/bin/env python3
"""What the desktop window costs while the game waits, on the real X11 path under Xvfb:
the processor share and the wake-ups a second while it waits for a click, and the processor
time of a deal (from the new-game key to the first prompt) against the deal's own length.

usage: window_bench.py QUORVANE-WINDOW [SECONDS]   (run from a build folder with quorvane.bmp)

The processor time is the scheduler's own count of the time the process's threads ran
(/proc/PID/task/*/schedstat, in nanoseconds); a wake-up is a voluntary context switch (the
process went to sleep and was woken). Nothing moves the mouse over the window while waiting,
so every wake-up counted is one beyond input.
"""
import glob
import os
import pty
import select
import shutil
import subprocess
import sys
import time

DEAL = 2.6  # seconds: 52 cards at one per 1/60 s and the pauses between the columns


def xvfb():
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    number = b""
    end = time.monotonic() + 10
    while not number.endswith(b"\n") and time.monotonic() < end:
        if select.select([r], [], [], 0.2)[0]:
            chunk = os.read(r, 16)
            if not chunk:
                break
            number += chunk
    os.close(r)
    if not number.strip():
        proc.kill()
        raise RuntimeError("Xvfb did not start")
    env = dict(os.environ, DISPLAY=":" + number.decode().strip())
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("SDL_VIDEODRIVER", None)
    return proc, env


def cost(pid):
    """Nanoseconds run and voluntary context switches, over all the process's threads."""
    ran = switches = 0
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(task + "/schedstat") as f:
                ran += int(f.read().split()[0])
            with open(task + "/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        switches += int(line.split()[1])
        except OSError:
            pass
    return ran, switches


def measure(pid, seconds):
    r0, s0 = cost(pid)
    t0 = time.monotonic()
    time.sleep(seconds)
    r1, s1 = cost(pid)
    t1 = time.monotonic()
    return (r1 - r0) / 1e9, (s1 - s0), t1 - t0


def main():
    exe = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("needs Xvfb and xdotool (tools/packages-test.txt)")
        return 1
    display, env = xvfb()
    master, slave = pty.openpty()
    game = subprocess.Popen([exe], stdin=slave, stdout=slave, stderr=subprocess.DEVNULL, env=env)
    try:
        wid = None
        end = time.monotonic() + 20
        while not wid and time.monotonic() < end:
            wid = subprocess.run(["xdotool", "search", "--name", "^Quorvane Solitaire"], env=env,
                                 capture_output=True, text=True).stdout.split()
            time.sleep(0.1)
        if not wid:
            print("the window did not open")
            return 1
        subprocess.run(["xdotool", "mousemove", "1020", "760"], env=env)  # off the window
        time.sleep(5)  # the first deal and the clock's start are over

        ran, woke, took = measure(game.pid, seconds)
        print(f"waiting for a click, {took:.1f} s: {100 * ran / took:.3f} % of a core, "
              f"{woke / took:.2f} wake-ups a second")

        deals = []
        for _ in range(3):
            subprocess.run(["xdotool", "key", "--window", wid[0], "d"], env=env)
            dran, _, dtook = measure(game.pid, DEAL + 1.5)
            deals.append(dran - ran / took * (dtook - DEAL))  # less what waiting costs after it
            time.sleep(1.5)
        best = min(deals)
        print(f"a deal: {1000 * best:.0f} ms of processor time in its {DEAL} s "
              f"({100 * best / DEAL:.1f} %; runs: {', '.join(f'{1000 * d:.0f}' for d in deals)} ms)")
    finally:
        game.kill()
        game.wait()
        display.terminate()
        display.wait()
        os.close(master)
        os.close(slave)
    return 0


if __name__ == "__main__":
    sys.exit(main())
