// The framebuffer requests answered from a frame of the KMS display's own; every other request
// passes to the fallback host.
#include "nat/host/kms/kms.h"

#include "nat/host/lowmem.h"


#include <algorithm>
#include <cstring>

namespace nat {

namespace {

constexpr std::uint64_t interval = 16667;          // microseconds between presents: 60 a second
constexpr std::uint64_t largest = 256ull << 20;    // the largest frame handed out

std::uint64_t micros(const timeval& t) { return std::uint64_t(t.tv_sec) * 1000000 + std::uint64_t(t.tv_usec); }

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

kmshost::kmshost(kmsdev& c, host& fallback, display d) : relay(fallback), card(c), choice(d) {}

kmshost::~kmshost() {
    if (on) {
        restore();
        freebuffers();
        card.dropmaster();
        card.close();
    }
    if (fb.mem) in.fbunmap(fb.mem, fb.len);
    if (fb.fd >= 0) in.fbclose(fb.fd);
    if (frame) lowunmap(frame, framesize);
}

// ---- the frame ----

bool kmshost::consolesize(const fb_var_screeninfo& v) const {
    return console.modevalid && v.xres == console.mode.width && v.yres == console.mode.height;
}

std::size_t kmshost::linelen() const { return std::size_t(want.xres_virtual) * (want.bits_per_pixel / 8); }

std::size_t kmshost::framelen() const { return linelen() * want.yres_virtual; }

// The visible page: its first byte and how many bytes from there it spans; nullptr when the
// frame does not hold it.
const std::uint8_t* kmshost::visible(std::size_t& n) const {
    std::size_t line = linelen(), bytes = want.bits_per_pixel / 8;
    std::size_t first = line * page + bytes * xpan;
    n = line * (want.yres - 1) + bytes * want.xres;
    if (!frame || !want.yres || first + n > framesize) return nullptr;
    return frame + first;
}

void kmshost::pace(const timeval& t) {
    std::uint64_t us = micros(t);
    if (us - last < interval && us >= last) return;
    last = us;
    present();
}

void kmshost::present() {
    if (away) return;
    std::size_t n = 0;
    const std::uint8_t* v = visible(n);
    if (!v || (mode < 0 && !fallen())) return;
    // An idle game reads the clock all the time; comparing is far cheaper than converting.
    if (!changed && shown.size() == n && std::memcmp(shown.data(), v, n) == 0) return;
    if (fallen()) presentfallback();
    else presentcard();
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
    bool same = v.xres == want.xres && v.yres == want.yres;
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
    changed = true;
    // The single page given back at exit keeps the mode and the picture: a report written
    // over it must not be wiped.
    if (!same) {
        if (consolesize(w)) restore();
        else if (!fallen() && !setmode(pickmode(w.xres, w.yres))) fallback();
    }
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
    changed = true;
    return 0;
}

int kmshost::fbpan(int fd, const fb_var_screeninfo& v) {
    if (!on) return in.fbpan(fd, v);
    if (!valid(fd) || std::uint64_t(v.yoffset) + want.yres > want.yres_virtual ||
        std::uint64_t(v.xoffset) + want.xres > want.xres_virtual)
        return -1;
    page = v.yoffset;
    xpan = v.xoffset;
    changed = true;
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
    if (paced && mode >= 0 && !away && !fallen()) {
        if (!pending && flips && card.pageflip(out.crtc, buf[front].fb) == 0) pending = true;
        finishflip(100000);
    } else {
        sleeptick();
    }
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
    changed = true;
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
    shown.clear();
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
    if (on) {
        std::uint64_t us = micros(in.now());
        if (us - last >= interval || us < last) {
            last = us;
            present();
        } else {
            // Presented a moment ago: wake in time for the next, which shows what came after.
            int due = static_cast<int>((last + interval - us + 999) / 1000);
            timeout_ms = std::min(timeout_ms, due);
        }
    }
    return in.idlewait(micefd, timeout_ms);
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
