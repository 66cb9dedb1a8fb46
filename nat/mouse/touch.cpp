#include "nat/mouse/touch.h"

#include "nat/internal.h"

#include <cstring>

namespace nat {

int touchturn = 0;
const char* touchdevice = "";

namespace touch {

kind pointing(const caps& c) {
    if (!has(c.ev, EV_ABS) || !has(c.ev, EV_KEY)) return kind::none;
    bool contact = has(c.key, BTN_TOUCH) || has(c.key, BTN_LEFT);
    if (has(c.abs, ABS_X) && has(c.abs, ABS_Y) && contact) return kind::single;
    bool mt = has(c.abs, ABS_MT_POSITION_X) && has(c.abs, ABS_MT_POSITION_Y);
    if (mt && has(c.abs, ABS_MT_SLOT) && has(c.abs, ABS_MT_TRACKING_ID)) return kind::multi;
    return kind::none;
}

// A single-touch device (and a multi-touch one that also reports its first contact on the
// plain axes, as most drivers do) is read on ABS_X, ABS_Y and its button; a device with the
// multi-touch axes alone is read on the contact of slot 0.
bool feed(reading& r, const input_event& e) {
    if (e.type == EV_SYN) {
        if (e.code == SYN_DROPPED) {
            r.dropped = true;
            return false;
        }
        if (e.code != SYN_REPORT) return false;
        bool was = r.changed && !r.dropped && r.placed;
        r.dropped = r.changed = false;
        return was;
    }
    if (r.dropped) return false;
    auto contact = [&](bool d) {
        if (d != r.down) r.changed = true;
        r.down = d;
    };
    auto at = [&](int& to, int v, int bit) {
        if (to != v) r.changed = true;
        to = v;
        r.seen |= bit;
        if (r.seen == 3 && !r.placed) r.placed = r.changed = true;
    };
    if (e.type == EV_KEY) {
        if (!r.multi && (e.code == BTN_TOUCH || e.code == BTN_LEFT)) contact(e.value != 0);
        return false;
    }
    if (e.type != EV_ABS) return false;
    if (!r.multi) {
        if (e.code == ABS_X) at(r.x, e.value, 1);
        if (e.code == ABS_Y) at(r.y, e.value, 2);
        return false;
    }
    if (e.code == ABS_MT_SLOT) r.slot = e.value;
    if (r.slot != 0) return false;
    if (e.code == ABS_MT_TRACKING_ID) contact(e.value >= 0);
    if (e.code == ABS_MT_POSITION_X) at(r.x, e.value, 1);
    if (e.code == ABS_MT_POSITION_Y) at(r.y, e.value, 2);
    return false;
}

namespace {

// One axis's place onto n pixels: the device's units split into n equal parts, held inside.
int scale(int v, range r, unsigned n) {
    long long span = (long long)r.max - r.min + 1;
    if (span <= 0 || n == 0) return 0;
    long long p = ((long long)v - r.min) * n / span;
    if (v < r.min) p = 0;
    return p < 0 ? 0 : p >= n ? int(n) - 1 : int(p);
}

int hold(int v, unsigned n) { return v < 0 ? 0 : v >= int(n) ? int(n) - 1 : v; }

}  // namespace

place onpicture(int x, int y, range rx, range ry, int turn, unsigned screenw, unsigned screenh, unsigned picturew,
                unsigned pictureh) {
    int w = int(screenw), h = int(screenh);
    place s{};
    switch (turn) {
    case 90:  // the device's X runs down the screen, its Y from right to left
        s = {w - 1 - scale(y, ry, screenw), scale(x, rx, screenh)};
        break;
    case 180:
        s = {w - 1 - scale(x, rx, screenw), h - 1 - scale(y, ry, screenh)};
        break;
    case 270:  // the device's X runs up the screen, its Y from left to right
        s = {scale(y, ry, screenw), h - 1 - scale(x, rx, screenh)};
        break;
    default:
        s = {scale(x, rx, screenw), scale(y, ry, screenh)};
    }
    int left = screenw > picturew ? int(screenw - picturew) / 2 : 0;
    int top = screenh > pictureh ? int(screenh - pictureh) / 2 : 0;
    return {hold(s.x - left, picturew), hold(s.y - top, pictureh)};
}

}  // namespace touch

namespace {

bool fits(int fd, touch::caps& c) {
    host& h = hw();
    if (h.evbits(fd, 0, c.ev, sizeof c.ev) < 0) return false;
    if (h.evbits(fd, EV_KEY, c.key, sizeof c.key) < 0) return false;
    if (h.evbits(fd, EV_ABS, c.abs, sizeof c.abs) < 0) return false;
    h.evprops(fd, c.props, sizeof c.props);  // older kernels lack it; nothing here needs it
    return touch::pointing(c) != touch::kind::none;
}

bool named(int fd) {
    char name[256] = {};
    if (hw().evname(fd, name, sizeof name - 1) < 0) return false;
    return std::strcmp(name, touchdevice) == 0;
}

// The device at path when it is what is wanted: opened, its axes read and grabbed.
bool take(const char* path, int n, bool byname) {
    host& h = hw();
    int fd = h.evopen(path, n);
    if (fd < 0) return false;
    touch::caps c;
    input_absinfo ax{}, ay{};
    bool ok = fits(fd, c) && (!byname || named(fd));
    touch::kind k = touch::pointing(c);
    unsigned cx = k == touch::kind::multi ? ABS_MT_POSITION_X : ABS_X;
    unsigned cy = k == touch::kind::multi ? ABS_MT_POSITION_Y : ABS_Y;
    // Grabbed, its events no longer reach the mouse device as relative steps as well.
    ok = ok && h.evabs(fd, cx, ax) >= 0 && h.evabs(fd, cy, ay) >= 0 && h.evgrab(fd, 1) >= 0;
    if (!ok) {
        h.evclose(fd);
        return false;
    }
    ds.touchfd = fd;
    ds.touchx = {ax.minimum, ax.maximum};
    ds.touchy = {ay.minimum, ay.maximum};
    ds.touchnow = touch::reading{};
    ds.touchnow.multi = k == touch::kind::multi;
    return true;
}

}  // namespace

bool touchopen() {
    if (ds.touchfd >= 0) return true;
    if (ds.touchtried) return false;
    ds.touchtried = true;
    const char* want = touchdevice ? touchdevice : "";
    if (std::strcmp(want, "none") == 0) return false;
    if (want[0] == '/') return take(want, 0, false);
    for (int n = 0; n < touch::nodes; n++)
        if (take(nullptr, n, want[0] != 0)) return true;
    return false;
}

// At most one frame a poll, as the mouse takes at most one packet; a frame is a few events.
void touchpoll() {
    if (ds.touchfd < 0) return;
    input_event e{};
    for (int n = 0; n < 64; n++) {
        if (hw().evread(ds.touchfd, e) < 1) return;
        found();
        if (!touch::feed(ds.touchnow, e)) continue;
        unsigned sw = static_cast<unsigned>(ds.scr.scrwidth), sh = static_cast<unsigned>(ds.scr.scrheight);
        unsigned dw = sw, dh = sh;
        if (hw().shownon(dw, dh) < 0) dw = sw, dh = sh;
        touch::place p = touch::onpicture(ds.touchnow.x, ds.touchnow.y, ds.touchx, ds.touchy, touchturn, dw, dh, sw, sh);
        ds.mice.micex = p.x;
        ds.mice.micey = wsub(ds.scr.scrheight, p.y);
        ds.mice.micey_ = p.y;
        ds.mice.micebut = static_cast<word>((ds.mice.micebut & ~1) | (ds.touchnow.down ? 1 : 0));
        return;
    }
}

}  // namespace nat
