#include "nat/host/shadow/shadow.h"

#include "nat/host/frame.h"
#include "nat/host/lowmem.h"


#include <algorithm>
#include <cstring>

namespace nat {

shadowed::shadowed(host& inner, bool a) : relay(inner), presenter(1), always(a) {}

shadowed::~shadowed() {
    unmapdevice();
    if (frame) lowunmap(frame, framesize);
}

// ---- deciding ----

bool shadowed::took(int fd, const fb_var_screeninfo& w, const fb_var_screeninfo& got, int answer) {
    bool own = seen && w.xres == console.xres && w.yres == console.yres && w.bits_per_pixel == console.bits_per_pixel;
    if (always && !own) return false;
    if (got.bits_per_pixel != w.bits_per_pixel || got.xres != w.xres || got.yres != w.yres) return false;
    if (got.xres_virtual >= w.xres_virtual && got.yres_virtual >= w.yres_virtual) return true;
    // The console's own mode is what the device shows natively, as the runtime drew it at
    // start-up; a second page it silently leaves out is no reason to keep a picture of it, as
    // long as its memory holds both pages for the mapping. A DRM console refuses the two pages
    // outright instead, and a fixed one (EFI) has memory for one page only: then the shadow
    // keeps them, so that leaving the game does not report a failed switch or mapping.
    if (answer != 0 || !own) return false;
    fb_fix_screeninfo fix{};
    if (in.fbgetfix(fd, fix) != 0) return true;
    std::uint64_t pages = std::uint64_t(got.xres) * got.yres * 2 * (got.bits_per_pixel / 8);
    return fix.smem_len >= pages;
}

bool shadowed::start(int fd, const fb_var_screeninfo& w, const fb_var_screeninfo& got) {
    if (!w.xres || !w.yres || w.xres_virtual < w.xres || w.yres_virtual < w.yres) return false;
    if (!got.xres || !got.yres || !convertible(w.bits_per_pixel, got.bits_per_pixel)) return false;
    fb_fix_screeninfo fix{};
    if (in.fbgetfix(fd, fix) != 0) return false;
    unsigned line = fix.line_length ? fix.line_length : got.xres_virtual * (got.bits_per_pixel / 8);
    if (line < got.xres * (got.bits_per_pixel / 8)) return false;
    unmapdevice();
    // The mapping outlives the handle it was made through, which the runtime closes at its
    // next switch.
    std::size_t len = std::size_t(line) * (std::size_t(got.yoffset) + got.yres);
    void* m = in.fbmap(fd, len);
    if (!m) return false;
    dev = {static_cast<std::uint8_t*>(m), len, got.xres, got.yres, got.bits_per_pixel, line, got.yoffset};
    // Around a smaller picture the console's own text would otherwise stay. A request of the
    // same size while the shadow is on (the single page given back at exit) keeps the screen:
    // an error report the console has just written over it must stay readable.
    if (!on || w.xres != want.xres || w.yres != want.yres) std::memset(dev.mem, 0, len);
    want = w;
    page = xpan = 0;
    on = true;
    invalidate();
    return true;
}

void shadowed::stop() {
    unmapdevice();
    on = false;
}

void shadowed::unmapdevice() {
    if (dev.mem) in.fbunmap(dev.mem, dev.len);
    dev = {};
}

std::size_t shadowed::linelen() const { return std::size_t(want.xres_virtual) * (want.bits_per_pixel / 8); }

std::size_t shadowed::framelen() const { return linelen() * want.yres_virtual; }

// ---- presenting ----

bool shadowed::visible(frameview& f) const {
    if (!on || paused || !frame || !dev.mem) return false;
    std::size_t line = linelen(), bytes = want.bits_per_pixel / 8;
    std::size_t first = line * page + bytes * xpan, n = line * (want.yres - 1) + bytes * want.xres;
    if (first + n > framesize) return false;
    f = frameview{frame + bytes * xpan, want.xres, want.yres, want.bits_per_pixel, static_cast<unsigned>(line),
                  page, red, green, blue};
    return true;
}

bool shadowed::present() {
    frameview f{};
    if (!visible(f) || !look(f)) return false;
    framedest d{dev.mem + std::size_t(dev.yoffset) * dev.linelength, dev.width, dev.height, dev.bits,
                dev.linelength};
    convert(f, d, rows(0));
    written(0);
    return true;
}

// ---- framebuffer ----


int shadowed::fbgetvar(int fd, fb_var_screeninfo& v) {
    if (!on) {
        int r = in.fbgetvar(fd, v);
        if (r == 0 && !seen) {
            console = v;
            seen = true;
        }
        return r;
    }
    fb_var_screeninfo real{};
    int r = in.fbgetvar(fd, real);  // a bad handle stays a bad handle
    if (r != 0) return r;
    v = want;
    v.xoffset = xpan;
    v.yoffset = page;
    return 0;
}

int shadowed::fbputvar(int fd, fb_var_screeninfo& v) {
    fb_var_screeninfo w = v;
    int r = in.fbputvar(fd, v);
    // Devices answer 0 and keep their own mode: only reading back tells what they took.
    fb_var_screeninfo got{};
    if (in.fbgetvar(fd, got) != 0 || took(fd, w, got, r) || !start(fd, w, got)) {
        stop();
        return r;
    }
    v = w;
    return 0;
}

int shadowed::fbgetfix(int fd, fb_fix_screeninfo& f) {
    int r = in.fbgetfix(fd, f);
    if (!on || r != 0) return r;
    f.line_length = static_cast<std::uint32_t>(linelen());
    f.smem_len = static_cast<std::uint32_t>(framelen());
    f.visual = want.bits_per_pixel == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
    f.xpanstep = f.ypanstep = 1;
    return 0;
}

int shadowed::fbputcmap(int fd, const fb_cmap& c) {
    if (!on) return in.fbputcmap(fd, c);
    if (fd < 0 || std::uint64_t(c.start) + c.len > 256) return -1;
    std::copy(c.red, c.red + c.len, red + c.start);
    std::copy(c.green, c.green + c.len, green + c.start);
    std::copy(c.blue, c.blue + c.len, blue + c.start);
    invalidate();
    // An indexed device shows the frame's indices as they are, through its own map.
    if (dev.bits == 8) return in.fbputcmap(fd, c);
    return 0;
}

int shadowed::fbpan(int fd, const fb_var_screeninfo& v) {
    if (!on) return in.fbpan(fd, v);
    if (fd < 0 || std::uint64_t(v.yoffset) + want.yres > want.yres_virtual ||
        std::uint64_t(v.xoffset) + want.xres > want.xres_virtual)
        return -1;
    page = v.yoffset;
    xpan = v.xoffset;
    present();  // a page flip is the moment the player expects the new picture
    return 0;
}


int shadowed::fbvsync(int fd) {
    int r = in.fbvsync(fd);
    present();
    return r;
}

void* shadowed::fbmap(int fd, std::size_t len) {
    if (!on) return in.fbmap(fd, len);
    if (fd < 0) return nullptr;
    std::size_t need = std::max(len, framelen());
    if (frame && framesize >= need) {
        std::memset(frame, 0, framesize);
    } else {
        if (frame) lowunmap(frame, framesize);
        frame = static_cast<std::uint8_t*>(lowmap(need));
        framesize = frame ? need : 0;
    }
    invalidate();
    return frame;
}

void shadowed::fbunmap(void* p, std::size_t len) {
    if (!p || p != frame) {
        in.fbunmap(p, len);
        return;
    }
    lowunmap(frame, framesize);
    frame = nullptr;
    framesize = 0;
    forget();
}


// ---- mouse: a read is also a moment to present ----


int shadowed::miceread(int fd, std::uint8_t* buf, int n) {
    int r = in.miceread(fd, buf, n);
    if (on) pace(in.now());
    return r;
}

// ---- terminal ----


// ---- clock: every read is a moment to present ----

timeval shadowed::now() {
    timeval t = in.now();
    if (on) pace(t);
    return t;
}


// ---- sound ----



// ---- waiting: nothing is drawn while the game waits, so what it drew is shown first ----

int shadowed::idlewait(int micefd, int timeout_ms) {
    if (on && !paused) timeout_ms = beforewait(in.now(), timeout_ms);
    return in.idlewait(micefd, timeout_ms);
}

void shadowed::nap(int us) {
    if (on && !paused)
        napthrough(in, us);
    else
        in.nap(us);
}

}  // namespace nat
