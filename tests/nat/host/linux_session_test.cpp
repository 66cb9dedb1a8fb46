// The console session in real processes against a pseudo-terminal: the program as the
// console executable starts it (session saved, the watcher forked, the session taken, the
// runtime run through it), ended in every way a handler, the watcher or the C++ runtime must
// answer. A pseudo-terminal is no VT, so what must come back is its terminal modes, and the
// shell must see the real cause of the end.
#include "nat/host/linux/linux.h"
#include "nat/host/linux/stack.h"
#include "nat/internal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

using nat::word;

namespace {

void say(const char* s) { nat::intr255(1, s); }

// Tells its process number and its parent's, then waits for the player as the game does.
word waiter() {
    say("<pid ");
    nat::intr11(1, static_cast<word>(getpid()));
    say(" ");
    nat::intr11(1, static_cast<word>(getppid()));
    say(">");
    for (;;) {
        nat::intr86();
        nat::intr33();
        nat::intr82();
    }
}

word thrower() {
    say("<pid 0>");
    throw std::runtime_error("nobody catches this");
}

// Writes on and on to a standard output nobody reads.
word writer() {
    for (int i = 0; i < 2000; i++) say("a line nobody reads\n");
    return 5;
}

bool sameterminal(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag && a.c_cflag == b.c_cflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// How the program is started, beyond the usual.
struct startup {
    bool readonlyin = false;    // standard input opened for reading only
    bool childignored = false;  // SIGCHLD inherited as ignored
};

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0) GTEST_SKIP() << "no pseudo-terminals on this machine";
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        name = ptsname(master);
        slave = open(name.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(slave, 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
    }
    void TearDown() override {
        if (shell > 0) {
            kill(shell, SIGKILL);
            waitpid(shell, nullptr, 0);
        }
        if (report[0] >= 0) ::close(report[0]);
        if (game > 0) kill(game, SIGKILL);
        if (program > 0) kill(program, SIGKILL);
        ::close(slave);
        ::close(master);
    }

    // The console executable's start, with out as standard output when given; unwatched, the
    // game runs in the one process, on its handlers alone. A stand-in for the shell leads the
    // terminal's session, starts the program and reports its end as a shell does (the exit
    // status, or 128 + its signal), takes the terminal back for itself, and stays, as a shell
    // does.
    void start(nat::word (*app)(), int out = -1, bool watched = true, startup how = {}) {
        ASSERT_EQ(pipe(report), 0);
        shell = fork();
        ASSERT_GE(shell, 0);
        if (shell != 0) {
            ::close(report[1]);
            return;
        }
        setsid();
        int tty = open(name.c_str(), O_RDWR);
        int in = how.readonlyin ? open(name.c_str(), O_RDONLY) : tty;
        dup2(in, 0);
        dup2(out >= 0 ? out : tty, 1);
        pid_t p = fork();
        if (p == 0) {
            // A job of its own in the foreground, as a shell starts one.
            setpgid(0, 0);
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(0, getpid());
            signal(SIGTTOU, SIG_DFL);
            if (how.childignored) signal(SIGCHLD, SIG_IGN);
            nat::linuxhost real;
            nat::consolestack stack(real, nat::display::automatic, {}, watched);
            char prog[] = "quorvane-test";
            char* argv[] = {prog, nullptr};
            // As out of main: an exception that leaves the run is the end (and never the
            // test framework's to catch in this copy of the test process).
            int status = [&]() noexcept { return nat::run(1, argv, stack.top(), app); }();
            stack.session.restore();
            _exit(status);
        }
        // A job that stopped is reported as 1000 + the stopping signal, and waited for again.
        int status = 0;
        for (;;) {
            waitpid(p, &status, WUNTRACED);
            int shown = WIFSTOPPED(status)    ? 1000 + WSTOPSIG(status)
                        : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                              : WEXITSTATUS(status);
            if (!WIFSTOPPED(status)) {
                // The job's end: the terminal is the shell's again, whatever of the job is left.
                signal(SIGTTOU, SIG_IGN);
                tcsetpgrp(0, getpgrp());
            }
            if (write(report[1], &shown, sizeof shown) != sizeof shown) _exit(1);
            if (!WIFSTOPPED(status)) break;
        }
        for (;;) pause();
    }

    // Everything of one start ended, for the next in the same test.
    void again() {
        kill(game, SIGKILL);
        kill(shell, SIGKILL);
        waitpid(shell, nullptr, 0);
        ::close(report[0]);
        report[0] = -1;
        game = program = shell = 0;
        tcsetattr(slave, TCSANOW, &before);
    }

    bool await(const std::string& marker) {
        for (int i = 0; i < 200 && seen.find(marker) == std::string::npos; i++) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 25) <= 0) continue;
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
        }
        return seen.find(marker) != std::string::npos;
    }

    // The game's process number once it waits, and its parent's; the terminal is raw by then.
    bool ready() {
        if (!await(">")) return false;
        auto at = seen.find("<pid ");
        if (at == std::string::npos) return false;
        termios raw{};
        tcgetattr(slave, &raw);
        EXPECT_EQ(raw.c_lflag & (ICANON | ECHO), 0u) << "the terminal was not raw while the game ran";
        std::size_t end = 0;
        game = static_cast<pid_t>(std::stol(seen.substr(at + 5), &end));
        program = static_cast<pid_t>(std::stol(seen.substr(at + 5 + end)));
        return game > 0;
    }

    // What the shell reports.
    int finish() {
        int shown = -1;
        pollfd p{report[0], POLLIN, 0};
        if (poll(&p, 1, 5000) == 1 && read(report[0], &shown, sizeof shown) != sizeof shown) shown = -1;
        return shown;
    }

    // The terminal's modes as before, within a few seconds (a process that outlives the
    // watcher restores them on its own).
    bool restored(bool back = true) {
        for (int i = 0; i < 300; i++) {
            termios now{};
            if (tcgetattr(slave, &now) == 0 && sameterminal(now, before) == back) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    int master = -1, slave = -1;
    pid_t shell = 0, program = 0, game = 0;
    int report[2] = {-1, -1};
    std::string name, seen;
    termios before{};
};

struct killing {
    const char* whom;  // "game", "watcher", or "alone": a game with no watcher
    int sig;
};

// A signal to the game ends it (its handler restores and raises it again), or, uncatchable,
// leaves the restoring to the watcher; the watcher passes a terminating signal on, and killed
// outright it takes the game with it. Every time the shell sees the signal, and the terminal
// is back as it was.
TEST_F(Session, EveryEndBySignalGivesTheTerminalBack) {
    const killing cases[] = {
        {"game", SIGTERM}, {"game", SIGHUP}, {"game", SIGINT},     {"game", SIGQUIT}, {"game", SIGSEGV},
        {"game", SIGKILL}, {"watcher", SIGTERM}, {"watcher", SIGKILL}, {"alone", SIGTERM}, {"alone", SIGSEGV},
    };
    for (const auto& k : cases) {
        std::string whom = k.whom;
        SCOPED_TRACE(whom + " " + strsignal(k.sig));
        seen.clear();
        start(waiter, -1, whom != "alone");
        ASSERT_TRUE(ready()) << seen;
        kill(whom == "watcher" ? program : game, k.sig);
        EXPECT_EQ(finish(), 128 + k.sig);
        EXPECT_TRUE(restored()) << "the terminal stayed raw";
        again();
    }
}

// A stop gives the terminal back and stops the whole job, so the shell gets its prompt; the
// continue (a shell's fg, to every process of the job) takes the terminal again. A SIGSTOP
// gives the game no chance to answer: the watcher has it stop by SIGTSTP instead.
TEST_F(Session, AStopGivesTheTerminalBackUntilTheJobContinues) {
    for (int sig : {SIGTSTP, SIGSTOP}) {
        SCOPED_TRACE(strsignal(sig));
        seen.clear();
        start(waiter);
        ASSERT_TRUE(ready()) << seen;
        kill(game, sig);
        EXPECT_EQ(finish(), 1000 + SIGSTOP) << "the shell did not see the job stop";
        EXPECT_TRUE(restored()) << "stopped, the terminal stayed raw";
        kill(program, SIGCONT);
        kill(game, SIGCONT);
        EXPECT_TRUE(restored(false)) << "continued, the game did not take the terminal again";
        kill(game, SIGTERM);
        EXPECT_EQ(finish(), 128 + SIGTERM);
        EXPECT_TRUE(restored());
        again();
    }
}

// With no watcher behind it, so that the game's own handling is what restores.
TEST_F(Session, AnUncaughtExceptionGivesTheTerminalBack) {
    start(thrower, -1, false);
    ASSERT_TRUE(await("<pid 0>")) << seen;
    EXPECT_EQ(finish(), 128 + SIGABRT);
    EXPECT_TRUE(restored());
}

// Standard output a pipe nobody reads: the writes fail, and the game goes on to its end.
TEST_F(Session, AClosedStandardOutputDoesNotEndTheGame) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ::close(p[0]);
    start(writer, p[1]);
    ::close(p[1]);
    EXPECT_EQ(finish(), 5);
    EXPECT_TRUE(restored());
}

// Standard input read-only and standard output elsewhere: the cursor's sequence still reaches
// the terminal, opened for writing.
TEST_F(Session, TheCursorIsShownOnTheTerminalItselfWhateverStandardInputAllows) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    start(waiter, p[1], true, {true, false});
    ::close(p[1]);
    // Told on standard output now, so the marker is read from the pipe.
    std::string said;
    for (int i = 0; i < 200 && said.find('>') == std::string::npos; i++) {
        pollfd q{p[0], POLLIN, 0};
        char buf[256];
        if (poll(&q, 1, 25) == 1) {
            ssize_t n = read(p[0], buf, sizeof buf);
            if (n > 0) said.append(buf, static_cast<std::size_t>(n));
        }
    }
    ::close(p[0]);
    auto at = said.find("<pid ");
    ASSERT_NE(at, std::string::npos) << said;
    game = static_cast<pid_t>(std::stol(said.substr(at + 5)));
    kill(game, SIGTERM);
    EXPECT_EQ(finish(), 128 + SIGTERM);
    EXPECT_TRUE(await("\x1b[?25h")) << "the cursor was not shown on the terminal";
}

// A shell (or a service manager) that leaves SIGCHLD ignored: the crash is still the end the
// shell sees, not a success.
TEST_F(Session, ACrashIsReportedWhenChildSignalsWereIgnored) {
    start(waiter, -1, true, {false, true});
    ASSERT_TRUE(ready()) << seen;
    kill(game, SIGSEGV);
    EXPECT_EQ(finish(), 128 + SIGSEGV);
    EXPECT_TRUE(restored());
}

}  // namespace
