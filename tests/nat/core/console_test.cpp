#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <string>

using nat::word;

namespace {

TEST(Console, OutputKeepsThePenInStep) {
    struct {
        word c;
        word penx, peny;    // the pen before
        word tox, toy;      // and after
        std::string out;    // what the terminal receives
    } cases[] = {
        {12, 50, 32, 0, 0, "\x1b[2J\x1b[1;1H"},
        {9, 64, 16, 128, 16, "\t"},
        {9, 70, 16, 128, 16, "\t"},
        {9, 0, 0, 64, 0, "\t"},
        {9, -8, 0, 0, 0, "\t"},
        {8, 0, 0, -8, 0, "\b"},  // no lower bound
        {13, 72, 16, 0, 16, "\r"},
        {10, 72, 16, 0, 32, "\n"},
        {'A', 72, 16, 80, 16, "A"},
        {0x141, 0, 0, 8, 0, "A"},  // only the low byte counts
    };
    for (auto& c : cases) {
        nat::sim m;
        kit::within(m, [&] {
            nat::ds.scr.penx = c.penx;
            nat::ds.scr.peny = c.peny;
            nat::intr8(1, c.c);
            EXPECT_EQ(nat::ds.scr.penx, c.tox) << c.c << " from " << c.penx;
            EXPECT_EQ(nat::ds.scr.peny, c.toy) << c.c << " from " << c.penx;
            EXPECT_EQ(m.term.output, c.out) << c.c;
            EXPECT_EQ(m.term.writes, static_cast<int>(c.out.size())) << "one request per byte";
        });
    }
}

// The bell is the runtime's own tone of two ticks at divisor 1024: three buffers of 2016
// samples, a square wave of 16 high and 16 low at 37237 per second (about 1164 Hz).
TEST(Console, TheBellIsATone) {
    for (word dev : {0, 1}) {
        nat::sim m;
        kit::within(m, [&] {
            nat::intr8(dev, 7);
            EXPECT_EQ(m.term.output, "") << dev;
            EXPECT_EQ(m.snd.opens, 1) << dev;
            EXPECT_EQ(m.snd.closes, 1) << dev;
            EXPECT_EQ(m.snd.rate, 37237u) << dev;
            EXPECT_EQ(m.snd.latency, 57984u) << dev;
            std::vector<std::uint8_t> wave(2016);
            for (std::size_t i = 0; i < wave.size(); i++) wave[i] = (i / 16) % 2 ? 0 : 255;
            EXPECT_EQ(m.snd.writes, std::vector<std::vector<std::uint8_t>>(3, wave)) << dev;
        });
    }
}

TEST(Console, CursorVisibility) {
    nat::sim m;
    kit::within(m, [&] {
        nat::intr88(0);
        nat::intr88(5);
        EXPECT_EQ(m.term.output, "\x1b[?25l\x1b[?25h");
    });
}

TEST(Console, KeyboardStateCombinesShiftAndLocks) {
    nat::sim m;
    kit::within(m, [&] {
        m.term.shift = 0x05;  // Shift and Control
        m.term.leds = 0x06;   // Num Lock and Caps Lock
        EXPECT_EQ(nat::intr93(), 0x65);
        m.term.leds = 0x76;   // with their defaults in bits 4 to 6
        EXPECT_EQ(nat::intr93(), 0x765);
        m.term.console = false;  // a pseudo-terminal answers neither request
        EXPECT_EQ(nat::intr93(), 0);
        EXPECT_EQ(nat::ds.errnum, 0);
    });
}

TEST(Console, TypedCharacterIsInsertedAndReturned) {
    nat::sim m;
    kit::within(m, [&] {
        EXPECT_EQ(nat::intr96('q'), 'q');
        EXPECT_EQ(m.term.inserted, std::vector<std::uint8_t>{'q'});
        EXPECT_EQ(nat::intr89(), 'q');
    });
}

}  // namespace
