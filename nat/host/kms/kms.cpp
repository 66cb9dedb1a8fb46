// The framebuffer requests answered from a frame of the KMS display's own; every other request
// passes to the fallback host.
#include "nat/host/kms/kms.h"

#include "nat/host/lowmem.h"


#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nat {

namespace {

constexpr std::uint64_t largest = 256ull << 20;    // the largest frame handed out

}  // namespace

bool displaynamed(const char* name, display& out) {
    struct named {
        const char* name;
        display d;
    };
    static constexpr named names[] = {
        {"", display::automatic}, {"kms", display::kms}, {"fbdev", display::fbdev}, {"shadow", display::shadow}};
    if (!name) name = "";
    for (const named& n : names)
        if (std::strcmp(n.name, name) == 0) {
            out = n.d;
            return true;
        }
    return false;
}

kmshost::kmshost(kmsdev& c, host& fallback, display d) : relay(fallback), presenter(2), card(c), choice(d) {}

kmshost::~kmshost() {
    if (on) {
        restore();
        // Where the console's CRTC was refused, the game's buffer is still on screen: taking it
        // away would turn the monitor off. Closing the card as its master instead lets the
        // kernel give the console its own picture back, and frees the buffers with it.
        if (!refused) {
            freebuffers();
            if (master) card.dropmaster();
        }
        card.close();
    }
    if (fb.mem) in.fbunmap(fb.mem, fb.len);
    if (fb.fd >= 0) in.fbclose(fb.fd);
    if (frame) lowunmap(frame, framesize);
}

// ---- the frame ----

// The console's own mode, as the runtime was told it at start: its size at 32 bits. The game's
// own 8-bit mode of the same size (a console at 800 x 600) is still the game's to show.
bool kmshost::consolesize(const fb_var_screeninfo& v) const {
    return console.modevalid && v.xres == console.mode.width && v.yres == console.mode.height &&
           v.bits_per_pixel == 32;
}

std::size_t kmshost::linelen() const { return std::size_t(want.xres_virtual) * (want.bits_per_pixel / 8); }

std::size_t kmshost::framelen() const { return linelen() * want.yres_virtual; }

// The visible page, when the frame holds it and there is a screen to show it on.
bool kmshost::visible(frameview& f) const {
    if (away || (mode < 0 && !fallen()) || !frame || !want.yres) return false;
    std::size_t line = linelen(), bytes = want.bits_per_pixel / 8;
    std::size_t first = line * page + bytes * xpan;
    std::size_t n = line * (want.yres - 1) + bytes * want.xres;
    if (first + n > framesize) return false;
    f = frameview{frame + bytes * xpan, want.xres, want.yres, want.bits_per_pixel, static_cast<unsigned>(line),
                  page, red, green, blue};
    return true;
}

bool kmshost::present() {
    frameview f{};
    if (!visible(f) || !look(f)) return false;
    if (fallen()) presentfallback();
    else presentcard();
    return true;
}

// ---- framebuffer ----

int kmshost::fbopen() {
    if (!tried) {
        tried = true;
        on = (choice == display::automatic || choice == display::kms) && take();
    }
    if (!on) {
        int fd = in.fbopen();
        // Refused there too, nothing went through the framebuffer: a note says only what happened.
        for (std::size_t at; fd < 0 && (at = said.find(instead)) != std::string::npos;) said.erase(at, instead.size());
        return fd;
    }
    return fdbase + opens++;
}

int kmshost::fbgetvar(int fd, fb_var_screeninfo& v) {
    if (!on) return in.fbgetvar(fd, v);
    if (!valid(fd)) return -1;
    v = want;
    v.xoffset = xpan;
    v.yoffset = page;
    return 0;
}

int kmshost::fbputvar(int fd, fb_var_screeninfo& v) {
    if (!on) return in.fbputvar(fd, v);
    unsigned bits = v.bits_per_pixel;
    if (!valid(fd) || (bits != 8 && bits != 16 && bits != 32) || !v.xres || !v.yres || v.xres_virtual < v.xres ||
        v.yres_virtual < v.yres || std::uint64_t(v.xres_virtual) * v.yres_virtual * (bits / 8) > largest)
        return -1;
    // A mode already asked for needs no new one (the single page given back at exit); before
    // the game's first, the size the runtime was told at start is no picture of the game's.
    bool same = v.xres == want.xres && v.yres == want.yres && bits == want.bits_per_pixel && asked;
    fb_var_screeninfo w = v;
    w.xoffset = w.yoffset = 0;
    if (bits == 8) {
        w.red = w.green = w.blue = fb_bitfield{0, 8, 0};
    } else if (bits == 16) {
        w.red = {11, 5, 0};
        w.green = {5, 6, 0};
        w.blue = {0, 5, 0};
    } else {
        w.red = {16, 8, 0};
        w.green = {8, 8, 0};
        w.blue = {0, 8, 0};
    }
    w.transp = {0, 0, 0};
    want = w;
    page = xpan = 0;
    invalidate();
    // The single page given back at exit keeps the mode and the picture: a report written
    // over it must not be wiped.
    if (consolesize(w)) {
        restore();
    } else if (!same && !fallen() && !setmode(pickmode(w.xres, w.yres))) {
        fallback();
        note(card.path() + " refused the game's mode" +
             (fallen() ? "; the picture went through the framebuffer instead" : ""));
    }
    if (!consolesize(w)) asked = true;
    v = want;
    return 0;
}

int kmshost::fbgetfix(int fd, fb_fix_screeninfo& f) {
    if (!on) return in.fbgetfix(fd, f);
    if (!valid(fd)) return -1;
    f = fb_fix_screeninfo{};
    std::strncpy(f.id, "kms", sizeof f.id - 1);
    f.smem_len = static_cast<std::uint32_t>(framelen());
    f.type = FB_TYPE_PACKED_PIXELS;
    f.visual = want.bits_per_pixel == 8 ? FB_VISUAL_PSEUDOCOLOR : FB_VISUAL_TRUECOLOR;
    f.xpanstep = f.ypanstep = 1;
    f.line_length = static_cast<std::uint32_t>(linelen());
    return 0;
}

int kmshost::fbputcmap(int fd, const fb_cmap& c) {
    if (!on) return in.fbputcmap(fd, c);
    if (!valid(fd) || std::uint64_t(c.start) + c.len > 256 || !c.red || !c.green || !c.blue) return -1;
    std::copy(c.red, c.red + c.len, red + c.start);
    std::copy(c.green, c.green + c.len, green + c.start);
    std::copy(c.blue, c.blue + c.len, blue + c.start);
    invalidate();
    // An indexed framebuffer fallen back on shows the frame's indices through its own map.
    if (fallen() && fb.bits == 8) in.fbputcmap(fb.fd, c);
    return 0;
}

int kmshost::fbpan(int fd, const fb_var_screeninfo& v) {
    if (!on) return in.fbpan(fd, v);
    if (!valid(fd) || std::uint64_t(v.yoffset) + want.yres > want.yres_virtual ||
        std::uint64_t(v.xoffset) + want.xres > want.xres_virtual)
        return -1;
    page = v.yoffset;
    xpan = v.xoffset;
    present();  // a page flip is the moment the player expects the new picture
    return 0;
}

int kmshost::fbblank(int fd, int blank) {
    if (!on) return in.fbblank(fd, blank);
    return valid(fd) ? 0 : -1;
}

// The picture goes out now and the call returns at the next frame: at the flip's completion
// where the card paces its flips, else at the next tick of a 60 Hz timer of our own.
int kmshost::fbvsync(int fd) {
    if (!on) return in.fbvsync(fd);
    if (!valid(fd)) return -1;
    present();
    if (paced && flips && mode >= 0 && !away && !fallen()) {
        if (!pending) {
            int r = card.pageflip(out.crtc, buf[front].fb);
            if (r == 0) pending = true;
            else if (r != -EBUSY) lost(r);
        }
        // Without a flip in flight there is no blank to wait for: the timer paces instead.
        if (pending && finishflip(100000)) return 0;
    }
    sleeptick();
    return 0;
}

void* kmshost::fbmap(int fd, std::size_t len) {
    if (!on) return in.fbmap(fd, len);
    if (!valid(fd)) return nullptr;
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

void kmshost::fbunmap(void* p, std::size_t len) {
    if (!p || p != frame) {
        if (!on) in.fbunmap(p, len);
        return;
    }
    lowunmap(frame, framesize);
    frame = nullptr;
    framesize = 0;
    forget();
}

void kmshost::fbclose(int fd) {
    if (!on) in.fbclose(fd);
}

// ---- mouse: a read is also a moment to present ----


int kmshost::miceread(int fd, std::uint8_t* b, int n) {
    int r = in.miceread(fd, b, n);
    if (on) pace(in.now());
    return r;
}

// ---- terminal ----


// ---- files ----


// ---- clock: every read is a moment to present ----

timeval kmshost::now() {
    timeval t = in.now();
    if (on) pace(t);
    return t;
}


// What was drawn before a pause shows during it.
void kmshost::delay(std::int32_t us) {
    if (on) pace(in.now());
    in.delay(us);
}

// ---- sound ----


// ---- waiting: nothing is drawn while the game waits, so what it drew is shown first ----

int kmshost::idlewait(int micefd, int timeout_ms) {
    if (on) timeout_ms = beforewait(in.now(), timeout_ms);
    return in.idlewait(micefd, timeout_ms);
}

void kmshost::nap(int us) {
    if (on)
        napthrough(in, us);
    else
        in.nap(us);
}


// The runtime is about to write for the user: the console's own picture goes up first.
void kmshost::giveback() {
    restore();
    in.giveback();
}

// ---- the console's requests, for whoever stands above ----

int kmshost::fbgetcmap(int fd, fb_cmap& c) {
    if (!on) return in.fbgetcmap(fd, c);
    if (!valid(fd) || std::uint64_t(c.start) + c.len > 256 || !c.red || !c.green || !c.blue) return -1;
    std::copy(red + c.start, red + c.start + c.len, c.red);
    std::copy(green + c.start, green + c.start + c.len, c.green);
    std::copy(blue + c.start, blue + c.start + c.len, c.blue);
    return 0;
}

}  // namespace nat
