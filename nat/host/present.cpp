#include "nat/host/present.h"

#include <algorithm>
#include <cstring>

namespace nat {

namespace {

const std::uint8_t* rowof(const frameview& f, unsigned y) {
    return f.mem + std::size_t(y + f.yoffset) * f.linelength;
}

// Rows are compared a band at a time where the frame's rows lie packed like the copy's: one
// long comparison costs a fraction of many short ones, and most bands of a picture are as
// they were.
constexpr unsigned band = 16;

// The first row at or after y, of n, that may differ from the copy: where a band is the same
// as the copy, all its rows are.
unsigned suspect(const frameview& f, const std::uint8_t* copy, unsigned rb, unsigned y, unsigned n) {
    if (f.linelength != rb) return y;
    while (y < n) {
        unsigned k = n - y < band ? n - y : band;
        if (std::memcmp(copy + std::size_t(y) * rb, rowof(f, y), std::size_t(k) * rb) != 0) return y;
        y += k;
    }
    return n;
}

}  // namespace

bool presenter::look(const frameview& f) {
    unsigned rb = f.width * (f.bits / 8);
    if (rb != rowbytes || f.height != height) {
        rowbytes = rb;
        height = f.height;
        shown.assign(std::size_t(rb) * height, 0);
        whole = true;
    }
    for (int b = 0; b < screens; b++) {
        if (stale[b].size() != height) {
            stale[b].assign(height, 1);
            lacking[b] = height;
        }
    }
    // An idle game reads the clock all the time; comparing is far cheaper than converting, and
    // a row is the unit that is converted.
    for (unsigned y = 0, end = 0; y < height; y++) {
        if (!whole && y >= end) {
            // The band from the first row that may differ is looked at row by row.
            y = suspect(f, shown.data(), rb, y, height);
            end = y + band;
            if (y >= height) break;
        }
        std::uint8_t* keep = shown.data() + std::size_t(y) * rb;
        const std::uint8_t* now = rowof(f, y);
        if (!whole && std::memcmp(keep, now, rb) == 0) continue;
        std::memcpy(keep, now, rb);
        for (int b = 0; b < screens; b++)
            if (!stale[b][y]) {
                stale[b][y] = 1;
                lacking[b]++;
            }
    }
    if (whole) {
        for (int b = 0; b < screens; b++) {
            std::fill(stale[b].begin(), stale[b].end(), 1);
            lacking[b] = height;
        }
        whole = false;
    }
    return lacking[onscreen()] > 0;
}

void presenter::written(int b) {
    std::fill(stale[b].begin(), stale[b].end(), 0);
    lacking[b] = 0;
}

void presenter::forget() {
    shown.clear();
    rowbytes = height = 0;
    whole = true;
}

// Something drawn, or a colour or page changed, that the screen does not show yet.
bool presenter::unshown() const {
    frameview f{};
    if (!visible(f)) return false;
    if (whole || f.width * (f.bits / 8) != rowbytes || f.height != height) return true;
    if (lacking[onscreen()] > 0) return true;
    for (unsigned y = suspect(f, shown.data(), rowbytes, 0, height); y < height; y++)
        if (std::memcmp(shown.data() + std::size_t(y) * rowbytes, rowof(f, y), rowbytes) != 0) return true;
    return false;
}

// A present that found nothing to write leaves the pace alone: the first picture after a quiet
// spell goes out at once.
void presenter::pace(const timeval& t) {
    std::uint64_t us = micros(t);
    if (!older(us, last) || !older(us, looked)) return;
    looked = us;
    if (present()) last = us;
}

int presenter::beforewait(const timeval& t, int timeout_ms) {
    std::uint64_t us = micros(t);
    if (older(us, last)) {
        looked = us;
        if (present()) last = us;
    }
    if (!unshown()) return timeout_ms;
    // Presented a moment ago: wake in time for the next, which shows what came after.
    std::uint64_t left = last + interval > us ? last + interval - us : 0;
    int ms = static_cast<int>((left + 999) / 1000);
    return std::min(timeout_ms, ms);
}

void presenter::napthrough(host& below, int us) {
    timeval t = below.now();
    const std::uint64_t end = micros(t) + std::uint64_t(us > 0 ? us : 0);
    for (;;) {
        std::uint64_t at = micros(t);
        if (at >= end) return;
        std::uint64_t left = end - at;
        int ms = beforewait(t, static_cast<int>(std::min<std::uint64_t>((left + 999) / 1000, 0x7FFFFFFF)));
        // Nothing more to show in time (or nothing that can go out now): the rest at once.
        std::uint64_t step = ms > 0 ? std::min<std::uint64_t>(left, std::uint64_t(ms) * 1000) : left;
        below.nap(static_cast<int>(step));
        if (step == left) return;
        t = below.now();
    }
}

}  // namespace nat
