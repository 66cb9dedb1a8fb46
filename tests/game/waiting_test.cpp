// Waiting for the player leaves the processor alone: the game's loops keep their order and
// pace, but the time of a wait passes in the host's waits and sleeps, not in polls.
#include "tests/game/play.h"

#include <algorithm>

namespace {

using namespace play;
using nat::word;

constexpr std::uint64_t second = 1000000;

// Waiting for a click with the mouse sending nothing: the clock still counts every second
// as it begins, while nearly all the time passes in waits and the rounds are few.
TEST(Waiting, ForAClickTheTimePassesInWaits) {
    workdir w("waitclick");
    nat::sim m;
    m.setclock(1000);  // a count that stays positive: its seconds begin at multiples of 10^6
    script s;
    std::uint64_t start = 0, waited = 0, reads = 0, at = 0, late = 0;
    word seen = 0;
    std::string shown;
    s.at(park).at([&](nat::sim& mm) {
        start = mm.clk.us;
        waited = mm.wait.idleus;
        reads = mm.clk.reads;
        seen = game::g.elapsed;
    });
    s.assoonas([&](nat::sim& mm) {
        if (game::g.elapsed != seen) late = std::max<std::uint64_t>(late, mm.clk.us % second);
        seen = game::g.elapsed;
        if (seen < 30) return false;
        at = mm.clk.us;
        waited = mm.wait.idleus - waited;
        reads = mm.clk.reads - reads;
        shown = clocktext(mm);
        return true;
    });
    EXPECT_EQ(run(m, s, 120), 0);
    EXPECT_EQ(shown, "0:30");
    EXPECT_LT(late, 2000u) << "a new second was seen this many microseconds after it began";
    EXPECT_GT(waited, (at - start) * 9 / 10) << "the wait was spent polling";
    EXPECT_LT(reads, 30 * 50u) << "clock reads while nothing happened";
}

// The two-second pause after a refused move keeps its ticks, and sleeps through them.
TEST(Waiting, ThePauseAfterARefusalSleeps) {
    workdir w("waitpause");
    nat::sim m;
    script s;
    std::uint64_t refused = 0, napped = 0, lasted = 0;
    s.at(park)
        .at([](nat::sim&) { setup({{13 * 3 + 4}, {13 * 3 + 5}}, {0, 0, 0, 0}); })
        .at([](nat::sim& mm) { click(mm, 10, 590); })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) != "Select a card from the pile ") return false;
            refused = mm.clk.us;
            napped = mm.wait.napus;
            return true;
        })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) != "Click on a card to move     ") return false;
            lasted = mm.clk.us - refused;
            napped = mm.wait.napus - napped;
            return true;
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_GE(lasted, 119 * 16667u) << "the pause was cut short";
    EXPECT_LT(lasted, 121 * 16667u + 50000) << "the pause went on too long";
    EXPECT_GT(napped, lasted * 9 / 10) << "the pause was spent polling the clock";
}

// A new game starts its clock as a second begins, reading the clock until its second
// changes: that stretch is slept through, not read away.
TEST(Waiting, TheClockStartSleepsToTheSecond) {
    workdir w("waitclockstart");
    nat::sim m;
    m.setclock(1000, 100000);
    script s;
    delays d;
    std::uint64_t reads = 0, napped = 0, from = 0;
    d.also = [&](nat::sim& mm, std::int32_t us) {  // the last one before the prompt is the deal's last
        reads = mm.clk.reads;
        napped = mm.wait.napus;
        from = mm.clk.us + std::uint64_t(us);
    };
    d.attach(m);
    s.assoonas([&](nat::sim& mm) {
        if (message(mm) != "Click on a card to move     ") return false;
        d.also = nullptr;
        EXPECT_EQ(clocktext(mm), "0:00");
        EXPECT_LT(mm.clk.us % second, 2000u) << "the clock started as its second began";
        EXPECT_GT(mm.clk.us - from, 10000u) << "the deal ended just before a second: nothing to wait for";
        EXPECT_GT(mm.wait.napus - napped, (mm.clk.us - from) * 9 / 10) << "the clock start read its second away";
        EXPECT_LT(mm.clk.reads - reads, 50u) << "clock reads from the deal's last pause to the prompt (spinning: thousands)";
        return true;
    });
    EXPECT_EQ(run(m, s), 0);
}

}  // namespace
