// The shadow path while the game waits: the host waits too, but never so long that a picture
// change misses its present, which comes at most 1/60 s after the change.
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/sim.h"
#include "nat/nat.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

namespace {

using nat::sim;
using nat::word;

TEST(ShadowWaiting, AChangeReachesTheScreenWithinAPresentInterval) {
    sim m(1280, 720, 32);
    m.fb.kind = sim::fbkind::drm;
    m.fb.refuseput = true;  // the device keeps its own mode: the picture is centred on it
    nat::shadowed s(m);
    std::vector<std::uint64_t> late;
    std::uint32_t want = 0;
    std::uint64_t at = 0, seen = 0;
    auto shown = [&] { return (*reinterpret_cast<const std::uint32_t*>(m.pixel(250, 70)) & 0xFFFFFF) == want; };
    // The moment the picture reached the device: a wait begins only after the present before
    // it, so the device is looked at as each wait begins and after each round.
    m.onidle = [&](sim& mm) {
        if (at && !seen && shown()) seen = mm.clk.us;
    };
    kit::run(s, [&]() -> word {
        nat::intr45(0x103);
        nat::intr90(5, 0x12, 0x34, 0x56);
        // Changes at moments of every phase of the present interval, each followed by
        // rounds that find nothing, as while the game waits for a click.
        for (int k = 0; k < 40; k++) {
            for (int r = 0; r < 3 + k % 5; r++) {
                nat::intr86();
                nat::intr33();
                nat::intr82();
            }
            word colour = k % 2 ? 5 : 0;
            want = colour ? 0x123456u : 0;
            nat::intr41(10, 10, colour);
            at = m.clk.us;
            seen = 0;
            while (!seen && m.clk.us - at < 2000000) {
                nat::intr86();
                nat::intr33();
                nat::intr82();
                if (!seen && shown()) seen = m.clk.us;
            }
            late.push_back(seen ? seen - at : 2000000);
            at = 0;
        }
        return 0;
    });
    m.onidle = nullptr;
    ASSERT_EQ(late.size(), 40u);
    EXPECT_GT(m.wait.idle, 40) << "the rounds did not wait";
    for (std::size_t k = 0; k < late.size(); k++) EXPECT_LE(late[k], 16667u + 1000) << "change " << k;
}

}  // namespace
