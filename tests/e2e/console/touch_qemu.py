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
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qemuvm  # noqa: E402
from qemuvm import REF_POINTER, centred, differences, fail, pointer_at  # noqa: E402

MODULES = ["bochs", "xhci_pci", "xhci_hcd", "usbhid", "hid_generic", "evdev"]

# Deal 1's column 7 ends in a card that goes onto column 5's last one (the simulated machine's
# Win.TheRealKernelTouchTestsTapsMoveDealOnesCard plays the same taps).
CARD = (730, 340)
DESTINATION = (570, 300)
# Rows that change when the move is made: under column 7's new last card, and under column 5's.
LEFT = (690, 372, 770, 396)
ARRIVED = (530, 340, 610, 366)

INIT = qemuvm.init(MODULES, "[ -e /dev/fb0 ] && grep -qs Tablet /sys/class/input/event*/device/name", """\
echo "STARTING $(cat /sys/class/input/event*/device/name | tr '\\n' ,)" > /dev/ttyS0
cd /game
QUORVANE_DISPLAY=shadow openvt -c 1 -s -w ./quorvane --deal=1
echo "GAME-ENDED $?" > /dev/ttyS0
poweroff -f
""")


def main():
    tablet = ["-vga", "std", "-device", "qemu-xhci", "-device", "usb-tablet,id=touch"]
    with qemuvm.pc_boot(__doc__, MODULES, INIT, tablet) as (vm, ref):
        steps = []  # what was seen, in order, for the report

        def tap(x, y, w, h):
            # The tablet spans the whole screen, 0 .. 32767 each way: the first unit of the
            # screen pixel that shows game pixel (x, y).
            dx, dy = (w - 800) // 2, (h - 600) // 2
            ax, ay = -(-(x + dx) * 32768 // w), -(-(y + dy) * 32768 // h)
            for down in (True, False):
                r = vm.qmp.call("input-send-event", events=[
                    {"type": "abs", "data": {"axis": "x", "value": ax}},
                    {"type": "abs", "data": {"axis": "y", "value": ay}},
                    {"type": "btn", "data": {"down": down, "button": "left"}}])
                if "error" in r:  # QEMU routes abs events to the tablet, its only absolute device
                    steps.append("input refused by QEMU: %s" % r["error"]["desc"])
                time.sleep(0.3)

        def until(check, seconds):
            return vm.wait(check, seconds, stop=lambda: "GAME-ENDED" in vm.log()) is not None

        dealt = vm.until("STARTING", 60) and until(lambda s: not differences(s, ref)
                                                    and pointer_at(s, ref, *REF_POINTER), 60 - vm.elapsed())
        if dealt:
            steps.append("dealt")
            before = vm.shot
            w, h = before.width, before.height
            dx, dy = centred(before)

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
                    if pointer_at(vm.screen() or vm.shot, ref, *DESTINATION):
                        steps.append("pointer stayed")
        vm.close()
        serial_log = vm.log()
        shot = vm.shot
        if shot:
            vm.keep("touch-qemu.ppm")
        if "STARTING" not in serial_log:
            fail("the game never started in the VM; serial console:\n" + serial_log[-2000:])
        if len(steps) < 4:
            fail("after %s the screen was not as expected (see test-output/touch-qemu.ppm); serial console:\n%s"
                 % (", ".join(steps) or "the boot", serial_log[-2000:]))
        print("ok   two taps on the usb-tablet moved deal 1's card on a %dx%d console, the pointer under each "
              "tap and nowhere else (%.1f s)" % (shot.width, shot.height, vm.elapsed()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
