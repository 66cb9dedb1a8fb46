// The linux host's terminal path against a real pseudo-terminal: the runtime runs in a forked
// child whose standard input and output are the terminal's slave side, and this process plays
// the person at the keyboard on the master side.
#include "nat/host/linux/linux.h"
#include "nat/internal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

using nat::word;

namespace {

void say(const char* s) { nat::intr255(1, s); }

void report(const char* tag, word n) {
    say("<");
    say(tag);
    nat::intr11(1, n);
    say(">");
}

// Waits (a bounded while) until the terminal holds n bytes, and tells how many it holds.
word settle(int n) {
    for (int i = 0; i < 200 && nat::hw().waiting() < n; i++) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return nat::hw().waiting();
}

// The application in the child. Each step announces itself; the parent answers with keys.
word app() {
    say("<ready>");
    settle(3);
    report("w", nat::hw().waiting());
    nat::intr13(1);  // drops what was typed ahead
    report("left", nat::hw().waiting());
    say("<keys>");
    word first = nat::intr7(1);
    word second = nat::intr7(1);
    report("k", first);
    report("k", second);
    say("<direct>");
    report("d", nat::intr89());
    nat::intr96('z');  // may be refused without privilege
    report("i", settle(1) > 0 ? nat::intr89() : 0);
    report("s", nat::intr93());
    nat::intr75(1);
    say("<ctrl>");
    report("c", nat::intr7(1));  // Ctrl-C arrives as a byte, not as a signal
    report("e", nat::intr89());  // Enter arrives as 13
    return 7;
}

class Terminal : public ::testing::Test {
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
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        ::close(slave);
        ::close(master);
    }

    void start() {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setsid();
            int tty = open(name.c_str(), O_RDWR);  // the session's controlling terminal
            dup2(tty, 0);
            dup2(tty, 1);
            nat::linuxhost h;
            char prog[] = "quorvane-test";
            char* argv[] = {prog, nullptr};
            _exit(nat::run(1, argv, h, app));
        }
    }

    // Reads the master side until marker has been written, or a few seconds have passed.
    bool await(const std::string& marker) {
        for (int i = 0; i < 100 && seen.find(marker) == std::string::npos; i++) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
        }
        return seen.find(marker) != std::string::npos;
    }

    void type(const std::string& s) { ASSERT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }

    int finish() {
        int status = 0;
        waitpid(child, &status, 0);
        child = 0;
        await("\x1b[9;30]");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    int master = -1, slave = -1;
    pid_t child = 0;
    std::string name, seen;
    termios before{};
};

TEST_F(Terminal, RawModeKeysAndRestore) {
    start();
    ASSERT_TRUE(await("<ready>")) << seen;

    termios raw{};
    ASSERT_EQ(tcgetattr(slave, &raw), 0);
    EXPECT_EQ(raw.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
    EXPECT_EQ(raw.c_lflag & ~tcflag_t(ISIG | ICANON | ECHO | IEXTEN),
              before.c_lflag & ~tcflag_t(ISIG | ICANON | ECHO | IEXTEN));
    EXPECT_EQ(raw.c_iflag & (IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON), 0u);
    EXPECT_EQ(raw.c_oflag, tcflag_t(OPOST | ONLCR));
    EXPECT_EQ(raw.c_cflag, before.c_cflag);
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);

    type("abc");
    ASSERT_TRUE(await("<keys>")) << seen;
    EXPECT_NE(seen.find("<w3>"), std::string::npos) << seen;
    EXPECT_NE(seen.find("<left0>"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("abc"), std::string::npos) << "typed keys were echoed";

    type("\x1b[A");  // cursor up, in one burst as a console sends it
    ASSERT_TRUE(await("<direct>")) << seen;
    EXPECT_NE(seen.find("<k0><k72>"), std::string::npos) << seen;

    type("\x1b[A");
    ASSERT_TRUE(await("<s")) << seen;
    EXPECT_NE(seen.find("<d-72>"), std::string::npos) << seen;
    bool inserted = seen.find("<i122>") != std::string::npos;
    bool refused = seen.find("<i0>") != std::string::npos;
    EXPECT_TRUE(inserted || refused) << seen;

    ASSERT_TRUE(await("<ctrl>")) << seen;
    type("\x03\r");

    EXPECT_EQ(finish(), 7) << seen;
    // A pseudo-terminal answers neither console request; the framebuffer and the mouse are
    // absent here, and none of that stops the program.
    EXPECT_NE(seen.find("<s0>"), std::string::npos) << seen;
    EXPECT_NE(seen.find("<c3><e13>"), std::string::npos) << seen;

    termios after{};
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    EXPECT_EQ(after.c_cc[VTIME], before.c_cc[VTIME]);
}

}  // namespace
