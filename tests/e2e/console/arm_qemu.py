#!/usr/bin/env python3
"""The ARM console game on Debian's own ARM kernel under QEMU's virt machine, one boot for one
architecture and one display:

  kms    a virtio-gpu card: the game sets a real 800 x 600 mode on it;
  efifb  QEMU's ramfb through Debian's EDK2 firmware: the kernel's fixed EFI framebuffer.

In that boot, driven by a shell on a virtio console port (the machine's one UART carries the
kernel's messages):
  - the board as the simulated machine draws it, the pointer at the centre once dealt;
  - play: the dealt cards are read off the screen, a click on a face-up card selects it (the
    prompt changes) and a click on a column that takes it moves it there;
  - chvt 2 shows the other VT, its text readable and nothing of the game; chvt 1 shows the
    board again, whole;
  - the exit key, and SIGTERM to a second game: the console readable, its terminal and video
    modes as before the game.

usage: arm_qemu.py ARCH DISPLAY QUORVANE WINDOW-REFERENCE SHEET VMROOT SYSROOT [EMULATOR...]
  ARCH arm64 or armhf; VMROOT the unpacked kernel, busybox and C libraries (tools/vmroot ARCH);
  SYSROOT the cross build's target libraries; EMULATOR the command that runs WINDOW-REFERENCE
  (qemu-user for a cross build). Run from the build folder.
Exit status 0 passed, 1 failed, 77 skipped (no emulator, firmware or unpacked kernel).
"""
import glob
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qemuvm  # noqa: E402
from qemuvm import Failed, skip  # noqa: E402

ARCHS = {
    # QEMU, its machine, the target's library folder, the EDK2 firmware for ramfb
    "arm64": ("qemu-system-aarch64", ["-M", "virt", "-cpu", "cortex-a72"], "aarch64-linux-gnu",
              "/usr/share/qemu-efi-aarch64/QEMU_EFI.fd"),
    "armhf": ("qemu-system-arm", ["-M", "virt,highmem=off", "-cpu", "cortex-a7"], "arm-linux-gnueabihf",
              "/usr/share/AAVMF/AAVMF32_CODE.fd"),
}
DISPLAYS = {
    # QEMU's device, the modules it needs, the console's own size
    "kms": (["-device", "virtio-gpu-pci"], ["virtio_gpu"], (1280, 800)),
    "efifb": (["-device", "ramfb"], [], (800, 600)),
}
# The console port for the shell, and the virtio mouse and keyboard.
MODULES = ["virtio_pci", "virtio_console", "virtio_input"]

MESSAGE = (16, 0, 240, 16)
FELT = (30, 118, 70)

# The shell on the console port, once the devices are there.
SHELL = r"""exec < /dev/hvc0 > /dev/hvc0 2>&1
stty -echo
fbmode() { echo "$(cat /sys/class/graphics/fb0/virtual_size)x$(cat /sys/class/graphics/fb0/bits_per_pixel)"; }
ttymode() { stty -g < /dev/tty1; }
game() {
  G=
  for p in $(pidof quorvane); do
    pp=$(cut -d' ' -f4 /proc/$p/stat)
    for q in $(pidof quorvane); do [ "$q" = "$pp" ] && G=$p; done
  done
}
# No game left, and its shell has noted how it ended.
gone() { for i in $(seq 150); do [ -z "$(pidof quorvane)" ] && [ -s /tmp/status ] && return; sleep 0.1; done; }
echo "DONE ready $(fbmode) $(ttymode)"
while read cmd arg; do
  case "$cmd" in
    # The game under a shell that leads the VT's session, as a login shell does: were the game
    # the leader, the kernel would reset the VT's modes when it ends, whatever the game left.
    start) [ -f /tmp/leader ] && kill $(cat /tmp/leader); rm -f /tmp/leader /tmp/status
           openvt -c 1 -s -- sh -c 'echo $$ > /tmp/leader; cd /game; ./quorvane 2> /tmp/notes
             echo $? > /tmp/status; exec sleep 100000' &
           for i in $(seq 100); do game; [ -n "$G" ] && break; sleep 0.1; done
           echo "DONE start $G" ;;
    kill) game; kill -$arg $G; gone; echo "DONE kill $(cat /tmp/status || echo none) $(fbmode) $(ttymode) $(pidof quorvane)" ;;
    wait) gone; echo "DONE wait $(cat /tmp/status || echo none) $(fbmode) $(ttymode) $(pidof quorvane)" ;;
    banner) for i in $(seq 30); do echo "################################################" > /dev/tty$arg; done
            echo "DONE banner" ;;
    chvt) chvt $arg; echo "DONE chvt $arg" ;;
    notes) echo "DONE notes $(cat /tmp/notes)" ;;
    "") ;;
    *) echo "DONE unknown $cmd" ;;
  esac
done
"""


def targetlibs(game, vmroot, sysroot, triplet):
    """The game's loader and the libraries it needs, found in the unpacked C libraries and the
    sysroot, as (file, path in the guest)."""
    dirs = [os.path.join(r, d, triplet) for r in (vmroot, sysroot) for d in ("lib", "usr/lib")]

    def inroot(root, path):
        # a link inside an unpacked tree may name an absolute path of that tree
        for _ in range(10):
            full = root + path
            if not os.path.islink(full):
                return full
            link = os.readlink(full)
            path = link if link.startswith("/") else os.path.normpath(os.path.join(os.path.dirname(path), link))
        return None

    def elf(path, what):
        out = subprocess.run(["readelf", what, path], capture_output=True, text=True, check=True).stdout
        return out

    interp = [line.split(":", 1)[1].strip(" ]") for line in elf(game, "-l").splitlines()
              if "program interpreter" in line]
    libs = []
    if interp:
        found = inroot(vmroot, interp[0])
        if not found or not os.path.exists(found):
            raise Failed("no loader %s in %s" % (interp[0], vmroot))
        libs.append((found, interp[0]))
    todo, seen = [game], set()
    while todo:
        for line in elf(todo.pop(), "-d").splitlines():
            if "(NEEDED)" not in line:
                continue
            name = line.split("[", 1)[1].rstrip("]")
            if name in seen:
                continue
            seen.add(name)
            found = next((os.path.realpath(os.path.join(d, name)) for d in dirs
                          if os.path.exists(os.path.join(d, name))), None)
            if not found:
                raise Failed("the game needs %s, which neither %s nor %s has" % (name, vmroot, sysroot))
            libs.append((found, "/lib/%s/%s" % (triplet, name)))
            todo.append(found)
    return libs


def sheetcards(sheet):
    """The 52 card faces of the sprite sheet as RGB rows (None where the pixel is transparent),
    the sheet being a 4-bit uncompressed bitmap whose colours the screen shows as they are."""
    b = open(sheet, "rb").read()
    off, = struct.unpack_from("<I", b, 10)
    hsize, w, h, _, bpp = struct.unpack_from("<IiiHH", b, 14)
    if bpp != 4:
        raise Failed("the sheet is not a 4-bit bitmap")
    pal = [bytes(b[14 + hsize + 4 * i:14 + hsize + 4 * i + 3][::-1]) for i in range(16)]
    stride = (w * 4 + 31) // 32 * 4
    rows = abs(h)

    def index(x, y):
        row = rows - 1 - y if h > 0 else y
        byte = b[off + row * stride + x // 2]
        return byte >> 4 if x % 2 == 0 else byte & 15

    cards = {}
    for k in range(1, 53):
        x0, y0 = 71 * (k % 9), 96 * (k // 9)
        cards[k] = [[None if index(x0 + x, y0 + y) == 0 else pal[index(x0 + x, y0 + y)] for x in range(71)]
                    for y in range(96)]
    return cards


# The rows and columns of a card's top that identify it: inside its rounded corners, above
# where the next card of its column can cover it.
ID_ROWS = range(3, 24)
ID_COLS = (3, 50)


class Cards:
    """Tells the card drawn at a place from the screen: a face matched at every offset the game
    can give it."""

    def __init__(self, sheet):
        self.faces = sheetcards(sheet)
        self.rows = {}
        for k, face in self.faces.items():
            rows = [face[y][ID_COLS[0]:ID_COLS[1]] for y in ID_ROWS]
            if any(p is None for row in rows for p in row):
                raise Failed("card %d is transparent inside its corner" % k)
            self.rows[k] = [b"".join(row) for row in rows]
        self.first = {}
        for k, rows in self.rows.items():
            self.first.setdefault(rows[0], []).append(k)

    def at(self, shot, x, y, dxs=range(8), dys=range(5)):
        """The card whose top-left corner lies at (x, y) plus an offset, or None."""
        for dy in dys:
            for dx in dxs:
                px, py = x + dx + ID_COLS[0], y + dy + ID_ROWS[0]
                row = shot.crop((px, py, px + ID_COLS[1] - ID_COLS[0], py + 1))
                for k in self.first.get(row, []):
                    if all(shot.crop((px, py + r, px + ID_COLS[1] - ID_COLS[0], py + r + 1)) == self.rows[k][r]
                           for r in range(1, len(ID_ROWS))):
                        return k
        return None

    def layout(self, shot):
        """The dealt columns as the screen shows them: per column, per slot, a card number or
        -1 for a face-down card (every other slot of the deal's checkerboard)."""
        cols = []
        for c in range(8):
            col = []
            for i in range(c + 3):
                if (c + i) % 2:
                    col.append(-1)
                    continue
                k = self.at(shot, 130 + 80 * c, 30 + 30 * i)
                if k is None:
                    raise Failed("the card in column %d, slot %d is none of the sheet's faces" % (c, i))
                col.append(k)
            cols.append(col)
        return cols


def spacing(n):
    """The distance between the tops of a column's cards once it is redrawn with n cards."""
    return 30 if n <= 15 else 464 // (n - 1)


def move(cols):
    """A move the rules allow on the dealt layout: (source column, slot, destination column),
    destination None for an ace sent home; None when there is none. Of the moves to a column,
    the one that leaves the shortest column, so that the card moved shows as much as it can."""
    moves = []
    for c, col in enumerate(cols):
        for i, card in enumerate(col):
            if card < 0:
                continue
            for d, other in enumerate(cols):
                top = other[-1]
                if d != c and ((card == top - 1 and top % 13 != 1) or (card == top + 1 and top % 13 != 0)):
                    moves.append((len(other) + len(col) - i, c, i, d))
    if moves:
        return min(moves)[1:]
    for c, col in enumerate(cols):
        if col[-1] % 13 == 1:
            return c, len(col) - 1, None
    return None


class Boot:
    def __init__(self, arch, display, args, ref, refused, work):
        self.arch, self.display = arch, display
        self.ref, self.refused = ref, refused
        self.work = work
        self.ok = []
        qemu, machine, triplet, firmware = ARCHS[arch]
        game, sheet, vmroot, sysroot = args
        self.cards = Cards(sheet)
        kernels = sorted(glob.glob(os.path.join(vmroot, "boot/vmlinuz-*")))
        image = kernels[-1]
        version = os.path.basename(image)[len("vmlinuz-"):]
        mods = MODULES + DISPLAYS[display][1]
        self.native = DISPLAYS[display][2]
        machine = list(machine) + (["-bios", firmware] if display == "efifb" else []) + DISPLAYS[display][0] + [
            "-device", "virtio-keyboard-pci", "-device", "virtio-mouse-pci", "-device", "virtio-serial-pci"]
        try:
            initrd = qemuvm.initramfs(work, game, sheet, version, mods,
                                      qemuvm.init(mods, qemuvm.FRAMEBUFFER_AND_MOUSE + " && [ -e /dev/hvc0 ]", SHELL, 150),
                                      target=vmroot, libs=targetlibs(game, vmroot, sysroot, triplet))
            self.vm = qemuvm.Vm(qemu, work, image, initrd, "console=ttyAMA0 panic=-1 quiet", machine,
                                control="virtconsole", shell=True)
        except qemuvm.Skipped as e:
            skip(str(e))
        self.qmp, self.shell = self.vm.qmp, self.vm.shell
        self.pointer = None

    def close(self):
        self.vm.close()

    def kernellog(self):
        return self.vm.log()[-1500:]

    # ---- looking ----

    def look(self):
        return self.vm.look()

    def keep(self, shot, label):
        self.vm.keep("arm-%s-%s-%s.ppm" % (self.arch, self.display, label))
        return shot

    def until(self, what, seconds, label):
        shot = self.vm.wait(what, seconds)
        self.keep(shot, label)
        return shot

    def board(self, shot):
        """The static parts of the board at a real 800 x 600."""
        return (shot.width, shot.height) == (800, 600) and all(
            shot.crop(box) == self.ref.crop(box) for box in qemuvm.STATIC.values())

    def felt(self, shot):
        return sum(1 for i in range(0, len(shot.data), 3 * 7) if shot.data[i:i + 3] == bytes(FELT))

    def picture(self, shot):
        return qemuvm.picture(shot)

    def message(self, shot):
        return shot.crop(MESSAGE)

    # ---- acting ----

    def mouse(self, x, y):
        """Takes the game's pointer to (x, y), in steps the mouse device passes on whole."""
        px, py = self.pointer
        dx, dy = x - px, y - py
        while dx or dy:
            sx, sy = max(-100, min(100, dx)), max(-100, min(100, dy))
            self.qmp.move(sx, sy)
            dx, dy = dx - sx, dy - sy
            time.sleep(0.05)
        self.pointer = (x, y)

    def click(self, x, y):
        self.mouse(x, y)
        time.sleep(0.3)
        for down in (True, False):
            self.qmp.call("input-send-event", events=[{"type": "btn", "data": {"down": down, "button": "left"}}])
            time.sleep(0.3)

    # ---- the checks ----

    def dealt(self):
        self.shell.run("start")
        rx, ry = qemuvm.REF_POINTER
        shot = self.until(lambda s: self.board(s) and qemuvm.pointer_at(s, self.ref, rx, ry), 90, "deal")
        if not shot:
            raise Failed("the dealt board never showed at 800x600 with the pointer at the centre")
        self.pointer = qemuvm.REF_POINTER
        return shot

    def play(self):
        # The pointer away from the cards before they are read.
        self.mouse(780, 590)
        time.sleep(0.5)
        shot = self.keep(self.look(), "dealt")
        cols = self.cards.layout(shot)
        for _ in range(3):
            chosen = move(cols)
            if chosen:
                break
            # Rare (nearly every deal has an ace, or a card next to another column's last card
            # of its suit): a new deal, as a player would ask for.
            self.qmp.key("d")
            cols = self.settled()
        else:
            raise Failed("three deals offered no move to test")
        c, i, d = chosen
        prompt = self.message(self.ref)
        self.click(130 + 80 * c + 35, 30 + 30 * i + 15)
        selected = self.until(lambda s: self.message(s) not in (prompt, self.message(self.refused)), 10, "selected")
        if not selected:
            raise Failed("a click on the card in column %d, slot %d did not select it" % (c, i))
        self.passed("a click on a face-up card selects it")
        card = cols[c][i]
        if d is None:
            self.click(130 + 80 * c + 35, 30 + 30 * i + 15)
            there = lambda s: self.cards.at(s, 30, 30) == card  # noqa: E731
            where = "home"
        else:
            self.click(130 + 80 * d + 35, 40)
            j = len(cols[d])
            step = spacing(j + len(cols[c]) - i)
            if step - 4 >= ID_ROWS[-1] + 1:
                there = lambda s: self.cards.at(s, 130 + 80 * d, 30 + step * j) == card  # noqa: E731
            else:
                # Too little of it shows in so long a column to tell it: the column it left
                # ends above it now.
                there = lambda s: self.cards.at(s, 130 + 80 * c, 30 + 30 * i) != card  # noqa: E731
            where = "column %d" % d
        moved = self.until(lambda s: there(s) and self.message(s) == prompt, 15, "moved")
        if not moved:
            raise Failed("card %d from column %d did not move to %s" % (card, c, where))
        self.passed("a second click moves card %d from column %d to %s" % (card, c, where))
        return moved

    def settled(self):
        """The layout of a new deal, once two looks a moment apart agree on it."""
        end, last = time.monotonic() + 40, None
        while time.monotonic() < end:
            time.sleep(1)
            try:
                cols = self.cards.layout(self.look())
            except Failed:
                continue
            if cols == last:
                return cols
            last = cols
        raise Failed("the new deal never settled")

    def switch(self, before):
        self.shell.run("chvt 2", timeout=30)
        self.shell.run("banner 2")
        away = self.until(lambda s: (s.width, s.height) == self.native and not self.felt(s)
                          and len(set(s.data[i:i + 3] for i in range(0, len(s.data), 3 * 101))) > 1, 15, "vt2")
        if not away:
            raise Failed("VT 2 does not show its text at %dx%d without the game's picture" % self.native)
        # The mouse moved there, and the clock ticking on: nothing of it may show beside the
        # banner's text, and back on VT 1 the pointer is where it was.
        self.qmp.move(-80, -50)
        time.sleep(1.5)
        later = self.keep(self.look(), "vt2-mouse")
        lit = [(x, y) for y in range(0, later.height, 3) for x in range(400, later.width, 3)
               if later.getpixel((x, y)) != b"\0\0\0"]
        if lit:
            raise Failed("the game draws on VT 2 (%d points beside the text, the first at %s)" % (len(lit), lit[0]))
        self.shell.run("chvt 1", timeout=30)
        back = self.until(lambda s: self.board(s) and self.picture(s) == self.picture(before), 20, "vt1")
        if not back:
            raise Failed("back on VT 1 the board is not whole at 800x600, or the mouse on VT 2 moved the pointer")
        self.passed("chvt 2 shows that VT's text and nothing of the game, its mouse moves nothing; "
                    "chvt 1 the board whole")

    def giveback(self, how, status, answer, start):
        if not answer or answer[0] != status:
            raise Failed("%s: the game's shell saw status %s, not %s" % (how, answer[0] if answer else "none", status))
        qemuvm.given_back(how, answer[1:], start)
        self.shell.run("banner 1")
        shown = self.until(lambda s: (s.width, s.height) == self.native and not self.felt(s)
                           and len(set(s.data[i:i + 3] for i in range(0, len(s.data), 3 * 101))) > 1, 10,
                           "after-" + how)
        if not shown:
            raise Failed("%s: the console does not show text written to it at %dx%d" % ((how,) + self.native))
        notes = " ".join(self.shell.run("notes"))
        if "quorvane" in notes:
            raise Failed("%s: the game said: %s" % (how, notes))
        self.passed("after %s: the console readable, its terminal and video modes as before" % how)

    def passed(self, what):
        self.ok.append(what)

    def run(self):
        start = self.shell.answer(90)[1:]
        self.dealt()
        self.passed("the board as simulated at a real 800x600, the pointer at the centre")
        shot = self.play()
        self.switch(shot)
        self.qmp.key("x")
        self.giveback("the exit key", "0", self.shell.run("wait"), start)
        self.dealt()
        self.giveback("SIGTERM", "143", self.shell.run("kill TERM"), start)


def main():
    if len(sys.argv) < 8:
        print(__doc__)
        return 2
    arch, display = sys.argv[1], sys.argv[2]
    game, reference, sheet, vmroot, sysroot = (os.path.abspath(a) for a in sys.argv[3:8])
    emulator = sys.argv[8:]
    if arch not in ARCHS or display not in DISPLAYS:
        print(__doc__)
        return 2
    qemuvm.built(game, reference, sheet)
    qemu, _, _, firmware = ARCHS[arch]
    if not shutil.which(qemu):
        skip("no " + qemu)
    if display == "efifb" and not os.path.exists(firmware):
        skip("no firmware " + firmware)
    if not glob.glob(os.path.join(vmroot, "boot/vmlinuz-*")) or not os.path.exists(os.path.join(vmroot, "bin/busybox")):
        skip("no kernel and busybox unpacked in %s (tools/vmroot %s)" % (vmroot, arch))
    if not shutil.which("cpio") or not shutil.which("convert") or not shutil.which("readelf"):
        skip("no cpio, ImageMagick or readelf")
    took = time.monotonic()
    with tempfile.TemporaryDirectory() as work:
        ref, refused = qemuvm.references(reference, sheet, work, emulator, timeout=120)
        boot = None
        try:
            boot = Boot(arch, display, (game, sheet, vmroot, sysroot), ref, refused, work)
            boot.run()
            for line in boot.ok:
                print("ok   %s %s: %s" % (arch, display, line))
            print("     %s %s: %.0f s" % (arch, display, time.monotonic() - took))
            return 0
        except Failed as e:
            for line in boot.ok if boot else []:
                print("ok   %s %s: %s" % (arch, display, line))
            print("FAIL %s %s: %s" % (arch, display, e))
            if boot:
                print("kernel's console:\n" + boot.kernellog())
            return 1
        finally:
            if boot:
                boot.close()


if __name__ == "__main__":
    sys.exit(main())
