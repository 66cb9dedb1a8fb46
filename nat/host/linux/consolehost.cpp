// The console session's side of the host requests it does not simply pass on: what the game
// made of the display is noted, so that it can be shown again; given back, the console's device
// is left alone; while another VT shows, the game's requests wait for its return. Then the safe
// point, where the signals' work is done.
#include "nat/host/linux/console.h"

#include <algorithm>
#include <cerrno>

namespace nat {

// ---- framebuffer ----

// Away, the game's mode is the one it last asked for: the device is the other VT's.
int console::fbgetvar(int fd, fb_var_screeninfo& v) {
    if (ours() && sig.away && game.havevar) {
        v = game.var;
        return 0;
    }
    return in.fbgetvar(fd, v);
}

// Given back, the device is the console's: the rest of the shutdown changes nothing on it.
// Away, a change is kept for the return, when it is put as a whole.
int console::fbputvar(int fd, fb_var_screeninfo& v) {
    if (refused()) return -1;
    int r = ours() && sig.away ? 0 : in.fbputvar(fd, v);
    if (r == 0 && ours()) {
        game.var = v;
        game.havevar = true;
        game.panned = false;
    }
    return r;
}

int console::fbputcmap(int fd, const fb_cmap& c) {
    if (refused()) return -1;
    int r = ours() && sig.away ? 0 : in.fbputcmap(fd, c);
    if (r == 0 && ours() && std::uint64_t(c.start) + c.len <= 256) {
        std::copy(c.red, c.red + c.len, game.red + c.start);
        std::copy(c.green, c.green + c.len, game.green + c.start);
        std::copy(c.blue, c.blue + c.len, game.blue + c.start);
        game.cmaplen = std::max(game.cmaplen, c.start + c.len);
    }
    return r;
}

int console::fbpan(int fd, const fb_var_screeninfo& v) {
    if (refused()) return -1;
    int r = ours() && sig.away ? 0 : in.fbpan(fd, v);
    if (r == 0 && ours()) {
        game.pan = v;
        game.panned = true;
    }
    return r;
}

int console::fbblank(int fd, int blank) {
    if (refused()) return -1;
    if (ours() && sig.away) return 0;
    return in.fbblank(fd, blank);
}

void* console::fbmap(int fd, std::size_t len) {
    void* p = in.fbmap(fd, len);
    if (!p || !sig.taken || !sig.saved.vt) return p;
    for (auto& m : maps) {
        if (m.p) continue;
        m = {p, len, false};
        // Made while the screen is another's, it must not show there.
        if ((sig.away || sig.givenback) && in.fbaside(p, len) == 0) m.aside = true;
        break;
    }
    return p;
}

void console::fbunmap(void* p, std::size_t len) {
    for (auto& m : maps)
        if (m.p == p) m = {};
    in.fbunmap(p, len);
}

// ---- mouse: away, the packets are another VT's ----

int console::miceread(int fd, std::uint8_t* buf, int n) {
    int r = in.miceread(fd, buf, n);
    return sig.away ? -1 : r;
}

// ---- terminal ----

int console::tcset(const termios& t) {
    int r = in.tcset(t);
    if (r == 0 && sig.taken && !sig.givenback) {
        game.tio = t;
        game.havetio = true;
    }
    return r;
}

// ---- the safe point ----

// A blocking request that a signal cut short is made again once its work is done: the line
// read from the terminal does not end there.
bool safepoint::again(long result) { return result < 0 && (s.due() || errno == EINTR); }

int safepoint::readbyte(std::uint8_t& c) {
    for (;;) {
        s.service();
        errno = 0;
        int r = in.readbyte(c);
        if (!again(r)) return r;
    }
}

int safepoint::writebyte(std::uint8_t c) {
    for (;;) {
        s.service();
        errno = 0;
        int r = in.writebyte(c);
        if (!again(r)) return r;
    }
}

// Handles 0, 1 and 2 are the terminal's; a file's requests are never cut short.
long safepoint::fileread(int fd, void* buf, std::size_t n) {
    for (;;) {
        s.service();
        errno = 0;
        long r = in.fileread(fd, buf, n);
        if (fd > 2 || !again(r)) return r;
    }
}

long safepoint::filewrite(int fd, const void* buf, std::size_t n) {
    for (;;) {
        s.service();
        errno = 0;
        long r = in.filewrite(fd, buf, n);
        if (fd > 2 || !again(r)) return r;
    }
}

int safepoint::idlewait(int micefd, int touchfd, int timeout_ms) {
    s.service();
    int r = in.idlewait(micefd, touchfd, timeout_ms);
    s.service();
    return r;
}

void safepoint::nap(int us) {
    s.service();
    in.nap(us);
    s.service();
}

}  // namespace nat
