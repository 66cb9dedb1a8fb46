// The window's mouse as device packets: read back the way the runtime reads them, they carry
// its clamped position to the pixel the player points at.
#include <gtest/gtest.h>

#if __has_include(<SDL.h>)
#include "nat/host/window/micefeed.h"
#include "nat/host/window/view.h"

#include <algorithm>
#include <vector>

namespace {

// What the runtime keeps of the packets: the 9-bit movement, y upward, held inside 0..w and
// 0..h, and the button bits.
struct runtime {
    int w, h, x, y, buttons = 0;
    runtime(int width, int height) : w(width), h(height), x(width / 2), y(height / 2) {}
    void read(const nat::packet& p) {
        int dx = p[1] - ((p[0] & 0x10) ? 256 : 0);
        int dy = p[2] - ((p[0] & 0x20) ? 256 : 0);
        x = std::clamp(x + dx, 0, w);
        y = std::clamp(y + dy, 0, h);
        buttons = p[0] & 7;
    }
    int top() const { return h - y; }  // y as the game sees it, from the top
};

struct state {
    int x, y, buttons;
    bool operator==(const state&) const = default;
};

// Reads every packet the feed has, checking each is a well-formed device packet.
std::vector<state> drain(nat::micefeed& f, runtime& r) {
    std::vector<state> seen;
    nat::packet p;
    for (int guard = 0; guard < 1000 && f.next(p); guard++) {
        EXPECT_EQ(p[0] & 0x08, 0x08) << "the always-one bit";
        EXPECT_EQ(p[0] & 0xC0, 0) << "no overflow bits";
        r.read(p);
        seen.push_back({r.x, r.top(), r.buttons});
    }
    EXPECT_FALSE(f.next(p));
    return seen;
}

TEST(WindowMouse, PointerEndsUnderThePlayersPixelEvenBeyondTheEdges) {
    struct {
        int x, y;    // where the player points
        int ex, ey;  // where the game's pointer ends
    } cases[] = {
        {0, 0, 0, 0},         {799, 599, 799, 599}, {799, 0, 799, 0},   {0, 599, 0, 599},
        {-50, -50, 0, 0},     {900, 700, 799, 599}, {-1, 650, 0, 599},  {400, 300, 400, 300},
        {123, 457, 123, 457},
    };
    for (auto& c : cases) {
        nat::micefeed f;
        runtime r(800, 600);
        f.open(800, 600);
        f.point(c.x, c.y);
        drain(f, r);
        EXPECT_EQ(r.x, c.ex) << c.x << "," << c.y;
        EXPECT_EQ(r.top(), c.ey) << c.x << "," << c.y;
        EXPECT_EQ(f.x(), c.ex);
        EXPECT_EQ(f.y(), c.ey);
    }
}

TEST(WindowMouse, LargeJumpsTakeSeveralPacketsEachWithinTheDevicesRange) {
    nat::micefeed f;
    runtime r(800, 600);
    f.open(800, 600);
    f.point(0, 0);
    drain(f, r);
    f.point(799, 599);  // 799 right, 599 down
    nat::packet p;
    int packets = 0;
    while (f.next(p)) {
        int dx = p[1] - ((p[0] & 0x10) ? 256 : 0), dy = p[2] - ((p[0] & 0x20) ? 256 : 0);
        EXPECT_TRUE(dx >= -256 && dx <= 255 && dy >= -256 && dy <= 255);
        r.read(p);
        packets++;
    }
    EXPECT_EQ(packets, 4);  // 799 = 3 x 255 + 34
    EXPECT_EQ(r.x, 799);
    EXPECT_EQ(r.top(), 599);
}

TEST(WindowMouse, EveryButtonChangeArrivesInOrderAtItsOwnPlace) {
    nat::micefeed f;
    runtime r(800, 600);
    f.open(800, 600);
    // a quick click at (100, 50) and a right click at (700, 500), all before one read
    f.point(100, 50);
    f.press(100, 50, 1);
    f.press(100, 50, 0);
    f.point(300, 300);
    f.press(700, 500, 2);
    f.press(700, 500, 0);
    auto seen = drain(f, r);
    std::vector<state> changes;
    for (std::size_t i = 0; i < seen.size(); i++)
        if (i == 0 ? seen[i].buttons != 0 : seen[i].buttons != seen[i - 1].buttons) changes.push_back(seen[i]);
    std::vector<state> want{{100, 50, 1}, {100, 50, 0}, {700, 500, 2}, {700, 500, 0}};
    EXPECT_EQ(changes, want);
    EXPECT_EQ(r.x, 700);
    EXPECT_EQ(r.top(), 500);
}

TEST(WindowMouse, MiddleButtonAndButtonsHeldWhileMoving) {
    nat::micefeed f;
    runtime r(800, 600);
    f.open(800, 600);
    f.press(10, 10, 4);
    f.point(600, 590);  // a drag with the middle button down
    auto seen = drain(f, r);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (state{600, 590, 4}));
}

TEST(WindowMouse, AnOpenRecentresAndForgetsWhatWasOwed) {
    nat::micefeed f;
    nat::packet p;
    f.open(800, 600);
    EXPECT_FALSE(f.next(p)) << "until the player points, the pointer stays at the centre";
    f.point(0, 0);
    f.press(0, 0, 1);
    // the game switches mode: the runtime re-centres on the new screen
    runtime r(1024, 768);
    f.open(1024, 768);
    EXPECT_EQ(f.x(), 512);
    EXPECT_EQ(f.y(), 384);
    f.point(1000, 10);
    auto seen = drain(f, r);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (state{1000, 10, 0}));
    for (auto& s : seen) EXPECT_EQ(s.buttons, 0) << "no press owed from before the open";
}

TEST(WindowMouse, OddSizesCentreRoundingDown) {
    nat::micefeed f;
    f.open(801, 601);
    EXPECT_EQ(f.x(), 400);
    EXPECT_EQ(f.y(), 601 - 300);
}

// The picture's place in windows of a few sizes, and window points mapped back through it.
TEST(WindowView, LetterboxAtTheRightAspect) {
    struct {
        int ww, wh;
        nat::rect r;
    } cases[] = {
        {800, 600, {0, 0, 800, 600}},       // as opened
        {1600, 1200, {0, 0, 1600, 1200}},   // exactly twice
        {1700, 1250, {50, 25, 1600, 1200}}, // twice fits and nearly fills: stay sharp
        {820, 1000, {10, 200, 800, 600}},   // tall: bars above and below
        {1920, 1080, {240, 0, 1440, 1080}}, // a full-HD screen: 1:1 would leave it mostly black
        {400, 600, {0, 150, 400, 300}},     // smaller than the frame: scaled down
        {640, 300, {120, 0, 400, 300}},
        {0, 0, {0, 0, 0, 0}},
    };
    for (auto& c : cases) EXPECT_EQ(nat::letterbox(c.ww, c.wh, 800, 600), c.r) << c.ww << "x" << c.wh;
}

TEST(WindowView, WindowPointsMapBackToFramePixels) {
    struct {
        nat::rect r;
        int wx, wy;
        nat::point p;
    } cases[] = {
        {{0, 0, 800, 600}, 0, 0, {0, 0}},
        {{0, 0, 800, 600}, 799, 599, {799, 599}},
        {{0, 0, 1600, 1200}, 1599, 1199, {799, 599}},
        {{0, 0, 1600, 1200}, 3, 5, {1, 2}},
        {{240, 0, 1440, 1080}, 240, 0, {0, 0}},
        {{240, 0, 1440, 1080}, 241, 1, {0, 0}},
        {{240, 0, 1440, 1080}, 960, 540, {400, 300}},
        {{240, 0, 1440, 1080}, 10, 540, {0, 300}},     // in the left bar: the left edge
        {{240, 0, 1440, 1080}, 1900, 2000, {799, 599}}, // beyond the window
        {{0, 150, 400, 300}, 200, 299, {401, 299}},     // scaled down: the middle of two
        {{0, 75, 1000, 750}, 171, 246, {137, 137}},     // 5/4: 171.5 is 137.2 frame pixels in
        {{0, 75, 1000, 750}, 170, 245, {136, 136}},     // ...and 170.5 is 136.4
    };
    for (auto& c : cases)
        EXPECT_EQ(nat::toframe(c.r, 800, 600, c.wx, c.wy), c.p) << c.wx << "," << c.wy;
    EXPECT_TRUE(nat::inside({240, 0, 1440, 1080}, 240, 0));
    EXPECT_FALSE(nat::inside({240, 0, 1440, 1080}, 239, 0));
    EXPECT_FALSE(nat::inside({240, 0, 1440, 1080}, 1680, 10));
}

}  // namespace

#else
TEST(WindowMouse, NeedsSdl) { GTEST_SKIP() << "SDL2 is not installed"; }
#endif
