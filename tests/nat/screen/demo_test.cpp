// A small application on the simulated machine: the game's mode, lines and points in palette
// colours, and a picture of the screen for people to look at.
#include "tests/nat/screen/fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace screenkit;

namespace {

void bar(word x0, word y0, word x1, word y1, word colour) {
    for (word y = y0; y <= y1; y++) {
        nat::intr43(x0, y);
        nat::intr42(x1, y, colour);
    }
}

word demo() {
    nat::intr45(0x103);
    // the sixteen text colours as bars across the top, the grey ramp and the hue blocks below
    for (word c = 0; c < 16; c++) bar(40 + 45 * c, 40, 40 + 45 * c + 40, 120, c);
    for (word c = 16; c < 32; c++) bar(40 + 45 * (c - 16), 130, 40 + 45 * (c - 16) + 40, 160, c);
    for (word c = 32; c < 248; c++) bar(40 + 3 * (c - 32), 170, 40 + 3 * (c - 32) + 2, 210, c);
    // a white frame, two crossing diagonals and a dashed yellow rule
    nat::intr43(10, 10);
    for (auto [x, y] : {point{789, 10}, point{789, 589}, point{10, 589}, point{10, 10}}) nat::intr42(x, y, 15);
    nat::intr43(40, 240);
    nat::intr42(759, 579, 12);
    nat::intr43(759, 240);
    nat::intr42(40, 579, 10);
    nat::intr43(40, 225);
    nat::intr42(759, 225, 0x0F0E);
    // a ring of light-cyan points
    for (word i = 0; i < 360; i += 3) {
        double a = i * 3.14159265358979 / 180;
        nat::intr41(400 + static_cast<word>(120 * std::cos(a)), 410 + static_cast<word>(120 * std::sin(a)), 11);
    }
    return 0;
}

TEST(ScreenDemo, TheGameModeShowsPaletteColours) {
    nat::sim m;
    ASSERT_EQ(kit::run(m, demo), 0);
    ASSERT_TRUE(m.writepng(kit::outpath("screen-demo.png").c_str()));
    auto px = m.screen();
    auto at = [&](unsigned x, unsigned y) { return px[y * 800 + x]; };
    EXPECT_EQ(at(60, 80), 0xFF000000u);   // bar 0: black
    EXPECT_EQ(at(105, 80), 0xFF0000A8u);  // bar 1: blue
    EXPECT_EQ(at(240, 80), 0xFFA80000u);  // bar 4: red
    EXPECT_EQ(at(330, 80), 0xFFA85400u);  // bar 6: brown
    EXPECT_EQ(at(735, 80), 0xFFFCFCFCu);  // bar 15: white
    EXPECT_EQ(at(10, 300), 0xFFFCFCFCu);  // the frame
    EXPECT_EQ(at(40, 240), 0xFFFC5454u);  // the red diagonal's first point
    EXPECT_EQ(at(43, 225), 0xFFFCFC54u);  // a dash drawn
    EXPECT_EQ(at(44, 225), 0xFF000000u);  // and the gap after it
    EXPECT_EQ(at(520, 410), 0xFF54FCFCu);  // the ring's rightmost point
}

}  // namespace
