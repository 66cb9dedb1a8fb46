// The console session on the simulated machine: what it borrows of the VT and gives back on
// every way out, what a VT switch does to the picture and the mouse, and a stop.
#include "nat/host/linux/stack.h"
#include "nat/host/sim/sim.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>
#include <linux/kd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using nat::sim;
using nat::word;

// Everything a session changes, as the simulated kernel holds it.
struct snapshot {
    int kd, kb;
    vt_mode vt;
    termios tio;
    fb_var_screeninfo var;
    std::vector<std::uint16_t> cmap;
    bool cursor;
};

snapshot snap(const sim& m) {
    snapshot s{m.con.kdmode, m.con.kbmode, m.con.mode, m.term.tio, m.fb.var, {}, m.con.cursor};
    s.cmap.insert(s.cmap.end(), m.fb.red, m.fb.red + 256);
    s.cmap.insert(s.cmap.end(), m.fb.green, m.fb.green + 256);
    s.cmap.insert(s.cmap.end(), m.fb.blue, m.fb.blue + 256);
    return s;
}

void expectsame(const snapshot& a, const snapshot& b, const std::string& why) {
    SCOPED_TRACE(why);
    EXPECT_EQ(a.kd, b.kd) << "KD mode";
    EXPECT_EQ(a.kb, b.kb) << "keyboard mode";
    EXPECT_EQ(a.vt.mode, b.vt.mode) << "VT mode";
    EXPECT_EQ(a.vt.relsig, b.vt.relsig);
    EXPECT_EQ(a.vt.acqsig, b.vt.acqsig);
    EXPECT_EQ(a.tio.c_iflag, b.tio.c_iflag) << "input modes";
    EXPECT_EQ(a.tio.c_oflag, b.tio.c_oflag) << "output modes";
    EXPECT_EQ(a.tio.c_lflag, b.tio.c_lflag) << "local modes";
    EXPECT_EQ(a.tio.c_cflag, b.tio.c_cflag) << "control modes";
    EXPECT_EQ(0, std::memcmp(a.tio.c_cc, b.tio.c_cc, sizeof a.tio.c_cc)) << "control characters";
    EXPECT_EQ(a.var.xres, b.var.xres);
    EXPECT_EQ(a.var.yres, b.var.yres);
    EXPECT_EQ(a.var.yres_virtual, b.var.yres_virtual);
    EXPECT_EQ(a.var.bits_per_pixel, b.var.bits_per_pixel);
    EXPECT_EQ(a.var.yoffset, b.var.yoffset) << "pan offset";
    EXPECT_EQ(0, std::memcmp(&a.var, &b.var, sizeof a.var)) << "variable screen information";
    EXPECT_EQ(a.cmap, b.cmap) << "colour map";
    EXPECT_EQ(a.cursor, b.cursor) << "cursor";
}

// The console game's stack on the machine as it is now (no card, no watcher): the session
// saved and taken as the program's start does.
struct stacked {
    nat::consolestack st;
    nat::console& s = st.session;
    explicit stacked(sim& m) : st(m, nat::display::automatic, {}, false) {}
};

// The run, then the restore of main's normal end; a killed process ends mid-way.
struct outcome {
    int status = -1;
    int killedby = 0;
};

outcome session(nat::consolestack& st, std::function<word()> app) {
    outcome o;
    try {
        o.status = kit::run(st.top(), std::move(app));
        st.session.restore();
    } catch (const sim::killed& k) {
        o.killedby = k.sig;
    }
    return o;
}

// An 8-bit console that takes the game's mode, as cirrus does.
struct machine {
    sim m{640, 480, 8};
    machine() { m.fb.var.yoffset = 0; }
};

// The game's mode and a picture, then the way out.
word drawn(const std::function<void()>& out) {
    nat::intr45(0x103);
    nat::intr99(1);  // the second page shown: a pan to put back
    nat::intr90(3, 1, 2, 3);
    for (word x = 0; x < 800; x++) nat::intr41(x, 700, 9);
    out();
    return 0;
}

struct way {
    const char* name;
    std::function<void(sim&)> out;
    int killedby;
};

TEST(ConsoleSession, EveryWayOutPutsBackWhatWasThere) {
    std::vector<way> ways = {
        {"the application returns", [](sim&) {}, 0},
        {"a fatal run-time error", [](sim&) { nat::error(3); }, 0},
        {"leaving with intrinsic 16", [](sim&) { nat::intr16(); }, 0},
        {"std::terminate", [](sim&) { nat::console::terminated(); }, SIGABRT},
    };
    for (int sig : nat::fatalsignals)
        ways.push_back({strsignal(sig), [sig](sim& m) { m.deliver(sig); }, sig});
    for (const auto& w : ways) {
        machine box;
        sim& m = box.m;
        m.con.kbmode = K_XLATE;
        m.fb.var.yres_virtual = 960;  // pan offset and virtual size the console had
        m.fb.var.yoffset = 480;
        snapshot before = snap(m);
        stacked st(m);
        bool graphics = false, process = false;
        outcome o = session(st.st, [&] {
            return drawn([&] {
                graphics = m.con.kdmode == KD_GRAPHICS;
                process = m.con.mode.mode == VT_PROCESS;
                w.out(m);
            });
        });
        EXPECT_TRUE(graphics) << w.name << ": the picture was shown in text mode";
        EXPECT_TRUE(process) << w.name << ": VT switches were not asked first";
        EXPECT_EQ(o.killedby, w.killedby) << w.name;
        expectsame(snap(m), before, w.name);
    }
}

TEST(ConsoleSession, RestoringTwiceChangesNothing) {
    machine box;
    sim& m = box.m;
    snapshot before = snap(m);
    stacked st(m);
    session(st.st, [] { return drawn([] {}); });
    st.s.restore();
    st.s.restore();
    expectsame(snap(m), before, "restored three times");
}

TEST(ConsoleSession, TheErrorReportIsWrittenAfterTextModeIsBack) {
    machine box;
    sim& m = box.m;
    stacked st(m);
    outcome o = session(st.st, [] { return drawn([] { nat::error(3); }); });
    EXPECT_EQ(o.status, 3);
    auto at = m.term.output.find("RUN-TIME ERROR 3: I/O");
    ASSERT_NE(at, std::string::npos) << m.term.output;
    EXPECT_LE(m.con.textat, at) << "the report went to a console in graphics mode";
    // The rest of the shutdown leaves the console's device alone.
    EXPECT_EQ(m.fb.var.xres, 640u);
    EXPECT_EQ(m.fb.var.yres_virtual, 480u);
}

TEST(ConsoleSession, OffAVirtualTerminalOnlyTheTerminalModesAreTouched) {
    machine box;
    sim& m = box.m;
    m.con.vt = false;
    termios before = m.term.tio;
    stacked st(m);
    int opens = 0;
    outcome o = session(st.st, [&] {
        opens = m.fb.opens;
        return drawn([&] { m.deliver(SIGTERM); });
    });
    EXPECT_EQ(o.killedby, SIGTERM);
    EXPECT_EQ(m.con.requests, 0);
    EXPECT_EQ(opens, 1) << "the session opened the framebuffer itself";
    EXPECT_EQ(m.term.tio.c_lflag, before.c_lflag);
    EXPECT_EQ(m.term.tio.c_iflag, before.c_iflag);
}

TEST(ConsoleSession, ADrmConsoleGetsItsSixteenColoursBack) {
    sim m(1280, 800, 32);
    m.fb.kind = sim::fbkind::drm;
    snapshot before = snap(m);
    stacked st(m);
    outcome o = session(st.st, [&] {
        return drawn([&] {
            m.fb.red[3] = m.fb.green[3] = m.fb.blue[3] = 0x1234;  // the driver's text colour changed
            m.deliver(SIGHUP);
        });
    });
    EXPECT_EQ(o.killedby, SIGHUP);
    expectsame(snap(m), before, "DRM console");
}

// ---- VT switching ----

// Draws one line of colour 1 + y % 7 per tick over the visible page, polling the mouse between
// lines as the game's loops do; 'at' runs before line y.
struct painter {
    sim& m;
    std::function<void(word y)> at;
    std::vector<word> xs;  // the pointer's x after every line
    std::function<void()> done;  // after the last line, the game's picture still shown
    word operator()() {
        nat::intr45(0x103);
        for (word y = 0; y < 600; y++) {
            if (at) at(y);
            for (word x = 0; x < 800; x++) nat::intr41(x, y, 1 + y % 7);
            nat::intr94(16667);
            xs.push_back(nat::intr86()->micex);
        }
        if (done) done();
        return 0;
    }
};

// The picture a painter leaves, as the device would show it in the game's mode.
std::vector<std::uint32_t> painted(sim& ref) {
    stacked st(ref);
    std::vector<std::uint32_t> out;
    painter p{ref, nullptr, {}, [&] { out = ref.screen(); }};
    kit::run(st.st.top(), std::ref(p));
    return out;
}

TEST(ConsoleSession, AwayTheGameDrawsUnseenAndBackItShowsTheWholePicture) {
    machine refbox;
    std::vector<std::uint32_t> whole = painted(refbox.m);

    machine box;
    sim& m = box.m;
    std::vector<std::uint8_t> other;
    bool dropped = true, answered = false, untouched = true;
    fb_var_screeninfo mode{};
    std::vector<std::uint32_t> onreturn, atend;
    fb_var_screeninfo backmode{};
    painter p{m, nullptr, {}, [&] {
                  atend = m.screen();
                  backmode = m.fb.var;
              }};
    p.at = [&](word y) {
        if (y == 200) {
            mode = m.fb.var;
            ASSERT_TRUE(m.leave());
            nat::intr82();  // the next host call answers
            answered = m.con.releases == 1 && m.con.away;
            other = m.con.device;
            m.movemouse(50, 0, 0);
        }
        if (y > 200 && y < 400 && m.con.device != other) untouched = false;
        if (y == 300) dropped = p.xs.back() == p.xs.front();
        if (y == 400) {
            m.back();
            nat::intr82();
            onreturn = m.screen();
            m.movemouse(50, 0, 0);
        }
        return;
    };
    stacked st(m);
    kit::run(st.st.top(), std::ref(p));
    EXPECT_TRUE(answered) << "the release was not acknowledged at the next host call";
    EXPECT_TRUE(untouched) << "drawing away reached the screen of the other VT";
    EXPECT_TRUE(dropped) << "a mouse packet away moved the game's pointer";
    EXPECT_EQ(m.con.acquires, 1);
    EXPECT_EQ(0, std::memcmp(&backmode, &mode, sizeof mode)) << "the game's mode is not back";
    // Back, everything drawn meanwhile shows at once, in the game's colours, and the lines
    // after it as they come.
    std::vector<std::uint32_t> rows400(whole.begin(), whole.begin() + 800 * 400);
    ASSERT_EQ(onreturn.size(), whole.size());
    EXPECT_TRUE(std::equal(rows400.begin(), rows400.end(), onreturn.begin())) << "the picture came back partly";
    EXPECT_EQ(atend, whole);
    EXPECT_NE(p.xs.back(), p.xs.front()) << "back on the VT the mouse still moves nothing";
}

TEST(ConsoleSession, AStopGivesTheConsoleBackAndTheContinueTakesItAgain) {
    machine refbox;
    std::vector<std::uint32_t> whole = painted(refbox.m);

    machine box;
    sim& m = box.m;
    snapshot before = snap(m);
    bool stopped = false, graphics = false, samemode = false, repainted = false;
    m.onstop = [&](sim& mm) {
        stopped = true;
        expectsame(snap(mm), before, "while stopped");
        // The shell's text meanwhile, on what the device shows.
        std::memset(mm.con.aside ? mm.con.device.data() : mm.fb.mem, 0x07, 640 * 480);
    };
    painter p{m, nullptr, {}, nullptr};
    p.at = [&](word y) {
        if (y != 300) return;
        fb_var_screeninfo mode = m.fb.var;
        m.deliver(SIGTSTP);
        nat::intr82();  // stops here, and goes on when continued
        m.deliver(SIGCONT);
        nat::intr82();
        graphics = m.con.kdmode == KD_GRAPHICS && m.con.mode.mode == VT_PROCESS;
        samemode = std::memcmp(&m.fb.var, &mode, sizeof mode) == 0;
        auto shown = m.screen();
        repainted = shown.size() == whole.size() && std::equal(whole.begin(), whole.begin() + 800 * 300, shown.begin());
    };
    stacked st(m);
    kit::run(st.st.top(), std::ref(p));
    st.s.restore();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(graphics) << "continued, the console was not taken again";
    EXPECT_TRUE(samemode) << "continued, the game's mode was not put back";
    EXPECT_TRUE(repainted) << "continued, the picture was not shown whole";
    EXPECT_NE(m.sig.handler[SIGTSTP], nullptr) << "a second stop would not give the console back";
    expectsame(snap(m), before, "after the end");
}

// The session gone (the program's end, or a test's), its signals' actions are the defaults
// again: none is left to run for a session that is no more.
TEST(ConsoleSession, ASignalAfterTheSessionEndedTakesItsDefaultAction) {
    machine box;
    sim& m = box.m;
    {
        stacked st(m);
        session(st.st, [] { return drawn([] {}); });
    }
    for (int sig : {SIGTERM, SIGSEGV}) {
        SCOPED_TRACE(strsignal(sig));
        int killedby = 0;
        try {
            m.deliver(sig);
        } catch (const sim::killed& k) {
            killedby = k.sig;
        }
        EXPECT_EQ(killedby, sig);
    }
}

// ---- the corners: a watcher killed, stray and crossed signals, requests while away ----

// Killed outright, the watcher leaves the game alone with a terminal that is no longer its
// own: the shell has it back (the game's group is orphaned in the background), or, where the
// watcher led the terminal's session, the terminal was hung up. The game's own restore (its
// parent's death is SIGTERM to it) still puts every mode back.
TEST(ConsoleSession, TheWatcherKilledOutrightStillLeavesTheTerminalAsItWas) {
    const std::pair<const char*, bool sim::terminal::*> ways[] = {
        {"the shell took the terminal back", &sim::terminal::background},
        {"the terminal was hung up", &sim::terminal::hungup},
    };
    for (const auto& [name, flag] : ways) {
        machine box;
        sim& m = box.m;
        snapshot before = snap(m);
        stacked st(m);
        outcome o = session(st.st, [&, flag = flag] {
            return drawn([&] {
                m.term.*flag = true;
                m.deliver(SIGTERM);
            });
        });
        EXPECT_EQ(o.killedby, SIGTERM) << name;
        expectsame(snap(m), before, name);
    }
}

TEST(ConsoleSession, OnAPseudoTerminalTheCursorHiddenByTheModeSwitchShowsAgain) {
    machine box;
    sim& m = box.m;
    m.con.vt = false;
    stacked st(m);
    bool hidden = false;
    outcome o = session(st.st, [&] { return drawn([&] { hidden = !m.con.cursor; }); });
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(hidden) << "the mode switch left the cursor showing";
    EXPECT_TRUE(m.con.cursor) << "the cursor stayed hidden after the end";
}

// A release signal with no switch waiting (sent by hand, or late): the kernel refuses its
// answer, so the game shows on, and its end puts the console's mode back.
TEST(ConsoleSession, AStrayReleaseSignalLeavesTheGameShowing) {
    machine box;
    sim& m = box.m;
    snapshot before = snap(m);
    stacked st(m);
    bool away = true;
    fb_var_screeninfo mode{}, after{};
    outcome o = session(st.st, [&] {
        return drawn([&] {
            mode = m.fb.var;
            m.deliver(nat::relsig);
            nat::intr82();
            away = st.s.away();
            after = m.fb.var;
        });
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_FALSE(away) << "the session thought another VT showed";
    EXPECT_EQ(0, std::memcmp(&mode, &after, sizeof mode)) << "the game's mode went";
    expectsame(snap(m), before, "after a stray release");
}

// While another VT shows, the device is its: a mode, colours or a pan the game asks for then
// wait for the return, and are put there.
TEST(ConsoleSession, RequestsMadeWhileAwayWaitForTheReturn) {
    machine box;
    sim& m = box.m;
    stacked st(m);
    fb_var_screeninfo other{}, during{}, game{}, back{};
    std::uint16_t otherred = 0, duringred = 0, backred = 0;
    std::uint32_t backpan = 0;
    outcome o = session(st.st, [&] {
        nat::intr45(0x103);
        game = m.fb.var;
        EXPECT_TRUE(m.leave());
        nat::intr82();
        other = m.fb.var;
        otherred = m.fb.red[4];
        nat::intr45(0x103);      // the game's mode again, as a new deal does
        nat::intr90(4, 63, 0, 0);
        nat::intr99(1);
        during = m.fb.var;
        duringred = m.fb.red[4];
        m.back();
        nat::intr82();
        back = m.fb.var;
        backred = m.fb.red[4];
        backpan = m.fb.var.yoffset;
        return 0;
    });
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(0, std::memcmp(&during, &other, sizeof other)) << "the game's mode reached the other VT";
    EXPECT_EQ(duringred, otherred) << "the game's colours reached the other VT";
    EXPECT_EQ(back.xres, game.xres);
    EXPECT_EQ(back.yres_virtual, game.yres_virtual);
    EXPECT_EQ(back.bits_per_pixel, game.bits_per_pixel);
    EXPECT_EQ(backpan, 600u) << "the page asked for away is not the one shown";
    EXPECT_NE(backred, otherred) << "the colour asked for away is not on the device";
}

// A driver that keeps whatever mode it has (cirrus): the console's own mode goes back for the
// other VT at the release, the game's at the return.
TEST(ConsoleSession, AwayTheOtherVtHasTheConsolesOwnModeOnADriverThatKeepsOne) {
    machine box;
    sim& m = box.m;
    m.con.othermode = false;
    stacked st(m);
    fb_var_screeninfo console = m.fb.var, game{}, away{}, back{};
    session(st.st, [&] {
        nat::intr45(0x103);
        game = m.fb.var;
        EXPECT_TRUE(m.leave());
        nat::intr82();
        away = m.fb.var;
        m.back();
        nat::intr82();
        back = m.fb.var;
        return 0;
    });
    EXPECT_EQ(0, std::memcmp(&away, &console, sizeof console)) << "the game's mode showed behind the other VT";
    EXPECT_EQ(0, std::memcmp(&back, &game, sizeof game)) << "back, the game's mode is not";
}

// Switches made while the game is stopped (its VT then switches freely): continued on another
// VT it waits unseen for its own; switched back to while stopped it shows again at once. Either
// way its end puts everything back.
TEST(ConsoleSession, ASwitchWhileStoppedIsSeenAtTheContinue) {
    struct row {
        const char* name;
        bool awayfirst;  // another VT showed when the stop came
        bool tothegame;  // the switch made while stopped is back to the game's VT
    };
    for (const row r : {row{"stop, switch away, continue", false, false},
                        row{"away, stop, switch back, continue", true, true}}) {
        SCOPED_TRACE(r.name);
        machine box;
        sim& m = box.m;
        snapshot before = snap(m);
        stacked st(m);
        m.onstop = [&](sim& mm) {
            if (r.tothegame) mm.back();
            else mm.leave();
        };
        fb_var_screeninfo game{}, continued{};
        bool away = false;
        outcome o = session(st.st, [&] {
            nat::intr45(0x103);
            game = m.fb.var;
            if (r.awayfirst) {
                EXPECT_TRUE(m.leave());
                nat::intr82();
            }
            m.deliver(SIGTSTP);
            nat::intr82();
            m.deliver(SIGCONT);
            nat::intr82();
            continued = m.fb.var;
            away = st.s.away();
            if (!r.tothegame) {
                m.back();
                nat::intr82();
            }
            return 0;
        });
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(away, !r.tothegame);
        if (r.tothegame)
            EXPECT_EQ(0, std::memcmp(&continued, &game, sizeof game)) << "back on its VT the game's mode is not";
        else
            EXPECT_EQ(continued.xres, 640u) << "the game took the other VT's display";
        expectsame(snap(m), before, "after the end");
    }
}

// Started where no shell controls the group (by openvt), the kernel drops the game's SIGTSTP:
// the game stops all the same, with the console given back.
TEST(ConsoleSession, AStopWhereNoShellControlsTheGroupStillStops) {
    machine box;
    sim& m = box.m;
    m.sig.orphaned = true;
    snapshot before = snap(m);
    stacked st(m);
    int stops = 0;
    m.onstop = [&](sim& mm) {
        stops++;
        expectsame(snap(mm), before, "while stopped");
    };
    bool graphics = false;
    session(st.st, [&] {
        return drawn([&] {
            m.deliver(SIGTSTP);
            nat::intr82();
            graphics = m.con.kdmode == KD_GRAPHICS;
        });
    });
    EXPECT_EQ(stops, 1) << "the game did not stop";
    EXPECT_TRUE(graphics) << "continued, the console was not taken again";
    expectsame(snap(m), before, "after the end");
}

// A continue with no stop before it changes nothing on the display; one after the console was
// given back from outside (while the game was stopped by SIGSTOP) takes it again.
TEST(ConsoleSession, AContinueTakesTheConsoleAgainOnlyWhenItWasGivenBack) {
    for (bool givenback : {false, true}) {
        SCOPED_TRACE(givenback ? "given back meanwhile" : "a stray continue");
        machine box;
        sim& m = box.m;
        termios shell = m.term.tio;
        stacked st(m);
        int puts = 0;
        bool graphics = false, raw = false;
        session(st.st, [&] {
            nat::intr45(0x103);
            termios game = m.term.tio;
            puts = m.fb.putvars;
            if (givenback) {
                m.con.kdmode = KD_TEXT;
                m.term.tio = shell;
            }
            m.deliver(SIGCONT);
            nat::intr82();
            puts = m.fb.putvars - puts;
            graphics = m.con.kdmode == KD_GRAPHICS;
            raw = m.term.tio.c_lflag == game.c_lflag;
            return 0;
        });
        EXPECT_EQ(puts, givenback ? 1 : 0);
        EXPECT_TRUE(graphics);
        EXPECT_TRUE(raw);
    }
}

// A blocking read of the terminal cut short by a signal whose work is deferred is made again:
// the line goes on, it does not end.
TEST(ConsoleSession, ATerminalReadInterruptedByASignalIsMadeAgain) {
    for (bool throughfile : {false, true}) {
        SCOPED_TRACE(throughfile ? "the file device's handle 0" : "the keyboard");
        machine box;
        sim& m = box.m;
        stacked st(m);
        int idles = 0;
        m.onidle = [&](sim& mm) {
            if (idles++ == 0) mm.deliver(SIGCONT);
            else mm.type("q");
        };
        long got = -2;
        std::uint8_t c = 0;
        session(st.st, [&] {
            got = throughfile ? nat::hw().fileread(0, &c, 1) : nat::hw().readbyte(c);
            return 0;
        });
        EXPECT_EQ(got, 1);
        EXPECT_EQ(c, 'q');
    }
}

// A user in neither the video nor the input group on a DRM console: the card and the
// framebuffer both refuse. The card's note says what happened, and no more: nothing went
// through the framebuffer.
TEST(ConsoleSession, ACardRefusedWithTheFramebufferClaimsNoFallback) {
    for (bool fbrefused : {true, false}) {
        SCOPED_TRACE(fbrefused ? "the framebuffer refused too" : "the framebuffer open");
        sim m(1280, 800, 32);
        m.fb.kind = sim::fbkind::drm;
        m.fb.present = !fbrefused;
        nat::simkms card(m);
        card.openerror = -EACCES;
        nat::consolestack st(m, nat::display::automatic, {&card}, false);
        session(st, [] {
            nat::intr45(0x103);
            return 0;
        });
        const std::string& notes = st.kms.notes();
        EXPECT_NE(notes.find("/dev/dri/card0 could not be opened: Permission denied"), std::string::npos) << notes;
        EXPECT_NE(notes.find("Add yourself to the video group"), std::string::npos) << notes;
        EXPECT_EQ(notes.find("through the framebuffer instead") != std::string::npos, !fbrefused) << notes;
    }
}

}  // namespace
