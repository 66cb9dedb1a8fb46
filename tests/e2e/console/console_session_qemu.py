#!/usr/bin/env python3
"""The console game as a good citizen of a real kernel's VT, on two displays in one boot each:
cirrus (legacy fbdev that takes the game's 800x600x8 mode) and bochs (DRM, 32 bits, where the
game's picture is converted). On each:

  - the board survives text written to the VT by another process and a kernel message;
  - chvt 2: the console's own video mode, nothing of the game shows there, the mouse there
    moves nothing; chvt 1: the board is back whole, the pointer where it was;
  - SIGSTOP to the game: the console is given back (modes as before, text readable); SIGCONT
    to both processes: the board is back whole;
  - after SIGTERM, SIGHUP, SIGSEGV and SIGKILL sent to the game, SIGKILL sent to the watcher
    (the process openvt started, which leads the VT's session: the VT is hung up), and after
    the run-time error of a missing sprite sheet: the VT shows the text written to it, the
    terminal modes are the ones from before (echo and line editing included) and so is the
    video mode;
  - a shell with job control on the VT starts the game and its watcher is killed outright:
    once the game is gone, the shell's next command runs with the terminal's modes from
    before;
  - on bochs, a user in neither the video nor the input group: the lines that say why each
    device refused, and no word of a picture that went through the framebuffer.

A shell in the guest on the serial line takes one command at a time; the screen is looked at
with QMP screendumps.

usage: console_session_qemu.py QUORVANE WINDOW-REFERENCE SHEET   (run from the build folder)
Exit status 0 passed, 1 failed, 77 skipped (the emulator, a kernel or busybox is missing).
"""
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qemuvm  # noqa: E402
from qemuvm import Failed, skip  # noqa: E402

# The shell on the serial line, after the devices are there. Every answer is one line that
# starts with "DONE".
SHELL = r"""exec < /dev/ttyS0 > /dev/ttyS0 2>&1
stty -echo
fbmode() { echo "$(cat /sys/class/graphics/fb0/virtual_size)x$(cat /sys/class/graphics/fb0/bits_per_pixel)"; }
ttymode() { stty -g < /dev/tty1; }
game() {
  G=$(pidof quorvane); W=
  for p in $(pidof quorvane); do
    pp=$(cut -d' ' -f4 /proc/$p/stat)
    for q in $(pidof quorvane); do [ "$q" = "$pp" ] && G=$p && W=$pp; done
  done
}
gone() { for i in $(seq 150); do [ -z "$(pidof quorvane)" ] && return; sleep 0.1; done; }
F0=$(fbmode); T0=$(ttymode)
echo "DONE ready $F0 $T0"
while read cmd arg; do
  case "$cmd" in
    start) cd $arg; openvt -c 1 -s -w -- /game/quorvane > /dev/null 2>&1 &
           for i in $(seq 100); do game; [ -n "$G" ] && break; sleep 0.1; done
           echo "DONE start $G $W" ;;
    kill) game; kill -$arg $G; gone; echo "DONE kill $(fbmode) $(ttymode) $(pidof quorvane)" ;;
    loginshell) rm -f /tmp/seen; openvt -c 1 -s -- /bin/sh -i > /dev/null 2>&1 &
                sleep 1; echo "DONE loginshell" ;;
    seen) for i in $(seq 50); do [ -s /tmp/seen ] && break; sleep 0.1; done; echo "DONE seen $(cat /tmp/seen)" ;;
    stop) game; kill -STOP $G
          for i in $(seq 20); do [ "$(fbmode)" = "$F0" ] && [ "$(ttymode)" = "$T0" ] && break; sleep 0.1; done
          echo "DONE stop $(fbmode) $(ttymode)" ;;
    cont) game; kill -CONT $W $G; echo "DONE cont" ;;
    killwatcher) game; kill -$arg $W; gone; echo "DONE killwatcher $(fbmode) $(ttymode) $(pidof quorvane)" ;;
    stranger) chmod 1777 /tmp; chgrp 44 /dev/fb0 /dev/dri/card*; chgrp 104 /dev/input/mice
              chmod 660 /dev/fb0 /dev/dri/card* /dev/input/mice
              cd /game; openvt -c 1 -s -w -- su -s /bin/sh nobody -c "/game/quorvane 2> /tmp/said" > /dev/null 2>&1 &
              for i in $(seq 100); do [ -n "$(pidof quorvane)" ] && break; sleep 0.1; done
              gone
              echo "DONE stranger $(grep -c '/dev/fb0 could not be opened' /tmp/said) $(grep -c 'card0 could not be opened' /tmp/said) $(grep -c 'framebuffer instead' /tmp/said) $(fbmode) $(ttymode) $(pidof quorvane)" ;;
    wait) gone; echo "DONE wait $(fbmode) $(ttymode) $(pidof quorvane)" ;;
    text) echo "another process writes to the VT" > /dev/tty1
          echo "<2>quorvane test: a kernel message" > /dev/kmsg
          echo "DONE text" ;;
    banner) for i in $(seq 30); do echo "################################################" > /dev/tty1; done
            echo "DONE banner" ;;
    chvt) chvt $arg; [ "$arg" = 1 ] || sleep 1; echo "DONE chvt $arg $(fbmode)" ;;
    "") ;;
    *) echo "DONE unknown $cmd" ;;
  esac
done
"""

DISPLAYS = [
    # name, QEMU display, modules, significant bits of a colour channel on the screen
    ("cirrus", "cirrus", ["cirrusfb", "psmouse"], 6),
    ("bochs", "std", ["bochs", "psmouse"], 8),
]

# A user of no group but its own, for the devices that refuse it.
FILES = {
    "etc/passwd": "root:x:0:0::/:/bin/sh\nnobody:x:65534:65534::/tmp:/bin/sh\n",
    "etc/group": "root:x:0:\nvideo:x:44:\ninput:x:104:\nnogroup:x:65534:\n",
}


class Check:
    def __init__(self, name, bits, ref, vm):
        self.name, self.bits, self.ref, self.vm = name, bits, ref, vm
        self.qmp, self.shell = vm.qmp, vm.shell
        self.felt = ref.getpixel((795, 595))
        self.ok = []

    def look(self):
        return self.vm.look()

    def keep(self, shot, label):
        self.vm.keep("console-session-%s-%s.ppm" % (self.name, label))
        return shot

    def same(self, a, b):
        if self.bits == 8:
            return a == b
        shift = 8 - self.bits
        return len(a) == len(b) and all((x >> shift) == (y >> shift) for x, y in zip(a, b))

    def board(self, shot):
        """The static parts of the board where the game draws them."""
        if shot.width < 800 or shot.height < 600:
            return False
        dx, dy = qemuvm.centred(shot)
        return all(self.same(shot.crop((x0 + dx, y0 + dy, x1 + dx, y1 + dy)), self.ref.crop((x0, y0, x1, y1)))
                   for x0, y0, x1, y1 in qemuvm.STATIC.values())

    def picture(self, shot):
        return qemuvm.picture(shot)

    def feltpixels(self, shot):
        shift = 8 - self.bits
        f = [c >> shift for c in self.felt]
        d = shot.data
        return sum(1 for i in range(0, len(d), 3 * 7)
                   if (d[i] >> shift, d[i + 1] >> shift, d[i + 2] >> shift) == tuple(f))

    def until(self, what, seconds):
        return self.vm.wait(what, seconds)

    def passed(self, text):
        self.ok.append(text)

    # ---- the checks ----

    def dealt(self):
        """Starts the game and waits until the deal is over (the pointer at the centre)."""
        self.shell.run("start /game")
        shot = self.until(lambda s: self.board(s) and qemuvm.pointer_at(s, self.ref, *qemuvm.REF_POINTER, self.same),
                          60)
        if not shot:
            self.keep(self.look(), "deal")
            raise Failed("the dealt board never showed")
        return shot

    def text(self, before):
        self.shell.run("text")
        time.sleep(1.0)
        after = self.keep(self.look(), "text")
        if self.picture(after) != self.picture(before):
            raise Failed("text written to the VT or a kernel message changed the picture")
        self.passed("text on the VT and a kernel message leave the board alone")

    def switch(self, before, start):
        # chvt returns once VT 2 shows; the console's mode follows at once (the shell waits a
        # second before it reads it; back on VT 1 the host waits for the board instead).
        mode = self.shell.run("chvt 2", timeout=20)[1]
        if mode != start[0]:
            raise Failed("on VT 2 the video mode is %s, the console's %s" % (mode, start[0]))
        away = self.keep(self.look(), "vt2")
        self.qmp.call("input-send-event", events=[
            {"type": "rel", "data": {"axis": "x", "value": 80}},
            {"type": "rel", "data": {"axis": "y", "value": 50}}])
        time.sleep(1.5)
        later = self.keep(self.look(), "vt2-mouse")
        for shot in (away, later):
            if self.board(shot) or self.feltpixels(shot):
                raise Failed("the game's picture shows on VT 2")
        self.shell.run("chvt 1", timeout=20)
        back = self.until(lambda s: self.picture(s) == self.picture(before), 10)
        if not back:
            self.keep(self.look(), "vt1")
            raise Failed("back on VT 1 the board is not whole, or the mouse on VT 2 moved the pointer")
        self.passed("chvt 2 has the console's mode and nothing of the game, its mouse moves nothing; back on VT 1 the board is whole")

    def stop(self, before, start):
        answer = self.shell.run("stop")
        if answer[:2] != start[:2]:
            raise Failed("stopped by SIGSTOP: video and terminal modes %s, before %s" % (answer[:2], start[:2]))
        first = self.look()
        self.shell.run("banner")
        if not self.until(lambda s: s.data != first.data and not self.feltpixels(s), 5):
            self.keep(self.look(), "sigstop")
            raise Failed("stopped by SIGSTOP: the VT does not show text written to it")
        self.shell.run("cont")
        if not self.until(lambda s: self.picture(s) == self.picture(before), 10):
            self.keep(self.look(), "sigcont")
            raise Failed("continued after SIGSTOP: the board is not back whole")
        self.passed("SIGSTOP gives the console back, SIGCONT the board whole")

    def giveback(self, how, answer, start):
        """After the game ended: the modes as at boot, and the VT shows what is written to it."""
        qemuvm.given_back(how, answer, start)
        first = self.look()
        self.shell.run("banner")
        shown = self.until(lambda s: s.data != first.data and not self.feltpixels(s), 5)
        if not shown:
            self.keep(self.look(), "after-" + how)
            raise Failed("%s: the VT does not show text written to it" % how)
        self.passed("after %s: text readable, terminal and video modes as before" % how)

    def ends(self, start):
        for sig in ["HUP", "SEGV", "KILL"]:
            self.shell.run("start /game")
            if not self.until(self.board, 60):
                raise Failed("the board never showed for the %s run" % sig)
            self.giveback("SIG" + sig, self.shell.run("kill " + sig), start)
        self.shell.run("start /game")
        if not self.until(self.board, 60):
            raise Failed("the board never showed for the run whose watcher is killed")
        self.giveback("SIGKILL to the watcher", self.shell.run("killwatcher KILL"), start)
        self.shell.run("start /tmp")  # no sheet there
        self.giveback("the missing sheet", self.shell.run("wait"), start)


    def typed(self, text):
        """Keys on the VT, as if typed there."""
        names = {" ": "spc", "/": "slash", ".": "dot", "-": "minus", ";": "semicolon", "&": ("shift", "7"),
                 ">": ("shift", "dot"), "|": ("shift", "backslash"), "$": ("shift", "4"), "(": ("shift", "9"),
                 ")": ("shift", "0"), "\n": "ret"}
        for ch in text:
            key = names.get(ch, ch)
            keys = key if isinstance(key, tuple) else (key,)
            self.qmp.call("send-key", keys=[{"type": "qcode", "data": k} for k in keys])
            time.sleep(0.02)

    def loginshell(self, start):
        """A shell with job control on the VT starts the game; the watcher is killed outright.
        Once the game is gone the shell's line editor finds the terminal's modes as before: a
        command it runs next sees them."""
        self.shell.run("loginshell")
        # The shell hears of the watcher's death as soon as the game does, and busybox's line
        # editor reads the modes as its prompt starts and puts those back for the command it
        # runs: read before the game has restored them, they would be the game's own. The game
        # cannot be quicker than its parent's death, so the shell goes on to its prompt only
        # once the game is gone (or after 5 s, leaving what the game left); bash, which puts
        # back the modes it had before a job that a signal ended, would hide a game that
        # restored nothing.
        self.typed("cd /game && ./quorvane; for i in $(seq 50); do pidof quorvane || break; sleep 0.1; done > /dev/null\n")
        if not self.until(self.board, 60):
            self.keep(self.look(), "loginshell")
            raise Failed("started from a shell on the VT, the board never showed")
        # At its prompt the shell's line editor has modes of its own: what counts is what it
        # puts back for the command.
        self.shell.run("killwatcher KILL")
        time.sleep(1.0)
        self.typed("stty -g > /tmp/seen\n")
        seen = self.shell.run("seen")
        if seen != start[1:2]:
            raise Failed("the watcher killed under a shell: its next command ran with modes %s, before %s"
                         % (" ".join(seen), start[1]))
        self.passed("the watcher killed under a shell on the VT: the shell's next command has the modes from before")

    def stranger(self, start):
        """A user in neither group: each refusal said once, no fallback claimed, all given back."""
        answer = self.shell.run("stranger", timeout=60)
        if len(answer) < 5:
            raise Failed("a user in no group: no answer of the game (%s)" % " ".join(answer))
        fb, card, instead = answer[:3]
        if fb != "1" or card != "1":
            raise Failed("a user in no group: the framebuffer's or the card's refusal was not told once "
                         "(%s, %s)" % (fb, card))
        if instead != "0":
            raise Failed("a user in no group: a note says the picture went through the framebuffer")
        self.giveback("a user in no group", answer[3:], start)


def boot(name, display, mods, bits, qemu, image, version, game, sheet, ref, work):
    try:
        initrd = qemuvm.initramfs(work, game, sheet, version, mods,
                                  qemuvm.init(mods, qemuvm.FRAMEBUFFER_AND_MOUSE, SHELL), files=FILES,
                                  name="initrd-" + mods[0])
        vm = qemuvm.Vm(qemu, work, image, initrd, "console=tty0 console=ttyS0 panic=-1 quiet", ["-vga", display],
                       log=False, control="serial", shell=True, name=name)
    except qemuvm.Skipped as e:
        skip(str(e))
    with vm:
        check = Check(name, bits, ref, vm)
        start = vm.shell.answer(60)[1:]
        shot = check.dealt()
        check.text(shot)
        check.switch(shot, start)
        check.stop(shot, start)
        check.giveback("SIGTERM", vm.shell.run("kill TERM"), start)
        check.ends(start)
        if name == "bochs":
            check.stranger(start)
        check.loginshell(start)  # last: the shell stays on the VT
        return check.ok, vm.elapsed()


def main():
    game, reference, sheet = qemuvm.arguments(__doc__)
    qemu, image, version = qemuvm.pc()
    with tempfile.TemporaryDirectory() as work:
        ref, _ = qemuvm.references(reference, sheet, work)
        failed = False
        for name, display, mods, bits in DISPLAYS:
            try:
                ok, took = boot(name, display, mods, bits, qemu, image, version, game, sheet, ref, work)
                for line in ok:
                    print("ok   %s: %s" % (name, line))
                print("     %s: %.0f s" % (name, took), flush=True)
            except Failed as e:
                print("FAIL %s: %s" % (name, e), flush=True)
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
