#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

using nat::word;
using namespace nat::literals;

namespace {

constexpr word strdev = 8;

// Device 8 emptied and filled with s, ready to be read from its first byte.
void load(const std::string& s) {
    nat::intr14(strdev);
    for (char c : s) nat::intr8(strdev, static_cast<nat::byte>(c));
    nat::intr13(strdev);
}

// Everything device 8 holds, read from the oldest byte up to the end mark.
std::string held() {
    nat::intr13(strdev);
    std::string s;
    for (word c; (c = nat::intr7(strdev)) != 26;) s.push_back(static_cast<char>(c));
    return s;
}

// What f writes, caught on device 8.
std::string written(const std::function<void()>& f) {
    nat::intr14(strdev);
    f();
    return held();
}

TEST(Devices, NumbersOutOfRangeRaiseError3AndReadAs3) {
    nat::sim m;
    kit::within(m, [&] {
        nat::intr17(0);
        struct {
            const char* what;
            std::function<word()> op;
        } cases[] = {
            {"intr7 9", [] { return nat::intr7(9); }},
            {"intr7 -1", [] { return nat::intr7(-1); }},
            {"intr7 262", [] { return nat::intr7(262); }},  // only output ignores the font bits
            {"intr8 1032", [] { nat::intr8(1032, 'x'); return 3; }},
            {"intr13 9", [] { nat::intr13(9); return 3; }},
            {"intr14 265", [] { nat::intr14(265); return 3; }},
            {"intr15 -5", [] { nat::intr15(-5); return 3; }},
            {"intr10 9", [] { return nat::intr10(9); }},  // fails once instead of reading 3 for ever
            {"intr26 12", [] { return nat::intr26(12); }},
        };
        for (auto& c : cases) {
            EXPECT_EQ(c.op(), 3) << c.what;
            EXPECT_EQ(nat::intr22(), 3) << c.what;
        }
        EXPECT_EQ(m.term.output, "");
    });
}

TEST(Devices, FontBitsAndHighBitsStillReachTheDevice) {
    nat::sim m;
    kit::within(m, [&] {
        nat::intr17(0);
        nat::setfbp();
        nat::ds.scr.penx = 0;
        nat::intr8(262, 'A');  // the screen text device draws and moves the pen one cell
        EXPECT_EQ(nat::ds.scr.penx, 8);
        EXPECT_EQ(written([] {
                      nat::intr8(256 + strdev, 'a');
                      nat::intr8(768 + strdev, 'b');
                  }),
                  "ab");
        nat::intr8(257, 'c');  // the console, through bits 8 and 9
        EXPECT_EQ(m.term.output, "c");

        nat::ds.outbufflg = 'O';
        nat::ds.outinx = 5;
        nat::intr14(259);  // the file device opened for output resets its buffer
        EXPECT_EQ(nat::ds.outinx, 0);
        load("xy");
        nat::intr14(512 + strdev);  // empties the string device
        EXPECT_EQ(held(), "");
        EXPECT_EQ(nat::intr22(), 0);
    });
}

TEST(Devices, ABadDeviceIsFatalWhenTrapped) {
    nat::sim m;
    int status = kit::run(m, [] {
        nat::intr7(9);
        ADD_FAILURE() << "a bad device returned";
        return 0;
    });
    EXPECT_EQ(status, 3);
    EXPECT_NE(m.term.output.find("RUN-TIME ERROR 3: I/O"), std::string::npos);
}

TEST(Devices, EmptySlotsReadTheEndAndSwallowWrites) {
    nat::sim m;
    kit::within(m, [&] {
        m.type("q");
        for (word d : {2, 4, 5, 7}) {
            nat::intr13(d);
            nat::intr14(d);
            nat::intr8(d, 'x');
            nat::intr9(d);
            nat::intr15(d);
            EXPECT_EQ(nat::intr7(d), 26) << d;
        }
        EXPECT_EQ(m.term.output, "");
        EXPECT_EQ(m.term.input.size(), 1u);  // no empty slot touched the keyboard
        EXPECT_EQ(nat::ds.errnum, 0);
    });
}

TEST(Devices, DecimalReading) {
    struct {
        std::string in;
        word value;
        word last;  // the character that ended the number
    } cases[] = {
        {"ab-12x", -12, 'x'},
        {"-x5 ", 5, ' '},
        {"--5 ", 5, ' '},
        {"12_34 ", 1234, ' '},
        {"1_000", 1000, 26},
        {"-_7;", -7, ';'},
        {"", 0, 26},
        {"-", 0, 26},
        {"2147483647 ", INT_MAX, ' '},
        {"-2147483648 ", INT_MIN, ' '},
        {"4294967297 ", 1, ' '},  // wraps modulo 2^32
        {"/:09/", 9, '/'},        // the characters on either side of the digits are none
        {"90:", 90, ':'},
    };
    nat::sim m;
    kit::within(m, [&] {
        for (auto& c : cases) {
            load(c.in);
            EXPECT_EQ(nat::intr10(strdev), c.value) << '"' << c.in << '"';
            EXPECT_EQ(nat::ds.lastch, c.last) << '"' << c.in << '"';
        }
    });
}

TEST(Devices, HexadecimalReading) {
    struct {
        std::string in;
        word value;
        word next;  // what the following read returns
    } cases[] = {
        {"zz1aF q", 0x1AF, 'q'},   // the blank that ended it is consumed
        {"123456789", 0x12345678, '9'},  // the ninth digit stays unread
        {"f_f", 0xFF, 26},
        {"ffffffff", -1, 26},
        {"-10 ", 0x10, 26},       // no sign
        {"", 0, 26},
        // the characters on either side of each range of digits are none
        {"/:@G`g9aA0fF@x", 0x9AA0FF, 'x'},
        {"0/1", 0, '1'},
        {"9:1", 9, '1'},
        {"a`1", 0xA, '1'},
        {"fg1", 0xF, '1'},
        {"A@1", 0xA, '1'},
        {"FG1", 0xF, '1'},
    };
    nat::sim m;
    kit::within(m, [&] {
        for (auto& c : cases) {
            load(c.in);
            EXPECT_EQ(nat::intr26(strdev), c.value) << '"' << c.in << '"';
            EXPECT_EQ(nat::intr7(strdev), c.next) << '"' << c.in << '"';
        }
    });
}

TEST(Devices, NumberAndTextOutput) {
    static const nat::byte endsinblank[] = {'a', 0xA0, 'z'};
    struct {
        const char* what;
        std::function<void()> write;
        std::string out;
    } cases[] = {
        {"intr11 0", [] { nat::intr11(strdev, 0); }, "0"},
        {"intr11 min", [] { nat::intr11(strdev, INT_MIN); }, "-2147483648"},
        {"intr11 max", [] { nat::intr11(strdev, INT_MAX); }, "2147483647"},
        {"intr11 -90", [] { nat::intr11(strdev, -90); }, "-90"},
        {"numout", [] { nat::numout(4294967295u); }, "4294967295"},
        {"intr27 -1", [] { nat::intr27(strdev, -1); }, "FFFFFFFF"},
        {"intr27 10", [] { nat::intr27(strdev, 10); }, "0000000A"},
        {"intr27 leading zeros", [] { nat::intr27(strdev, 0x00C0FFEE); }, "00C0FFEE"},
        {"intr12 161", [] { nat::intr12(strdev, "Hi!"_t); }, "Hi!"},
        {"intr12 0xA0", [] { nat::intr12(strdev, endsinblank); }, "a "},
        {"intr255", [] { nat::intr255(strdev, "zero\x01"); }, "zero\x01"},
        {"intr12b", [] { nat::intr12b("b"); }, "b"},
        {"intr9", [] { nat::intr9(strdev); }, "\r\n"},
        {"fchout", [] { nat::fchout('e'); }, "e"},
    };
    nat::sim m;
    kit::within(m, [&] {
        for (auto& c : cases) EXPECT_EQ(written(c.write), c.out) << c.what;
    });
}

TEST(StringDevice, KeepsTheLast255Bytes) {
    nat::sim m;
    kit::within(m, [&] {
        std::string all;
        for (int i = 0; i < 300; i++) all.push_back(static_cast<char>('!' + i % 90));
        load(all);
        EXPECT_EQ(held(), all.substr(300 - 255));
        EXPECT_EQ(nat::intr7(strdev), 26);  // and stays at its end
    });
}

TEST(StringDevice, WritingBehindTheReaderKeepsItsPlace) {
    nat::sim m;
    kit::within(m, [&] {
        load("ab");
        EXPECT_EQ(nat::intr7(strdev), 'a');
        nat::intr8(strdev, 'c');
        EXPECT_EQ(nat::intr7(strdev), 'b');
        EXPECT_EQ(nat::intr7(strdev), 'c');
        EXPECT_EQ(nat::intr7(strdev), 26);
        EXPECT_EQ(held(), "abc");  // opening for input rereads from the oldest byte
    });
}

TEST(StringDevice, AFullRingSkipsTheOverwrittenUnreadByte) {
    nat::sim m;
    kit::within(m, [&] {
        load(std::string(255, 'x'));  // full, reader at the oldest byte
        nat::intr8(strdev, 'y');  // drops the oldest x, which the reader was about to take
        std::string rest;
        for (word c; (c = nat::intr7(strdev)) != 26;) rest.push_back(static_cast<char>(c));
        EXPECT_EQ(rest, std::string(254, 'x') + "y");
    });
}

TEST(Devices, ReadAgainRepeatsTheLastCharacterOnAnyDevice) {
    nat::sim m;
    kit::within(m, [&] {
        load("xy");
        EXPECT_EQ(nat::intr7(strdev), 'x');
        m.type("k");
        nat::intr83();
        EXPECT_EQ(nat::intr7(1), 'x');  // the keyboard is not read
        EXPECT_EQ(m.term.input.size(), 1u);
        nat::intr83();
        EXPECT_EQ(nat::intr7(2), 'x');
        EXPECT_EQ(nat::intr7(2), 26);
        EXPECT_EQ(nat::intr7(strdev), 'y');
        EXPECT_EQ(nat::intr7(1), 'k');

        load("-12x5");
        EXPECT_EQ(nat::intr10(strdev), -12);
        nat::intr83();  // the character that ended the number is read again
        EXPECT_EQ(nat::intr7(strdev), 'x');

        // before the device is looked at: a number that names none still reads it, once
        nat::intr17(0);
        nat::intr83();
        EXPECT_EQ(nat::intr7(9), 'x');
        EXPECT_EQ(nat::intr22(), 0);
        EXPECT_EQ(nat::intr7(9), 3);
        EXPECT_EQ(nat::intr22(), 3);
    });
}

// The number readers take the pushed-back character before they look at the device: on a
// number that names no device it is still read, and only the read after it fails.
TEST(Devices, NumberReadersTakeThePushedBackCharacterFirstWhateverTheDevice) {
    struct {
        const char* what;
        std::string before;  // device 8's content; its first byte is read and pushed back
        std::function<double()> op;
        double want;
    } cases[] = {
        {"intr10", "7", [] { return nat::intr10(9); }, 7},
        {"intr10 past a sign", "-", [] { return nat::intr10(-3); }, 3},  // no digit: the failed read's 3
        {"intr26", "b", [] { return nat::intr26(12); }, 0xB},
        {"intr47", "4", [] { return nat::intr47(9); }, 4.0},
    };
    for (auto& c : cases) {
        nat::sim m;
        kit::within(m, [&] {
            nat::intr17(0);
            load(c.before);
            nat::intr7(strdev);
            nat::intr83();
            EXPECT_EQ(c.op(), c.want) << c.what;
            EXPECT_EQ(nat::intr22(), 3) << c.what << ": the read after it fails";
        });
    }
}

TEST(StringDevice, HoldsTheCommandLineAfterEveryStart) {
    nat::sim m;
    std::string first, second;
    int status = kit::run(
        m,
        [&] {
            (nat::intr19() ? second : first) = held();
            if (!nat::intr19()) nat::intr6();
            return 0;
        },
        {"a", "bc"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(first, "a bc ");
    EXPECT_EQ(second, "a bc a bc ");
}

}  // namespace
