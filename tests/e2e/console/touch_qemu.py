#!/usr/bin/env python3
"""Plays one move by taps on a real kernel's absolute pointing device: QEMU's usb-tablet (xhci,
usbhid, hid-generic, evdev), with the picture shadowed and centred on the DRM console's larger
mode, and no mouse of its own. Deal 1 is dealt; a tap on column 7's last card and one on column 5
must move the card (the screendump's columns change), and after each tap the game's pointer
must stand exactly under it: the tablet is grabbed, so its positions do not also come through
/dev/input/mice as relative steps that would move the pointer on.

usage: touch_qemu.py QUORVANE WINDOW-REFERENCE SHEET   (run from the build folder)
Exit status 0 passed, 1 failed, 77 skipped (the emulator, a kernel or a module is missing).
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from console_qemu import REF_POINTER, STATIC, Picture, Qmp, differences, initramfs, kernel, pointer_at, readppm  # noqa: E402

MODULES = ["bochs", "xhci_pci", "xhci_hcd", "usbhid", "hid_generic", "evdev"]

# Deal 1's column 7 ends in a card that goes onto column 5's last one (the simulated machine's
# Win.TheRealKernelTouchTestsTapsMoveDealOnesCard plays the same taps).
CARD = (730, 340)
DESTINATION = (570, 300)
# Rows that change when the move is made: under column 7's new last card, and under column 5's.
LEFT = (690, 372, 770, 396)
ARRIVED = (530, 340, 610, 366)

INIT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in {modules}; do modprobe $m; done
for i in $(seq 100); do [ -e /dev/fb0 ] && grep -qs Tablet /sys/class/input/event*/device/name && break; sleep 0.1; done
echo "STARTING $(cat /sys/class/input/event*/device/name | tr '\\n' ,)" > /dev/ttyS0
cd /game
QUORVANE_DISPLAY=shadow openvt -c 1 -s -w ./quorvane --deal=1
echo "GAME-ENDED $?" > /dev/ttyS0
poweroff -f
"""


def skip(why):
    print("SKIP: " + why, flush=True)
    sys.exit(77)


def fail(why):
    print("FAIL: " + why, flush=True)
    sys.exit(1)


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
    image, version = k
    out = os.path.join(os.getcwd(), "test-output")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        refpng = os.path.join(work, "dealt.png")
        shutil.copy(sheet, os.path.join(work, "quorvane.bmp"))
        subprocess.run([reference, refpng, os.path.join(work, "refused.png")], cwd=work, check=True, timeout=60,
                       stdout=subprocess.DEVNULL)
        ref = Picture(subprocess.run(["convert", refpng, "-depth", "8", "ppm:-"], capture_output=True,
                                     check=True, timeout=30).stdout)
        initrd = initramfs(work, game, sheet, version, MODULES, INIT.format(modules=" ".join(MODULES)))
        if not initrd:
            skip("the kernel lacks one of the modules " + " ".join(MODULES))
        sock = os.path.join(work, "qmp")
        serial = os.path.join(work, "serial.log")
        vm = subprocess.Popen(
            [qemu, "-accel", "tcg", "-m", "512", "-nodefaults", "-display", "none", "-vga", "std",
             "-device", "qemu-xhci", "-device", "usb-tablet,id=touch",
             "-kernel", image, "-initrd", initrd, "-append", "console=ttyS0 panic=-1 quiet",
             "-qmp", "unix:%s,server=on,wait=off" % sock, "-serial", "file:" + serial, "-no-reboot"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        dump = os.path.join(work, "screen.ppm")
        start = time.monotonic()
        steps = []  # what was seen, in order, for the report
        shot = None
        try:
            try:
                qmp = Qmp(sock, start + 10)
            except OSError:
                vm.kill()
                skip("the emulator did not start: " + vm.communicate()[0].decode(errors="replace")[-500:])

            def look():
                if "error" in qmp.call("screendump", filename=dump):
                    return None
                return readppm(dump)

            def log():
                return open(serial, errors="replace").read() if os.path.exists(serial) else ""

            def tap(x, y, w, h):
                # The tablet spans the whole screen, 0 .. 32767 each way: the first unit of the
                # screen pixel that shows game pixel (x, y).
                dx, dy = (w - 800) // 2, (h - 600) // 2
                ax, ay = -(-(x + dx) * 32768 // w), -(-(y + dy) * 32768 // h)
                for down in (True, False):
                    r = qmp.call("input-send-event", events=[
                        {"type": "abs", "data": {"axis": "x", "value": ax}},
                        {"type": "abs", "data": {"axis": "y", "value": ay}},
                        {"type": "btn", "data": {"down": down, "button": "left"}}])
                    if "error" in r:  # QEMU routes abs events to the tablet, its only absolute device
                        steps.append("input refused by QEMU: %s" % r["error"]["desc"])
                    time.sleep(0.3)

            def until(check, seconds):
                nonlocal shot
                end = time.monotonic() + seconds
                while time.monotonic() < end and vm.poll() is None and "GAME-ENDED" not in log():
                    time.sleep(0.5)
                    shot = look() or shot
                    if shot and check(shot):
                        return True
                return False

            dealt = until(lambda s: "STARTING" in log() and not differences(s, ref)
                          and pointer_at(s, ref, *REF_POINTER), 60)
            if dealt:
                steps.append("dealt")
                before = shot
                w, h = shot.width, shot.height
                dx, dy = (w - 800) // 2, (h - 600) // 2

                def region(s, box):
                    return s.crop((box[0] + dx, box[1] + dy, box[2] + dx, box[3] + dy))

                tap(*CARD, w, h)
                if until(lambda s: pointer_at(s, ref, *CARD), 15):
                    steps.append("pointer under the first tap")
                    tap(*DESTINATION, w, h)
                    if until(lambda s: pointer_at(s, ref, *DESTINATION) and region(s, LEFT) != region(before, LEFT)
                             and region(s, ARRIVED) != region(before, ARRIVED), 15):
                        steps.append("moved, pointer under the second tap")
                        # Still there a moment later: no relative steps of the same taps follow.
                        time.sleep(1.5)
                        shot = look() or shot
                        if pointer_at(shot, ref, *DESTINATION):
                            steps.append("pointer stayed")
            serial_log = log()
        finally:
            vm.kill()
            vm.wait()
        if shot:
            shutil.copy(dump, os.path.join(out, "touch-qemu.ppm"))
        if "STARTING" not in serial_log:
            fail("the game never started in the VM; serial console:\n" + serial_log[-2000:])
        if len(steps) < 4:
            fail("after %s the screen was not as expected (see test-output/touch-qemu.ppm); serial console:\n%s"
                 % (", ".join(steps) or "the boot", serial_log[-2000:]))
        print("ok   two taps on the usb-tablet moved deal 1's card on a %dx%d console, the pointer under each "
              "tap and nowhere else (%.1f s)" % (shot.width, shot.height, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
