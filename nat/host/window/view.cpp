#include "nat/host/window/view.h"

#include <algorithm>
#include <cstdint>

namespace nat {

namespace {

// Division rounding towards minus infinity, for points left of or above the picture.
std::int64_t floordiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

rect letterbox(int ww, int wh, int pw, int ph) {
    if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return {};
    int s = std::min(ww / pw, wh / ph);
    // A whole-number scale keeps every pixel the same size; it is taken unless it reaches less
    // than nine tenths of the fractional fit (a 1080-line screen would otherwise show 800 x 600
    // at 1:1 between wide bars).
    double fit = std::min(double(ww) / pw, double(wh) / ph);
    bool whole = s >= 1 && s * 10.0 >= fit * 9.0;
    int w, h;
    if (whole) {
        w = pw * s;
        h = ph * s;
    } else if (std::int64_t(ww) * ph <= std::int64_t(wh) * pw) {  // the width decides
        w = ww;
        h = std::max(1, static_cast<int>((std::int64_t(ww) * ph + pw / 2) / pw));
    } else {
        h = wh;
        w = std::max(1, static_cast<int>((std::int64_t(wh) * pw + ph / 2) / ph));
    }
    return {(ww - w) / 2, (wh - h) / 2, w, h};
}

point toframe(const rect& r, int pw, int ph, int wx, int wy) {
    if (r.w <= 0 || r.h <= 0) return {};
    // The middle of the window's pixel, as the renderer samples the frame for it: at a scale
    // that is no whole number a corner would name the frame pixel left of or above the one
    // the player sees there.
    auto x = floordiv((2 * std::int64_t(wx - r.x) + 1) * pw, 2 * std::int64_t(r.w));
    auto y = floordiv((2 * std::int64_t(wy - r.y) + 1) * ph, 2 * std::int64_t(r.h));
    return {static_cast<int>(std::clamp<std::int64_t>(x, 0, pw - 1)),
            static_cast<int>(std::clamp<std::int64_t>(y, 0, ph - 1))};
}

bool inside(const rect& r, int wx, int wy) { return wx >= r.x && wx < r.x + r.w && wy >= r.y && wy < r.y + r.h; }

}  // namespace nat
