// The console session on the simulated machine: what it borrows of the VT and gives back on
// every way out, what a VT switch does to the picture and the mouse, and a stop.
#include "nat/host/linux/stack.h"
#include "nat/host/sim/sim.h"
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

}  // namespace
