#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <cstring>

using nat::ds;
using nat::word;

namespace {

// The arrow as a player sees it: "#" black outline, "." fill, blank untouched.
const char* const arrow[21] = {
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ", "#....#      ",
    "#.....#     ", "#......#    ", "#.......#   ", "#........#  ", "#.........# ", "#......#####",
    "#...#..#    ", "#..##..#    ", "#.#  #..#   ", "##   #..#   ", "#     #..#  ", "      #..#  ",
    "       #..# ", "       #..# ", "        ##  ",
};

// A background where every pixel differs from its neighbours, so a misplaced or missing
// restore shows.
std::uint8_t backdrop(unsigned x, unsigned y) { return static_cast<std::uint8_t>(40 + (x * 7 + y * 13) % 200); }

// An 800 x 600 x 8 screen after the switch to mode 0x103, painted with the backdrop.
struct screen8 : testing::Test {
    nat::sim m{800, 600, 8};
    void SetUp() override {
        kit::within(m, [] {});
        nat::setfbp();
        nat::intr45(0x103);
        repaint();
    }
    void repaint() {
        for (unsigned y = 0; y < 600; y++)
            for (unsigned x = 0; x < 800; x++) *m.pixel(x, y) = backdrop(x, y);
    }
    std::uint8_t at(unsigned x, unsigned y) { return *m.pixel(x, y); }
    std::vector<std::uint8_t> frame() {
        std::vector<std::uint8_t> v;
        for (unsigned y = 0; y < 600; y++) v.insert(v.end(), m.pixel(0, y), m.pixel(0, y) + 800);
        return v;
    }
    // The arrow with its tip at (x, y) over the backdrop, and the backdrop elsewhere.
    void expectarrow(unsigned x0, unsigned y0) {
        for (unsigned row = 0; row < 21; row++)
            for (unsigned col = 0; col < 12; col++) {
                char c = arrow[row][col];
                int want = c == '#' ? 0 : c == '.' ? 31 : backdrop(x0 + col, y0 + row);
                ASSERT_EQ(at(x0 + col, y0 + row), want) << "cell " << col << "," << row;
            }
    }
    std::vector<std::uint8_t> plain() {
        std::vector<std::uint8_t> v;
        for (unsigned y = 0; y < 600; y++)
            for (unsigned x = 0; x < 800; x++) v.push_back(backdrop(x, y));
        return v;
    }
};

TEST_F(screen8, ShowDrawsTheArrowWithItsTipAtTheCentreAfterAModeSwitch) {
    nat::intr77(-1);
    EXPECT_EQ(ds.mouseptron, -1);
    EXPECT_EQ(ds.mousex, 400);
    EXPECT_EQ(ds.mousey, 300);
    expectarrow(400, 300);
    EXPECT_EQ(at(399, 300), backdrop(399, 300));
    EXPECT_EQ(at(400, 321), backdrop(400, 321));
}

// Shown after the mouse has moved off the centre, the tip is where the mouse is, its y counted
// from the top as intrinsic 86 reports it (the mouse counts upward from the bottom).
TEST_F(screen8, ShowDrawsTheArrowWhereTheMouseMovedToOffTheCentre) {
    struct place {
        int dx, dy;  // movement from the centre, y upward
    } places[] = {{30, 50}, {-120, -90}};
    for (const auto& p : places) {
        repaint();
        nat::intr85();
        m.movemouse(p.dx, p.dy, 0);
        nat::intr86();
        nat::intr77(-1);
        unsigned x = unsigned(400 + p.dx), y = unsigned(300 - p.dy);
        EXPECT_EQ(ds.mousex, word(x));
        EXPECT_EQ(ds.mousey, word(y));
        expectarrow(x, y);
        nat::intr77(0);
    }
}

TEST_F(screen8, ShowingTwiceDrawsOnceAndHidingTwiceRestoresOnce) {
    nat::intr77(5);
    m.movemouse(40, 0, 0);
    nat::intr86();
    auto shown = frame();
    nat::intr77(-1);  // already shown: neither moves nor re-saves the arrow as background
    EXPECT_EQ(frame(), shown);
    EXPECT_EQ(ds.mouseptron, 5);
    nat::intr77(0);
    EXPECT_EQ(frame(), plain());
    EXPECT_EQ(ds.mouseptron, 0);
    *m.pixel(405, 310) = 3;  // drawn over the old place while hidden
    nat::intr77(0);
    EXPECT_EQ(at(405, 310), 3);
}

// Tips in the middle, at the top-left corner and near the bottom-right one, where the edge of
// the visible page cuts the arrow.
TEST_F(screen8, HidingRestoresTheAreaExactlyWhateverWasDrawnElsewhere) {
    struct place {
        int dx, dy;  // movement from the centre, y upward
    } places[] = {{0, 0}, {-500, 400}, {395, -295}};
    auto elsewhere = [] {  // a line that passes none of the places tried
        nat::intr43(10, 550);
        nat::intr42(700, 20, 30);
    };
    for (const auto& p : places) {
        repaint();
        elsewhere();
        auto want = frame();
        repaint();
        nat::intr85();
        m.movemouse(p.dx / 2, p.dy / 2, 0);
        m.movemouse(p.dx - p.dx / 2, p.dy - p.dy / 2, 0);
        nat::intr86();
        nat::intr86();
        nat::intr77(-1);
        elsewhere();
        nat::intr77(0);
        EXPECT_EQ(frame(), want) << "tip " << ds.mousex << "," << ds.mousey;
    }
}

// Off the centre, so that the y measured from the top and from the bottom differ.
TEST_F(screen8, MovingWithoutMovementDrawsNothing) {
    nat::intr77(-1);
    m.movemouse(10, 50, 0);
    nat::intr78();
    *m.pixel(412, 255) = 9;  // inside the fill: a redraw would cover it
    nat::intr78();
    EXPECT_EQ(at(412, 255), 9);
}

TEST_F(screen8, MovingPaintsTheOldPlaceBackAndDrawsAtTheNew) {
    nat::intr77(-1);
    m.movemouse(30, -5, 0);
    nat::intr78();
    EXPECT_EQ(ds.mousex, 430);
    EXPECT_EQ(ds.mousey, 305);
    expectarrow(430, 305);
    for (unsigned y = 300; y < 321; y++)
        for (unsigned x = 400; x < 430; x++) ASSERT_EQ(at(x, y), backdrop(x, y)) << x << "," << y;
}

TEST_F(screen8, MovingWhileHiddenStillPaintsAndDrawsButStaysHidden) {
    nat::intr77(-1);
    nat::intr77(0);
    for (unsigned y = 300; y < 321; y++)
        for (unsigned x = 400; x < 412; x++) *m.pixel(x, y) = 7;
    m.movemouse(60, 0, 0);
    nat::intr78();
    EXPECT_EQ(ds.mouseptron, 0);
    for (unsigned y = 300; y < 321; y++)
        for (unsigned x = 400; x < 412; x++) ASSERT_EQ(at(x, y), backdrop(x, y)) << x << "," << y;
    expectarrow(460, 300);
}

TEST(Pointer, FillIsWhiteAtSixteenBits) {
    nat::sim m{800, 600, 16};
    kit::within(m, [&] {
        nat::setfbp();
        nat::intr84(800, 600, 16);
        nat::intr77(-1);
        auto px = [&](unsigned x, unsigned y) {
            std::uint16_t v;
            std::memcpy(&v, m.pixel(x, y), 2);
            return v;
        };
        EXPECT_EQ(px(400, 300), 0);       // the tip is outline
        EXPECT_EQ(px(401, 302), 0xFFFF);  // the first fill cell
        EXPECT_EQ(px(409, 310), 0xFFFF);
        EXPECT_EQ(px(410, 310), 0);
        EXPECT_EQ(px(411, 310), 0);       // blank: the cleared screen
    });
}

}  // namespace
