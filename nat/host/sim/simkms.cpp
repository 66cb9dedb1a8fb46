/*
 * Keeps a display card's state in memory and answers mode-setting requests from it, with 0 or a
 * negative errno. A dumb buffer is found by handle and a framebuffer id leads to a handle, so the
 * CRTC's picture is looked up in two steps, from crtc.fb through fbs to dumb. A caller opens the
 * card, creates a buffer, adds a framebuffer for it, then sets the CRTC or flips to it; those last
 * two also need master. Framebuffers have to go before their buffer does, because dumb.at throws
 * on a missing handle. Time moves only in waitflip, which advances the machine's clock instead of
 * sleeping.
 */
#include "nat/host/sim/simkms.h"

#include <cerrno>
#include <cstring>

namespace nat {

namespace {

constexpr std::uint64_t blank = 16667;  // microseconds between vertical blanks

kmsmode modeof(std::uint32_t w, std::uint32_t h, std::uint32_t hz, bool preferred) {
    kmsmode k;
    k.width = w;
    k.height = h;
    k.refresh = hz;
    k.preferred = preferred;
    std::memcpy(k.kernel, &w, sizeof w);  // a stand-in for the kernel's timings
    std::memcpy(k.kernel + 4, &h, sizeof h);
    return k;
}

}  // namespace

simkms::simkms(sim& machine, std::uint32_t width, std::uint32_t height) : m(machine) {
    modes.push_back(modeof(width, height, 60, true));
    struct wh {
        std::uint32_t w, h, hz;
    };
    constexpr wh usual[] = {{1280, 1024, 75}, {1280, 1024, 60}, {1024, 768, 60}, {800, 600, 75},
                            {800, 600, 60},   {800, 600, 56},   {640, 480, 60}};
    // Both sides must fit, and the native size is left out because it is already first in the
    // list. A 1366 x 768 monitor drops 1280 x 1024 for its height but keeps 1024 x 768.
    for (const wh& u : usual)
        if (u.w <= width && u.h <= height && (u.w != width || u.h != height)) modes.push_back(modeof(u.w, u.h, u.hz, false));
    crtc.crtc = 40;
    crtc.fb = consolefb;
    crtc.modevalid = true;
    crtc.mode = modes.front();
}

std::vector<std::uint32_t> simkms::screen(std::uint32_t& width, std::uint32_t& height) const {
    width = height = 0;
    if (!crtc.modevalid) return {};
    width = crtc.mode.width;
    height = crtc.mode.height;
    std::vector<std::uint32_t> px(std::size_t(width) * height, 0xFF303030u);
    auto f = fbs.find(crtc.fb);
    // The id can be missing from fbs after a close without master, which empties the maps but
    // leaves crtc as it was.
    if (crtc.fb == consolefb || f == fbs.end()) return px;
    const buffer& b = dumb.at(f->second);
    const std::vector<std::uint8_t>& src = needsdirty ? scanned : b.mem;
    for (std::uint32_t y = 0; y < height; y++)
        for (std::uint32_t x = 0; x < width; x++) px[std::size_t(y) * width + x] = pixelof(b, src, x, y);
    return px;
}

std::uint32_t simkms::shows(std::uint32_t x, std::uint32_t y) const {
    // This 0 has no alpha, so it differs from a black pixel, which pixelof gives as 0xFF000000.
    if (!crtc.modevalid || x >= crtc.mode.width || y >= crtc.mode.height) return 0;
    auto f = fbs.find(crtc.fb);
    if (crtc.fb == consolefb || f == fbs.end()) return 0xFF303030u;
    const buffer& b = dumb.at(f->second);
    return pixelof(b, needsdirty ? scanned : b.mem, x, y);
}

std::uint32_t simkms::pixelof(const buffer& b, const std::vector<std::uint8_t>& src, std::uint32_t x,
                              std::uint32_t y) const {
    std::uint32_t v = 0;
    std::size_t at = std::size_t(y + crtc.y) * b.pitch + std::size_t(x + crtc.x) * 4;
    // Points beyond the buffer, or beyond what was last sent out, keep v at 0 and come out black.
    // A flip does not compare sizes, so a small buffer can get here.
    if (y + crtc.y < b.height && x + crtc.x < b.width && at + 4 <= src.size()) std::memcpy(&v, &src[at], 4);
    return 0xFF000000u | (v & 0xFFFFFFu);
}

void simkms::scanout() {
    if (!needsdirty) return;  // only such a card shows the picture as last sent out
    auto f = fbs.find(crtc.fb);
    if (f == fbs.end()) scanned.clear();
    else scanned = dumb.at(f->second).mem;
}

int simkms::open() {
    if (gone) return -ENOENT;
    if (openerror) return openerror;
    if (opened) return -EBUSY;
    opened = true;
    master = !othermaster;  // the first program to open a card is its master
    return 0;
}

void simkms::close() {
    // The kernel gives the console its own picture back when the last master goes.
    if (opened && master) {
        crtc.fb = consolefb;
        crtc.x = crtc.y = 0;
        crtc.modevalid = true;
        crtc.mode = modes.front();
    }
    // The file's buffers go with it.
    if (opened) {
        dumb.clear();
        fbs.clear();
    }
    opened = master = false;
    flipat = 0;
}

int simkms::setmaster() {
    if (gone) return -ENODEV;
    if (!opened) return -EBADF;
    if (othermaster) return -EBUSY;
    master = true;
    if (onrequest) onrequest("setmaster");
    return 0;
}

int simkms::dropmaster() {
    if (gone) return -ENODEV;
    if (!ours()) return -EINVAL;
    master = false;
    if (onrequest) onrequest("dropmaster");
    return 0;
}

int simkms::output(kmsoutput& o) {
    if (!opened) return -EBADF;
    if (!connected) return -ENODEV;
    o.connector = 30;
    o.crtc = crtc.crtc;
    o.modes = modes;
    return 0;
}

int simkms::getcrtc(std::uint32_t id, kmscrtc& c) {
    if (!opened) return -EBADF;
    if (id != crtc.crtc) return -ENOENT;
    c = crtc;
    return 0;
}

int simkms::setcrtc(const kmscrtc& c, std::uint32_t connector) {
    if (gone) return -ENODEV;
    if (!ours()) return -EACCES;
    if (c.crtc != crtc.crtc || connector != 30) return -ENOENT;
    if (refusecrtc) return -EINVAL;
    // Turning the CRTC off or going back to the console needs no buffer, so neither is checked
    // against one.
    if (c.modevalid && c.fb != consolefb) {
        auto f = fbs.find(c.fb);
        if (f == fbs.end()) return -ENOENT;
        const buffer& b = dumb.at(f->second);
        if (b.width < c.x + c.mode.width || b.height < c.y + c.mode.height) return -ENOSPC;
    }
    setcrtcs++;
    if (flipat) underflip++;
    crtc = c;
    // The pending flip's event is dropped here, so a waitflip after this runs to its timeout
    // unless another flip is made.
    flipat = 0;
    scanout();
    if (onrequest) onrequest(c.fb == consolefb ? "setcrtc console" : "setcrtc");
    return 0;
}

int simkms::dumbcap() {
    if (gone) return -ENODEV;
    if (!opened) return -EBADF;
    return nodumb ? 0 : 1;
}

int simkms::createdumb(std::uint32_t width, std::uint32_t height, kmsbuffer& b) {
    if (gone) return -ENODEV;
    if (!opened) return -EBADF;
    if (nodumb) return -ENOSYS;
    if (!width || !height || width > 8192 || height > 8192) return -EINVAL;
    // The pitch is rounded up to a multiple of 64 bytes: 1366 pixels take 5464 bytes and get 5504.
    // Callers must step lines by pitch, not by width * 4.
    buffer d{width, height, (width * 4 + 63) / 64 * 64, {}};  // lines padded, as cards do
    d.mem.assign(std::size_t(d.pitch) * height, 0xA5);   // new buffers hold old pictures
    b = kmsbuffer{};
    b.handle = nexthandle++;
    b.width = width;
    b.height = height;
    b.pitch = d.pitch;
    b.size = d.mem.size();
    dumb.emplace(b.handle, std::move(d));
    dumbs++;
    return 0;
}

int simkms::addfb(kmsbuffer& b) {
    if (!opened || !dumb.count(b.handle)) return -ENOENT;
    b.fb = nextfb++;
    fbs[b.fb] = b.handle;
    return 0;
}

int simkms::mapdumb(kmsbuffer& b) {
    auto d = dumb.find(b.handle);
    if (!opened || d == dumb.end()) return -ENOENT;
    // The pointer stays good until destroydumb or close, since mem is never resized after creation
    // and map entries do not move.
    b.mem = d->second.mem.data();
    return 0;
}

void simkms::unmapdumb(kmsbuffer& b) { b.mem = nullptr; }

int simkms::rmfb(kmsbuffer& b) {
    if (!opened || !fbs.erase(b.fb)) return -ENOENT;
    // Only the CRTC's id survives; with modevalid false, screen is empty and pageflip is refused
    // until a setcrtc with a mode.
    if (crtc.fb == b.fb) crtc = kmscrtc{crtc.crtc, 0, 0, 0, false, {}};  // a shown framebuffer goes: off
    b.fb = 0;
    return 0;
}

int simkms::destroydumb(kmsbuffer& b) {
    if (!opened || !dumb.erase(b.handle)) return -ENOENT;
    b.handle = 0;
    return 0;
}

int simkms::pageflip(std::uint32_t id, std::uint32_t fb) {
    if (gone) return -ENODEV;
    if (!ours()) return -EACCES;
    if (noflip) return -EINVAL;
    if (id != crtc.crtc || !crtc.modevalid || !fbs.count(fb)) return -EINVAL;
    // With busy off, a second flip overwrites flipat, so the two flips yield one event.
    if (flipat && busy) return -EBUSY;
    flips++;
    crtc.fb = fb;
    scanout();
    std::uint64_t now = m.clk.us;
    // The next blank is strictly later than now: at 20000 the flip completes at 33334, and at
    // exactly 16667 also at 33334.
    flipat = paced ? (now / blank + 1) * blank : now;
    // Zero means no flip is pending, so a completion at clock zero is stored as 1.
    if (!flipat) flipat = 1;
    return 0;
}

int simkms::waitflip(long timeout_us) {
    if (gone) return -EIO;  // the poll reports an error at once
    if (!opened) return -EBADF;
    std::uint64_t now = m.clk.us, until = now + std::uint64_t(timeout_us < 0 ? 0 : timeout_us);
    // A flip due exactly at the deadline still counts. With the clock at 20000, a flip due at
    // 33334 and a timeout of 10000, the first call returns 0 at 30000 and a second returns 1 at
    // 33334.
    if (flipat && flipat <= until) {
        if (flipat > now) m.clk.us = flipat;
        flipat = 0;
        events++;
        return 1;
    }
    m.clk.us = until;
    return 0;
}

int simkms::dirtyfb(std::uint32_t fb) {
    if (gone) return -ENODEV;
    if (!ours()) return -EACCES;
    if (!fbs.count(fb)) return -ENOENT;
    dirties++;
    if (fb == crtc.fb) scanout();
    // A card that needs no DirtyFB still counts the request in dirties before answering that it
    // lacks it.
    return needsdirty ? 0 : -ENOSYS;
}

}  // namespace nat
