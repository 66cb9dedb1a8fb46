// The KMS display's side of the card: taking it, choosing and setting the mode, flipping the
// picture out at the right pace, giving the console back, and the framebuffer to fall back to
// when the card is lost.
#include "nat/host/frame.h"
#include "nat/host/kms/kms.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nat {

namespace {

// Two flips in a row that complete faster than this were not waiting for a vertical blank.
constexpr std::uint64_t unpaced = 8000;
// How long a flip in flight is waited for before the CRTC is set under it.
constexpr long settling = 50000;

// A card unplugged answers every request so; a poll of it reports an error.
bool goneerror(int r) { return r == -ENODEV || r == -EIO; }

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
    bool monitor = card.output(out) == 0;
    // A mode of no size (a broken EDID) can neither be set nor hold a picture.
    out.modes.erase(std::remove_if(out.modes.begin(), out.modes.end(),
                                   [](const kmsmode& m) { return m.width == 0 || m.height == 0; }),
                    out.modes.end());
    if (!monitor || out.modes.empty()) why = "has no connected monitor";
    else if (card.dumbcap() <= 0) why = "has no buffers the game can draw into";
    else if (card.setmaster() != 0) why = "is in use by another program";
    else if (card.getcrtc(out.crtc, console) != 0) why = "did not tell what it shows";
    if (why) {
        note(card.path() + " " + why + instead + ".");
        card.close();
        return false;
    }
    master = true;
    // Until the first mode switch the runtime is answered with the console's own mode.
    bool sized = console.modevalid && console.mode.width && console.mode.height;
    const kmsmode& m = sized ? console.mode : out.modes[std::size_t(pickmode(0, 0))];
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
// largest there is (the picture's top left shows). 0 x 0 asks for the monitor's native mode:
// the preferred one, else the largest.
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
        bool smaller = fa && (w || h);
        if (area(a) != area(b)) return smaller ? area(a) < area(b) : area(a) > area(b);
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
    for (kmsbuffer& b : buf)
        if (b.mem) std::memset(b.mem, 0, b.size);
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
    settle();
    int r = card.setcrtc(c, out.connector);
    if (r != 0) {
        if (goneerror(r)) gone = true;
        return false;
    }
    refused = false;
    card.dirtyfb(c.fb);
    invalidate();
    return true;
}

// Two flips in a row show whether the card waits for a vertical blank; where it does not (or
// cannot flip at all) the vertical sync becomes a timer of our own. A VT release serviced
// while they are timed (in a clock read) proves nothing about the card: the flips are timed
// again on return.
void kmshost::calibrate() {
    calibrated = false;
    std::uint64_t t0 = micros(in.now());
    tickbase = t0;
    bool can = flips;
    for (int i = 0; i < 2 && can && !away; i++) {
        int other = 1 - front;
        int r = card.pageflip(out.crtc, buf[other].fb);
        if (r != 0) {
            if (goneerror(r)) return lost(r);
            can = false;
            break;
        }
        pending = true;
        front = other;
        if (!finishflip(100000) && !away) can = false;
    }
    if (away) return;
    flips = can;
    paced = flips && micros(in.now()) - t0 >= unpaced;
    calibrated = !away;
}

// Waits for the pending flip's event; true once no flip is pending.
bool kmshost::finishflip(long timeout_us) {
    std::uint64_t end = micros(in.now()) + std::uint64_t(timeout_us);
    while (pending) {
        std::uint64_t t = micros(in.now());
        if (!pending) break;  // taken by a release serviced in that read
        long left = t < end ? long(end - t) : 0;
        int r = card.waitflip(left);
        if (r == 1 || r < 0) {
            // A card that fails to report has nothing more to report.
            pending = false;
            if (r < 0) lost(r);
            break;
        }
        if (left == 0) return false;
    }
    return true;
}

// Before the CRTC is set, a flip in flight ends (as careful programs do: a SetCrtc under a
// pending flip is refused by some drivers and races its event on others). Only the card's
// own requests, so that the restore may run in a signal handler.
void kmshost::settle() {
    if (!pending) return;
    card.waitflip(settling);
    pending = false;
}

// Returns at the next tick of the frame timer; a flip event that arrives meanwhile is taken.
// A card that cannot be waited on (gone) still paces: the host sleeps the rest.
void kmshost::sleeptick() {
    std::uint64_t t = micros(in.now());
    if (t < tickbase) tickbase = t;
    std::uint64_t next = tickbase + ((t - tickbase) / presenter::interval + 1) * presenter::interval;
    while (t < next) {
        int r = gone ? -ENODEV : card.waitflip(long(next - t));
        if (r == 1) {
            pending = false;
        } else if (r < 0) {
            if (!gone) lost(r);
            in.nap(static_cast<int>(next - t));
        }
        t = micros(in.now());
    }
}

// The card went away (a display unplugged): no flip will come again. The picture goes on
// through the framebuffer where there is one, and the pace stays the timer's.
void kmshost::lost(int error) {
    if (gone || !goneerror(error)) return;
    gone = true;
    pending = false;
    flips = paced = false;
    fallback();
    note(card.path() + " went away while the game was shown; the rest was " +
         (fallen() ? "shown through the framebuffer" : "not shown"));
}

// The rows the buffer behind lacks converted into it and flipped to the front; a card that
// does not flip gets the front buffer's rows redrawn and marked dirty.
void kmshost::presentcard() {
    if (flips && !finishflip(0)) return;  // the back buffer is still on screen; try again soon
    frameview f{};
    if (!visible(f)) return;
    int target = flips ? 1 - front : front;
    auto into = [&](int b) {
        kmsbuffer& k = buf[b];
        convert(f, framedest{k.mem, k.width, k.height, 32, k.pitch}, rows(b));
        written(b);
    };
    into(target);
    if (flips) {
        int r = card.pageflip(out.crtc, buf[target].fb);
        if (r == -EBUSY) return;  // written, not shown: the next present flips it
        if (r == 0) {
            pending = true;
            front = target;
            return;
        }
        if (goneerror(r)) return lost(r);
        flips = false;
        into(front);
    }
    card.dirtyfb(buf[front].fb);
}

// ---- the console's side ----

void kmshost::restore() {
    if (!on || mode < 0 || away) return;
    settle();
    mode = -1;
    refused = card.setcrtc(console, out.connector) != 0;
}

// The console's own CRTC goes up before master is given away: a stop (which gives the console
// back without a switch) shows the console's text at once, and the mode the game had stays
// noted for its return. Master goes whichever way the picture went, so that another VT's
// owner can have the card.
void kmshost::release() {
    if (!on || away) return;
    int had = mode;
    restore();
    mode = had;
    if (master) card.dropmaster();
    master = false;
    away = true;
}

void kmshost::acquire() {
    if (!on || !away) return;
    away = false;
    invalidate();
    if (fallen() || gone) {
        present();
        return;
    }
    int r = card.setmaster();
    master = r == 0;
    if (master && (mode < 0 || showmode())) {
        if (mode >= 0 && !calibrated) calibrate();
        present();
        return;
    }
    if (goneerror(r) || gone) {
        gone = false;
        lost(-ENODEV);
    } else {
        fallback();
        note(card.path() + (r != 0 ? " was taken by another program while the game was away"
                                   : " refused the game's mode on its return") +
             "; the rest was shown through the framebuffer");
    }
    present();
}

// The card is lost (or refused the mode): the picture goes, converted and centred, onto the
// framebuffer of the fallback host, which the kernel gives back to the console's own mode
// once the card has no master.
void kmshost::fallback() {
    if (fallen()) return;
    if (mode >= 0 && master && !away) restore();
    mode = -1;
    pending = false;
    if (!refused) {
        freebuffers();
        if (master) card.dropmaster();
        master = false;
    }
    fb.fd = in.fbopen();
    fb_var_screeninfo v{};
    fb_fix_screeninfo f{};
    if (fb.fd < 0 || in.fbgetvar(fb.fd, v) != 0 || in.fbgetfix(fb.fd, f) != 0 ||
        !convertible(want.bits_per_pixel, v.bits_per_pixel) || !v.xres || !v.yres ||
        f.line_length < v.xres * (v.bits_per_pixel / 8)) {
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
    // An indexed framebuffer shows the game's indices through the game's colours.
    if (fb.bits == 8) {
        fb_cmap c{0, 256, red, green, blue, nullptr};
        in.fbputcmap(fb.fd, c);
    }
    invalidate();
}

void kmshost::presentfallback() {
    frameview f{};
    if (!visible(f)) return;
    convert(f, framedest{fb.mem + std::size_t(fb.yoffset) * fb.linelength, fb.width, fb.height, fb.bits, fb.linelength},
            rows(0));
    written(0);
}

}  // namespace nat
