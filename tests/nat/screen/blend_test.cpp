// The depth-32 blend over its whole domain: every opacity, every new and every old lane value,
// against the rule as it is stated, one halving per bit of the opacity.
#include "tests/nat/screen/fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

using screenkit::ds;
using nat::word;

unsigned halvings(unsigned alpha, unsigned n, unsigned o) {
    unsigned a = 0, b = 0;
    for (int k = 0; k < 8; k++) {
        if (alpha >> k & 1) {
            a = (a + n) >> 1;
            b >>= 1;
        } else {
            a >>= 1;
            b = (b + o) >> 1;
        }
    }
    return a + b < 255 ? a + b : 255;
}

std::uint32_t lanes(unsigned top, unsigned l2, unsigned l1, unsigned l0) { return top << 24 | l2 << 16 | l1 << 8 | l0; }

TEST(Blend, EveryOpacityOverEveryPairOfLaneValues) {
    screenkit::at(4, 1, 32, [](nat::sim&) {
        unsigned char* fb = nat::at<unsigned char>(ds.scr.framebuf);
        int wrong = 0;
        // Each plot checks three old values at once, one per colour lane; the old pixel's
        // own top byte is varied too, though it must never matter.
        for (unsigned alpha = 0; alpha < 256 && wrong < 5; alpha++)
            for (unsigned n = 0; n < 256; n++)
                for (unsigned o = 0; o < 256; o += 3) {
                    unsigned o1 = (o + 1) & 0xFF, o2 = (o + 2) & 0xFF, m = 255 - n;
                    std::uint32_t old = lanes(o ^ 0x5A, o2, o1, o), colour = lanes(alpha, m, n ^ 0xA5, n);
                    std::memcpy(fb, &old, 4);
                    nat::intr41(0, 0, static_cast<word>(colour));
                    std::uint32_t got = static_cast<std::uint32_t>(nat::intr44(0, 0));
                    std::uint32_t want = lanes(255, halvings(alpha, m, o2), halvings(alpha, n ^ 0xA5, o1),
                                               halvings(alpha, n, o));
                    if (got != want && wrong++ < 5)
                        ADD_FAILURE() << std::hex << "colour " << colour << " over " << old << ": " << got
                                      << ", want " << want;
                }
        EXPECT_EQ(wrong, 0);
    });
}

}  // namespace
