// The KMS display's side of the card: taking it, choosing and setting the mode, flipping the
// picture out at the right pace, giving the console back, and the framebuffer to fall back to
// when the card is lost.
#include "nat/host/frame.h"
#include "nat/host/kms/kms.h"

#include <cerrno>
#include <cstring>

namespace nat {

namespace {

constexpr std::uint64_t interval = 16667;  // one frame of the 60 Hz timer, microseconds
// Two flips in a row that complete faster than this were not waiting for a vertical blank.
constexpr std::uint64_t unpaced = 8000;

std::uint64_t micros(const timeval& t) { return std::uint64_t(t.tv_sec) * 1000000 + std::uint64_t(t.tv_usec); }

std::string size(std::uint32_t w, std::uint32_t h) { return std::to_string(w) + "x" + std::to_string(h); }

}  // namespace

void kmshost::note(const std::string& line) {
    std::string l = "quorvane: " + line + "\n";
    if (said.find(l) == std::string::npos) said += l;
}

// ---- taking the card ----

kmsdev& showingcard(const std::vector<kmsdev*>& cards) {
    for (kmsdev* c : cards) {
        if (c->open() != 0) continue;
        kmsoutput o;
        bool shows = c->output(o) == 0 && !o.modes.empty();
        c->close();
        if (shows) return *c;
    }
    return *cards.front();
}


bool kmshost::take() {
    int r = card.open();
    if (r != 0) {
        // A missing card is an ordinary fbdev console; one that is there but closed to us is
        // worth a word, since the fix is the user's.
        if (r == -EACCES || r == -EPERM)
            note(card.path() + " could not be opened: " + std::strerror(-r) +
                 instead + ". Add yourself to the " + card.group() +
                 " group (sudo adduser \"$USER\" " + card.group() + ") and log in again.");
        else if (choice == display::kms)
            note(card.path() + " could not be opened: " + std::strerror(-r) + instead + ".");
        return false;
    }
    const char* why = nullptr;
    if (card.output(out) != 0 || out.modes.empty()) why = "has no connected monitor";
    else if (card.setmaster() != 0) why = "is in use by another program";
    else if (card.getcrtc(out.crtc, console) != 0) why = "did not tell what it shows";
    if (why) {
        note(card.path() + " " + why + instead + ".");
        card.close();
        return false;
    }
    // Until the first mode switch the runtime is answered with the console's own mode.
    const kmsmode& m = console.modevalid ? console.mode : out.modes[std::size_t(pickmode(0, 0))];
    want = fb_var_screeninfo{};
    want.xres = want.xres_virtual = m.width;
    want.yres = want.yres_virtual = m.height;
    want.bits_per_pixel = 32;
    want.red = {16, 8, 0};
    want.green = {8, 8, 0};
    want.blue = {0, 8, 0};
    want.pixclock = m.refresh ? static_cast<std::uint32_t>(1000000000000ull / (std::uint64_t(m.width) * m.height * m.refresh)) : 0;
    return true;
}

// The mode of exactly width x height nearest to 60 Hz; else the smallest that holds it; else the
// largest there is (the picture's top left shows). 0 x 0 asks for the monitor's native mode.
int kmshost::pickmode(std::uint32_t w, std::uint32_t h) const {
    int best = -1;
    auto hz = [](const kmsmode& m) { return m.refresh > 60 ? m.refresh - 60 : 60 - m.refresh; };
    auto area = [](const kmsmode& m) { return std::uint64_t(m.width) * m.height; };
    auto better = [&](const kmsmode& a, const kmsmode& b) {
        bool fa = a.width >= w && a.height >= h, fb = b.width >= w && b.height >= h;
        if (w == 0 && h == 0 && a.preferred != b.preferred) return a.preferred;
        bool ea = a.width == w && a.height == h, eb = b.width == w && b.height == h;
        if (ea != eb) return ea;
        if (fa != fb) return fa;
        if (area(a) != area(b)) return fa ? area(a) < area(b) : area(a) > area(b);
        return hz(a) < hz(b);
    };
    for (std::size_t i = 0; i < out.modes.size(); i++)
        if (best < 0 || better(out.modes[i], out.modes[std::size_t(best)])) best = static_cast<int>(i);
    return best;
}

// ---- the mode and its buffers ----

void kmshost::freebuffers() {
    for (kmsbuffer& b : buf) {
        if (b.mem) card.unmapdumb(b);
        if (b.fb) card.rmfb(b);
        if (b.handle) card.destroydumb(b);
        b = kmsbuffer{};
    }
}

bool kmshost::setmode(int index) {
    if (index < 0) return false;
    if (index == mode) return true;
    const kmsmode& m = out.modes[std::size_t(index)];
    if (buf[0].width != m.width || buf[0].height != m.height) {
        // The buffer on screen is still the old mode's; the console's own goes up first, since
        // taking away a framebuffer that is shown turns the CRTC off.
        restore();
        freebuffers();
        for (kmsbuffer& b : buf)
            if (card.createdumb(m.width, m.height, b) != 0 || card.addfb(b) != 0 || card.mapdumb(b) != 0) {
                freebuffers();
                return false;
            }
    }
    for (kmsbuffer& b : buf) std::memset(b.mem, 0, b.size);
    mode = index;
    if (!showmode()) {
        mode = -1;
        return false;
    }
    const kmsmode& asked = m;
    if (asked.width != want.xres || asked.height != want.yres)
        note("the monitor has no " + size(want.xres, want.yres) + " mode; the game was shown in " +
             size(asked.width, asked.height) + ", centred");
    calibrate();
    return true;
}

// Sets the CRTC to the mode with the buffer in front; also the way back after a VT switch.
bool kmshost::showmode() {
    kmscrtc c;
    c.crtc = out.crtc;
    c.fb = buf[front].fb;
    c.modevalid = true;
    c.mode = out.modes[std::size_t(mode)];
    if (card.setcrtc(c, out.connector) != 0) return false;
    pending = false;
    card.dirtyfb(c.fb);
    changed = true;
    return true;
}

// Two flips in a row show whether the card waits for a vertical blank; where it does not (or
// cannot flip at all) the vertical sync becomes a timer of our own.
void kmshost::calibrate() {
    std::uint64_t t0 = micros(in.now());
    tickbase = t0;
    for (int i = 0; i < 2 && flips; i++) {
        int other = 1 - front;
        if (card.pageflip(out.crtc, buf[other].fb) != 0) {
            flips = false;
            break;
        }
        pending = true;
        front = other;
        if (!finishflip(100000)) flips = false;
    }
    paced = flips && micros(in.now()) - t0 >= unpaced;
}

// Waits for the pending flip's event; true once no flip is pending.
bool kmshost::finishflip(long timeout_us) {
    if (!pending) return true;
    std::uint64_t end = micros(in.now()) + std::uint64_t(timeout_us);
    for (;;) {
        std::uint64_t t = micros(in.now());
        long left = t < end ? long(end - t) : 0;
        int r = card.waitflip(left);
        if (r == 1 || r < 0) {
            // A card that fails to report has nothing more to report.
            pending = false;
            return true;
        }
        if (left == 0) return false;
    }
}

// Returns at the next tick of the frame timer; a flip event that arrives meanwhile is taken.
void kmshost::sleeptick() {
    std::uint64_t t = micros(in.now());
    if (t < tickbase) tickbase = t;
    std::uint64_t next = tickbase + ((t - tickbase) / interval + 1) * interval;
    while (t < next) {
        int r = card.waitflip(long(next - t));
        if (r == 1) pending = false;
        else if (r < 0) break;
        t = micros(in.now());
    }
}

// The visible page converted into the buffer behind and flipped to the front; a card that
// does not flip gets the front buffer redrawn and marked dirty.
void kmshost::presentcard() {
    if (flips && !finishflip(0)) return;  // the back buffer is still on screen; try again soon
    std::size_t n = 0;
    const std::uint8_t* v = visible(n);
    int target = flips ? 1 - front : front;
    kmsbuffer& b = buf[target];
    std::size_t bytes = want.bits_per_pixel / 8;
    frameview f{frame + bytes * xpan, want.xres, want.yres, want.bits_per_pixel, static_cast<unsigned>(linelen()),
                page, red, green, blue};
    convert(f, framedest{b.mem, b.width, b.height, 32, b.pitch});
    if (flips) {
        int r = card.pageflip(out.crtc, b.fb);
        if (r == -EBUSY) return;
        if (r == 0) {
            pending = true;
            front = target;
        } else {
            flips = false;
            convert(f, framedest{buf[front].mem, buf[front].width, buf[front].height, 32, buf[front].pitch});
            card.dirtyfb(buf[front].fb);
        }
    } else {
        card.dirtyfb(b.fb);
    }
    shown.assign(v, v + n);
    changed = false;
}

// ---- the console's side ----

void kmshost::restore() {
    if (!on || mode < 0 || away) return;
    mode = -1;
    pending = false;
    card.setcrtc(console, out.connector);
}

// The console's own CRTC goes up before master is given away: a stop (which gives the console
// back without a switch) shows the console's text at once, and the mode the game had stays
// noted for its return.
void kmshost::release() {
    if (!on || away) return;
    finishflip(50000);
    if (!fallen()) {
        int had = mode;
        restore();
        mode = had;
        card.dropmaster();
    }
    away = true;
}

void kmshost::acquire() {
    if (!on || !away) return;
    away = false;
    changed = true;
    if (fallen()) {
        present();
        return;
    }
    int r = card.setmaster();
    if (r == 0 && (mode < 0 || showmode())) {
        present();
        return;
    }
    note(card.path() + (r != 0 ? " was taken by another program while the game was away"
                               : " refused the game's mode on its return") +
         "; the rest was shown through the framebuffer");
    fallback();
    present();
}

// The card is lost (or refused the mode): the picture goes, converted and centred, onto the
// framebuffer of the fallback host, which the kernel gives back to the console's own mode.
void kmshost::fallback() {
    if (fallen()) return;
    mode = -1;
    pending = false;
    fb.fd = in.fbopen();
    fb_var_screeninfo v{};
    fb_fix_screeninfo f{};
    if (fb.fd < 0 || in.fbgetvar(fb.fd, v) != 0 || in.fbgetfix(fb.fd, f) != 0 ||
        !convertible(want.bits_per_pixel, v.bits_per_pixel) || f.line_length < v.xres * (v.bits_per_pixel / 8)) {
        if (fb.fd >= 0) in.fbclose(fb.fd);
        fb.fd = -1;
        return;
    }
    std::size_t len = std::size_t(f.line_length) * (std::size_t(v.yoffset) + v.yres);
    void* m = in.fbmap(fb.fd, len);
    if (!m) {
        in.fbclose(fb.fd);
        fb.fd = -1;
        return;
    }
    fb.mem = static_cast<std::uint8_t*>(m);
    fb.len = len;
    fb.width = v.xres;
    fb.height = v.yres;
    fb.bits = v.bits_per_pixel;
    fb.linelength = f.line_length;
    fb.yoffset = v.yoffset;
    std::memset(fb.mem, 0, len);  // around a smaller picture the console's text would stay
    changed = true;
}

void kmshost::presentfallback() {
    std::size_t n = 0;
    const std::uint8_t* v = visible(n);
    std::size_t bytes = want.bits_per_pixel / 8;
    frameview f{frame + bytes * xpan, want.xres, want.yres, want.bits_per_pixel, static_cast<unsigned>(linelen()),
                page, red, green, blue};
    convert(f, framedest{fb.mem + std::size_t(fb.yoffset) * fb.linelength, fb.width, fb.height, fb.bits, fb.linelength});
    shown.assign(v, v + n);
    changed = false;
}

}  // namespace nat
