/*
 * Tests points of the unit box against suit symbols put together from simple shapes; insuit picks
 * the test by suit and pip hands it to fillshape.
 */
#include "art/suits.h"

#include <cmath>

namespace art {
namespace {

bool circle(double u, double v, double cu, double cv, double r) {
    return inellipse(u, v, cu, cv, r, r);
}

// The flared foot of spades and clubs, from its top at v = from down to the box's bottom.
bool stem(double u, double v, double from) {
    if (v < from || v > 0.98) return false;
    // The half-width grows linearly from 0.07 at the top to 0.43 at v = 0.98, so from must stay
    // below 0.98.
    return std::fabs(u) <= 0.07 + 0.36 * (v - from) / (0.98 - from);
}

bool heart(double u, double v) {
    if (circle(u, v, -0.48, -0.44, 0.52) || circle(u, v, 0.48, -0.44, 0.52)) return true;
    return v >= -0.44 && v <= 0.96 && std::fabs(u) <= 0.715 * (0.96 - v);
}

bool spade(double u, double v) {
    if (circle(u, v, -0.47, 0.14, 0.49) || circle(u, v, 0.47, 0.14, 0.49)) return true;
    if (v >= -0.97 && v <= 0.14 && std::fabs(u) <= 0.89 * (v + 0.97)) return true;
    return stem(u, v, 0.3);
}

bool diamond(double u, double v) { return std::fabs(u) / 0.8 + std::fabs(v) / 0.99 <= 1.0; }

bool club(double u, double v) {
    if (circle(u, v, 0.0, -0.55, 0.36) || circle(u, v, -0.52, 0.08, 0.36) ||
        circle(u, v, 0.52, 0.08, 0.36))
        return true;
    // The three leaves do not touch one another; this middle disc joins them.
    if (circle(u, v, 0.0, -0.02, 0.24)) return true;
    return stem(u, v, 0.1);
}

}  // namespace

bool insuit(int s, double u, double v) {
    using shape = bool (*)(double, double);
    static constexpr shape shapes[4] = {spade, heart, diamond, club};  // in suit order
    // The mask keeps the index inside the table for any s: 5 gives 1, the heart.
    return shapes[s & 3](u, v);
}

void pip(picture& p, int s, rect b, std::uint8_t c, bool turned) {
    fillshape(p, b, [s](double u, double v) { return insuit(s, u, v); }, c, turned);
}

}  // namespace art
