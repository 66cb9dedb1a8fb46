#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

using nat::word;

namespace {

constexpr word filedev = 3;

// Each test works in a fresh folder of its own, which is the working directory meanwhile.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorvane-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        ASSERT_EQ(chdir(dir.c_str()), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(home), 0);
        std::string rm = "rm -rf '" + dir + "'";
        EXPECT_EQ(std::system(rm.c_str()), 0);
    }

    static void put(const std::string& name, const std::string& content) { std::ofstream(name) << content; }
    static std::string get(const std::string& name) {
        std::ifstream f(name);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    static long size(const std::string& name) {
        struct stat st{};
        return stat(name.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
    }
    // An application text: the last byte carries bit 7.
    static std::vector<nat::byte> apptext(const std::string& s) {
        std::vector<nat::byte> t(s.begin(), s.end());
        t.back() |= 0x80;
        return t;
    }
    static word openfile(const std::string& name, word mode) { return nat::intr29(apptext(name).data(), mode); }

    std::string dir;
    char home[4096] = {};
    nat::sim m;
};

TEST_F(Files, BufferedReadFillsTheBufferEvery1024Bytes) {
    std::string data;
    for (int i = 0; i < 1500; i++) data.push_back(static_cast<char>(i % 251));
    put("sheet.bin", data);
    kit::within(m, [&] {
        word fd = openfile("sheet.bin", 0);
        ASSERT_GE(fd, 0);
        nat::intr24(fd, 'I');
        nat::intr13(filedev);
        for (int i = 0; i < 1500; i++) {
            ASSERT_EQ(nat::intr7(filedev), static_cast<nat::byte>(data[i])) << i;
            if (i == 0 || i == 1023) {
                EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1024) << "after read " << i + 1;
            }
            if (i == 1024) {
                EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1500);
                EXPECT_EQ(nat::ds.inbufsiz, 476);
            }
        }
        EXPECT_EQ(nat::intr7(filedev), 26);
        EXPECT_EQ(nat::intr7(filedev), 26);  // and again while the file stays at its end
        EXPECT_EQ(nat::ds.lastch, 26);
        EXPECT_EQ(nat::ds.errnum, 0);
        nat::intr32(fd);
    });
}

// Every byte read from the file device leaves the same record behind, however it was read:
// the byte again after a read-again, the buffer's bytes dropped for the file's own position
// when the handle is attached unbuffered, the device changed between reads, and a file
// closed and opened again starting from its first byte.
TEST_F(Files, EachByteLeavesTheSameRecordWhicheverWayItIsRead) {
    put("abc.txt", "abcdef");
    kit::within(m, [&] {
        word fd = openfile("abc.txt", 0);
        nat::intr24(fd, 'I');
        nat::intr13(filedev);
        EXPECT_EQ(nat::intr7(filedev), 'a');  // the read that fills the buffer
        EXPECT_EQ(nat::intr7(filedev), 'b');  // and one that finds its byte waiting
        EXPECT_EQ(nat::ds.lastch, 'b');
        EXPECT_EQ(nat::ds.charin, 'b');
        EXPECT_EQ(nat::fileended(), 0);
        EXPECT_EQ(nat::ds.ininx, 2);
        EXPECT_EQ(nat::ds.nowdev, filedev);
        nat::intr83();
        EXPECT_EQ(nat::intr7(filedev), 'b') << "read again";
        EXPECT_EQ(nat::ds.ininx, 2) << "read again took a byte of the buffer";
        EXPECT_EQ(nat::intr7(8), 26) << "the string device between";
        EXPECT_EQ(nat::ds.nowdev, 8);
        EXPECT_EQ(nat::intr7(filedev), 'c');
        nat::intr24(fd, 'i');  // unbuffered now: the file is at its end, the buffer is not read
        EXPECT_EQ(nat::intr7(filedev), 26);
        EXPECT_EQ(nat::fileended(), nat::yes);
        nat::intr24(fd, 'I');  // buffered again: what the buffer still held comes first
        EXPECT_EQ(nat::intr7(filedev), 'd');
        EXPECT_EQ(nat::fileended(), 0) << "a byte from the buffer is not the end";
        nat::intr32(fd);
        fd = openfile("abc.txt", 0);
        nat::intr24(fd, 'I');
        nat::intr13(filedev);
        EXPECT_EQ(nat::intr7(filedev), 'a') << "a file opened again starts at its first byte";
        nat::intr32(fd);
        EXPECT_EQ(nat::ds.errnum, 0);
    });
}

TEST_F(Files, UnbufferedReadTakesOneByteAtATime) {
    put("u.txt", "ok");
    kit::within(m, [&] {
        word fd = openfile("u.txt", 0);
        nat::intr24(fd, 'i');
        nat::intr13(filedev);
        EXPECT_EQ(nat::intr7(filedev), 'o');
        EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 1);
        EXPECT_EQ(nat::intr7(filedev), 'k');
        EXPECT_EQ(nat::intr7(filedev), 26);
        EXPECT_EQ(nat::ds.charin, 26);
        nat::intr32(fd);
    });
}

// A run of reads against the same reads one at a time: after each step that looks at the
// device (a read that is not the run's, the end flag, another device read or written, read
// again, a new mode letter, a rewind, the run's end) the record, the file's position and
// every byte read so far are the same. Each script starts with the file attached buffered
// and opened for input; the file holds 2100 bytes, so the buffer is filled twice whole and
// once with 52 bytes.
TEST_F(Files, ARunOfReadsLeavesWhatTheSameReadsOneByOneLeave) {
    std::string data;
    for (int i = 0; i < 2100; i++) data.push_back(static_cast<char>((i * 7 + 3) % 256));
    data[1] = 26;  // a byte of the file that reads like the end mark
    put("run.bin", data);
    // r read n bytes, R a run of n (nothing one by one), E the run's end (nothing one by one),
    // w whether the next read is the run's (checked on the run only), s a read of the string
    // device, p a write to it, b read again, i and I the mode letters, o open for input again,
    // e the end flag, f open for input and output as start and restart do
    struct step {
        char what;
        word n;
    };
    struct script {
        const char* name;
        std::vector<step> steps;
    };
    const script scripts[] = {
        {"within the buffer", {{'r', 1}, {'R', 100}, {'w', 1}, {'r', 100}, {'w', 0}, {'E', 0}, {'r', 1}, {'e', 0}}},
        {"longer than what waits: it stops at the buffer's end",
         {{'r', 1}, {'R', 5000}, {'r', 1022}, {'w', 1}, {'r', 1}, {'w', 0}, {'r', 1}, {'e', 0}, {'E', 0}}},
        {"its count used up inside the buffer", {{'r', 1}, {'R', 10}, {'r', 10}, {'w', 0}, {'r', 5}, {'e', 0}}},
        {"begun while another device was current", {{'r', 1}, {'s', 0}, {'R', 10}, {'r', 3}, {'E', 0}}},
        {"another device written between", {{'r', 1}, {'R', 50}, {'r', 20}, {'p', 0}, {'w', 0}, {'r', 5}, {'E', 0}}},
        {"another device read between", {{'r', 1}, {'R', 50}, {'r', 20}, {'s', 0}, {'r', 5}, {'E', 0}}},
        {"read again", {{'r', 1}, {'R', 50}, {'r', 3}, {'b', 0}, {'w', 0}, {'r', 1}, {'r', 1}, {'E', 0}}},
        {"begun with a read again pending", {{'r', 2}, {'b', 0}, {'R', 10}, {'w', 0}, {'r', 2}, {'E', 0}}},
        {"unbuffered and back", {{'r', 1}, {'R', 50}, {'r', 3}, {'i', 0}, {'r', 1}, {'I', 0}, {'R', 9}, {'r', 2}, {'E', 0}}},
        {"rewound", {{'r', 1}, {'R', 50}, {'r', 7}, {'o', 0}, {'w', 0}, {'r', 1}, {'E', 0}}},
        {"rewound as start and restart do", {{'r', 1}, {'R', 50}, {'r', 7}, {'f', 0}, {'w', 0}, {'r', 1}, {'E', 0}}},
        {"asked for while unbuffered", {{'r', 1}, {'i', 0}, {'R', 10}, {'w', 0}, {'r', 2}, {'E', 0}}},
        {"after an unbuffered read found the end",
         {{'r', 1}, {'i', 0}, {'r', 1076}, {'r', 1}, {'e', 0}, {'I', 0}, {'R', 5}, {'r', 1}, {'e', 0}, {'E', 0}}},
        {"no bytes asked for", {{'r', 1}, {'R', 0}, {'w', 0}, {'R', -3}, {'w', 0}, {'r', 2}, {'E', 0}}},
        {"before the first read, with the buffer counted used up", {{'R', 10}, {'w', 0}, {'r', 1}, {'E', 0}}},
        {"one run after another", {{'r', 1}, {'R', 5}, {'r', 2}, {'R', 5}, {'r', 5}, {'w', 0}, {'E', 0}}},
        {"to the file's end",
         {{'r', 1}, {'R', 5000}, {'r', 1023}, {'r', 1}, {'R', 5000}, {'r', 1023}, {'r', 1}, {'R', 5000}, {'r', 51},
          {'w', 0}, {'r', 1}, {'e', 0}, {'R', 5}, {'w', 0}, {'r', 1}, {'e', 0}, {'E', 0}}},
    };
    auto play = [&](const script& k, bool runs) {
        std::string log;
        nat::sim machine;
        kit::within(machine, [&] {
            word fd = openfile("run.bin", 0);
            nat::intr24(fd, 'I');
            nat::intr13(filedev);
            auto look = [&](char what) {
                const nat::dseg& d = nat::ds;
                log += std::string(1, what) + ": ininx " + std::to_string(d.ininx) + " inbufsiz " +
                       std::to_string(d.inbufsiz) + " charin " + std::to_string(d.charin) + " lastch " +
                       std::to_string(d.lastch) + " ended " + std::to_string(d.inended) + " nowdev " +
                       std::to_string(d.nowdev) + " backfl " + std::to_string(d.backfl) + " at " +
                       std::to_string(lseek(fd, 0, SEEK_CUR)) + " errnum " + std::to_string(d.errnum) + "\n";
            };
            for (const step& s : k.steps) {
                switch (s.what) {
                case 'r':
                    for (word i = 0; i < s.n; i++) log += std::to_string(nat::intr7(filedev)) + " ";
                    log += "\n";
                    continue;
                case 'R':
                    if (runs) nat::filerun(s.n);
                    continue;
                case 'w':
                    EXPECT_EQ(nat::filewaiting(), runs && s.n != 0) << "before step " << &s - k.steps.data();
                    continue;
                case 'E':
                    if (runs) nat::filerunend();
                    break;
                case 's': log += std::to_string(nat::intr7(8)) + " "; break;
                case 'p': nat::intr8(8, 'x'); break;
                case 'b': nat::intr83(); break;
                case 'i': nat::intr24(fd, 'i'); break;
                case 'I': nat::intr24(fd, 'I'); break;
                case 'o': nat::intr13(filedev); break;
                case 'f': nat::filereset(); break;
                case 'e': log += std::to_string(nat::fileended()) + " "; break;
                }
                look(s.what);
            }
            nat::intr32(fd);
        });
        return log;
    };
    for (const script& k : scripts) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(play(k, true), play(k, false));
    }
}

// A run left open when the record is reset (a test that starts afresh) goes with the buffer
// it was reading.
TEST_F(Files, AResetOfTheRecordDropsARun) {
    put("a.txt", "abcdef");
    kit::within(m, [&] {
        word fd = openfile("a.txt", 0);
        nat::intr24(fd, 'I');
        nat::intr13(filedev);
        EXPECT_EQ(nat::intr7(filedev), 'a');
        nat::filerun(3);
        EXPECT_TRUE(nat::filewaiting());
        nat::intr32(fd);
    });
    kit::within(m, [&] { EXPECT_FALSE(nat::filewaiting()); });
}

// A byte of 26 in the file reads like the end mark; only the device's own answer tells the
// end from it, buffered or not, and opening for input again forgets the end.
TEST_F(Files, TheEndIsToldApartFromAByteOf26) {
    put("e.bin", std::string("a\x1a", 2));
    kit::within(m, [&] {
        word fd = openfile("e.bin", 0);
        for (word letter : {word('I'), word('i')}) {
            SCOPED_TRACE(static_cast<char>(letter));
            nat::intr24(fd, letter);
            nat::intr13(filedev);
            EXPECT_EQ(nat::fileended(), nat::no);
            EXPECT_EQ(nat::intr7(filedev), 'a');
            EXPECT_EQ(nat::fileended(), nat::no);
            EXPECT_EQ(nat::intr7(filedev), 26);
            EXPECT_EQ(nat::fileended(), nat::no) << "the byte of the file";
            EXPECT_EQ(nat::intr7(filedev), 26);
            EXPECT_EQ(nat::fileended(), nat::yes) << "the end";
            EXPECT_EQ(nat::intr7(filedev), 26);
            EXPECT_EQ(nat::fileended(), nat::yes) << "still the end";
            nat::intr13(filedev);
            EXPECT_EQ(nat::fileended(), nat::no) << "rewound";
            EXPECT_EQ(nat::intr7(filedev), 'a');
        }
        nat::intr32(fd);
    });
}

TEST_F(Files, OpeningForInputAgainRewinds) {
    put("r.txt", "xyz");
    kit::within(m, [&] {
        word fd = openfile("r.txt", 0);
        for (word letter : {word('I'), word('i')}) {
            nat::intr24(fd, letter);
            nat::intr13(filedev);
            EXPECT_EQ(nat::intr7(filedev), 'x');
            EXPECT_EQ(nat::intr7(filedev), 'y');
            nat::intr13(filedev);
            EXPECT_EQ(nat::intr7(filedev), 'x') << static_cast<char>(letter);
        }
        nat::intr32(fd);
    });
}

TEST_F(Files, BufferedWritesGoOutInWholeBuffers) {
    kit::within(m, [&] {
        word fd = openfile("big.out", 1);
        nat::intr24(fd, 'O');
        nat::intr14(filedev);
        for (int i = 0; i < 2048; i++) {
            nat::intr8(filedev, 'a' + i % 26);
            long expect = i < 1023 ? 0 : i < 2047 ? 1024 : 2048;
            ASSERT_EQ(size("big.out"), expect) << "after write " << i + 1;
        }
        nat::intr15(filedev);
        EXPECT_EQ(size("big.out"), 2048) << "the close had nothing left to write";

        word small = openfile("small.out", 1);
        nat::intr24(small, 'O');
        nat::intr14(filedev);
        for (char c : std::string("0123456789")) nat::intr8(filedev, c);
        EXPECT_EQ(size("small.out"), 0);
        nat::intr15(filedev);
        EXPECT_EQ(get("small.out"), "0123456789");
        nat::intr15(filedev);  // a second close writes nothing more
        EXPECT_EQ(size("small.out"), 10);
        EXPECT_EQ(nat::ds.errnum, 0);
        nat::intr32(fd);
        nat::intr32(small);
    });
}

TEST_F(Files, UnbufferedWriteAndRewindWithoutTruncating) {
    kit::within(m, [&] {
        word fd = openfile("w.txt", 1);
        nat::intr24(fd, 'o');
        nat::intr14(filedev);
        for (char c : std::string("hello")) nat::intr8(filedev, c);
        EXPECT_EQ(get("w.txt"), "hello");
        nat::intr14(filedev);
        nat::intr8(filedev, 'J');
        EXPECT_EQ(get("w.txt"), "Jello");
        nat::intr32(fd);
        EXPECT_EQ(openfile("w.txt", 1), fd) << "creating again";
        EXPECT_EQ(size("w.txt"), 0) << "empties the file";
        nat::intr32(fd);
    });
}

TEST_F(Files, NewFilesTakeTheCreationMask) {
    mode_t old = umask(022);
    kit::within(m, [&] {
        word fd = openfile("perm.out", 1);
        nat::intr32(fd);
    });
    umask(old);
    struct stat st{};
    ASSERT_EQ(stat("perm.out", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(Files, WhereANameEnds) {
    put("data.txt", "D");
    put("a", "A");
    put("a~1.txt", "T");  // "~" is the last byte a name may hold; nothing expands it
    struct {
        std::string name;
        word first;  // the first byte of the file opened
    } cases[] = {
        {"data.txt,more", 'D'},
        {" a b", 'A'},
        {"   data.txt", 'D'},
        {"a\x01zz", 'A'},
        {"data.txt\x7f", 'D'},
        {"a~1.txt", 'T'},
        {"a~1.txt\x7f~", 'T'},
        {std::string("a\0b", 3), 'A'},
    };
    kit::within(m, [&] {
        for (auto& c : cases) {
            word fd = openfile(c.name, 0);
            ASSERT_GE(fd, 0) << '"' << c.name << '"';
            nat::intr24(fd, 'i');
            nat::intr13(filedev);
            EXPECT_EQ(nat::intr7(filedev), c.first) << '"' << c.name << '"';
            nat::intr32(fd);
        }
    });
}

TEST_F(Files, OpenFailuresRaiseError3AndGiveMinus1) {
    put("there", "x");
    struct {
        const char* what;
        std::string name;
        word mode;
    } cases[] = {
        {"missing file", "absent.txt", 0},
        {"bad mode", "there", 2},
        {"negative mode", "there", -1},
        {"name too long", std::string(256, 'n'), 1},
        {"no name at all", "  ", 0},
        {"a folder for writing", ".", 1},
    };
    kit::within(m, [&] {
        nat::intr17(0);
        for (auto& c : cases) {
            EXPECT_EQ(openfile(c.name, c.mode), -1) << c.what;
            EXPECT_EQ(nat::intr22(), 3) << c.what;
        }
        EXPECT_EQ(size(std::string(256, 'n')), -1);
        word fd = openfile(std::string(255, 'n'), 1);  // the longest name that is taken
        EXPECT_GE(fd, 0);
        EXPECT_EQ(nat::intr22(), 0);
        nat::intr32(fd);
        nat::intr32(fd);  // closed already
        EXPECT_EQ(nat::intr22(), 3);
    });
}

TEST_F(Files, AttachLetters) {
    kit::within(m, [&] {
        nat::intr17(0);
        nat::intr24(7, 'I');
        nat::intr24(8, 'o');
        EXPECT_EQ(nat::ds.infd, 7);
        EXPECT_EQ(nat::ds.inbufflg, 'I');
        EXPECT_EQ(nat::ds.outfd, 8);
        EXPECT_EQ(nat::ds.outbufflg, 'o');
        for (word bad : {word('x'), word('X'), 0, 'i' + 256, 'O' - 1}) {
            nat::intr24(99, bad);
            EXPECT_EQ(nat::intr22(), 3) << bad;
            EXPECT_EQ(nat::ds.infd, 7);
            EXPECT_EQ(nat::ds.inbufflg, 'I');
            EXPECT_EQ(nat::ds.outfd, 8);
            EXPECT_EQ(nat::ds.outbufflg, 'o');
        }
    });
}

// /dev/full takes no byte: every write fails.
TEST_F(Files, FailedWrites) {
    kit::within(m, [&] {
        nat::intr17(0);
        int full = open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);

        nat::intr24(full, 'o');
        nat::intr8(filedev, 'x');
        EXPECT_EQ(nat::intr22(), 3) << "unbuffered";

        nat::intr24(full, 'O');
        nat::intr14(filedev);
        for (int i = 0; i < 1023; i++) nat::intr8(filedev, 'x');
        EXPECT_EQ(nat::intr22(), 0);
        nat::intr8(filedev, 'x');
        EXPECT_EQ(nat::intr22(), 3) << "a full buffer";
        EXPECT_EQ(nat::ds.outinx, 0) << "its bytes are dropped";

        for (int i = 0; i < 10; i++) nat::intr8(filedev, 'x');
        nat::intr15(filedev);
        EXPECT_EQ(nat::intr22(), 3) << "the final flush";
        EXPECT_EQ(nat::ds.outinx, 10) << "the bytes stay waiting";

        int good = open("later.out", O_WRONLY | O_CREAT, 0644);
        nat::intr24(good, 'O');
        nat::intr15(filedev);
        EXPECT_EQ(nat::intr22(), 0);
        EXPECT_EQ(size("later.out"), 10) << "the next close writes them";
        ::close(full);
        ::close(good);
    });
}

// Decision: a read the system refuses is an I/O error; when that is not fatal it reads as the
// end of the file, never as stale buffer contents.
TEST_F(Files, AFailedReadIsAnIOError) {
    kit::within(m, [&] {
        nat::intr17(0);
        int folder = open(".", O_RDONLY);
        ASSERT_GE(folder, 0);
        for (word letter : {word('I'), word('i')}) {
            nat::intr24(folder, letter);
            nat::intr13(filedev);
            EXPECT_EQ(nat::intr7(filedev), 26) << static_cast<char>(letter);
            EXPECT_EQ(nat::intr22(), 3) << static_cast<char>(letter);
        }
        ::close(folder);
    });
}

// Handles 0 and 1 are the machine's terminal, not the test process's own standard streams:
// attached to the file device they read what was typed and write to the screen.
TEST_F(Files, TheStandardHandlesAreTheMachinesTerminal) {
    kit::within(m, [&] {
        for (word letter : {word('I'), word('i')}) {
            m.type("hi");
            nat::intr24(0, letter);
            nat::intr13(filedev);  // the rewind fails harmlessly on a terminal
            EXPECT_EQ(nat::intr7(filedev), 'h') << static_cast<char>(letter);
            EXPECT_EQ(nat::intr7(filedev), 'i') << static_cast<char>(letter);
            EXPECT_EQ(nat::intr7(filedev), 26) << "at the end of what was typed";
        }
        EXPECT_EQ(nat::ds.errnum, 0);
        m.term.output.clear();
        for (word letter : {word('O'), word('o')}) {
            nat::intr24(1, letter);
            nat::intr14(filedev);
            nat::intr8(filedev, letter);
            nat::intr15(filedev);
        }
        EXPECT_EQ(m.term.output, "Oo");
    });
}

// A program never closes the sheet it reads; one machine after another in one process (a test
// program, a fuzzing run) must not use up the process's handles.
TEST_F(Files, TheMachineClosesWhatTheProgramLeftOpen) {
    put("in.txt", "x");
    word left = -1, closed = -1;
    int reused = -1;
    {
        nat::sim other;
        kit::within(other, [&] {
            closed = openfile("in.txt", 0);
            left = openfile("in.txt", 0);
            nat::intr32(closed);
        });
        reused = ::open("in.txt", O_RDONLY);  // the test's own, with the closed one's number
        ASSERT_GE(left, 3);
        EXPECT_EQ(reused, closed);
        EXPECT_NE(fcntl(left, F_GETFD), -1) << "open while the machine runs";
    }
    EXPECT_EQ(fcntl(left, F_GETFD), -1) << "left open by the program, closed with the machine";
    EXPECT_NE(fcntl(reused, F_GETFD), -1) << "closed by the program: the number is no longer the machine's";
    ::close(reused);
}

TEST_F(Files, StartAndRestartRewindTheAttachedFiles) {
    put("in.txt", "pq");
    std::vector<word> firsts;
    int status = kit::run(m, [&] {
        if (!nat::intr19()) {
            word fd = openfile("in.txt", 0);
            nat::intr24(fd, 'I');
            nat::intr13(filedev);
            nat::intr7(filedev);
            nat::intr7(filedev);
            nat::intr6();
        }
        firsts.push_back(nat::intr7(filedev));
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(firsts, std::vector<word>{'p'});
}

}  // namespace
