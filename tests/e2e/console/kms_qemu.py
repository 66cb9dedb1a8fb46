#!/usr/bin/env python3
"""Starts the console game on real kernels whose console is a KMS card with a 1920 x 1080
monitor (QEMU's bochs and virtio displays, one boot each, side by side) and checks, each time
the game is started again in the same boot:
  - the monitor runs at 800 x 600 and shows the board as the simulated machine draws it, the
    pointer at the centre once the deal is over;
  - on a switch to VT 2 that VT shows at 1920 x 1080 without the game's picture, and back on
    VT 1 the board is there again, whole, at 800 x 600;
  - after every end (the exit key; SIGTERM and SIGKILL to the game under its watcher) the
    console is back at 1920 x 1080 with its text readable.

usage: kms_qemu.py QUORVANE WINDOW-REFERENCE SHEET   (run from the build folder)
Exit status 0 passed, 1 failed, 77 skipped (the emulator, a kernel or busybox is missing).
"""
import os
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qemuvm  # noqa: E402
from qemuvm import REF_POINTER, STATIC, pointer_at  # noqa: E402

NATIVE = (1920, 1080)
DISPLAYS = {
    "bochs": (["-vga", "std", "-global", "VGA.xres=1920", "-global", "VGA.yres=1080"], ["bochs"]),
    "virtio": (["-vga", "none", "-device", "virtio-gpu-pci,xres=1920,yres=1080"], ["virtio_pci", "virtio_gpu"]),
}
ENDS = ["key", "term", "kill"]

# The guest runs the game once per end; the host says when it has seen the board by a line on
# the second serial port (the guest's 16550 passes input on only at its FIFO trigger level,
# hence the padding). It goes on once the devices are there.
BODY = """say() {{ echo "$*" > /dev/ttyS0; }}
stty -F /dev/ttyS1 -echo
exec 3< /dev/ttyS1
ask() {{ while read -r line <&3; do [ -n "$line" ] && break; done; }}
# The game proper: the quorvane whose parent, the watcher, is a quorvane too.
game() {{ for p in $(pidof quorvane); do
  [ "$(cat /proc/$(cut -d' ' -f4 /proc/$p/stat)/comm)" = quorvane ] && echo $p; done; }}
cd /game
for end in {ends}; do
  openvt -c 1 -s -w ./quorvane 2> /tmp/notes &
  say "STARTED $end"
  if [ $end = key ]; then
    # The game's processor time (clock ticks) over five seconds waiting for a click with
    # nothing changing; then a VT switch away and back while it runs; the exit key comes from
    # the host.
    ask; p=$(game); a=$(cut -d' ' -f14,15 /proc/$p/stat); sleep 5; b=$(cut -d' ' -f14,15 /proc/$p/stat)
    say "IDLE $a $b END"
    ask; chvt 2; say "ON 2"
    ask; chvt 1; say "ON 1"
  else
    ask
    [ $end = term ] && kill -TERM $(game)
    [ $end = kill ] && kill -KILL $(game)
  fi
  wait
  say "ENDED $end"
  printf '\\033[2J\\033[HQUORVANE TEXT CHECK\\n' > /dev/tty1
  say "TEXT $end $(cat /tmp/notes)"
  ask
done
poweroff -f
"""


def board(shot, ref):
    """What is wrong with a screen that should show the dealt board at a real 800 x 600."""
    if (shot.width, shot.height) != (800, 600):
        return "the monitor is %dx%d" % (shot.width, shot.height)
    bad = [name for name, box in STATIC.items() if shot.crop(box) != ref.crop(box)]
    if bad:
        return "differs from the simulated machine in " + ", ".join(bad)
    # The pointer shows at the centre once the deal is over.
    return None if pointer_at(shot, ref, *REF_POINTER) else "the pointer is not at the centre"


def away(shot):
    """What is wrong with a screen that should show another VT (empty) at the native mode."""
    if (shot.width, shot.height) != NATIVE:
        return "the other VT is shown at %dx%d" % (shot.width, shot.height)
    lit = sum(1 for y in range(0, 1080, 5) for x in range(0, 1920, 5) if sum(shot.getpixel((x, y))) > 60)
    return "the other VT shows a picture" if lit > 100 else None


def text(shot):
    """What is wrong with a screen that should show the console's text at its native mode."""
    if (shot.width, shot.height) != NATIVE:
        return "the console is %dx%d" % (shot.width, shot.height)
    lit = sum(1 for y in range(16) for x in range(0, 160) if sum(shot.getpixel((x, y))) > 300)
    rest = sum(1 for y in range(100, 1080, 7) for x in range(0, 1920, 7) if sum(shot.getpixel((x, y))) > 60)
    if lit < 40:
        return "no text in the first row"
    if rest > 20:
        return "a picture is left below the text"
    return None


# An idle game is woken for its clock's second alone: a share of an emulated core well below
# what presenting 60 times a second cost (6-11 %).
IDLESHARE = 0.02
USER_HZ = 100  # the clock ticks of /proc/PID/stat on x86


def idle(vm):
    """What is wrong with the game's processor time while it waits for a click."""
    if not vm.until(" END", 30):
        return ["the idle processor time was not measured"]
    line = next(l for l in vm.log().splitlines() if l.startswith("IDLE "))
    try:
        u0, s0, u1, s1 = (int(w) for w in line.split()[1:5])
    except ValueError:
        return ["the idle processor time could not be read: " + line]
    share = (u1 + s1 - u0 - s0) / (5.0 * USER_HZ)
    vm.idleshare = share
    return [] if share <= IDLESHARE else ["waiting for a click took %.1f %% of a core" % (100 * share)]


def watch(vm, check, seconds):
    """The first screen check finds nothing wrong with, else the last complaint."""
    why = "no screendump"

    def right(shot):
        nonlocal why
        why = check(shot)
        return not why

    shot = vm.wait(right, seconds)
    return (None, shot) if shot else (why, vm.shot)


def run(name, qemu, k, game, ref, sheet, results):
    image, version = k
    failures = []
    with tempfile.TemporaryDirectory() as work:
        mods = DISPLAYS[name][1] + ["psmouse"]
        script = qemuvm.init(mods, "[ -e /dev/dri/card0 ] && " + qemuvm.FRAMEBUFFER_AND_MOUSE,
                             BODY.format(ends=" ".join(ENDS)))
        try:
            initrd = qemuvm.initramfs(work, game, sheet, version, mods, script)
            vm = qemuvm.Vm(qemu, work, image, initrd, "console=ttyS0 panic=-1 quiet", DISPLAYS[name][0],
                           control="serial")
        except qemuvm.Skipped as e:
            results[name] = ("skip", str(e))
            return
        vm.idleshare = None
        try:
            for end in ENDS:
                if not vm.until("STARTED " + end, 60):
                    failures.append("the game was not started for the %s end" % end)
                    break
                why, shot = watch(vm, lambda s: board(s, ref), 40)
                if shot:
                    vm.keep("kms-%s-%s-board.ppm" % (name, end))
                if why:
                    failures.append("before the %s end: %s" % (end, why))
                if end == "key":
                    vm.tell()
                    failures += idle(vm)
                    vm.tell()
                    why, shot = (None, None) if vm.until("ON 2", 30) else ("chvt 2 did not return", None)
                    if not why:
                        why, shot = watch(vm, away, 10)
                    if shot:
                        vm.keep("kms-%s-vt2.ppm" % name)
                    if why:
                        failures.append("on VT 2: " + why)
                    vm.tell()
                    why, shot = (None, None) if vm.until("ON 1", 30) else ("chvt 1 did not return", None)
                    if not why:
                        why, shot = watch(vm, lambda s: board(s, ref), 20)
                    if shot:
                        vm.keep("kms-%s-vt1-again.ppm" % name)
                    if why:
                        failures.append("back on VT 1: " + why)
                    vm.qmp.key("x")
                else:
                    vm.tell()
                if not vm.until("TEXT " + end, 30):
                    failures.append("the game did not end by the %s end" % end)
                    break
                why, shot = watch(vm, text, 10)
                if shot:
                    vm.keep("kms-%s-%s-text.ppm" % (name, end))
                if why:
                    failures.append("after the %s end: %s" % (end, why))
                vm.tell()
        finally:
            vm.close()
        log = vm.log()
    notes = [line for line in log.splitlines() if line.startswith("TEXT ") and "quorvane:" in line]
    if notes:
        failures.append("the game said: " + "; ".join(notes))
    idlenote = "" if vm.idleshare is None else ", waiting for a click took %.1f %% of a core" % (100 * vm.idleshare)
    results[name] = ("fail", "; ".join(failures) + "\nserial console:\n" + log[-1500:]) if failures else ("ok", idlenote)


def main():
    game, reference, sheet = qemuvm.arguments(__doc__)
    qemu, image, version = qemuvm.pc()
    start = time.monotonic()
    with tempfile.TemporaryDirectory() as work:
        ref, _ = qemuvm.references(reference, sheet, work)
    results = {}
    threads = [threading.Thread(target=run, args=(n, qemu, (image, version), game, ref, sheet, results)) for n in DISPLAYS]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    status = 0
    for name in DISPLAYS:
        kind, why = results.get(name, ("fail", "no result"))
        if kind == "ok":
            print("ok   %s: the monitor runs at 800x600 with the board as simulated, again after VT 2 and back; "
                  "every end (%s) gives the console back at %dx%d with readable text%s"
                  % (name, ", ".join(ENDS), NATIVE[0], NATIVE[1], why))
        elif kind == "skip":
            print("SKIP %s: %s" % (name, why))
        else:
            print("FAIL %s: %s" % (name, why))
            status = 1
    print("(%.1f s)" % (time.monotonic() - start))
    if status == 0 and all(results.get(n, ("",))[0] == "skip" for n in DISPLAYS):
        return 77
    return status


if __name__ == "__main__":
    sys.exit(main())
