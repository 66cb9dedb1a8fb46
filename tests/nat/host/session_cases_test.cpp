// The console session and the watcher in the cases the main tests leave alone: the end a real
// parent sees, both refusals of permission, every terminal and sleep request through the whole
// stack, a mapping made while another VT shows, and a sleep the kernel ends late.
#include "nat/host/linux/linux.h"
#include "nat/host/linux/refusals.h"
#include "nat/host/linux/stack.h"
#include "nat/host/linux/watch.h"
#include "nat/host/sim/sim.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using nat::sim;
using nat::word;

// ---- the end a real parent sees ----

// The shell waits for the watcher, the process it started: a game ended by a signal must show
// there as a death by that signal (the shell prints "Terminated", a script's wait sees
// WIFSIGNALED), never as an exit with 128 + the signal's number.
TEST(SessionCases, ARealParentSeesTheGamesDeathByItsSignal) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) GTEST_SKIP() << "no pseudo-terminals on this machine";
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string name = ptsname(master);
    struct row {
        const char* name;
        int sig;     // the game dies of it, or exits with status when 0
        int status;
    };
    const row rows[] = {{"SIGTERM", SIGTERM, 0}, {"SIGHUP", SIGHUP, 0}, {"SIGKILL", SIGKILL, 0}, {"exit 3", 0, 3}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        pid_t program = fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            close(told[0]);
            int tty = open(name.c_str(), O_RDWR | O_NOCTTY);
            int null = open("/dev/null", O_WRONLY);
            if (tty < 0 || null < 0) _exit(100);
            dup2(tty, 0);
            dup2(null, 1);
            nat::linuxhost real;
            nat::console session(real);
            session.save();
            nat::watch(session, real);
            // The game: it tells its parent, the watcher, then ends.
            pid_t parent = getppid();
            if (write(told[1], &parent, sizeof parent) != sizeof parent) _exit(101);
            if (r.sig) {
                signal(r.sig, SIG_DFL);
                raise(r.sig);
            }
            _exit(r.status);
        }
        close(told[1]);
        pid_t parent = 0;
        bool watched = read(told[0], &parent, sizeof parent) == sizeof parent && parent == program;
        close(told[0]);
        int status = 0;
        ASSERT_EQ(waitpid(program, &status, 0), program);
        EXPECT_TRUE(watched) << "the game did not run under a watcher";
        if (r.sig) {
            EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), r.sig);
            }
        } else {
            EXPECT_TRUE(WIFEXITED(status)) << "status " << status;
            EXPECT_EQ(WEXITSTATUS(status), r.status);
        }
    }
    close(master);
}

// ---- refusals ----

// Opening a device the user may not use fails with EACCES from its mode bits, and with EPERM
// where a security module or a mount refuses: either way the user's fix is the group.
TEST(SessionCases, APermissionRefusalByEitherErrorAdvisesTheGroup) {
    struct row {
        int fb, mice;
        const char* advice;  // nullptr: no advice, only what happened
    };
    const row rows[] = {
        {EACCES, 0, "Add yourself to the video group (sudo adduser \"$USER\" video)"},
        {EPERM, 0, "Add yourself to the video group (sudo adduser \"$USER\" video)"},
        {0, EPERM, "Add yourself to the input group (sudo adduser \"$USER\" input)"},
        {EPERM, EACCES, "Add yourself to the video and input groups"},
        {ENODEV, 0, nullptr},
    };
    for (const row& r : rows) {
        nat::linuxhost h;
        h.fberror = r.fb;
        h.miceerror = r.mice;
        std::string line = nat::refusals(h);
        SCOPED_TRACE(line);
        EXPECT_FALSE(line.empty());
        if (r.advice) {
            EXPECT_NE(line.find(r.advice), std::string::npos);
        } else {
            EXPECT_EQ(line.find("Add yourself"), std::string::npos);
        }
    }
    // The KMS card's own note, likewise.
    for (int error : {EACCES, EPERM}) {
        sim m(1920, 1080, 32);
        m.fb.kind = sim::fbkind::drm;
        nat::simkms card(m);
        card.openerror = -error;
        nat::kmshost k(card, m);
        kit::run(k, [] { return word(0); });
        EXPECT_NE(k.notes().find("Add yourself to the video group"), std::string::npos) << error << ": " << k.notes();
    }
}

// ---- every request through the stack ----

// The machine below the stack, counting the terminal and sleep requests that reach it.
class counted : public sim {
public:
    using sim::sim;
    std::map<std::string, int> seen;
    int tcget(termios& t) override { seen["tcget"]++; return sim::tcget(t); }
    int tcset(const termios& t) override { seen["tcset"]++; return sim::tcset(t); }
    int readbyte(std::uint8_t& c) override { seen["readbyte"]++; return sim::readbyte(c); }
    int waiting() override { seen["waiting"]++; return sim::waiting(); }
    int insertbyte(std::uint8_t c) override { seen["insertbyte"]++; return sim::insertbyte(c); }
    int shiftstate(std::uint8_t& s) override { seen["shiftstate"]++; return sim::shiftstate(s); }
    int ledflags(std::uint8_t& f) override { seen["ledflags"]++; return sim::ledflags(f); }
    int writebyte(std::uint8_t c) override { seen["writebyte"]++; return sim::writebyte(c); }
    void delay(std::int32_t us) override { seen["delay"]++; sim::delay(us); }
    int idlewait(int micefd, int timeout_ms) override { seen["idlewait"]++; return sim::idlewait(micefd, timeout_ms); }
    void nap(int us) override { seen["nap"]++; sim::nap(us); }
};

// Whichever way the picture goes (and so whichever layers answer the framebuffer), each
// terminal and sleep request of the runtime reaches the machine: a layer that answered one
// itself would leave the terminal unread, or a delay spun where it should sleep.
TEST(SessionCases, EveryTerminalAndSleepRequestReachesTheMachineThroughTheStack) {
    const std::pair<const char*, nat::display> ways[] = {
        {"a KMS card", nat::display::automatic}, {"the shadow frame", nat::display::shadow},
        {"the framebuffer as it is", nat::display::fbdev}};
    const char* requests[] = {"tcget",      "tcset",    "readbyte", "waiting", "insertbyte", "shiftstate",
                              "ledflags",   "writebyte", "delay",   "idlewait", "nap"};
    for (const auto& [name, want] : ways) {
        SCOPED_TRACE(name);
        counted m(1920, 1080, 32);
        m.fb.kind = sim::fbkind::drm;
        nat::simkms card(m);
        nat::consolestack st(m, want, {&card}, false);
        nat::host& top = st.top();
        std::map<std::string, int> before, after;
        bool kms = false, shadow = false;
        kit::run(top, [&]() -> word {
            nat::intr45(0x103);
            kms = st.kms.active();
            shadow = st.shadow.active();
            m.type("q");
            before = m.seen;
            termios t{};
            top.tcget(t);
            top.tcset(t);
            std::uint8_t c = 0;
            top.readbyte(c);
            top.waiting();
            top.insertbyte('a');
            std::uint8_t s = 0;
            top.shiftstate(s);
            top.ledflags(s);
            top.writebyte('z');
            top.delay(1000);
            top.idlewait(-1, 5);
            top.nap(100);
            after = m.seen;
            return 0;
        });
        EXPECT_EQ(kms, want == nat::display::automatic);
        EXPECT_EQ(shadow, want == nat::display::shadow);
        for (const char* r : requests) EXPECT_GT(after[r], before[r]) << r << " did not reach the machine";
    }
}

// ---- a mapping made while another VT shows ----

// The machine below, noting each mapping and each mapping put aside.
class mapping : public sim {
public:
    using sim::sim;
    std::vector<void*> maps, asides;
    bool counting = false;
    void* fbmap(int fd, std::size_t len) override {
        void* p = sim::fbmap(fd, len);
        if (counting && p) maps.push_back(p);
        return p;
    }
    int fbaside(void* p, std::size_t len) override {
        if (counting) asides.push_back(p);
        return sim::fbaside(p, len);
    }
};

// The game maps the frame anew (a mode switch, as a new deal makes) while another VT shows:
// the new mapping is the other VT's screen until the return, so it is put aside at once, and
// the picture drawn into it shows only back on the game's VT.
TEST(SessionCases, AMappingMadeWhileAnotherVtShowsIsPutAside) {
    mapping m(640, 480, 8);
    m.fb.var.yoffset = 0;
    nat::consolestack st(m, nat::display::automatic, {}, false);
    std::vector<std::uint8_t> other;
    bool untouched = false;
    std::uint8_t back = 0;
    kit::run(st.top(), [&]() -> word {
        nat::intr45(0x103);
        EXPECT_TRUE(m.leave());
        nat::intr82();
        m.counting = true;
        nat::intr45(0x103);
        m.counting = false;
        const std::uint8_t* shown = m.con.aside ? m.con.device.data() : m.fb.mem;
        other.assign(shown, shown + 640 * 480);
        nat::intr41(5, 5, 9);
        shown = m.con.aside ? m.con.device.data() : m.fb.mem;
        untouched = std::equal(other.begin(), other.end(), shown);
        m.back();
        nat::intr82();
        back = *m.pixel(5, 5);
        return 0;
    });
    st.session.restore();
    ASSERT_FALSE(m.maps.empty()) << "the mode switch made no new mapping";
    for (void* p : m.maps)
        EXPECT_NE(std::find(m.asides.begin(), m.asides.end(), p), m.asides.end()) << "a mapping made away was not put aside";
    EXPECT_TRUE(untouched) << "drawing into the new mapping showed on the other VT";
    EXPECT_EQ(back, 9) << "back on the game's VT the drawing is missing";
}

// ---- a sleep the kernel ends late ----

// A machine whose sleeps end later than asked, as the kernel's timer slack makes them.
class slack : public sim {
public:
    using sim::sim;
    std::uint64_t late = 0;
    void nap(int us) override {
        sim::nap(us);
        clk.us += late;
    }
};

// The delay sleeps only to a little before its end and polls the clock for the rest: a sleep
// that ends late by the kernel's slack still leaves the delay ending on time, and one that ends
// later still is not followed by any more waiting.
TEST(SessionCases, ADelayEndsOnTimeWhenTheKernelEndsItsSleepLate) {
    struct row {
        std::uint64_t late;
        std::uint64_t most;  // the delay's length at most, microseconds
    };
    const std::int32_t asked = 16667;
    const row rows[] = {{0, asked + 5}, {50, asked + 5}, {250, asked + 5}, {2000, asked - nat::spinus + 2000 + 5}};
    for (const row& r : rows) {
        SCOPED_TRACE("sleeps end " + std::to_string(r.late) + " us late");
        slack m;
        m.clk.quantum = 1;
        m.late = r.late;
        std::uint64_t took = 0;
        kit::run(m, [&]() -> word {
            std::uint64_t at = m.clk.us;
            nat::intr94(asked);
            took = m.clk.us - at;
            return 0;
        });
        EXPECT_GE(took, std::uint64_t(asked));
        EXPECT_LE(took, r.most);
        EXPECT_GT(m.wait.naps, 0) << "the delay did not sleep at all";
    }
}

}  // namespace
