// The console session's side of every host call: first what a signal left to do, then the
// call itself, noting what the game made of the display so that it can be shown again.
#include "nat/host/linux/console.h"

#include <algorithm>

namespace nat {

// ---- framebuffer ----

int console::fbopen() {
    service();
    return in.fbopen();
}

int console::fbgetvar(int fd, fb_var_screeninfo& v) {
    service();
    return in.fbgetvar(fd, v);
}

// Given back, the device is the console's: the rest of the shutdown changes nothing on it.
int console::fbputvar(int fd, fb_var_screeninfo& v) {
    service();
    if (taken && state.vt && givenback) return -1;
    int r = in.fbputvar(fd, v);
    if (r == 0 && ours()) {
        game.var = v;
        game.havevar = true;
        game.panned = false;
    }
    return r;
}

int console::fbgetfix(int fd, fb_fix_screeninfo& f) {
    service();
    return in.fbgetfix(fd, f);
}

int console::fbputcmap(int fd, const fb_cmap& c) {
    service();
    if (taken && state.vt && givenback) return -1;
    int r = in.fbputcmap(fd, c);
    if (r == 0 && ours() && std::uint64_t(c.start) + c.len <= 256) {
        std::copy(c.red, c.red + c.len, game.red + c.start);
        std::copy(c.green, c.green + c.len, game.green + c.start);
        std::copy(c.blue, c.blue + c.len, game.blue + c.start);
        game.cmaplen = std::max(game.cmaplen, c.start + c.len);
    }
    return r;
}

int console::fbpan(int fd, const fb_var_screeninfo& v) {
    service();
    if (taken && state.vt && givenback) return -1;
    int r = in.fbpan(fd, v);
    if (r == 0 && ours()) {
        game.pan = v;
        game.panned = true;
    }
    return r;
}

int console::fbblank(int fd, int blank) {
    service();
    if (taken && state.vt && givenback) return -1;
    return in.fbblank(fd, blank);
}

int console::fbvsync(int fd) {
    service();
    return in.fbvsync(fd);
}

void* console::fbmap(int fd, std::size_t len) {
    service();
    void* p = in.fbmap(fd, len);
    if (!p || !taken || !state.vt) return p;
    for (auto& m : maps) {
        if (m.p) continue;
        m = {p, len, false};
        // Made while the screen is another's, it must not show there.
        if ((gone || givenback) && in.fbaside(p, len) == 0) m.aside = true;
        break;
    }
    return p;
}

void console::fbunmap(void* p, std::size_t len) {
    service();
    for (auto& m : maps)
        if (m.p == p) m = {};
    in.fbunmap(p, len);
}

void console::fbclose(int fd) {
    service();
    in.fbclose(fd);
}

// ---- mouse: away, the packets are another VT's ----

int console::miceopen() {
    service();
    return in.miceopen();
}

int console::miceread(int fd, std::uint8_t* buf, int n) {
    service();
    int r = in.miceread(fd, buf, n);
    return gone ? -1 : r;
}

// ---- terminal: an interrupted request is made again once the signal's work is done ----

int console::tcget(termios& t) {
    service();
    return in.tcget(t);
}

int console::tcset(const termios& t) {
    service();
    int r = in.tcset(t);
    if (r == 0 && taken && !givenback) {
        game.tio = t;
        game.havetio = true;
    }
    return r;
}

int console::readbyte(std::uint8_t& c) {
    for (;;) {
        service();
        int r = in.readbyte(c);
        if (r >= 0 || !pending) return r;
    }
}

int console::waiting() {
    service();
    return in.waiting();
}

int console::insertbyte(std::uint8_t c) {
    service();
    return in.insertbyte(c);
}

int console::shiftstate(std::uint8_t& s) {
    service();
    return in.shiftstate(s);
}

int console::ledflags(std::uint8_t& f) {
    service();
    return in.ledflags(f);
}

int console::writebyte(std::uint8_t c) {
    for (;;) {
        service();
        int r = in.writebyte(c);
        if (r >= 0 || !pending) return r;
    }
}

// ---- files ----

int console::fileopen(const char* path) {
    service();
    return in.fileopen(path);
}

int console::filecreate(const char* path) {
    service();
    return in.filecreate(path);
}

long console::fileread(int fd, void* buf, std::size_t n) {
    service();
    return in.fileread(fd, buf, n);
}

long console::filewrite(int fd, const void* buf, std::size_t n) {
    service();
    return in.filewrite(fd, buf, n);
}

long console::fileseek(int fd, long offset) {
    service();
    return in.fileseek(fd, offset);
}

int console::fileclose(int fd) {
    service();
    return in.fileclose(fd);
}

int console::filesync(int fd) { return in.filesync(fd); }
int console::filerename(const char* from, const char* to) { return in.filerename(from, to); }
int console::folderopen(const char* path) { return in.folderopen(path); }
int console::foldermake(const char* path) { return in.foldermake(path); }
int console::filelock(int fd) { return in.filelock(fd); }
int console::fileerror() { return in.fileerror(); }

// ---- clock and waiting ----

timeval console::now() {
    service();
    return in.now();
}

void console::localtime(std::time_t t, std::tm& out) { in.localtime(t, out); }

int console::idlewait(int micefd, int timeout_ms) {
    service();
    int r = in.idlewait(micefd, timeout_ms);
    service();
    return r;
}

void console::nap(int us) {
    service();
    in.nap(us);
}

// ---- sound ----

void* console::pcmopen() {
    service();
    return in.pcmopen();
}

int console::pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) {
    service();
    return in.pcmsetparams(pcm, rate, latency_us);
}

long console::pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) {
    service();
    return in.pcmwrite(pcm, buf, frames);
}

void console::pcmclose(void* pcm) {
    service();
    in.pcmclose(pcm);
}

void console::startplayer(const char* name) {
    service();
    in.startplayer(name);
}

void console::onchildended(void (*handler)(int)) { in.onchildended(handler); }

// Called from the child-ended handler: nothing here may wait for the session's work.
int console::reapchild() { return in.reapchild(); }

}  // namespace nat
