// The KMS display at the edges of what cards do: odd mode lists, refusals at start and at the
// end, a card unplugged, SetCrtc against a flip in flight, and falling back onto an 8-bit
// framebuffer.
#include "nat/host/kms/kms.h"
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"
#include "tests/kit/kit.h"
#include "tests/nat/host/kmsrig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace nat;

namespace {

using kmsrig::fbpixel;
using kmsrig::monitor;
using kmsrig::rig;

kmsmode mode(std::uint32_t w, std::uint32_t h, bool preferred = false) {
    kmsmode k;
    k.width = w;
    k.height = h;
    k.refresh = 60;
    k.preferred = preferred;
    std::memcpy(k.kernel, &w, sizeof w);
    std::memcpy(k.kernel + 4, &h, sizeof h);
    return k;
}

void drawmark() {
    intr90(5, 0x12, 0x34, 0x56);
    intr41(10, 10, 5);
}

// What the card offers and shows at start decides the size the runtime starts with and the
// mode the game gets; none of it may leave the game unshown.
TEST(KmsCorners, ModeListsAndConsolesAtStart) {
    struct row {
        const char* name;
        std::vector<kmsmode> modes;
        bool crtcon;       // the console's CRTC is on, in the first mode
        unsigned console;  // the width the runtime must be told at start
    };
    const row rows[] = {
        {"no preferred mode: the largest is the native one", {mode(640, 480), mode(1920, 1080), mode(800, 600)}, false,
         1920},
        {"a mode of no size on the connector and on the CRTC", {mode(0, 0, true), mode(1280, 1024), mode(800, 600)},
         true, 1280},
        {"a console already at 800x600", {mode(800, 600, true), mode(640, 480)}, true, 800},
        {"a native 800x600 with the CRTC off", {mode(800, 600, true), mode(640, 480)}, false, 800},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rig g;
        g.card.modes = r.modes;
        g.card.crtc.modevalid = r.crtcon;
        g.card.crtc.mode = r.crtcon ? r.modes.front() : kmsmode{};
        kmshost k(g.card, g.shadow);
        word width0 = 0;
        std::uint32_t shown = 0, w = 0;
        kit::run(k, [&]() -> word {
            width0 = ds.scr.scrwidth0;
            intr45(0x103);
            drawmark();
            intr99(0);
            shown = monitor(g.card, 10, 10);
            w = g.card.crtc.mode.width;
            return 0;
        });
        EXPECT_TRUE(k.active());
        EXPECT_EQ(width0, static_cast<word>(r.console));
        EXPECT_EQ(w, 800u);
        EXPECT_EQ(shown, 0x123456u) << "the game was never shown";
    }
}

TEST(KmsCorners, ACardWithoutDumbBuffersIsLeftForTheFramebuffer) {
    rig g;
    g.card.nodumb = true;
    kmshost k(g.card, g.shadow);
    kit::run(k, [&]() -> word {
        intr45(0x103);
        drawmark();
        intr99(0);
        return 0;
    });
    EXPECT_FALSE(k.active());
    EXPECT_EQ(g.card.dumbs, 0);
    EXPECT_NE(k.notes().find("/dev/dri/card0 has no buffers the game can draw into"), std::string::npos) << k.notes();
    EXPECT_EQ(fbpixel(g.m, 10, 10), 0x123456u);
}

// The mode set refused at start: the picture goes through the framebuffer, and the user is
// told so at the end.
TEST(KmsCorners, AModeRefusedAtStartFallsBackAndSaysSo) {
    rig g;
    g.card.refusecrtc = true;
    bool fell = false;
    std::uint32_t onfb = 0;
    std::string notes;
    {
        kmshost k(g.card, g.shadow);
        kit::run(k, [&]() -> word {
            intr45(0x103);
            drawmark();
            intr99(0);
            fell = k.fallen();
            onfb = fbpixel(g.m, 560 + 10, 240 + 10);
            return 0;
        });
        notes = k.notes();
    }
    EXPECT_TRUE(fell);
    EXPECT_EQ(onfb, 0x123456u);
    EXPECT_NE(notes.find("/dev/dri/card0 refused the game's mode; the picture went through the framebuffer instead"),
              std::string::npos)
        << notes;
    EXPECT_FALSE(g.card.master) << "the fallback kept the card from the framebuffer";
}

// The console's CRTC refused at the end: the game's buffer stays on screen until the card is
// closed as its master, which gives the console its own picture back; never a dark monitor.
TEST(KmsCorners, ARefusedRestoreLeavesTheMonitorLit) {
    rig g;
    {
        kmshost k(g.card, g.shadow);
        kit::run(k, [&]() -> word {
            intr45(0x103);
            drawmark();
            intr99(0);
            g.card.refusecrtc = true;
            return 0;
        });
    }
    EXPECT_TRUE(g.card.crtc.modevalid) << "the CRTC was left off";
    EXPECT_TRUE(g.card.showsconsole());
    EXPECT_FALSE(g.card.opened);
}

TEST(KmsCorners, AFallbackAtAcquireStillGivesMasterAwayAtTheNextRelease) {
    rig g;
    kmshost k(g.card, g.shadow);
    bool fell = false, masteraway = true;
    kit::run(k, [&]() -> word {
        intr45(0x103);
        drawmark();
        intr99(0);
        k.release();
        g.card.refusecrtc = true;  // the mode is refused on return
        k.acquire();
        fell = k.fallen();
        k.release();
        masteraway = g.card.master;
        k.acquire();
        return 0;
    });
    EXPECT_TRUE(fell);
    EXPECT_FALSE(masteraway) << "another VT's owner cannot have the card";
}

// Every path that puts the console's CRTC back waits for a flip in flight first.
TEST(KmsCorners, NoSetCrtcUnderAFlipInFlight) {
    struct row {
        const char* name;
        int path;  // 0 release, 1 mode 3, 2 the end at the game's mode, 3 another mode
    };
    for (const row& r : {row{"release", 0}, row{"mode 3", 1}, row{"the end", 2}, row{"another mode", 3}}) {
        SCOPED_TRACE(r.name);
        rig g;
        g.card.paced = true;  // a flip completes only at the next blank
        {
            kmshost k(g.card, g.shadow);
            kit::run(k, [&]() -> word {
                intr45(0x103);
                drawmark();
                intr99(0);
                intr41(11, 10, 5);
                intr99(0);
                EXPECT_NE(g.card.flipat, 0u) << "no flip in flight to test against";
                if (r.path == 0) k.release();
                if (r.path == 1) intr45(3);
                if (r.path == 3) intr45(0x105);
                return 0;
            });
        }
        EXPECT_EQ(g.card.underflip, 0);
        EXPECT_TRUE(g.card.showsconsole());
    }
}

// A display unplugged: its card answers nothing again. The vertical sync still waits a frame,
// so that animations keep their pace, and the user is told.
TEST(KmsCorners, AnUnpluggedCardKeepsThePace) {
    for (bool paced : {false, true}) {
        SCOPED_TRACE(paced ? "flips paced by the blank" : "flips at once");
        rig g;
        g.card.paced = paced;
        g.m.clk.quantum = 1;
        kmshost k(g.card, g.shadow);
        std::vector<std::uint64_t> at;
        kit::run(k, [&]() -> word {
            intr45(0x103);
            drawmark();
            intr99(0);
            g.card.gone = true;
            for (int i = 0; i < 6; i++) {
                intr41(20 + i, 10, 5);
                intr99(0);
                intr98();
                at.push_back(g.m.clk.us);
            }
            return 0;
        });
        for (std::size_t i = 1; i < at.size(); i++) {
            EXPECT_GE(at[i] - at[i - 1], 16000u) << "wait " << i << " returned early";
            EXPECT_LE(at[i] - at[i - 1], 16700u * 2) << "wait " << i;
        }
        EXPECT_NE(k.notes().find("/dev/dri/card0 went away while the game was shown"), std::string::npos)
            << k.notes();
    }
}

// The card lost onto an 8-bit framebuffer: the indices go there as they are, so the device
// needs the game's colours, those set before the fall and after it.
TEST(KmsCorners, AnEightBitFallbackShowsTheGamesColours) {
    sim m(1024, 768, 8);
    simkms card{m};
    kmshost k(card, m);
    std::uint16_t before = 0, after = 0;
    std::uint32_t index = 0;
    kit::run(k, [&]() -> word {
        intr45(0x103);
        drawmark();
        intr99(0);
        k.release();
        card.othermaster = true;
        k.acquire();
        before = m.fb.red[5];
        index = fbpixel(m, 112 + 10, 84 + 10);
        intr90(6, 0x65, 0x43, 0x21);
        after = m.fb.red[6];
        return 0;
    });
    EXPECT_TRUE(k.fallen());
    EXPECT_EQ(index, 5u);
    EXPECT_EQ(before, 0x1200) << "the indices were shown through the console's colours";
    EXPECT_EQ(after, 0x6500);
}

}  // namespace
