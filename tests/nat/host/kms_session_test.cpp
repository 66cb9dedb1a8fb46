// The KMS display inside the console session, stacked as the console game stacks them: the
// order of master, CRTC and console requests at a VT switch and at every end.
#include "nat/host/linux/stack.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>
#include <linux/kd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace nat;

namespace {

// A DRM console at 1920 x 1080 with its card, stacked as the console game stacks them (the
// session, the shadow and the KMS display); every request of the card and every
// acknowledgement of a VT switch is written down in order.
struct stack {
    std::vector<std::string> log;  // first, so that it outlives the card's last requests
    int releases = 0, acquires = 0;
    sim m{1920, 1080, 32};
    simkms card{m};
    std::unique_ptr<consolestack> st;

    stack() {
        m.fb.kind = sim::fbkind::drm;
        card.onrequest = [this](const char* what) {
            note();
            log.push_back(std::string(what) + (m.con.kdmode == KD_GRAPHICS ? " (graphics)" : " (text)"));
        };
        st = std::make_unique<consolestack>(m, display::automatic, std::vector<kmsdev*>{&card}, false);
    }
    host& top() { return st->top(); }
    // The acknowledgements since the last request, as their own entries.
    void note() {
        for (; releases < m.con.releases; releases++) log.push_back("release acknowledged");
        for (; acquires < m.con.acquires; acquires++) log.push_back("acquire acknowledged");
    }
    std::uint32_t monitor(unsigned x, unsigned y) const {
        std::uint32_t w = 0, h = 0;
        auto px = card.screen(w, h);
        return x < w && y < h ? px[std::size_t(y) * w + x] & 0xFFFFFF : 0;
    }
};

void drawmarks() {
    intr90(5, 0x12, 0x34, 0x56);
    intr41(10, 10, 5);
    intr41(799, 599, 5);
}

TEST(KmsSession, AVtSwitchDropsMasterBeforeLettingGoAndSetsTheModeAgainAfterComingBack) {
    stack s;
    std::uint32_t away = 0, back = 0, backcorner = 0;
    std::vector<std::string> during;
    kit::run(s.top(), [&]() -> word {
        intr45(0x103);
        drawmarks();
        intr99(0);
        s.log.clear();
        EXPECT_TRUE(s.m.leave());
        intr82();  // the next host call answers
        s.note();
        s.card.crtc.fb = simkms::consolefb;  // the other VT's picture, set by the kernel
        intr41(30, 30, 5);
        for (int i = 0; i < 50; i++) intr86();
        away = s.monitor(30, 30);
        s.m.back();
        intr82();
        s.note();
        back = s.monitor(30, 30);
        backcorner = s.monitor(799, 599);
        during = s.log;
        return 0;
    });
    const std::vector<std::string> want{"setcrtc console (graphics)", "dropmaster (graphics)", "release acknowledged",
                                        "acquire acknowledged",       "setmaster (graphics)",  "setcrtc (graphics)"};
    EXPECT_EQ(during, want);
    EXPECT_EQ(away, 0x303030u) << "the game drew on the other VT's screen";
    EXPECT_EQ(back, 0x123456u) << "back, what was drawn away is missing";
    EXPECT_EQ(backcorner, 0x123456u);
}

TEST(KmsSession, AStopShowsTheConsoleAndTheContinueTheWholePictureAgain) {
    stack s;
    bool console = false, text = false, mastered = true;
    std::uint32_t back = 0;
    int crtcs = 0;
    s.m.onstop = [&](sim&) {
        console = s.card.showsconsole();
        text = s.m.con.kdmode == KD_TEXT;
        mastered = s.card.master;
    };
    kit::run(s.top(), [&]() -> word {
        intr45(0x103);
        drawmarks();
        intr99(0);
        crtcs = s.card.setcrtcs;
        s.m.deliver(SIGTSTP);
        intr82();  // stops here, and goes on when continued
        s.m.deliver(SIGCONT);
        intr82();
        back = s.monitor(799, 599);
        crtcs = s.card.setcrtcs - crtcs;
        return 0;
    });
    s.st->session.restore();
    EXPECT_TRUE(console) << "stopped, the monitor kept the game's picture";
    EXPECT_TRUE(text);
    EXPECT_FALSE(mastered) << "stopped, the game kept the card from others";
    EXPECT_EQ(crtcs, 2) << "the console's CRTC at the stop and the game's mode at the continue";
    EXPECT_EQ(back, 0x123456u);
}

TEST(KmsSession, EveryEndPutsTheConsolesCrtcBackBeforeTextMode) {
    struct way {
        const char* name;
        int signal;  // 0: the game's own end at its mode, else the signal delivered
    };
    for (const way& w : {way{"an end at the game's mode", 0}, way{"SIGTERM", SIGTERM}, way{"SIGSEGV", SIGSEGV}}) {
        SCOPED_TRACE(w.name);
        stack s;
        int killedby = 0;
        try {
            kit::run(s.top(), [&]() -> word {
                intr45(0x103);
                drawmarks();
                intr99(0);
                s.log.clear();
                if (w.signal) s.m.deliver(w.signal);
                return 0;
            });
            s.st->session.restore();
        } catch (const sim::killed& k) {
            killedby = k.sig;
        }
        EXPECT_EQ(killedby, w.signal);
        ASSERT_FALSE(s.log.empty());
        EXPECT_EQ(s.log.front(), "setcrtc console (graphics)") << "the console's CRTC came after KD_TEXT";
        EXPECT_TRUE(s.card.showsconsole());
        EXPECT_EQ(s.m.con.kdmode, KD_TEXT);
    }
}

TEST(KmsSession, AMasterTakenWhileAwayFallsBackToTheFramebufferThroughTheSession) {
    stack s;
    std::uint32_t onfb = 0;
    bool fell = false;
    kit::run(s.top(), [&]() -> word {
        intr45(0x103);
        drawmarks();
        intr99(0);
        EXPECT_TRUE(s.m.leave());
        intr82();
        s.card.othermaster = true;
        s.m.back();
        intr82();
        fell = s.st->kms.fallen();
        for (int i = 0; i < 100; i++) intr86();
        std::uint32_t v = 0;
        std::memcpy(&v, s.m.pixel(560 + 10, 240 + 10), 4);
        onfb = v & 0xFFFFFF;
        return 0;
    });
    s.st->session.restore();
    EXPECT_TRUE(fell);
    EXPECT_EQ(onfb, 0x123456u) << "the picture did not reach the framebuffer";
    EXPECT_NE(s.st->kms.notes().find("was taken by another program"), std::string::npos) << s.st->kms.notes();
}

// A card that lets the console go (the release signal arrives) at its n-th flip request.
struct leavingcard : simkms {
    sim& machine;
    int leaveat = -1, asked = 0;
    explicit leavingcard(sim& m) : simkms(m), machine(m) {}
    int pageflip(std::uint32_t id, std::uint32_t fb) override {
        if (asked++ == leaveat) machine.leave();
        return simkms::pageflip(id, fb);
    }
};

// The first two flips after a mode set are timed to learn whether the card waits for the
// blank; a VT release that arrives between them says nothing about the card, and the flips
// and their pace must be there again after the return.
TEST(KmsSession, AReleaseWhileTheFirstFlipsAreTimedLeavesTheFlipsOn) {
    for (bool paced : {false, true})
        for (int at : {0, 1}) {
            SCOPED_TRACE(std::string(paced ? "paced" : "unpaced") + ", release at flip " + std::to_string(at));
            sim m{1920, 1080, 32};
            m.fb.kind = sim::fbkind::drm;
            leavingcard card{m};
            card.paced = paced;
            card.leaveat = at;
            consolestack st(m, display::automatic, {&card}, false);
            bool wasaway = false;
            int flipped = 0;
            std::uint64_t waited = 0;
            std::uint32_t shown = 0;
            kit::run(st.top(), [&]() -> word {
                intr45(0x103);
                intr82();
                wasaway = m.con.away;
                m.back();
                intr82();
                drawmarks();
                intr99(0);
                int before = card.flips;
                intr41(20, 20, 5);
                intr99(0);
                intr98();  // on a paced card the flip before is still in flight here
                intr98();
                flipped = card.flips - before;
                std::uint64_t t = m.clk.us;
                intr98();
                waited = m.clk.us - t;
                std::uint32_t w = 0, h = 0;
                auto px = card.screen(w, h);
                shown = w == 800 ? px[20 * 800 + 20] & 0xFFFFFF : 0;
                return 0;
            });
            st.session.restore();
            EXPECT_TRUE(wasaway) << "the release did not come during the mode set";
            EXPECT_GE(flipped, 1) << "page flips were turned off for the run";
            EXPECT_EQ(shown, 0x123456u);
            EXPECT_GE(waited, 16000u) << "the vertical sync lost its pace";
            EXPECT_LE(waited, 16700u);
        }
}

}  // namespace
