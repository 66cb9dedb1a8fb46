#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

using nat::word;

namespace {

TEST(Heap, ReservationRoundsTheTopToWords) {
    nat::sim m;
    kit::within(m, [&] {
        word top = nat::intr20();
        EXPECT_EQ(nat::intr3(0), top);
        EXPECT_EQ(nat::intr20(), top);
        for (word n : {1, 2, 3, 4}) {
            word before = nat::intr20();
            EXPECT_EQ(nat::intr3(n), before);
            EXPECT_EQ(nat::intr20(), before + 4) << n;
        }
        word mark = nat::intr20();
        nat::intr3(1000);
        nat::intr21(mark);
        EXPECT_EQ(nat::intr20(), mark);
    });
}

TEST(Heap, TheLimitIsStrict) {
    nat::sim m;
    int status = kit::run(m, [&] {
        word left = nat::intr18();
        EXPECT_EQ(left, 64 << 20);
        nat::intr17(0);
        word top = nat::intr20();
        nat::intr3(left);  // would put the top on the limit
        EXPECT_EQ(nat::intr22(), 2);
        EXPECT_EQ(nat::intr20(), top);
        nat::intr3(left - 4);
        EXPECT_EQ(nat::intr22(), 0);
        EXPECT_EQ(nat::intr18(), 4);
        nat::intr17(-1);
        nat::intr3(4);  // fatal now
        ADD_FAILURE() << "out of memory returned";
        return 0;
    });
    EXPECT_EQ(status, 2);
    EXPECT_NE(m.term.output.find("RUN-TIME ERROR 2: OUT OF MEMORY"), std::string::npos);
}

// Addresses are words: a negative count moves the top down; a positive one that would carry
// the top past the end of the address space is out of memory, never a top wrapped low.
TEST(Heap, ReservationCountsInWords) {
    nat::sim m;
    kit::within(m, [&] {
        nat::intr17(0);
        nat::intr3(64);
        word top = nat::intr20();
        EXPECT_EQ(nat::intr3(-8), top);
        EXPECT_EQ(nat::intr20(), top - 8);
        EXPECT_EQ(nat::intr22(), 0);
        EXPECT_EQ(nat::intr3(-7), top - 8);  // rounded up again: 7 bytes down is 4
        EXPECT_EQ(nat::intr20(), top - 12);

        word high = static_cast<word>(0xFFFFFF00u);
        nat::intr21(high);
        EXPECT_EQ(nat::intr3(0x200), high);
        EXPECT_EQ(nat::intr22(), 2);
        EXPECT_EQ(nat::intr20(), high);
    });
}

TEST(Heap, ArenaAddressesFitInAWord) {
    nat::sim m;
    kit::within(m, [&] {
        auto lo = reinterpret_cast<std::uintptr_t>(nat::ds.heaplo);
        EXPECT_LT(std::uint64_t(lo) + (64u << 20), std::uint64_t(1) << 32);
        EXPECT_EQ(nat::at<nat::byte>(nat::intr20()), nat::ds.heaplo);
        // The high-address run must really hand out negative words, or it proves nothing.
        if (kit::high()) {
            EXPECT_LT(nat::intr20(), 0);
        }
    });
}

TEST(Mkarray, ByteArrayRowsArePacked) {
    nat::sim m;
    kit::within(m, [&] {
        word slot = 0;
        word t = nat::mkarray(&slot, 1, {2, 3});
        EXPECT_EQ(slot, t);
        word* table = nat::at<word>(t);
        EXPECT_EQ(table[0], t + 8);
        EXPECT_EQ(table[1], t + 11);
        EXPECT_EQ(nat::intr20(), t + 16);
        nat::arr<nat::byte, 2> a(slot);
        a[1][2] = 9;
        EXPECT_EQ(nat::at<nat::byte>(t)[13], 9);
    });
}

TEST(Mkarray, WordArraysAndEmptyDimensions) {
    nat::sim m;
    kit::within(m, [&] {
        word slot = 0;
        word t = nat::mkarray(&slot, 4, {2, 3});
        word* table = nat::at<word>(t);
        EXPECT_EQ(table[0], t + 8);
        EXPECT_EQ(table[1], t + 20);
        EXPECT_EQ(nat::intr20(), t + 32);
        nat::arr<word, 2> a(slot);
        a[1][2] = -5;
        EXPECT_EQ(nat::at<word>(t + 20)[2], -5);
        word top = nat::intr20();
        word empty = 0;
        EXPECT_EQ(nat::mkarray(&empty, 4, {0}), top);
        EXPECT_EQ(empty, top);
        EXPECT_EQ(nat::intr20(), top);
        // sizes other than 1 and 8 are words
        word s3 = 0;
        nat::mkarray(&s3, 3, {5});
        EXPECT_EQ(nat::intr20(), top + 20);
    });
}

TEST(Mkarray, RealArraysCarryTheMarker) {
    nat::sim m;
    kit::within(m, [&] {
        word slot[2] = {0, 0};
        word t = nat::mkarray(slot, 8, {2, 3});
        word* table = nat::at<word>(t);
        EXPECT_EQ(slot[0], t);
        EXPECT_EQ(slot[1], 0x3FF00000);
        EXPECT_EQ(table[0], t + 16);
        EXPECT_EQ(table[1], 0x3FF00000);
        EXPECT_EQ(table[2], t + 16 + 24);
        EXPECT_EQ(table[3], 0x3FF00000);
        EXPECT_EQ(nat::intr20(), t + 16 + 48);
        nat::arr<double, 2> a(slot[0]);
        a[1][2] = 2.5;
        EXPECT_EQ(nat::at<double>(t + 40)[2], 2.5);
    });
}

// Decision: a non-fatal out-of-memory part-way through reserves nothing. The blocks built
// before it are given back, and the slot holds the top as for an array of no elements.
TEST(Mkarray, AfterANonFatalOutOfMemoryNothingIsReserved) {
    for (word e : {4, 8}) {
        nat::sim m;
        kit::within(m, [&] {
            nat::intr17(0);
            nat::intr3(nat::intr18() - 104);  // 100 bytes left: the table fits, a row does not
            word top = nat::intr20();
            word slot[2] = {-1, -1};
            EXPECT_EQ(nat::mkarray(slot, e, {2, 30}), top) << e;
            EXPECT_EQ(nat::intr22(), 2) << e;
            EXPECT_EQ(nat::intr20(), top) << e;
            EXPECT_EQ(slot[0], top) << e;
            EXPECT_EQ(slot[1], e == 8 ? 0x3FF00000 : -1) << e;
        });
    }
}

TEST(Mkarray, NegativeCountIsOutOfMemory) {
    nat::sim m;
    int status = kit::run(m, [&] {
        word slot = 0;
        nat::mkarray(&slot, 4, {-1});
        return 0;
    });
    EXPECT_EQ(status, 2);
}

// A block whose byte count does not fit in 32 bits is out of memory however big the arena:
// in 32 bits these would be 4 and 8 bytes.
TEST(Mkarray, ByteCountsThatWrapAreOutOfMemory) {
    const std::pair<word, word> cases[] = {{4, 0x40000001}, {8, 0x20000001}, {1, -1}};
    for (auto [e, n] : cases) {
        nat::sim m;
        kit::within(m, [&] {
            nat::intr17(0);
            word top = nat::intr20();
            word slot[2] = {0, 0};
            nat::mkarray(slot, e, {n});
            EXPECT_EQ(nat::intr22(), 2) << e << " x " << n;
            EXPECT_EQ(nat::intr20(), top) << e << " x " << n;
        });
    }
}

TEST(CHeap, BlocksComeAndGo) {
    nat::sim m;
    kit::within(m, [&] {
        void* p = nat::intr73(100);
        ASSERT_NE(p, nullptr);
        nat::intr74(p);
    });
}

// The C library refuses a block when the process may not grow: error 2, and 0 when the error
// is not fatal. The limit on the address space is set in a child of its own.
TEST(CHeap, ARefusedBlockIsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator ends the process instead of refusing";
#else
    if (std::getenv("QUORVANE_EMULATED")) GTEST_SKIP() << "qemu-user takes an address-space limit and keeps it";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        nat::sim m;
        int code = 10;
        kit::within(m, [&] {
            rlimit lim{};
            getrlimit(RLIMIT_AS, &lim);
            std::ifstream status("/proc/self/status");
            std::string line;
            std::size_t vm = 0;
            while (std::getline(status, line))
                if (line.rfind("VmSize:", 0) == 0) vm = std::stoul(line.substr(7)) * 1024;
            lim.rlim_cur = vm + (64u << 20);
            if (vm == 0 || setrlimit(RLIMIT_AS, &lim) != 0) return;
            nat::intr17(0);
            void* p = nat::intr73(256 << 20);
            code = p == nullptr && nat::intr22() == 2 ? 0 : 11;
            void* q = nat::intr73(100);  // the next small block is still given
            if (q == nullptr || nat::intr22() != 0) code = 12;
            nat::intr74(q);
        });
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no limit could be set, 11: no refusal, 12: a small block refused";
#endif
}

}  // namespace
