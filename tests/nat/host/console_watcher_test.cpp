// The watcher on the simulated machine, which plays its child's wait statuses: how it ends
// as the game ended, what it does with a stop, and what its restore leaves alone.
#include "nat/host/linux/watch.h"
#include "nat/host/sim/sim.h"

#include <gtest/gtest.h>
#include <linux/kd.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using nat::sim;

constexpr int child = 4242;
constexpr int continuedstatus = 0xffff;

// How the watcher's process ended: its exit status, or its signal and whether it could leave a
// core (no core limit set to 0), written away from the game's (in /tmp).
struct end {
    int status = -1;
    int sig = 0;
    bool core = false;
    bool aside = false;
};

end watched(sim& m, nat::console& s) {
    end e;
    try {
        nat::watch(s, m);
        ADD_FAILURE() << "the watcher returned as if it were the game";
    } catch (const sim::exited& x) {
        e.status = x.status;
    } catch (const sim::killed& k) {
        e.sig = k.sig;
        e.core = !m.proc.nocore;
        e.aside = m.proc.coreaside;
    }
    return e;
}

// The shell's view of the watcher matches the game's end: its status, its signal, and a core
// only where the game left one. SIGCHLD inherited as ignored would have the game reaped
// unseen (the wait answers ECHILD) and the crash end as a success.
TEST(Watcher, EndsAsTheGameEndedEvenWithChildSignalsIgnored) {
    struct row {
        const char* name;
        int status;  // the game's wait status
        end want;
    };
    const row rows[] = {
        {"an exit status", W_EXITCODE(3, 0), {3, 0, false, false}},
        {"a crash that wrote a core", SIGSEGV | WCOREFLAG, {-1, SIGSEGV, true, true}},
        {"a signal with no core", SIGTERM, {-1, SIGTERM, false, false}},
    };
    for (bool ignored : {false, true})
        for (const row& r : rows) {
            SCOPED_TRACE(std::string(r.name) + (ignored ? ", SIGCHLD ignored" : ""));
            sim m;
            if (ignored) m.onsignal(SIGCHLD, SIG_IGN, true);
            m.proc.child = child;
            m.proc.statuses = {r.status};
            nat::console s(m);
            s.save();
            end e = watched(m, s);
            EXPECT_EQ(e.status, r.want.status);
            EXPECT_EQ(e.sig, r.want.sig);
            EXPECT_EQ(e.core, r.want.core) << "the shell's \"core dumped\" would not match the game's";
            EXPECT_EQ(e.aside, r.want.aside) << "the watcher's core would take the place of the game's";
        }
}

// A SIGSTOP gives the game no chance to give anything back: the watcher has it stop itself
// (SIGCONT so that it runs, then SIGTSTP, which a continue would have dropped), unless the stop is over already (the
// whole job was stopped and continued meanwhile). A stop of the game's own stops the watcher
// too, and its continue continues the game (passed on by its handler, and once more after).
// Where no shell controls the group the game's own stop is a SIGSTOP too.
TEST(Watcher, AStopFromOutsideBecomesTheGamesOwnStop) {
    struct row {
        const char* name;
        std::vector<int> statuses;
        std::vector<std::pair<int, int>> sent;
        bool stopsitself;
    };
    const row rows[] = {
        {"SIGSTOP to the game", {W_STOPCODE(SIGSTOP), 0}, {{child, SIGCONT}, {child, SIGTSTP}}, false},
        {"SIGSTOP that is over", {W_STOPCODE(SIGSTOP), continuedstatus, 0}, {}, false},
        {"the game's own stop", {W_STOPCODE(SIGTSTP), 0}, {{child, SIGCONT}, {child, SIGCONT}}, true},
        {"SIGSTOP to the game in a group no shell controls",
         {W_STOPCODE(SIGSTOP), W_STOPCODE(SIGSTOP), 0},
         {{child, SIGCONT}, {child, SIGTSTP}, {child, SIGCONT}, {child, SIGCONT}},
         true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        sim m;
        m.proc.child = child;
        m.proc.statuses.assign(r.statuses.begin(), r.statuses.end());
        bool stopped = false;
        m.onstop = [&](sim&) { stopped = true; };
        nat::console s(m);
        s.save();
        end e = watched(m, s);
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(m.proc.sent, r.sent);
        EXPECT_EQ(stopped, r.stopsitself);
    }
}

// The game died while another VT showed: the watcher gives back the VT's modes, but the device
// is the other VT's, and its mode and colours stay as that one set them.
TEST(Watcher, AGameThatDiedAwayLeavesTheOtherVtsDisplayAlone) {
    sim m(640, 480, 8);
    m.proc.child = child;
    m.proc.statuses = {SIGKILL};
    nat::console s(m);
    s.save();
    m.con.kdmode = KD_GRAPHICS;  // as the game left its VT
    m.con.away = true;           // the kernel switched on: the game's VT_PROCESS died with it
    m.fb.var.xres = m.fb.var.xres_virtual = 1024;
    m.fb.red[1] = 0x4242;
    end e = watched(m, s);
    EXPECT_EQ(e.sig, SIGKILL);
    EXPECT_EQ(m.con.kdmode, KD_TEXT);
    EXPECT_EQ(m.fb.var.xres, 1024u) << "the console's mode went onto the other VT's display";
    EXPECT_EQ(m.fb.red[1], 0x4242) << "the console's colours went onto the other VT's display";
}

}  // namespace
