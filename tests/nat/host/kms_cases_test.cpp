// The KMS display in the cases real cards put it in that the main tests leave alone: one size
// at several refresh rates, a console whose CRTC is off, flips that stop working on a card
// that shows drawing only after DirtyFB, a fall back to the framebuffer with the second page
// shown, and a change drawn while the game waits.
#include "nat/host/kms/kms.h"
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"
#include "tests/kit/kit.h"
#include "tests/nat/host/kmsrig.h"

#include <gtest/gtest.h>

#include <vector>

using namespace nat;

namespace {

using kmsrig::fbpixel;
using kmsrig::monitor;
using kmsrig::rig;

kmsmode mode(std::uint32_t w, std::uint32_t h, std::uint32_t hz, bool preferred = false) {
    kmsmode k;
    k.width = w;
    k.height = h;
    k.refresh = hz;
    k.preferred = preferred;
    return k;
}

TEST(KmsCases, OfOneSizeAtSeveralRatesTheModeNearestSixtyHertzIsSet) {
    struct row {
        std::vector<std::uint32_t> rates;  // of the 800 x 600 modes, in the connector's order
        std::uint32_t want;
    };
    const row rows[] = {{{75, 60, 56}, 60}, {{56, 60, 75}, 60}, {{60, 75, 56}, 60}, {{75, 56}, 56}, {{72, 85}, 72}};
    for (const row& r : rows) {
        rig g;
        g.card.modes = {mode(1920, 1080, 60, true), mode(1024, 768, 60)};
        for (std::uint32_t hz : r.rates) g.card.modes.push_back(mode(800, 600, hz));
        g.card.modes.push_back(mode(640, 480, 60));
        g.card.crtc.mode = g.card.modes.front();
        kmshost k(g.card, g.shadow);
        std::uint32_t w = 0, h = 0, hz = 0;
        kit::run(k, [&]() -> word {
            intr45(0x103);
            intr99(0);
            w = g.card.crtc.mode.width;
            h = g.card.crtc.mode.height;
            hz = g.card.crtc.mode.refresh;
            return 0;
        });
        std::string rates;
        for (std::uint32_t x : r.rates) rates += std::to_string(x) + " ";
        EXPECT_EQ(w, 800u) << rates;
        EXPECT_EQ(h, 600u) << rates;
        EXPECT_EQ(hz, r.want) << rates;
        EXPECT_EQ(k.notes().find("no 800x600 mode"), std::string::npos) << k.notes();
    }
}

// A console whose CRTC is off (blanked, or never lit) tells no mode: the game starts at the
// monitor's native one, shows its own, and at the end leaves none of its buffers on the CRTC.
TEST(KmsCases, AConsoleWhoseCrtcIsOffStartsAtTheNativeModeAndIsLeftWithoutTheGamesPicture) {
    rig g;
    g.card.crtc = kmscrtc{};  // off: no framebuffer, no mode
    word startw = 0, starth = 0, consolew = 0;
    std::uint32_t w = 0, h = 0, mark = 0;
    {
        kmshost k(g.card, g.shadow);
        kit::run(k, [&]() -> word {
            startw = ds.scr.scrwidth;
            starth = ds.scr.scrheight;
            intr45(0x103);
            intr90(5, 0x12, 0x34, 0x56);
            intr41(10, 10, 5);
            intr99(0);
            w = g.card.crtc.mode.width;
            h = g.card.crtc.mode.height;
            mark = monitor(g.card, 10, 10);
            intr45(3);
            consolew = ds.scr.scrwidth;
            return 0;
        });
    }
    EXPECT_EQ(startw, 1920);
    EXPECT_EQ(starth, 1080);
    EXPECT_EQ(w, 800u);
    EXPECT_EQ(h, 600u);
    EXPECT_EQ(mark, 0x123456u);
    EXPECT_EQ(consolew, 1920);
    EXPECT_TRUE(!g.card.crtc.modevalid || g.card.showsconsole())
        << "the CRTC still scans out framebuffer " << g.card.crtc.fb;
    EXPECT_EQ(g.card.buffers(), 0u);
    EXPECT_FALSE(g.card.opened);
}

// virtio shows drawing only after DirtyFB; when its flips begin to fail in the middle of a
// game, the pictures go on reaching the monitor by drawing into the buffer on screen.
TEST(KmsCases, FlipsThatStartFailingOnADirtyCardStillShowEveryPicture) {
    rig g;
    g.card.needsdirty = true;
    kmshost k(g.card, g.shadow);
    std::vector<std::uint32_t> seen;
    int flipsbefore = 0, dirtiesbefore = 0;
    kit::run(k, [&]() -> word {
        intr45(0x103);
        intr90(5, 0x12, 0x34, 0x56);
        intr90(6, 0x65, 0x43, 0x21);
        for (int i = 0; i < 8; i++) {
            if (i == 3) {
                g.card.noflip = true;
                flipsbefore = g.card.flips;
                dirtiesbefore = g.card.dirties;
            }
            intr41(10 + i, 10, i % 2 ? 6 : 5);
            for (int n = 0; n < 200 && monitor(g.card, 10 + i, 10) == 0; n++) {
                intr86();
                intr82();
            }
            seen.push_back(monitor(g.card, 10 + i, 10));
        }
        return 0;
    });
    ASSERT_EQ(seen.size(), 8u);
    for (std::size_t i = 0; i < seen.size(); i++)
        EXPECT_EQ(seen[i], i % 2 ? 0x654321u : 0x123456u) << "picture " << i << (i >= 3 ? ", after flips failed" : "");
    EXPECT_GT(flipsbefore, 0) << "the pictures before the failure were not flipped";
    EXPECT_GT(g.card.dirties, dirtiesbefore) << "nothing was marked dirty after the flips failed";
}

// The game shows its second page (panned to line 600) when the card is lost while away: the
// framebuffer it falls back to shows that page, not the first.
TEST(KmsCases, AFallBackWhileTheSecondPageIsShownShowsTheSecondPage) {
    rig g;
    kmshost k(g.card, g.shadow);
    std::uint32_t onfb = 1, hidden = 1, later = 0;
    bool fell = false;
    kit::run(k, [&]() -> word {
        intr45(0x103);
        intr90(5, 0x12, 0x34, 0x56);
        intr90(6, 0x65, 0x43, 0x21);
        intr41(10, 10, 5);   // page 0
        intr41(20, 620, 6);  // page 1, line 20 of it
        intr99(1);
        k.release();
        g.card.othermaster = true;
        g.card.crtc.fb = simkms::consolefb;
        k.acquire();
        fell = k.fallen();
        // The framebuffer keeps the console's 1920 x 1080: the page is centred on it.
        onfb = fbpixel(g.m, 560 + 20, 240 + 20);
        hidden = fbpixel(g.m, 560 + 10, 240 + 10);
        intr41(30, 630, 5);
        for (int i = 0; i < 1000 && fbpixel(g.m, 560 + 30, 240 + 30) == 0; i++) intr86();
        later = fbpixel(g.m, 560 + 30, 240 + 30);
        intr45(3);
        return 0;
    });
    ASSERT_TRUE(fell);
    EXPECT_EQ(onfb, 0x654321u) << "the second page is not what the framebuffer shows";
    EXPECT_EQ(hidden, 0u) << "the first page shows instead of the second";
    EXPECT_EQ(later, 0x123456u) << "drawing on the second page after the fall did not show";
}

// While the game waits for a click the host sleeps between rounds; a change drawn at any moment
// still reaches the monitor within one frame, the one drawn just after a present too (the wait
// then ends in time for the next). The monitor is looked at as each wait begins (a wait follows
// the present before it) and after each round.
TEST(KmsCases, AChangeDrawnWhileTheGameWaitsReachesTheMonitorWithinAFrame) {
    for (bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "flips paced by the blank" : "flips not paced");
        rig g;
        g.card.paced = paced;
        kmshost k(g.card, g.shadow);
        std::vector<std::uint64_t> late;
        std::uint32_t want = 0;
        unsigned wx = 10;
        std::uint64_t at = 0, seen = 0;
        auto shown = [&] { return monitor(g.card, wx, 10) == want; };
        g.m.onidle = [&](sim& mm) {
            if (at && !seen && shown()) seen = mm.clk.us;
        };
        int idle = 0;
        kit::run(k, [&]() -> word {
            intr45(0x103);
            intr90(5, 0x12, 0x34, 0x56);
            int idlestart = g.m.wait.idle;
            for (int n = 0; n < 40; n++) {
                for (int r = 0; r < 3 + n % 5; r++) {
                    intr86();
                    intr33();
                    intr82();
                }
                // A change after a quiet while, and one drawn at once after the poll that
                // showed the first: the wait that follows must end in time for the next
                // present.
                for (unsigned x : {10u, 12u}) {
                    word colour = n % 2 ? 0 : 5;  // each draw changes the point
                    want = colour ? 0x123456u : 0;
                    wx = x;
                    if (x == 10) intr94(1000);  // a paced round: the next poll does not wait
                    intr41(word(x), 10, colour);
                    at = g.m.clk.us;
                    seen = 0;
                    // The first looked for with the mouse and the clock read, the keys not
                    // asked: no round is idle between its present and the second's drawing.
                    while (x == 10 && !seen && g.m.clk.us - at < 2000000) {
                        intr86();
                        intr82();
                        if (!seen && shown()) seen = g.m.clk.us;
                    }
                    while (!seen && g.m.clk.us - at < 2000000) {
                        intr86();
                        intr33();
                        intr82();
                        if (!seen && shown()) seen = g.m.clk.us;
                    }
                    late.push_back(seen ? seen - at : 2000000);
                    at = 0;
                }
            }
            idle = g.m.wait.idle - idlestart;
            return 0;
        });
        g.m.onidle = nullptr;
        ASSERT_EQ(late.size(), 80u);
        EXPECT_GT(idle, 40) << "the rounds did not wait";
        for (std::size_t n = 0; n < late.size(); n++)
            EXPECT_LE(late[n], 16667u + 1000) << "change " << n / 2 << (n % 2 ? ", the one just after a present" : "");
    }
}

}  // namespace
