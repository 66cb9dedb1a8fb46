#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <array>

using nat::ds;
using nat::word;

namespace {

using packet = std::array<std::uint8_t, 3>;

// An 800 x 600 screen with the mouse just opened: the pointer at (400, 300).
void opened() {
    ds.scr.scrwidth = 800;
    ds.scr.scrheight = 600;
    ASSERT_EQ(nat::intr85(), nat::yes);
}

struct decoded {
    packet p;
    word buttons, dx, dy;  // dy upward, as the device counts
    word x, ydown;         // the position after it, from (400, 300)
};

TEST(Mouse, PacketsDecodeToButtonsMovementAndPosition) {
    const decoded cases[] = {
        {{0x09, 0x05, 0xFE}, 1, 5, 254, 405, 46},    // left button, 254 upward
        {{0x29, 0x05, 0xFE}, 1, 5, -2, 405, 302},    // y sign: 2 downward
        {{0x18, 0xFB, 0x00}, 0, -5, 0, 395, 300},    // x sign
        {{0x3A, 0x00, 0x00}, 2, -256, -256, 144, 556},  // both signs with zero bytes: -256
        {{0xCF, 0x00, 0x00}, 7, 0, 0, 400, 300},     // overflow and always-one bits ignored
    };
    for (const auto& c : cases) {
        nat::sim m;
        m.mice.packets.push_back(c.p);
        kit::within(m, [&] {
            opened();
            const nat::micerec* r = nat::intr86();
            SCOPED_TRACE(testing::Message() << std::hex << int(c.p[0]) << " " << int(c.p[1]) << " " << int(c.p[2]));
            EXPECT_EQ(r, &ds.mice);
            EXPECT_EQ(r->micebut, c.buttons);
            EXPECT_EQ(ds.micedx, c.dx);
            EXPECT_EQ(ds.micedy, c.dy);
            EXPECT_EQ(r->micex, c.x);
            EXPECT_EQ(r->micey_, c.ydown);
            EXPECT_EQ(r->micey, 600 - c.ydown);
            EXPECT_EQ(ds.miceb[0], c.p[0]);
        });
    }
}

struct edge {
    const char* where;
    int dx, dy;  // per packet, y upward
    word x, ydown;
};

// Far past each edge, then one step back in: the position stops at the edge (one past the last
// column or row on the right and bottom) and the step back starts from there.
TEST(Mouse, PositionStopsAtEachEdge) {
    const edge cases[] = {
        {"left", -200, 0, 0, 300},
        {"right", 200, 0, 800, 300},
        {"top", 0, 200, 400, 0},
        {"bottom", 0, -200, 400, 600},
    };
    for (const auto& c : cases) {
        nat::sim m;
        for (int i = 0; i < 5; i++) m.movemouse(c.dx, c.dy, 0);
        kit::within(m, [&] {
            opened();
            for (int i = 0; i < 5; i++) nat::intr86();
            EXPECT_EQ(ds.mice.micex, c.x) << c.where;
            EXPECT_EQ(ds.mice.micey_, c.ydown) << c.where;
            // The raw counts are not limited.
            const nat::mickrec* k = nat::intr87();
            EXPECT_EQ(k->mickdx, 5 * c.dx) << c.where;
            EXPECT_EQ(k->mickdy, 5 * c.dy) << c.where;
            m.movemouse(c.dx < 0 ? 3 : c.dx > 0 ? -3 : 0, c.dy < 0 ? 3 : c.dy > 0 ? -3 : 0, 0);
            nat::intr86();
            EXPECT_EQ(ds.mice.micex, c.x + (c.dx < 0 ? 3 : c.dx > 0 ? -3 : 0)) << c.where;
            EXPECT_EQ(ds.mice.micey_, c.ydown + (c.dy > 0 ? 3 : c.dy < 0 ? -3 : 0)) << c.where;
        });
    }
}

TEST(Mouse, APollWithNoPacketKeepsPositionAndButtons) {
    nat::sim m;
    m.movemouse(7, -4, 1);
    kit::within(m, [&] {
        opened();
        nat::intr86();
        nat::intr87();
        const nat::micerec* r = nat::intr86();
        EXPECT_EQ(r->micex, 407);
        EXPECT_EQ(r->micey_, 304);
        EXPECT_EQ(r->micebut, 1);
        EXPECT_EQ(ds.micedx, 0);
        EXPECT_EQ(ds.micedy, 0);
        const nat::mickrec* k = nat::intr87();
        EXPECT_EQ(k->mickdx, 0);
        EXPECT_EQ(k->mickdy, 0);
    });
}

// Each poll takes one packet, whichever intrinsic polls; intr87 reports all movement since its
// own previous call, including what intr86 consumed.
TEST(Mouse, CountsRunAcrossBothPollsOnePacketEach) {
    nat::sim m;
    m.movemouse(5, 1, 0);
    m.movemouse(3, 2, 0);
    m.movemouse(-1, -10, 0);
    kit::within(m, [&] {
        opened();
        nat::intr86();
        const nat::mickrec* k = nat::intr87();
        EXPECT_EQ(k, &ds.mick);
        EXPECT_EQ(k->mickdx, 8);
        EXPECT_EQ(k->mickdy, 3);
        EXPECT_EQ(ds.mice.micex, 405);  // intr87 does not move the position
        nat::intr87();
        EXPECT_EQ(k->mickdx, -1);
        EXPECT_EQ(k->mickdy, -10);
        EXPECT_TRUE(m.mice.packets.empty());
    });
}

TEST(Mouse, ReopeningRecentresAndClearsCounts) {
    nat::sim m;
    m.movemouse(50, 50, 3);
    kit::within(m, [&] {
        opened();
        nat::intr86();
        ds.mouseptron = -1;
        ds.scr.scrwidth = 1025;  // odd sizes halve downward
        ds.scr.scrheight = 767;
        EXPECT_EQ(nat::intr85(), nat::yes);
        EXPECT_EQ(ds.mice.micex, 512);
        EXPECT_EQ(ds.mice.micey, 383);
        EXPECT_EQ(ds.mousex, 512);
        EXPECT_EQ(ds.mousey, 383);
        EXPECT_EQ(ds.mice.micebut, 0);
        EXPECT_EQ(ds.mouseptron, 0);
        const nat::mickrec* k = nat::intr87();
        EXPECT_EQ(k->mickdx, 0);
        EXPECT_EQ(k->mickdy, 0);
    });
}

TEST(Mouse, AModeSwitchRecentresOnTheNewScreenWithNoCounts) {
    nat::sim m{1280, 720, 16};
    m.movemouse(100, 100, 1);
    m.movemouse(-30, 20, 0);
    kit::within(m, [&] {
        nat::setfbp();
        ASSERT_EQ(nat::intr85(), nat::yes);
        nat::intr86();
        nat::intr87();
        nat::intr86();  // movement not yet taken by intr87
        nat::intr45(0x103);
        const nat::micerec* r = nat::intr86();
        EXPECT_EQ(r->micex, 400);
        EXPECT_EQ(r->micey_, 300);
        EXPECT_EQ(r->micey, 300);
        EXPECT_EQ(r->micebut, 0);
        const nat::mickrec* k = nat::intr87();
        EXPECT_EQ(k->mickdx, 0);
        EXPECT_EQ(k->mickdy, 0);
    });
}

TEST(Mouse, WithoutADeviceTheOpenFailsAndNothingMoves) {
    nat::sim m;
    m.movemouse(20, 0, 1);
    kit::within(m, [&] {
        opened();
        nat::intr86();
        m.mice.present = false;
        m.movemouse(20, 0, 0);
        EXPECT_EQ(nat::intr85(), nat::no);
        EXPECT_LT(ds.micefd, 0);
        EXPECT_EQ(ds.mice.micex, 420);
        EXPECT_EQ(ds.mice.micebut, 1);
        EXPECT_EQ(ds.mousex, 400);
        nat::intr86();  // nothing can be read: the packet stays queued
        EXPECT_EQ(ds.mice.micex, 420);
        EXPECT_EQ(ds.mice.micebut, 1);
        EXPECT_EQ(m.mice.packets.size(), 1u);
    });
}

}  // namespace
