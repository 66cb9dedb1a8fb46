#!/usr/bin/env python3
"""Starts the console game on a real kernel framebuffer that does not take the game's mode
(QEMU's bochs display: DRM, 32 bits, one page) and compares the screen with the simulated
machine's rendering of the same game, centred on the larger screen.

usage: console_qemu.py QUORVANE WINDOW-REFERENCE SHEET   (run from the build folder)
Exit status 0 passed, 1 failed, 77 skipped (the emulator, a kernel or busybox is missing).
"""
import glob
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from ppm import ARROW, Picture  # noqa: E402


# Parts of the board that every deal shares (x0, y0, x1, y1), in the game's own pixels.
STATIC = {
    "title": (320, 0, 464, 16),
    "status line": (0, 17, 800, 20),
    "home stacks": (30, 30, 110, 478),
    "buttons": (34, 500, 97, 583),
}
MODULES = ["bochs", "psmouse"]

# Where the reference leaves the game pointer (the runtime's centre), and a movement to follow.
REF_POINTER = (400, 300)
MOVE = (60, 40)

INIT = """#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in {modules}; do modprobe $m; done
for i in $(seq 100); do [ -e /dev/fb0 ] && [ -e /dev/input/mice ] && break; sleep 0.1; done
echo STARTING > /dev/ttyS0
cd /game
# The card would give the game a real 800x600 mode (kms_qemu.py checks that); here the shadow
# frame on the framebuffer that keeps its own mode is the path under test.
QUORVANE_DISPLAY=shadow openvt -c 1 -s -w ./quorvane
echo "GAME-ENDED $?" > /dev/ttyS0
poweroff -f
"""


def skip(why):
    print("SKIP: " + why, flush=True)
    sys.exit(77)


def fail(why):
    print("FAIL: " + why, flush=True)
    sys.exit(1)


def kernel():
    """The newest installed kernel with its modules, or None."""
    for image in sorted(glob.glob("/boot/vmlinuz-*"), reverse=True):
        version = image[len("/boot/vmlinuz-"):]
        if os.path.exists("/lib/modules/%s/modules.dep" % version):
            return image, version
    return None


def modules(version, names, root="/"):
    """The module files names need, each after the ones it needs, as modules.dep lines; root is
    the tree the kernel's modules are under (the host's own by default)."""
    base = os.path.join(root, "lib/modules", version)
    deps = {}
    with open(base + "/modules.dep") as f:
        for line in f:
            path, _, rest = line.partition(":")
            deps[os.path.basename(path).split(".ko")[0].replace("-", "_")] = (path, rest.split())
    byname = {name: deps[name][0] for name in deps}
    out = {}

    def add(path):
        name = os.path.basename(path).split(".ko")[0].replace("-", "_")
        if path in out:
            return
        out[path] = deps[name][1]
        for d in deps[name][1]:
            add(d)

    for n in names:
        if n not in byname:
            return None
        add(byname[n])
    return base, out


def hostlibs(game):
    """The shared libraries the game loads on this machine, as (file, path in the guest)."""
    out = []
    for line in subprocess.run(["ldd", game], capture_output=True, text=True, check=True).stdout.splitlines():
        parts = line.split()
        lib = parts[2] if "=>" in parts and len(parts) > 2 else parts[0]
        if lib.startswith("/"):
            out.append((lib, lib))
    return out


def initramfs(work, game, sheet, version, mods=None, init=None, target="/", libs=None):
    """An initramfs with busybox, the modules mods need, the game, its sheet and libraries, and
    init (the text of /init; by default this test's own); None when a module is missing.
    target is the tree busybox and the kernel's modules come from (this machine's by default);
    libs the game's libraries as (file, path in the guest), by default those ldd finds here."""
    mods = mods or MODULES
    init = init or INIT.format(modules=" ".join(mods))
    root = os.path.join(work, "root")
    for d in ["bin", "proc", "sys", "dev", "game", "tmp"]:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    shutil.copy(os.path.join(target, "bin/busybox"), os.path.join(root, "bin/busybox"))
    found = modules(version, mods, target)
    if not found:
        return None
    base, files = found
    target = os.path.join(root, "lib/modules", version)
    for path in files:
        os.makedirs(os.path.dirname(os.path.join(target, path)), exist_ok=True)
        shutil.copy(os.path.join(base, path), os.path.join(target, path))
    with open(os.path.join(target, "modules.dep"), "w") as f:
        for path, needs in files.items():
            f.write("%s: %s\n" % (path, " ".join(needs)))
    shutil.copy(game, os.path.join(root, "game/quorvane"))
    shutil.copy(sheet, os.path.join(root, "game/quorvane.bmp"))
    # The game's shared libraries, where its loader looks for them.
    for lib, path in (hostlibs(game) if libs is None else libs):
        dest = os.path.join(root, path.lstrip("/"))
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copy(lib, dest)
    with open(os.path.join(root, "init"), "w") as f:
        f.write(init)
    os.chmod(os.path.join(root, "init"), 0o755)
    image = os.path.join(work, "initrd")
    files = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
    with open(image, "wb") as out:
        subprocess.run(["cpio", "-o", "-H", "newc", "--quiet"], cwd=root, input=files, stdout=out, check=True)
    return image


def readppm(path):
    with open(path, "rb") as f:
        return Picture(f.read())


class Qmp:
    def __init__(self, path, deadline):
        while True:
            try:
                self.sock = socket.socket(socket.AF_UNIX)
                self.sock.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.05)
        self.buf = b""
        self.reply()  # the greeting
        self.call("qmp_capabilities")

    def reply(self):
        while True:
            while b"\n" not in self.buf:
                chunk = self.sock.recv(65536)
                if not chunk:
                    raise RuntimeError("QMP closed")
                self.buf += chunk
            line, self.buf = self.buf.split(b"\n", 1)
            msg = json.loads(line)
            if "event" not in msg:
                return msg

    def call(self, command, **arguments):
        self.sock.sendall(json.dumps({"execute": command, "arguments": arguments}).encode() + b"\n")
        return self.reply()


def differences(shot, ref):
    """Region names whose pixels differ between the screen (centred game) and the reference."""
    dx, dy = (shot.width - 800) // 2, (shot.height - 600) // 2
    bad = []
    for name, (x0, y0, x1, y1) in STATIC.items():
        a = shot.crop((x0 + dx, y0 + dy, x1 + dx, y1 + dy))
        b = ref.crop((x0, y0, x1, y1))
        if a != b:
            bad.append(name)
    return bad


def pointer_at(shot, ref, x, y):
    """True when the arrow's cells at game pixel (x, y) on the screen equal the reference's."""
    dx, dy = (shot.width - 800) // 2, (shot.height - 600) // 2
    rx, ry = REF_POINTER
    return all(shot.getpixel((dx + x + col, dy + y + row)) == ref.getpixel((rx + col, ry + row))
               for row, cells in enumerate(ARROW) for col, c in enumerate(cells) if c != " ")


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    game, reference, sheet = (os.path.abspath(a) for a in sys.argv[1:])
    for f in (game, reference, sheet):
        if not os.path.exists(f):
            fail(f + " is not built")
    # The game, its libraries and the booted kernel are this machine's own, so the emulated PC
    # must be of its kind.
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
        refuse = os.path.join(work, "refused.png")
        shutil.copy(sheet, os.path.join(work, "quorvane.bmp"))
        subprocess.run([reference, refpng, refuse], cwd=work, check=True, timeout=60,
                       stdout=subprocess.DEVNULL)
        ref = Picture(subprocess.run(["convert", refpng, "-depth", "8", "ppm:-"], capture_output=True,
                                     check=True, timeout=30).stdout)
        initrd = initramfs(work, game, sheet, version)
        if not initrd:
            skip("the kernel has no %s modules" % " and ".join(MODULES))
        sock = os.path.join(work, "qmp")
        serial = os.path.join(work, "serial.log")
        vm = subprocess.Popen(
            [qemu, "-accel", "tcg", "-m", "512", "-nodefaults", "-display", "none", "-vga", "std",
             "-kernel", image, "-initrd", initrd, "-append", "console=ttyS0 panic=-1 quiet",
             "-qmp", "unix:%s,server=on,wait=off" % sock, "-serial", "file:" + serial, "-no-reboot"],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            start = time.monotonic()
            try:
                qmp = Qmp(sock, start + 10)
            except OSError:
                vm.kill()
                skip("the emulator did not start: " + vm.communicate()[0].decode(errors="replace")[-500:])
            shot, bad, moved = None, list(STATIC), False
            dump = os.path.join(work, "screen.ppm")

            def look():
                if "error" in qmp.call("screendump", filename=dump):
                    return None
                return readppm(dump)

            # First the board, then the pointer at the centre once dealing is over, then the
            # pointer where the mouse took it.
            target = REF_POINTER
            while time.monotonic() < start + 50 and vm.poll() is None:
                time.sleep(0.5)
                log = open(serial, errors="replace").read() if os.path.exists(serial) else ""
                if "STARTING" not in log:
                    continue
                if "GAME-ENDED" in log:
                    break
                shot = look() or shot
                if not shot:
                    continue
                bad = differences(shot, ref)
                if bad or not pointer_at(shot, ref, *target):
                    continue
                if moved:
                    break
                qmp.call("input-send-event", events=[
                    {"type": "rel", "data": {"axis": "x", "value": MOVE[0]}},
                    {"type": "rel", "data": {"axis": "y", "value": MOVE[1]}}])
                target = (REF_POINTER[0] + MOVE[0], REF_POINTER[1] + MOVE[1])
                moved = True
            followed = shot is not None and moved and pointer_at(shot, ref, *target)
            log = open(serial, errors="replace").read() if os.path.exists(serial) else ""
        finally:
            vm.kill()
            vm.wait()
        if shot:
            shutil.copy(dump, os.path.join(out, "console-qemu.ppm"))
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
              "follows the mouse (%.1f s)" % (shot.width, shot.height, time.monotonic() - start))
    return 0


if __name__ == "__main__":
    sys.exit(main())
