"""What the real-kernel tests share: the checks before a boot (each missing tool a skip), the
kernel and its modules, an initramfs with the game, the simulated machine's rendering to compare
with, and one boot under QEMU with its QMP socket, the kernel's console in a file and a control
line to the guest, its screen read by screendumps.

Every script exits 0 when it passed, 1 when it failed, and 77 when it was skipped because the
emulator, a kernel, busybox or a tool it needs is missing.
"""
import contextlib
import glob
import json
import lzma
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
from ppm import ARROW, Picture  # noqa: E402

SKIPPED = 77

# Parts of the board that every deal shares (x0, y0, x1, y1), in the game's own pixels.
STATIC = {
    "title": (320, 0, 464, 16),
    "status line": (0, 17, 800, 20),
    "home stacks": (30, 30, 110, 478),
    "buttons": (34, 500, 97, 583),
}
# Where the reference leaves the game pointer (the runtime's centre).
REF_POINTER = (400, 300)
# The clock ticks on: left out where two moments of the board are compared.
CLOCK = (700, 0, 800, 17)

# The guest's 16550 passes input on only at its FIFO's trigger level: blank lines after a line
# push it through, and the guest skips them.
PADDING = b"\n" * 16


def skip(why):
    print("SKIP: " + why, flush=True)
    sys.exit(SKIPPED)


def fail(why):
    print("FAIL: " + why, flush=True)
    sys.exit(1)


class Failed(Exception):
    """A check that did not hold."""


class Skipped(Exception):
    """Something the boot needs is missing or would not start."""


# ---- before a boot ----

def built(*files):
    """Fails unless each of the build's files is there."""
    for f in files:
        if not os.path.exists(f):
            fail(f + " is not built")


def arguments(doc):
    """QUORVANE WINDOW-REFERENCE SHEET from the command line, as absolute paths of built files;
    the usage and status 2 for anything else."""
    if len(sys.argv) != 4:
        print(doc)
        sys.exit(2)
    files = [os.path.abspath(a) for a in sys.argv[1:]]
    built(*files)
    return files


def kernel():
    """The newest installed kernel with its modules, or None."""
    for image in sorted(glob.glob("/boot/vmlinuz-*"), reverse=True):
        version = image[len("/boot/vmlinuz-"):]
        if os.path.exists("/lib/modules/%s/modules.dep" % version):
            return image, version
    return None


# A bzImage's payload: where its compressed stream starts, and how to unpack it.
PACKED = [
    (b"\xfd7zXZ\x00", lambda b: lzma.LZMADecompressor(lzma.FORMAT_XZ).decompress(b)),
    (b"\x1f\x8b\x08\x00", lambda b: zlib.decompressobj(16 + zlib.MAX_WBITS).decompress(b)),
]


def vmlinux(data):
    """The ELF kernel packed in the bzImage data, or None."""
    for magic, unpack in PACKED:
        at = data.find(magic)
        if at < 0:
            continue
        try:
            elf = unpack(data[at:])
        except (lzma.LZMAError, zlib.error):
            continue
        if elf.startswith(b"\x7fELF"):
            return elf
    return None


def uncompressed(image, version):
    """The kernel image as its ELF vmlinux where QEMU can boot that (a kernel with a PVH entry
    point), else image itself. Under emulation the kernel's own decompressor takes some four
    seconds of every boot, so the vmlinux is unpacked once and kept in the build folder, a file
    for each kernel, written whole before it is named."""
    config = "/boot/config-" + version
    if not os.path.exists(config) or "CONFIG_PVH=y\n" not in open(config).read():
        return image
    st = os.stat(image)
    kept = os.path.join(os.getcwd(), "qemu-kernel", "vmlinux-%s-%d-%d" % (version, st.st_size, int(st.st_mtime)))
    if os.path.exists(kept):
        return kept
    with open(image, "rb") as f:
        elf = vmlinux(f.read())
    if not elf:
        return image
    os.makedirs(os.path.dirname(kept), exist_ok=True)
    part = "%s.%d" % (kept, os.getpid())
    with open(part, "wb") as f:
        f.write(elf)
    os.replace(part, kept)
    return kept


def pc():
    """The emulator, kernel and kernel version for the emulated PC, which boots this machine's
    own kernel with this build's game and libraries; skips unless all of it is here."""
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
    return qemu, uncompressed(image, version), version


def references(reference, sheet, work, emulator=(), timeout=60):
    """The simulated machine's renderings (the dealt board, and the board after a refused
    move) as pictures; emulator is the command that runs the reference renderer, if any."""
    pngs = [os.path.join(work, n) for n in ("dealt.png", "refused.png")]
    shutil.copy(sheet, os.path.join(work, "quorvane.bmp"))
    subprocess.run(list(emulator) + [reference] + pngs, cwd=work, check=True, timeout=timeout,
                   stdout=subprocess.DEVNULL)
    return [Picture(subprocess.run(["convert", p, "-depth", "8", "ppm:-"], capture_output=True,
                                   check=True, timeout=30).stdout) for p in pngs]


def output(name):
    """The path of a file kept for whoever reads a failure, under the build's test-output."""
    out = os.path.join(os.getcwd(), "test-output")
    os.makedirs(out, exist_ok=True)
    return os.path.join(out, name)


# ---- the initramfs ----

# Shell conditions for the devices a boot waits for before its script goes on.
FRAMEBUFFER_AND_MOUSE = "[ -e /dev/fb0 ] && [ -e /dev/input/mice ]"


def init(mods, ready, body, tries=100):
    """The text of /init: busybox's commands, /proc, /sys and /dev, the modules loaded, up to
    tries tenths of a second for the devices (ready, a shell condition), then body."""
    return ("#!/bin/busybox sh\n"
            "/bin/busybox --install -s /bin\n"
            "mount -t proc proc /proc\n"
            "mount -t sysfs sys /sys\n"
            "mount -t devtmpfs dev /dev\n"
            "for m in %s; do modprobe $m; done\n"
            "for i in $(seq %d); do %s && break; sleep 0.1; done\n" % (" ".join(mods), tries, ready)) + body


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


def initramfs(work, game, sheet, version, mods, script, target="/", libs=None, files=None, name="initrd"):
    """work/name: an initramfs with busybox, the modules mods need, the game and its sheet in
    /game, the game's libraries, the text files files ({path in the guest: text}) and script
    as /init. target is the tree busybox and the kernel's modules come from (this machine's by
    default); libs the game's libraries as (file, path in the guest), by default those ldd
    finds here. Skipped when a module is missing."""
    root = os.path.join(work, "root")
    for d in ["bin", "proc", "sys", "dev", "game", "tmp"]:
        os.makedirs(os.path.join(root, d), exist_ok=True)
    shutil.copy(os.path.join(target, "bin/busybox"), os.path.join(root, "bin/busybox"))
    found = modules(version, mods, target)
    if not found:
        raise Skipped("the kernel has no %s modules" % " and ".join(mods))
    base, needs = found
    kmods = os.path.join(root, "lib/modules", version)
    for path in needs:
        os.makedirs(os.path.dirname(os.path.join(kmods, path)), exist_ok=True)
        shutil.copy(os.path.join(base, path), os.path.join(kmods, path))
    with open(os.path.join(kmods, "modules.dep"), "w") as f:
        for path, deps in needs.items():
            f.write("%s: %s\n" % (path, " ".join(deps)))
    shutil.copy(game, os.path.join(root, "game/quorvane"))
    shutil.copy(sheet, os.path.join(root, "game/quorvane.bmp"))
    # The game's shared libraries, where its loader looks for them.
    for lib, path in (hostlibs(game) if libs is None else libs):
        dest = os.path.join(root, path.lstrip("/"))
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        shutil.copy(lib, dest)
    for path, text in dict(files or {}, init=script).items():
        dest = os.path.join(root, path)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        with open(dest, "w") as f:
            f.write(text)
    os.chmod(os.path.join(root, "init"), 0o755)
    image = os.path.join(work, name)
    listing = subprocess.run(["find", "."], cwd=root, capture_output=True, check=True).stdout
    with open(image, "wb") as out:
        subprocess.run(["cpio", "-o", "-H", "newc", "--quiet"], cwd=root, input=listing, stdout=out, check=True)
    shutil.rmtree(root)
    return image


# ---- the screen ----

def readppm(path):
    with open(path, "rb") as f:
        return Picture(f.read())


def centred(shot):
    """Where the game's 800 x 600 stands on a larger screen: the offset of its top-left."""
    return (shot.width - 800) // 2, (shot.height - 600) // 2


def differences(shot, ref):
    """Region names whose pixels differ between the screen (centred game) and the reference."""
    dx, dy = centred(shot)
    return [name for name, (x0, y0, x1, y1) in STATIC.items()
            if shot.crop((x0 + dx, y0 + dy, x1 + dx, y1 + dy)) != ref.crop((x0, y0, x1, y1))]


# The arrow's drawn cells as (column, row) offsets from its tip.
ARROW_CELLS = [(col, row) for row, cells in enumerate(ARROW) for col, c in enumerate(cells) if c != " "]


def pointer_at(shot, ref, x, y, same=lambda a, b: a == b):
    """True when the arrow's cells at game pixel (x, y) on the screen equal the reference's
    (same compares two pixels)."""
    dx, dy = centred(shot)
    rx, ry = REF_POINTER
    return all(same(shot.getpixel((dx + x + col, dy + y + row)), ref.getpixel((rx + col, ry + row)))
               for col, row in ARROW_CELLS)


def picture(shot):
    """The game's whole picture but the clock, to compare two moments."""
    dx, dy = centred(shot)
    return [shot.crop((dx, dy + y, dx + (CLOCK[0] if CLOCK[1] <= y < CLOCK[3] else 800), dy + y + 1))
            for y in range(600)]


# ---- the boot ----

class Qmp:
    def __init__(self, path, deadline):
        self.sock = connect(path, deadline)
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

    def move(self, dx, dy):
        """The mouse moved by (dx, dy), screen pixels, +y down."""
        return self.call("input-send-event", events=[
            {"type": "rel", "data": {"axis": "x", "value": dx}},
            {"type": "rel", "data": {"axis": "y", "value": dy}}])

    def key(self, *qcodes):
        """The keys pressed together and let go."""
        return self.call("send-key", keys=[{"type": "qcode", "data": k} for k in qcodes])


def connect(path, deadline):
    """A stream to QEMU's socket at path, once QEMU has made it (OSError after deadline)."""
    while True:
        sock = socket.socket(socket.AF_UNIX)
        try:
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Shell:
    """The guest's shell on a control line: a command a line, each answered by one line that
    starts with "DONE" and the command's name."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""
        self.log = ""

    def answer(self, timeout):
        end = time.monotonic() + timeout
        while True:
            while b"\n" in self.buf:
                line, self.buf = self.buf.split(b"\n", 1)
                text = line.decode(errors="replace").strip()
                self.log += text + "\n"
                if text.startswith("DONE"):
                    return text.split()[1:]
            left = end - time.monotonic()
            if left <= 0:
                raise Failed("no answer from the guest; serial console:\n" + self.log[-1500:])
            self.sock.settimeout(left)
            try:
                chunk = self.sock.recv(4096)
            except socket.timeout:
                continue
            if not chunk:
                raise Failed("the guest closed its serial line; serial console:\n" + self.log[-1500:])
            self.buf += chunk

    def run(self, command, timeout=30):
        self.sock.sendall(command.encode() + b"\n" + PADDING)
        return self.answer(timeout)[1:]


class Vm:
    """One boot under QEMU: the kernel and initramfs with the kernel's command line append,
    machine the machine's and devices' arguments. log keeps the guest's first serial port in a
    file; control adds the line the host drives the guest by, after it: "serial" (the next
    serial port) or "virtconsole" (a virtio console port, for a virtio-serial-pci in machine),
    read as a Shell when shell is true. Skipped when QEMU does not start."""

    def __init__(self, qemu, work, image, initrd, append, machine, log=True, control=None, shell=False, name=""):
        tag = "-" + name if name else ""
        self.work = work
        self.serial = os.path.join(work, "serial%s.log" % tag) if log else None
        self.dump = os.path.join(work, "screen%s.ppm" % tag)
        qmp, ctl = os.path.join(work, "qmp" + tag), os.path.join(work, "ctl" + tag)
        cmd = [qemu, "-accel", "tcg", "-m", "512", "-nodefaults", "-display", "none"] + machine + [
            "-kernel", image, "-initrd", initrd, "-append", append,
            "-qmp", "unix:%s,server=on,wait=off" % qmp]
        if log:
            cmd += ["-serial", "file:" + self.serial]
        if control:
            cmd += ["-chardev", "socket,id=ctl,path=%s,server=on,wait=off" % ctl]
            cmd += ["-serial", "chardev:ctl"] if control == "serial" else ["-device", "virtconsole,chardev=ctl"]
        self.started = time.monotonic()
        self.proc = subprocess.Popen(cmd + ["-no-reboot"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.ctl = self.shell = None
        self.shot = None
        try:
            self.qmp = Qmp(qmp, self.started + 10)
            if control:
                self.ctl = connect(ctl, self.started + 10)
                self.shell = Shell(self.ctl) if shell else None
        except OSError:
            self.proc.kill()
            raise Skipped("the emulator did not start: " + self.proc.communicate()[0].decode(errors="replace")[-500:])

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.proc.kill()
        self.proc.wait()

    def running(self):
        return self.proc.poll() is None

    def elapsed(self):
        return time.monotonic() - self.started

    def log(self):
        """What the guest wrote to its first serial port so far."""
        return open(self.serial, errors="replace").read() if self.serial and os.path.exists(self.serial) else ""

    def until(self, marker, seconds):
        """True once marker is in the log, False after seconds or when the VM has ended."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.running():
            if marker in self.log():
                return True
            time.sleep(0.1)
        return marker in self.log()

    def tell(self):
        """Tells the guest's script waiting on the control line to go on."""
        self.ctl.sendall(b"go\n" + PADDING)

    def screen(self):
        """A screendump, or None when QEMU cannot make one now."""
        if "error" in self.qmp.call("screendump", filename=self.dump):
            return None
        self.shot = readppm(self.dump)
        return self.shot

    def look(self):
        """A screendump, tried for up to four seconds."""
        for _ in range(20):
            shot = self.screen()
            if shot:
                return shot
            time.sleep(0.2)
        raise Failed("no screendump")

    def wait(self, ok, seconds, stop=lambda: False):
        """The first screen ok holds for, or None after seconds, when the VM has ended or stop()
        holds; self.shot is the last screen seen."""
        end = time.monotonic() + seconds
        while time.monotonic() < end and self.running() and not stop():
            shot = self.screen()
            if shot and ok(shot):
                return shot
            time.sleep(0.3)
        return None

    def keep(self, name):
        """The last screendump kept as test-output/name."""
        if os.path.exists(self.dump):
            shutil.copy(self.dump, output(name))


@contextlib.contextmanager
def pc_boot(doc, mods, script, machine):
    """One boot of the emulated PC with this build's game and the kernel's console in the log,
    for a script whose command line is QUORVANE WINDOW-REFERENCE SHEET: the Vm and the
    simulated machine's dealt board. Skips where something is missing."""
    game, reference, sheet = arguments(doc)
    # The game, its libraries and the booted kernel are this machine's own, so the emulated PC
    # must be of its kind.
    qemu, image, version = pc()
    with tempfile.TemporaryDirectory() as work:
        ref, _ = references(reference, sheet, work)
        try:
            initrd = initramfs(work, game, sheet, version, mods, script)
            vm = Vm(qemu, work, image, initrd, "console=ttyS0 panic=-1 quiet", machine)
        except Skipped as e:
            skip(str(e))
        with vm:
            yield vm, ref


def given_back(how, answer, start):
    """Fails unless the shell's answer after the game ended (the video mode, the terminal's
    modes, any quorvane left running) shows no game and the modes of start, the boot's."""
    mode, tio, left = answer[0], answer[1], answer[2:]
    if left:
        raise Failed("%s: quorvane still running (%s)" % (how, " ".join(left)))
    if mode != start[0]:
        raise Failed("%s: video mode %s, before %s" % (how, mode, start[0]))
    if tio != start[1]:
        raise Failed("%s: terminal modes %s, before %s" % (how, tio, start[1]))
