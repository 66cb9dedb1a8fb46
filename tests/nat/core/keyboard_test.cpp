#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nat::word;

namespace {

using reads = std::vector<word>;

// Feeds the given bursts one at a time, each only once the machine has run out of input: the
// way keys arrive from a person, one press after another.
void later(nat::sim& m, std::vector<std::string> bursts) {
    m.onidle = [bursts = std::move(bursts), next = std::size_t(0)](nat::sim& s) mutable {
        if (next < bursts.size()) s.type(bursts[next++]);
    };
}

reads device1(int n) {
    reads r;
    for (int i = 0; i < n; i++) r.push_back(nat::intr7(1));
    return r;
}

TEST(Keyboard, KeysOnDevice1AndIntrinsic89) {
    struct {
        const char* key;
        std::string bytes;
        reads dev1;  // what device-1 reads deliver
        word direct; // what intrinsic 89 returns
    } cases[] = {
        {"cursor up", "\x1b[A", {0, 72}, -72},
        {"cursor left", "\x1b[D", {0, 75}, -75},
        {"Escape alone", "\x1b", {27}, 27},
        {"Alt+Q", "\x1bq", {0, 16}, -16},
        {"Alt+M", "\x1bm", {0, 50}, -50},
        {"F1", "\x1b[[A", {0, 59}, -59},
        {"F10", "\x1b[21~", {0, 68}, -68},
        {"Delete", "\x1b[3~", {0, 83}, -83},
        {"last function key", "\x1b[34~", {0, 91}, -91},
        {"Escape and a zero byte", std::string("\x1b\0", 2), {0, 26}, -26},
        {"two cursor keys in one burst", "\x1b[A\x1b[A", {0}, 0},
        {"unknown sequence", "\x1b[Z", {0}, 0},
        {"upper-case letter after Escape", "\x1bQ", {0}, 0},
        {"Backspace", "\x7f", {8}, 8},
        {"plain key", "a", {'a'}, 'a'},
    };
    for (auto& c : cases) {
        nat::sim m;
        kit::within(m, [&] {
            m.type(c.bytes);
            EXPECT_EQ(device1(static_cast<int>(c.dev1.size())), c.dev1) << c.key;
            EXPECT_TRUE(m.term.input.empty()) << c.key;
            EXPECT_EQ(nat::intr33(), nat::no) << c.key << ": a code is left waiting";
            m.type(c.bytes);
            EXPECT_EQ(nat::intr89(), c.direct) << c.key;
            EXPECT_TRUE(m.term.input.empty()) << c.key;
        });
    }
}

// Every sequence of the scan-code table, on both ways of reading keys.
TEST(Keyboard, EverySequenceOfTheTable) {
    std::vector<std::pair<std::string, word>> table;
    auto run = [&](const std::vector<std::string>& tails, word first) {
        for (const std::string& t : tails) table.push_back({t, first++});
    };
    run({"q", "w", "e", "r", "t", "y", "u", "i", "o", "p"}, 16);
    run({"a", "s", "d", "f", "g", "h", "j", "k", "l"}, 30);
    run({"z", "x", "c", "v", "b", "n", "m"}, 44);
    run({"[[A", "[[B", "[[C", "[[D", "[[E", "[17~", "[18~", "[19~", "[20~", "[21~"}, 59);
    run({"[1~", "[A", "[5~"}, 71);
    run({"[D", "[G", "[C"}, 75);
    run({"[4~", "[B", "[6~", "[2~", "[3~", "[25~", "[26~", "[28~", "[29~", "[31~", "[32~", "[33~", "[34~"}, 79);
    ASSERT_EQ(table.size(), 55u);
    for (auto& [tail, code] : table) {
        nat::sim m;
        kit::within(m, [&] {
            m.type("\x1b" + tail);
            EXPECT_EQ(device1(2), (reads{0, code})) << "Escape " << tail;
            m.type("\x1b" + tail);
            EXPECT_EQ(nat::intr89(), -code) << "Escape " << tail;
            EXPECT_TRUE(m.term.input.empty()) << tail;
        });
    }
}

// What a read leaves in lastch: device 1 the byte as delivered (0 for a special key, whose
// code then comes without touching it; 26 at the end of input), device 0 the byte of the
// line it delivers; intrinsic 89 leaves it alone.
TEST(Keyboard, TheLastCharacterAfterKeyboardReads) {
    nat::sim m;
    kit::within(m, [&] {
        std::vector<std::pair<word, word>> got;  // what a read returned, and lastch after it
        auto read = [&](word dev) {
            word c = nat::intr7(dev);
            got.push_back({c, nat::ds.lastch});
        };
        m.type("a\x7f\x1b[A");
        read(1);
        read(1);
        read(1);
        read(1);
        read(1);  // nothing left: the end mark
        m.type("b");
        nat::ds.lastch = 99;
        EXPECT_EQ(nat::intr89(), 'b');
        EXPECT_EQ(nat::ds.lastch, 99) << "intrinsic 89 sets no lastch";
        m.type("xy\r");
        read(0);
        read(0);
        read(0);
        EXPECT_EQ(got, (std::vector<std::pair<word, word>>{
                           {'a', 'a'}, {8, 8}, {0, 0}, {72, 0}, {26, 26}, {'x', 'x'}, {'y', 'y'}, {13, 13}}));
    });
}

// The key after a lone Escape is pressed later: it is a key of its own, not a sequence.
TEST(Keyboard, ALoneEscapeStaysEscapeWhenTheNextKeyComesLater) {
    nat::sim m;
    kit::within(m, [&] {
        later(m, {"\x1b", "x"});
        EXPECT_EQ(device1(2), (reads{27, 'x'}));
        later(m, {"\x1b", "x"});
        EXPECT_EQ(nat::intr89(), 27);
        EXPECT_EQ(nat::intr89(), 'x');
    });
}

TEST(Keyboard, PauseSwallowsTheNextKey) {
    for (std::string next : {"A", "\x1b[A"}) {
        nat::sim m;
        kit::within(m, [&] {
            m.type("\x1b[P");
            later(m, {next, "z"});
            EXPECT_EQ(nat::intr7(1), 0);
            EXPECT_EQ(nat::ds.scancode, 0);  // no code waiting, the next key was consumed
            EXPECT_EQ(nat::intr7(1), 'z');

            m.type("\x1b[P");
            later(m, {next, "z"});
            EXPECT_EQ(nat::intr89(), 0);
            EXPECT_EQ(nat::intr89(), 'z');
        });
    }
}

TEST(Keyboard, EndOfInputReadsAsTheEndMark) {
    nat::sim m;
    kit::within(m, [&] {
        EXPECT_EQ(nat::intr7(1), 26);
        EXPECT_EQ(nat::intr7(1), 26);
        EXPECT_EQ(nat::intr89(), 0);  // no mapping for the direct read
    });
}

TEST(Keyboard, CtrlCUncapturedEndsTheProgramWithStatus3) {
    nat::sim m;
    m.type("\x03");
    int status = kit::run(m, [] {
        nat::intr7(1);
        ADD_FAILURE() << "Ctrl-C was delivered";
        return 0;
    });
    EXPECT_EQ(status, 3);
    EXPECT_EQ(kit::between(m.term.output).find("RUN-TIME ERROR"), std::string::npos);
}

TEST(Keyboard, CtrlCCapturedIsDeliveredAndSeenOnce) {
    nat::sim m;
    m.type("\x03\x03");
    int status = kit::run(m, [] {
        nat::intr75(1);
        EXPECT_EQ(nat::intr76(), nat::no);
        EXPECT_EQ(nat::intr7(1), 3);
        EXPECT_EQ(nat::intr76(), nat::yes);
        EXPECT_EQ(nat::intr76(), nat::no);
        EXPECT_EQ(nat::intr89(), 3);  // the direct read knows nothing of Ctrl-C
        EXPECT_EQ(nat::intr76(), nat::no);
        return 9;
    });
    EXPECT_EQ(status, 9);
}

TEST(Keyboard, LineEditor) {
    struct {
        const char* what;
        std::vector<std::string> typed;  // one burst per key press that sends a sequence
        reads line;                      // what device-0 reads deliver
        std::string echo;                // what the terminal receives
    } cases[] = {
        {"backspace erases", {"12\x7f" "3\r"}, {'1', '3', 13}, "12\b \b3\r\n"},
        {"backspace on an empty line", {"\x7f\x08x\r"}, {'x', 13}, "x\r\n"},
        {"control bytes echo as ^", {"\x01\t\r"}, {1, 9, 13}, "^\t\r\n"},
        // a line feed is no Enter: it stays in the line until erased like any other byte
        {"a line feed mid-line, then backspaces", {"ab\n\x7f\x7f" "c\r"}, {'a', 'c', 13}, "ab^\b \b\b \bc\r\n"},
        {"the edges of the echoed bytes", {"\x1f \n\xe9\r"}, {31, ' ', 10, 0xE9, 13}, "^ ^\xe9\r\n"},
        // a typed Ctrl-Z, and a typed NUL that reads as the same end mark, end nothing
        {"typed Ctrl-Z and NUL", {"a\x1a", std::string("b\0", 2), "c\r"}, {'a', 26, 'b', 26, 'c', 13}, "a^b^c\r\n"},
        {"special keys take no part", {"1", "\x1b[A", "\x1bq", "2\r"}, {'1', '2', 13}, "12\r\n"},
        {"an unknown key drops nothing", {"1", "\x1b[Z", "2\r"}, {'1', '2', 13}, "12\r\n"},
    };
    for (auto& c : cases) {
        nat::sim m;
        kit::within(m, [&] {
            later(m, c.typed);
            reads got;
            for (std::size_t i = 0; i < c.line.size(); i++) got.push_back(nat::intr7(0));
            EXPECT_EQ(got, c.line) << c.what;
            EXPECT_EQ(m.term.output, c.echo) << c.what;
            EXPECT_EQ(nat::ds.scr.penx, 0) << c.what << ": the echo moved the pen";
        });
    }
}

TEST(Keyboard, TheNextLineIsReadOnlyWhenTheLineIsUsedUp) {
    nat::sim m;
    kit::within(m, [&] {
        m.type("a\r");
        later(m, {"b\r"});
        EXPECT_EQ(nat::intr7(0), 'a');
        EXPECT_EQ(nat::intr7(0), 13);
        EXPECT_EQ(m.term.output, "a\r\n");
        EXPECT_EQ(nat::intr7(0), 'b');
        EXPECT_EQ(m.term.output, "a\r\nb\r\n");
    });
}

TEST(Keyboard, ALongLineKeeps127Bytes) {
    nat::sim m;
    kit::within(m, [&] {
        m.type(std::string(130, 'x') + "\r");
        later(m, {"y\r"});
        for (int i = 0; i < 127; i++) ASSERT_EQ(nat::intr7(0), 'x') << i;
        EXPECT_EQ(nat::intr7(0), 'y');  // the uncounted Enter is not delivered
        EXPECT_EQ(m.term.output, std::string(127, 'x') + "\ny\r\n");
    });
}

// Decision: at the end of input the end mark ends the line like Enter, unechoed, so that a
// reader of device 0 sees 26 at once on every read instead of waiting for ever.
TEST(Keyboard, LineInputAtTheEndOfInputDeliversTheEndMark) {
    nat::sim m;
    kit::within(m, [&] {
        m.type("ab");
        EXPECT_EQ(nat::intr10(0), 0) << "the number reader meets the end";
        EXPECT_EQ(nat::intr7(0), 26);
        EXPECT_EQ(nat::intr7(0), 26);
        EXPECT_EQ(m.term.output, "ab");
    });
}

TEST(Keyboard, OpeningForInputDropsWhatWasTypedAhead) {
    nat::sim m;
    kit::within(m, [&] {
        m.type("a\r\x1b[A");
        EXPECT_EQ(nat::intr7(0), 'a');
        EXPECT_EQ(nat::intr7(1), 0);  // the cursor code now waits
        m.type("zz");
        nat::intr13(0);
        EXPECT_EQ(nat::ds.scancode, 0);
        EXPECT_TRUE(m.term.input.empty());
        later(m, {"q\r"});
        EXPECT_EQ(nat::intr7(0), 'q');  // the rest of the old line is gone

        m.type("k");
        nat::intr13(1);
        EXPECT_TRUE(m.term.input.empty());
    });
}

TEST(Keyboard, KeyWaiting) {
    nat::sim m;
    kit::within(m, [&] {
        EXPECT_EQ(nat::intr33(), nat::no);
        m.type("x");
        EXPECT_EQ(nat::intr33(), nat::yes);
        EXPECT_EQ(m.term.input.size(), 1u);  // never reads
        nat::intr89();
        nat::ds.scancode = 72;
        EXPECT_EQ(nat::intr33(), nat::yes);
    });
}

}  // namespace
