// The process frame as a caller of nat::run sees it: terminal bytes, exit statuses, restart.
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <cstring>

#include <functional>

using nat::word;

namespace {

const std::string on = "\x1b[9;0]", off = "\x1b[9;30]";

TEST(Run, CleanReturnWritesOnlyTheBlankingEscapesAndALineEnd) {
    nat::sim m;
    int status = kit::run(m, [] { return 42; });
    EXPECT_EQ(status, 42);
    EXPECT_EQ(m.term.output, on + off + "\r\n");
}

TEST(Run, FatalErrorReportAndStatus) {
    nat::sim m;
    int status = kit::run(m, [] {
        nat::sdivx(1, 0);
        ADD_FAILURE() << "a fatal division returned";
        return 0;
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m.term.output, on + off + "\a\r\nRUN-TIME ERROR 1: DIV BY 0\r\n\r\n");
}

// Every entry of the error table, as the report of a fatal error and as its exit status.
TEST(Run, EveryErrorHasItsReport) {
    const char* texts[16] = {nullptr,         ": DIV BY 0",    ": OUT OF MEMORY", ": I/O",        ": BAD OPCODE",
                             ": BAD INTRINSIC", ": DIV BY 0.0", ": OVERFLOW",      ": UNDERFLOW",  ": FIX OVERFLOW",
                             ": SQRT < 0.0",  ": LOG <= 0.0",  ": EXP OVERFLOW",  ": OVERFLOW",   ": ATAN2(0.0,0.0)",
                             ": VIDEO MODE"};
    for (word n = 1; n <= 15; n++) {
        nat::sim m;
        int status = kit::run(m, [n] {
            nat::error(n);
            ADD_FAILURE() << "a fatal error returned";
            return 0;
        });
        EXPECT_EQ(status, n);
        EXPECT_EQ(m.term.output, on + off + "\a\r\nRUN-TIME ERROR " + std::to_string(n) + texts[n] + "\r\n\r\n");
    }
}

struct trapcase {
    const char* what;
    word mask;
    int status;
    std::string tail;  // what follows the closing blanking escape
};

TEST(Run, TrapMasksDecideWhichErrorsAreFatal) {
    const trapcase cases[] = {
        // every error survivable: both happen, the last one is reported at the end
        {"none fatal", 0, 7, "\a\r\nRUN-TIME ERROR 2: OUT OF MEMORY\r\n\r\n"},
        // only division survives; the out-of-memory stops the application
        {"only error 1 cleared", ~1, 2, "\a\r\nRUN-TIME ERROR 2: OUT OF MEMORY\r\n\r\n"},
        {"all fatal", -1, 1, "\a\r\nRUN-TIME ERROR 1: DIV BY 0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        nat::sim m;
        int status = kit::run(m, [&] {
            nat::intr17(c.mask);
            nat::sdivx(1, 0);
            nat::intr3(0x7FFFFFF0);
            return 7;
        });
        EXPECT_EQ(status, c.status) << c.what;
        auto tail = m.term.output.substr(m.term.output.rfind(off) + off.size());
        EXPECT_EQ(tail, c.tail) << c.what;
    }
}

TEST(Run, TakingTheErrorNumberClearsIt) {
    nat::sim m;
    std::vector<word> got;
    int status = kit::run(m, [&] {
        nat::intr17(0);
        nat::sdivx(1, 0);
        got.push_back(nat::intr22());
        got.push_back(nat::intr22());
        return 0;
    });
    EXPECT_EQ(got, (std::vector<word>{1, 0}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m.term.output, on + off + "\r\n");  // nothing pending, nothing reported
}

TEST(Run, RestartKeepsTheHeapAndSetsTheRerunFlag) {
    nat::sim m;
    std::vector<word> flags;
    int entries = 0;
    int status = kit::run(m, [&]() -> word {
        entries++;
        flags.push_back(nat::intr19());
        word block = nat::intr3(16);
        word* p = nat::at<word>(block);
        if (entries == 1) {
            p[0] = 0x5EED;
            nat::intr17(0);
            nat::sdivx(1, 0);  // errnum and traps must survive the restart
            nat::intr8(5, 'x');  // and so must the current device
            nat::intr6();
        }
        EXPECT_EQ(p[0], 0x5EED) << "the block holds the first run's data";
        EXPECT_EQ(nat::ds.nowdev, 5);
        EXPECT_EQ(nat::ds.traps, 0);
        EXPECT_EQ(nat::intr22(), 1);
        return 3;
    });
    EXPECT_EQ(entries, 2);
    EXPECT_EQ(flags, (std::vector<word>{0, -1}));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(m.term.output, on + on + off + "\r\n");
}

TEST(Run, AFatalErrorInsideTheRestartEndsTheRunWithItsReport) {
    nat::sim m;
    int status = kit::run(m, []() -> word {
        nat::intr92(0, nat::intr91(0));  // a cell height of 0: the restart's text window divides by it
        nat::intr6();
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(m.term.output.find("RUN-TIME ERROR 1: DIV BY 0"), std::string::npos);
}

TEST(Run, LeavingAndSettingTheRerunFlag) {
    nat::sim m;
    int status = kit::run(m, []() -> word {
        nat::intr25(5);
        EXPECT_EQ(nat::intr19(), 5);
        nat::intr16();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(m.term.output, on + off + "\r\n");
}

// The last word is written once the terminal is given back, after whatever report the run
// ends with; taken back, it is not written at all.
TEST(Run, TheLastWordComesAfterTheTerminalIsGivenBack) {
    struct lastcase {
        const char* what;
        std::function<word()> app;
        int status;
        std::string before, after;  // the output up to the terminal's restore, and after it
    };
    const std::string longline(300, 'w');
    const lastcase cases[] = {
        {"giving up", []() -> word { nat::giveup("the sheet is short"); }, 1, on + off + "\r\n", "the sheet is short\n"},
        {"a fatal error after it",
         [] {
             nat::farewell("looked in two places");
             nat::sdivx(1, 0);
             return 0;
         },
         1, on + off + "\a\r\nRUN-TIME ERROR 1: DIV BY 0\r\n\r\n", "looked in two places\n"},
        {"taken back",
         [] {
             nat::farewell("not needed after all");
             nat::farewell(nullptr);
             return 5;
         },
         5, on + off + "\r\n", ""},
        {"the latest one, cut to 255 bytes",
         [&] {
             nat::farewell("the first");
             nat::farewell(longline.c_str());
             return 0;
         },
         0, on + off + "\r\n", longline.substr(0, 255) + "\n"},
    };
    for (const lastcase& c : cases) {
        SCOPED_TRACE(c.what);
        kit::watched m;
        EXPECT_EQ(kit::run(m, c.app), c.status);
        EXPECT_EQ(m.term.output.substr(0, m.restoredat), c.before);
        EXPECT_EQ(m.afterrestore(), c.after);
    }
}

// Raw mode clears exactly the named local and input flags and keeps every other bit as the
// terminal had it, sets the output flags to exactly OPOST and ONLCR, keeps the control flags
// and the control characters but VMIN and VTIME; the terminal is given back as it was.
TEST(Run, TerminalIsRawWhileRunningAndRestoredAfter) {
    const tcflag_t lraw = ISIG | ICANON | ECHO | IEXTEN;
    const tcflag_t iraw = IGNBRK | BRKINT | PARMRK | INPCK | ISTRIP | INLCR | IGNCR | ICRNL | IXON;
    for (tcflag_t bits : {tcflag_t(0), ~tcflag_t(0), tcflag_t(0x5A5A5A5A), tcflag_t(0xA5A5A5A5)}) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << bits);
        nat::sim m;
        m.term.tio.c_iflag = m.term.tio.c_oflag = m.term.tio.c_cflag = m.term.tio.c_lflag = bits;
        for (int i = 0; i < NCCS; i++) m.term.tio.c_cc[i] = cc_t(i * 7 + 3);
        termios before = m.term.tio;
        termios during{};
        kit::run(m, [&] {
            during = m.term.tio;
            return 0;
        });
        EXPECT_EQ(during.c_lflag, before.c_lflag & ~lraw);
        EXPECT_EQ(during.c_iflag, before.c_iflag & ~iraw);
        EXPECT_EQ(during.c_oflag, tcflag_t(OPOST | ONLCR));
        EXPECT_EQ(during.c_cflag, before.c_cflag);
        for (int i = 0; i < NCCS; i++) {
            cc_t want = i == VMIN ? 1 : i == VTIME ? 0 : before.c_cc[i];
            EXPECT_EQ(during.c_cc[i], want) << "control character " << i;
        }
        EXPECT_EQ(std::memcmp(&m.term.tio, &before, sizeof before), 0) << "the terminal given back";
    }
}

TEST(Time, DelaysLastAtLeastTheirLengthAcrossTheWrap) {
    nat::sim m;
    kit::within(m, [&] {
        for (std::uint64_t start : {std::uint64_t(1700000000) * 1000000, std::uint64_t(4294967296) * 100 - 5000}) {
            for (word n : {0, 1, 16667, 1000000}) {
                m.clk.us = start;
                nat::intr94(n);
                EXPECT_GE(m.clk.us - start, std::uint64_t(n)) << n;
                EXPECT_LT(m.clk.us - start, std::uint64_t(n) + 3 * m.clk.quantum) << n;
            }
        }
    });
}

TEST(Time, MicrosecondCountWrapsIn32Bits) {
    nat::sim m;
    kit::within(m, [&] {
        m.setclock(4295, 0);  // 4,295,000,000 us is past 2^32
        word c = nat::intr82();
        EXPECT_EQ(static_cast<nat::uword>(c), static_cast<nat::uword>(4295000000ull + m.clk.quantum));
    });
}

TEST(Time, DateRecord) {
    nat::sim m;
    kit::within(m, [&] {
        // 1 March 2024 13:05:09.87, a Friday, in a zone one hour east of UTC
        m.clk.tzoffset = 3600;
        m.clk.us = std::uint64_t(1709294709) * 1000000 + 870000 - m.clk.quantum;
        const nat::byte* d = nat::intr95();
        EXPECT_EQ(std::vector<int>(d, d + 8), (std::vector<int>{124, 3, 1, 13, 5, 9, 87, 5}));
    });
}

}  // namespace
