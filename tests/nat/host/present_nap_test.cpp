// A game that starts its clock reads nothing but the clock until the second changes, and the
// runtime sleeps through that stretch with a nap. What was drawn just before (the deal's last
// card) must still reach the screen within a frame on the displays that present a copy, not
// when the nap ends up to a second later.
#include "nat/host/kms/kms.h"
#include "nat/host/relay.h"
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"
#include "nat/nat.h"
#include "tests/kit/kit.h"
#include "tests/nat/host/kmsrig.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using nat::sim;
using nat::word;

// Looks at the screen as each nap begins: a nap follows whatever was presented before it.
struct napspy : nat::relay {
    using relay::relay;
    std::function<void()> onnap;
    void nap(int us) override {
        if (onnap) onnap();
        relay::nap(us);
    }
};

// Draws a point, then reads the clock until its second changes, at moments of every phase of
// the present interval; gives how long after each drawing the screen showed it.
std::vector<std::uint64_t> lateness(sim& m, nat::host& top, napspy& spy, const std::function<std::uint32_t()>& pixel) {
    std::vector<std::uint64_t> late;
    std::uint32_t want = 0;
    std::uint64_t at = 0, seen = 0;
    auto look = [&] {
        if (at && !seen && pixel() == want) seen = m.clk.us;
    };
    spy.onnap = look;
    kit::run(top, [&]() -> word {
        nat::intr45(0x103);
        nat::intr90(5, 0x12, 0x34, 0x56);
        for (int k = 0; k < 12; k++) {
            for (int r = 0; r < 3 + k % 5; r++) {
                nat::intr86();
                nat::intr33();
                nat::intr82();
            }
            word colour = k % 2 ? 0 : 5;
            want = colour ? 0x123456u : 0;
            nat::intr41(10, 10, colour);
            at = m.clk.us;
            seen = 0;
            word second = nat::intr82() / 1000000;
            while (nat::intr82() / 1000000 == second && m.clk.us - at < 3000000) look();
            look();
            late.push_back(seen ? seen - at : 3000000);
            at = 0;
        }
        return 0;
    });
    spy.onnap = nullptr;
    return late;
}

void within_a_frame(const std::vector<std::uint64_t>& late, const sim& m) {
    ASSERT_EQ(late.size(), 12u);
    EXPECT_GT(m.wait.naps, 0) << "the clock's start was not slept through";
    for (std::size_t k = 0; k < late.size(); k++) EXPECT_LE(late[k], 16667u + 1000) << "drawing " << k;
}

TEST(PresentBeforeNap, TheShadowFrameShowsWhatWasDrawnBeforeTheClockStarts) {
    sim m(1280, 720, 32);
    m.fb.kind = sim::fbkind::drm;
    m.fb.refuseput = true;  // the device keeps its own mode: the picture is centred on it
    napspy spy(m);
    nat::shadowed s(spy);
    auto pixel = [&] { return *reinterpret_cast<const std::uint32_t*>(m.pixel(250, 70)) & 0xFFFFFF; };
    within_a_frame(lateness(m, s, spy, pixel), m);
}

TEST(PresentBeforeNap, TheKmsDisplayShowsWhatWasDrawnBeforeTheClockStarts) {
    kmsrig::rig g;
    napspy spy(g.shadow);
    nat::kmshost k(g.card, spy);
    auto pixel = [&] { return kmsrig::monitor(g.card, 10, 10); };
    within_a_frame(lateness(g.m, k, spy, pixel), g.m);
}

}  // namespace
