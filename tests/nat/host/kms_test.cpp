// The KMS display on a simulated card: which way the picture goes, the mode it is shown in,
// flips and their pace, the console's picture given back, and VT switches.
#include "nat/host/frame.h"
#include "nat/host/kms/kms.h"
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"
#include "tests/game/play.h"
#include "tests/kit/kit.h"
#include "tests/nat/host/kmsrig.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace nat;

namespace {

using kmsrig::fbpixel;
using kmsrig::monitor;
using kmsrig::rig;

// Draws two known points on page 0 and one on page 1 with palette entries 5 and 6.
void drawmarks() {
    // The two colours differ in every byte, so they read back as 0x123456 and 0x654321, and a
    // swapped channel order would give another number.
    intr90(5, 0x12, 0x34, 0x56);
    intr90(6, 0x65, 0x43, 0x21);
    intr41(10, 10, 5);
    // This is the last pixel of an 800x600 page; a picture that is cut short or placed a pixel off
    // loses it.
    intr41(799, 599, 6);
    // Page 1 begins at row 600, so y = 620 is its row 20: with that page shown, the point is
    // expected at (20, 20), where page 0 has nothing drawn.
    intr41(20, 620, 6);  // page 1
}

TEST(Display, NamesChooseTheWayAndOthersAreRefused) {
    struct row {
        const char* name;
        bool ok;
        display d;
    };
    // A null or empty name counts as the automatic choice, and case matters: "kms" is taken, "KMS"
    // is refused.
    const row rows[] = {{nullptr, true, display::automatic}, {"", true, display::automatic},
                        {"kms", true, display::kms},         {"fbdev", true, display::fbdev},
                        {"shadow", true, display::shadow},   {"KMS", false, display::automatic},
                        {"drm", false, display::automatic}};
    for (const row& r : rows) {
        display d = display::automatic;
        EXPECT_EQ(displaynamed(r.name, d), r.ok) << (r.name ? r.name : "null");
        // A refused name is judged by the return value alone; what it leaves in d is not checked,
        // so the last column of those rows has no effect.
        if (r.ok) {
            EXPECT_EQ(d, r.d) << r.name;
        }
    }
}

// ---- which way ----

TEST(Kms, TheCardWhenItCanBeHadElseTheFramebufferPathsAsBefore) {
    struct row {
        const char* name;
        int openerror;
        bool connected, othermaster;
        display choice;
        bool kms;            // the picture goes through the card
        const char* note;    // a part of what the user is told at the end, or ""
    };
    // The open error is a negative errno, with 0 for success. Under the automatic choice an absent
    // card is passed over silently, while a card that is there but unusable is explained. Forcing
    // kms makes even the absent card worth a note, though the picture still falls back to the
    // framebuffer.
    const row rows[] = {
        {"a card that can be had", 0, true, false, display::automatic, true, ""},
        {"no card", -ENOENT, true, false, display::automatic, false, ""},
        {"no card, kms forced", -ENOENT, true, false, display::kms, false, "/dev/dri/card0 could not be opened"},
        {"a card closed to the user", -EACCES, true, false, display::automatic, false,
         "/dev/dri/card0 could not be opened: Permission denied; the picture went through the framebuffer "
         "instead. Add yourself to the video group (sudo adduser \"$USER\" video) and log in again."},
        {"no monitor", 0, false, false, display::automatic, false, "has no connected monitor"},
        {"another master", 0, true, true, display::automatic, false, "in use by another program"},
        {"fbdev forced", 0, true, false, display::fbdev, false, ""},
        {"shadow forced", 0, true, false, display::shadow, false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rig g;
        g.card.openerror = r.openerror;
        g.card.connected = r.connected;
        g.card.othermaster = r.othermaster;
        // These outlive the inner block on purpose: the host is destroyed at its end, and the card
        // must be found closed after that.
        std::string notes;
        bool active = false, shadowon = false;
        std::uint32_t onmonitor = 0, onfb = 0;
        {
            kmshost k(g.card, g.shadow, r.choice);
            kit::run(k, [&]() -> word {
                intr45(0x103);
                drawmarks();
                intr99(0);
                // Sampled inside the run, while the game's picture is up; the end of the run gives
                // the console back, and the same reads would then say nothing about the game.
                active = k.active();
                shadowon = g.shadow.active();
                onmonitor = monitor(g.card, 10, 10);
                onfb = fbpixel(g.m, 10, 10);
                return 0;
            });
            notes = k.notes();
        }
        EXPECT_EQ(active, r.kms);
        if (r.kms) {
            EXPECT_EQ(onmonitor, 0x123456u) << "the picture did not reach the monitor";
            EXPECT_FALSE(shadowon);
        } else {
            // The DRM console's framebuffer shrinks to the game's size: the picture is there.
            EXPECT_TRUE(shadowon);
            EXPECT_EQ(onfb, 0x123456u);
            EXPECT_TRUE(g.card.showsconsole());
        }
        if (r.choice == display::fbdev || r.choice == display::shadow) {
            EXPECT_EQ(g.card.setcrtcs, 0) << "a card not chosen was touched";
        }
        // A row with an empty note demands that nothing at all is told, not merely that some text
        // is absent.
        if (*r.note) {
            EXPECT_NE(notes.find(r.note), std::string::npos) << notes;
        } else {
            EXPECT_EQ(notes, "");
        }
        EXPECT_FALSE(g.card.opened) << "the card stayed open";
    }
}

// Cards are tried in order for one with a monitor; the rest are left closed and untouched.
TEST(Kms, ThePictureGoesToTheFirstCardWithAMonitor) {
    struct row {
        const char* name;
        std::vector<int> openerror;   // each card's
        std::vector<bool> connected;  // each card's
        std::size_t chosen;
    };
    // When no card shows, the expected answer is index 0 even if that card cannot be opened,
    // because its error is the one to report.
    const row rows[] = {
        {"the first shows", {0, 0}, {true, true}, 0},
        {"a 3D engine alone, then the display", {0, 0}, {false, true}, 1},
        {"a card closed to the user, then one that shows", {-EACCES, 0}, {true, true}, 1},
        {"none shows: the first, to say why", {-ENOENT, 0, 0}, {true, false, false}, 0},
        {"the last of three", {-ENOENT, 0, 0}, {true, false, true}, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sim m;
        std::vector<std::unique_ptr<simkms>> cards;
        // Plain pointers in the order of the cards vector, which owns the objects and so has to
        // live as long as they are used.
        std::vector<kmsdev*> tried;
        for (std::size_t i = 0; i < r.openerror.size(); i++) {
            cards.push_back(std::make_unique<simkms>(m));
            cards.back()->openerror = r.openerror[i];
            cards.back()->connected = r.connected[i];
            tried.push_back(cards.back().get());
        }
        // Addresses are compared, so the answer must be the very card at the chosen index and not
        // one that looks like it.
        EXPECT_EQ(&showingcard(tried), tried[r.chosen]);
        // The chosen card is checked along with the others: choosing must leave it closed and
        // without a mode set.
        for (const auto& c : cards) {
            EXPECT_FALSE(c->opened);
            EXPECT_EQ(c->setcrtcs, 0);
        }
    }
}

// ---- the mode ----

TEST(Kms, TheGamesSizeIsARealModeOrTheNearestWithThePictureCentred) {
    struct row {
        const char* name;
        std::vector<std::pair<unsigned, unsigned>> modes;  // the first is the native one
        unsigned w, h;                                       // the mode that must be set
    };
    // 1280x1024 and 1024x768 both hold 800x600, and the smaller wins. 1280x576 is wide enough but
    // 24 rows too low, so 1280x720 is taken. When nothing is large enough, the first, native mode
    // is expected.
    const row rows[] = {
        {"800x600 offered", {{1920, 1080}, {1024, 768}, {800, 600}, {640, 480}}, 800, 600},
        {"the smallest that holds it", {{1920, 1080}, {1280, 1024}, {1024, 768}, {640, 480}}, 1024, 768},
        {"wider but lower", {{1920, 1080}, {1280, 576}, {1280, 720}}, 1280, 720},
        {"none holds it", {{640, 480}, {720, 400}}, 640, 480},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rig g;
        g.card.modes.clear();
        for (auto [w, h] : r.modes) {
            kmsmode k;
            k.width = w;
            k.height = h;
            k.refresh = 60;
            // Evaluated before the push below, so this is true just for the first mode of the row.
            k.preferred = g.card.modes.empty();
            g.card.modes.push_back(k);
        }
        // The card starts out in the native mode, as the console would have it, so a mode the game
        // needs has to be set by the run.
        g.card.crtc.mode = g.card.modes.front();
        kmshost k(g.card, g.shadow);
        unsigned w = 0, h = 0;
        // The pixel beside the picture starts as a value other than 0, so that the check for black
        // fails if the run never gets as far as reading it.
        std::uint32_t mark = 0, corner = 0, around = 0xEE;
        kit::run(k, [&]() -> word {
            intr45(0x103);
            drawmarks();
            intr99(0);
            w = g.card.crtc.mode.width;
            h = g.card.crtc.mode.height;
            // In 1024x768 the margins are (1024 - 800) / 2 = 112 and (768 - 600) / 2 = 84, so the
            // mark at (10, 10) is read at (122, 94). A mode smaller than the game has no margin,
            // and the picture starts at the monitor's corner.
            unsigned dx = w > 800 ? (w - 800) / 2 : 0, dy = h > 600 ? (h - 600) / 2 : 0;
            mark = monitor(g.card, dx + 10, dy + 10);
            // In a mode too small for the game the far corner is off the monitor, so the expected
            // colour is filled in and the check passes.
            corner = w >= 800 && h >= 600 ? monitor(g.card, dx + 799, dy + 599) : 0x654321;
            // The pixel just left of the picture's first row, for example (111, 84) in 1024x768.
            // Without a margin there is none to read.
            around = dx ? monitor(g.card, dx - 1, dy) : 0;
            return 0;
        });
        EXPECT_EQ(w, r.w);
        EXPECT_EQ(h, r.h);
        EXPECT_EQ(mark, 0x123456u);
        EXPECT_EQ(corner, 0x654321u);
        EXPECT_EQ(around, 0u) << "a new buffer's old contents showed around the picture";
        bool told = k.notes().find("no 800x600 mode; the game was shown in " + std::to_string(r.w) + "x" +
                                   std::to_string(r.h)) != std::string::npos;
        EXPECT_EQ(told, r.w != 800 || r.h != 600) << k.notes();
    }
}

TEST(Kms, ModeThreeAndEveryEndGiveTheConsoleItsOwnPictureBack) {
    struct row {
        const char* name;
        bool mode3;  // the game leaves at the console's mode, else at its own (a fatal error)
    };
    for (const row& r : {row{"mode 3", true}, row{"leaving at the game's mode", false}}) {
        SCOPED_TRACE(r.name);
        rig g;
        // Copied before the host exists, so it holds the console's own buffer and mode to compare
        // with at the end.
        kmscrtc before = g.card.crtc;
        bool consoleafter3 = false, givenback = false;
        {
            kmshost k(g.card, g.shadow);
            kit::run(k, [&]() -> word {
                intr45(0x103);
                drawmarks();
                intr99(0);
                // Without this step the run ends in the game's mode, and the shutdown alone has to
                // bring the console back.
                if (r.mode3) {
                    intr45(3);
                    consoleafter3 = g.card.showsconsole();
                    EXPECT_EQ(ds.scr.scrwidth, 1920);
                    EXPECT_EQ(ds.scr.scrdepth, 32);
                }
                return 0;
            });
            // The shutdown gives the console back before it writes for the user.
            givenback = g.card.showsconsole();
            if (r.mode3) {
                EXPECT_TRUE(consoleafter3);
            }
        }
        EXPECT_TRUE(givenback) << "the run's end left the game's picture for its report";
        EXPECT_TRUE(g.card.showsconsole());
        EXPECT_EQ(g.card.crtc.fb, before.fb);
        EXPECT_EQ(g.card.crtc.mode.width, before.mode.width);
        EXPECT_EQ(g.card.crtc.mode.height, before.mode.height);
        EXPECT_FALSE(g.card.opened);
        EXPECT_EQ(g.card.buffers(), 0u) << "dumb buffers left behind";
        EXPECT_EQ(kit::between(g.m.term.output).find("Error"), std::string::npos);
    }
}

// ---- flips ----

TEST(Kms, PagesAreFlipsAndEachIsShownWhole) {
    for (bool dirty : {false, true}) {
        SCOPED_TRACE(dirty ? "a card that shows drawing only after DirtyFB" : "a card that shows drawing at once");
        rig g;
        g.card.needsdirty = dirty;
        kmshost k(g.card, g.shadow);
        // The hidden points start at 1, so the 0 expected of them can only come from a real read.
        std::uint32_t p0 = 0, p0hidden = 1, p1 = 0, p1hidden = 1;
        int flips0 = 0, flips1 = 0;
        kit::run(k, [&]() -> word {
            intr45(0x103);
            drawmarks();
            // Counted after the mode is set and the points are drawn, so the difference below
            // holds just the two page changes and the wait between them.
            flips0 = g.card.flips;
            intr99(0);
            p0 = monitor(g.card, 10, 10);
            p0hidden = monitor(g.card, 20, 20);
            // A card may refuse a flip while the last one is pending; waiting here lets page 1 go
            // out at once, so it can be read straight after the call.
            intr98();  // the flip's event
            intr99(1);
            flips1 = g.card.flips;
            p1 = monitor(g.card, 20, 20);
            p1hidden = monitor(g.card, 10, 10);
            return 0;
        });
        EXPECT_EQ(p0, 0x123456u);
        EXPECT_EQ(p0hidden, 0u);
        EXPECT_EQ(p1, 0x654321u);
        EXPECT_EQ(p1hidden, 0u);
        EXPECT_EQ(flips1, flips0 + 2) << "each page shown is one flip";
    }
}

TEST(Kms, TheVerticalSyncWaitsForTheFlipOrForTheNextTickOfAFrameTimer) {
    struct row {
        const char* name;
        bool paced, noflip;
    };
    const row rows[] = {{"flips paced by the blank", true, false},
                        {"flips not paced", false, false},
                        {"no flips at all, drawing shown after DirtyFB", false, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rig g;
        g.card.paced = r.paced;
        g.card.noflip = r.noflip;
        g.card.needsdirty = r.noflip;
        g.m.clk.quantum = 1;
        kmshost k(g.card, g.shadow);
        std::vector<std::uint64_t> at;
        std::uint32_t shown = 0;
        kit::run(k, [&]() -> word {
            intr45(0x103);
            drawmarks();
            // No page is shown explicitly in this run, so the wait itself has to bring the drawn
            // picture to the monitor.
            for (int i = 0; i < 6; i++) {
                EXPECT_EQ(intr98(), 0);
                at.push_back(g.m.clk.us);
            }
            shown = monitor(g.card, 10, 10);
            return 0;
        });
        EXPECT_EQ(shown, 0x123456u) << "the picture drawn before the wait did not show";
        // Six waits give five gaps. The first wait is left out because it may begin at any point
        // within a frame.
        for (std::size_t i = 1; i < at.size(); i++) {
            std::uint64_t gap = at[i] - at[i - 1];
            // A frame at 60 per second lasts about 16,667 microseconds. The bounds accept one such
            // frame and reject an early return as well as a second frame, which would make about
            // 33,333.
            EXPECT_GE(gap, 16000u) << "wait " << i << " returned early";
            EXPECT_LE(gap, 16700u) << "wait " << i << " took more than one frame";
        }
    }
}

// A card that refuses a flip before the last one's event (as virtio does) still gets every
// picture: the one that could not go waits for the next moment.
TEST(Kms, APictureDrawnWhileAFlipIsPendingGoesOutLater) {
    rig g;
    g.card.paced = true;
    kmshost k(g.card, g.shadow);
    std::uint32_t later = 0;
    kit::run(k, [&]() -> word {
        intr45(0x103);
        intr90(5, 0x12, 0x34, 0x56);
        intr99(0);  // a flip, complete only at the next blank
        intr41(10, 10, 5);
        intr99(0);  // refused: the first is pending
        // Idle calls give the held-back picture its chance to go out. The colour is not 0, so 0
        // means not yet shown, and the bound of 2000 ends the loop if it never comes.
        for (int i = 0; i < 2000 && monitor(g.card, 10, 10) == 0; i++) intr86();
        later = monitor(g.card, 10, 10);
        return 0;
    });
    EXPECT_EQ(later, 0x123456u);
}

// ---- the whole game ----

std::vector<std::uint32_t> playandlook(sim& m, host& h, const std::function<std::vector<std::uint32_t>()>& look) {
    play::script s;
    std::vector<std::uint32_t> shot;
    std::uint64_t t0 = 0;
    s.when([&](sim& mm) {
         // The first call fixes the starting time; the look is taken once more than 2.5 simulated
         // seconds have passed since then.
         if (!t0) t0 = mm.clk.us;
         return mm.clk.us > t0 + 2500000;  // dealt, and the clock running
     }).at([&](sim&) { shot = look(); });
    s.attach(m);
    m.clk.limit = m.clk.us + 60000000ull;
    EXPECT_EQ(kit::run(h, game::progrm), 0);
    // The script is local to this function while the machine belongs to the caller, so the idle
    // hook is cleared before the script is gone.
    m.onidle = nullptr;
    return shot;
}

TEST(Kms, TheWholeGameReachesTheMonitorAsOnADeviceThatTakesItsMode) {
    play::workdir wd("kms-game");
    sim legacy;
    // The plain simulated machine serves as both machine and host here, and its screen is the
    // reference for the two cards below.
    auto want = playandlook(legacy, legacy, [&] { return legacy.screen(); });
    ASSERT_EQ(want.size(), 800u * 600);
    for (bool dirty : {false, true}) {
        SCOPED_TRACE(dirty ? "virtio-like" : "bochs-like");
        rig g;
        g.card.needsdirty = dirty;
        kmshost k(g.card, g.shadow);
        std::uint32_t w = 0, h = 0;
        auto got = playandlook(g.m, k, [&] { return g.card.screen(w, h); });
        EXPECT_EQ(w, 800u);
        EXPECT_EQ(h, 600u);
        ASSERT_EQ(got.size(), want.size());
        // Written before the comparison, so the picture is there to look at when pixels differ;
        // the size check above guarantees the 800x600 pixels it reads.
        writepng(kit::outpath(dirty ? "kms-virtio.png" : "kms-bochs.png").c_str(), got.data(), 800, 600);
        std::size_t diff = 0, first = 0;
        for (std::size_t i = 0; i < want.size(); i++)
            if (want[i] != got[i] && !diff++) first = i;
        // The index is turned back into a position: 1605 would be column 5, row 2.
        EXPECT_EQ(diff, 0u) << "first at " << first % 800 << "," << first / 800;
        EXPECT_TRUE(g.card.showsconsole()) << "the game's exit left its mode on the monitor";
    }
}

// ---- VT switches ----

TEST(Kms, AwayNothingIsShownAndBackThePictureIsWholeAgain) {
    rig g;
    kmshost k(g.card, g.shadow);
    bool masteraway = true, masterback = false;
    std::uint32_t away = 0, back = 0, backcorner = 0;
    int setsaway = 0, setsback = 0;
    kit::run(k, [&]() -> word {
        intr45(0x103);
        drawmarks();
        intr99(0);
        k.release();
        masteraway = g.card.master;
        // The other VT's owner has the screen; the kernel gave the console its picture back.
        g.card.crtc.fb = simkms::consolefb;
        // Counted after the release, so the difference at the end is what taking the card back
        // costs.
        setsaway = g.card.setcrtcs;
        intr41(30, 30, 5);
        // Idle rounds and a page request both follow the drawing, so either path would be caught
        // putting it on the other VT's screen.
        for (int i = 0; i < 100; i++) intr86();
        intr99(0);
        away = monitor(g.card, 30, 30);
        k.acquire();
        masterback = g.card.master;
        setsback = g.card.setcrtcs;
        back = monitor(g.card, 30, 30);
        backcorner = monitor(g.card, 799, 599);
        return 0;
    });
    EXPECT_FALSE(masteraway) << "master kept while away takes over the other VT's screen";
    EXPECT_EQ(away, 0x303030u) << "the game drew on the other VT's screen";
    EXPECT_TRUE(masterback);
    EXPECT_EQ(setsback, setsaway + 1) << "without SetCrtc again the screen stays black";
    EXPECT_EQ(back, 0x123456u) << "what was drawn while away is missing";
    EXPECT_EQ(backcorner, 0x654321u);
}

TEST(Kms, AMasterTakenWhileAwayFallsBackToTheFramebuffer) {
    rig g;
    kmshost k(g.card, g.shadow);
    std::uint32_t onfb = 0, onfbcorner = 0, beside = 1, later = 0;
    bool fell = false;
    kit::run(k, [&]() -> word {
        intr45(0x103);
        drawmarks();
        intr99(0);
        k.release();
        // With another master in place, the acquire below cannot get the card back and has to fall
        // to the framebuffer.
        g.card.othermaster = true;
        g.card.crtc.fb = simkms::consolefb;
        std::memset(g.m.fb.mem, 0x5A, 1920u * 1080 * 4);  // the console's text, meanwhile
        k.acquire();
        fell = k.fallen();
        // The framebuffer keeps the console's own 1920 x 1080: the picture is centred on it.
        onfb = fbpixel(g.m, 560 + 10, 240 + 10);
        onfbcorner = fbpixel(g.m, 560 + 799, 240 + 599);
        // The pixel diagonally outside the picture's top left corner; it would read 0x5A5A5A if
        // the fill above were left there.
        beside = fbpixel(g.m, 559, 239);
        intr41(11, 10, 5);
        // The point was 0 before the drawing, so the loop idles until it arrives, at most 1000
        // times.
        for (int i = 0; i < 1000 && fbpixel(g.m, 560 + 11, 250) == 0; i++) intr86();
        later = fbpixel(g.m, 560 + 11, 250);
        intr45(3);
        return 0;
    });
    EXPECT_TRUE(fell);
    EXPECT_EQ(onfb, 0x123456u);
    EXPECT_EQ(onfbcorner, 0x654321u);
    EXPECT_EQ(beside, 0u) << "the console's text stayed around the picture";
    EXPECT_EQ(later, 0x123456u) << "drawing after the fall did not reach the framebuffer";
    EXPECT_NE(k.notes().find("was taken by another program"), std::string::npos) << k.notes();
    EXPECT_TRUE(g.card.showsconsole());
}

}  // namespace
