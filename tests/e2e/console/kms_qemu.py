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
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_qemu import REF_POINTER, STATIC, Picture, Qmp, initramfs, kernel, pointer_at, readppm  # noqa: E402

NATIVE = (1920, 1080)
DISPLAYS = {
    "bochs": (["-vga", "std", "-global", "VGA.xres=1920", "-global", "VGA.yres=1080"], ["bochs"]),
    "virtio": (["-vga", "none", "-device", "virtio-gpu-pci,xres=1920,yres=1080"], ["virtio_pci", "virtio_gpu"]),
}
ENDS = ["key", "term", "kill"]

# The guest runs the game once per end; the host says when it has seen the board by a line on
# the second serial port (the guest's 16550 passes input on only at its FIFO trigger level,
# hence the padding).
INIT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in {modules}; do modprobe $m; done
for i in $(seq 100); do [ -e /dev/dri/card0 ] && [ -e /dev/fb0 ] && [ -e /dev/input/mice ] && break; sleep 0.1; done
say() {{ echo "$*" > /dev/ttyS0; }}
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
  sleep 0.3
  say "TEXT $end $(cat /tmp/notes)"
  ask
done
poweroff -f
"""


def skip(why):
    print("SKIP: " + why, flush=True)
    sys.exit(77)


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


class Vm:
    def __init__(self, name, qemu, image, initrd, work):
        self.name, self.work = name, work
        self.serial = os.path.join(work, "serial.log")
        qmp, ctl = os.path.join(work, "qmp"), os.path.join(work, "ctl")
        self.proc = subprocess.Popen(
            [qemu, "-accel", "tcg", "-m", "512", "-nodefaults", "-display", "none"] + DISPLAYS[name][0] +
            ["-kernel", image, "-initrd", initrd, "-append", "console=ttyS0 panic=-1 quiet",
             "-qmp", "unix:%s,server=on,wait=off" % qmp, "-serial", "file:" + self.serial,
             "-chardev", "socket,id=ctl,path=%s,server=on,wait=off" % ctl, "-serial", "chardev:ctl",
             "-no-reboot"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + 10
        self.qmp = Qmp(qmp, deadline)
        self.ctl = socket.socket(socket.AF_UNIX)
        self.ctl.connect(ctl)
        self.dump = os.path.join(work, "screen.ppm")
        self.idleshare = None

    def log(self):
        return open(self.serial, errors="replace").read() if os.path.exists(self.serial) else ""

    def until(self, marker, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.proc.poll() is None:
            if marker in self.log():
                return True
            time.sleep(0.2)
        return marker in self.log()

    def look(self):
        if "error" in self.qmp.call("screendump", filename=self.dump):
            return None
        return readppm(self.dump)

    def tell(self):
        self.ctl.sendall(b"go\n" + b"\n" * 16)

    def watch(self, check, seconds):
        """The first screen check finds nothing wrong with, else the last complaint."""
        end, why, shot = time.monotonic() + seconds, "no screendump", None
        while time.monotonic() < end and self.proc.poll() is None:
            shot = self.look() or shot
            why = check(shot) if shot else why
            if not why:
                return None, shot
            time.sleep(0.3)
        return why, shot

    def close(self):
        self.proc.kill()
        self.proc.wait()


def run(name, qemu, k, game, ref, sheet, out, results):
    image, version = k
    failures = []
    with tempfile.TemporaryDirectory() as work:
        mods = DISPLAYS[name][1] + ["psmouse"]
        initrd = initramfs(work, game, sheet, version, mods, INIT.format(modules=" ".join(mods), ends=" ".join(ENDS)))
        if not initrd:
            results[name] = ("skip", "the kernel has no %s modules" % name)
            return
        try:
            vm = Vm(name, qemu, image, initrd, work)
        except OSError as e:
            results[name] = ("skip", "the emulator did not start: %s" % e)
            return
        try:
            for end in ENDS:
                if not vm.until("STARTED " + end, 60):
                    failures.append("the game was not started for the %s end" % end)
                    break
                why, shot = vm.watch(lambda s: board(s, ref), 40)
                if shot:
                    shutil.copy(vm.dump, os.path.join(out, "kms-%s-%s-board.ppm" % (name, end)))
                if why:
                    failures.append("before the %s end: %s" % (end, why))
                if end == "key":
                    vm.tell()
                    failures += idle(vm)
                    vm.tell()
                    why, shot = (None, None) if vm.until("ON 2", 30) else ("chvt 2 did not return", None)
                    if not why:
                        why, shot = vm.watch(away, 10)
                    if shot:
                        shutil.copy(vm.dump, os.path.join(out, "kms-%s-vt2.ppm" % name))
                    if why:
                        failures.append("on VT 2: " + why)
                    vm.tell()
                    why, shot = (None, None) if vm.until("ON 1", 30) else ("chvt 1 did not return", None)
                    if not why:
                        why, shot = vm.watch(lambda s: board(s, ref), 20)
                    if shot:
                        shutil.copy(vm.dump, os.path.join(out, "kms-%s-vt1-again.ppm" % name))
                    if why:
                        failures.append("back on VT 1: " + why)
                    vm.qmp.call("send-key", keys=[{"type": "qcode", "data": "x"}])
                else:
                    vm.tell()
                if not vm.until("TEXT " + end, 30):
                    failures.append("the game did not end by the %s end" % end)
                    break
                why, shot = vm.watch(text, 10)
                if shot:
                    shutil.copy(vm.dump, os.path.join(out, "kms-%s-%s-text.ppm" % (name, end)))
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
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    game, reference, sheet = (os.path.abspath(a) for a in sys.argv[1:])
    if os.uname().machine != "x86_64":
        skip("the emulated PC runs x86-64 programs; this machine is " + os.uname().machine)
    qemu = shutil.which("qemu-system-x86_64")
    if not qemu:
        skip("no qemu-system-x86_64")
    if not os.path.exists("/bin/busybox") or not shutil.which("cpio") or not shutil.which("convert"):
        skip("no busybox, cpio or ImageMagick")
    k = kernel()
    if not k:
        skip("no kernel with its modules in /boot and /lib/modules")
    out = os.path.join(os.getcwd(), "test-output")
    os.makedirs(out, exist_ok=True)
    start = time.monotonic()
    with tempfile.TemporaryDirectory() as work:
        refpng = os.path.join(work, "dealt.png")
        shutil.copy(sheet, os.path.join(work, "quorvane.bmp"))
        subprocess.run([reference, refpng, os.path.join(work, "refused.png")], cwd=work, check=True, timeout=60,
                       stdout=subprocess.DEVNULL)
        ref = Picture(subprocess.run(["convert", refpng, "-depth", "8", "ppm:-"], capture_output=True,
                                     check=True, timeout=30).stdout)
    results = {}
    threads = [threading.Thread(target=run, args=(n, qemu, k, game, ref, sheet, out, results)) for n in DISPLAYS]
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
