#!/usr/bin/env python3
"""Starts the console game on a real kernel framebuffer that does not take the game's mode
(QEMU's bochs display: DRM, 32 bits, one page) and compares the screen with the simulated
machine's rendering of the same game, centred on the larger screen.

usage: console_qemu.py QUORVANE WINDOW-REFERENCE SHEET   (run from the build folder)
Exit status 0 passed, 1 failed, 77 skipped (the emulator, a kernel or busybox is missing).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qemuvm  # noqa: E402
from qemuvm import REF_POINTER, differences, fail, pointer_at  # noqa: E402

MODULES = ["bochs", "psmouse"]
# A movement of the mouse for the pointer to follow.
MOVE = (60, 40)

INIT = qemuvm.init(MODULES, qemuvm.FRAMEBUFFER_AND_MOUSE, """echo STARTING > /dev/ttyS0
cd /game
# The card would give the game a real 800x600 mode (kms_qemu.py checks that); here the shadow
# frame on the framebuffer that keeps its own mode is the path under test.
QUORVANE_DISPLAY=shadow openvt -c 1 -s -w ./quorvane
echo "GAME-ENDED $?" > /dev/ttyS0
poweroff -f
""")


def main():
    with qemuvm.pc_boot(__doc__, MODULES, INIT, ["-vga", "std"]) as (vm, ref):
        # First the board, then the pointer at the centre once dealing is over, then the
        # pointer where the mouse took it.
        target, moved, bad = REF_POINTER, False, list(qemuvm.STATIC)

        def seen(shot):
            nonlocal bad
            bad = differences(shot, ref)
            return not bad and pointer_at(shot, ref, *target)

        def ended():
            return "GAME-ENDED" in vm.log()

        if vm.until("STARTING", 50) and vm.wait(seen, 50 - vm.elapsed(), stop=ended):
            vm.qmp.move(*MOVE)
            target = (REF_POINTER[0] + MOVE[0], REF_POINTER[1] + MOVE[1])
            moved = True
            vm.wait(seen, 50 - vm.elapsed(), stop=ended)
        vm.close()
        shot, log = vm.shot, vm.log()
        followed = shot is not None and moved and pointer_at(shot, ref, *target)
        if shot:
            vm.keep("console-qemu.ppm")
        if "STARTING" not in log:
            fail("the game never started in the VM; serial console:\n" + log[-2000:])
        if shot is None:
            fail("no screendump; serial console:\n" + log[-2000:])
        if bad:
            fail("%dx%d screen differs from the simulated machine in: %s (see test-output/console-qemu.ppm); "
                 "serial console:\n%s" % (shot.width, shot.height, ", ".join(bad), log[-2000:]))
        if not followed:
            fail("the pointer %s (see test-output/console-qemu.ppm)"
                 % ("did not follow the mouse to %s" % (target,) if moved else "never showed at the centre"))
        print("ok   the game shows on a %dx%d DRM console as on the simulated machine, and its pointer "
              "follows the mouse (%.1f s)" % (shot.width, shot.height, vm.elapsed()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
