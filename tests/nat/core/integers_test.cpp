/*
 * Checks integer division, bit operations and the random generator against fixed tables, the
 * machine's own operators and std::minstd_rand. Each test makes its calls on its own nat::sim,
 * inside kit::within or, where the exit status matters, kit::run. Signed division and random draws
 * both leave a value for nat::intr2, so it is read before the next such call.
 */
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <random>

using nat::word;

namespace {

struct division {
    word a, b, q, r;
};

// The remainder takes the sign of the dividend: -7 / 2 gives -3 rem -1, since -3 * 2 - 1 = -7.
// INT32_MIN / -1 would be 2^31, which does not fit a word and is expected to wrap to INT32_MIN.
TEST(Division, SignsFollowTruncationTowardZero) {
    const division cases[] = {
        {7, 2, 3, 1},     {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1},
        {INT32_MIN, -1, INT32_MIN, 0},     {INT32_MIN, 1, INT32_MIN, 0},
        {INT32_MIN, 2, -1073741824, 0},    {5, 5, 1, 0}, {3, 5, 0, 3}, {1000000007, 97, 10309278, 41},
        {INT32_MAX, 3, 715827882, 1},      {-1, 7, 0, -1},
    };
    nat::sim m;
    kit::within(m, [&] {
        for (const auto& c : cases) {
            EXPECT_EQ(nat::sdivx(c.a, c.b), c.q) << c.a << " / " << c.b;
            EXPECT_EQ(nat::intr2(), c.r) << c.a << " rem " << c.b;
        }
    });
}

TEST(Division, UnsignedAgreesWithTheMachineOverManyOperands) {
    std::mt19937 gen(7);
    nat::sim m;
    kit::within(m, [&] {
        for (int i = 0; i < 100000; i++) {
            // The random shift gives divisors of all bit lengths, and can leave 0, which the next
            // line skips.
            nat::uword a = gen(), b = gen() >> (gen() % 32);
            if (b == 0) continue;
            auto d = nat::udiv(a, b);
            ASSERT_EQ(d.q, a / b) << a << " / " << b;
            ASSERT_EQ(d.r, a % b) << a << " % " << b;
        }
    });
}

TEST(Division, ByZeroIsErrorOneWithSubstituteResults) {
    nat::sim m;
    std::vector<word> seen;
    int status = kit::run(m, [&] {
        nat::intr17(~1);  // only error 1 survivable
        seen.push_back(nat::sdivx(5, 0));
        seen.push_back(nat::intr2());
        seen.push_back(nat::sdivx(-5, 0));
        seen.push_back(nat::intr22());
        seen.push_back(nat::intr22());
        return 0;
    });
    EXPECT_EQ(status, 0);
    // The quotient has the largest magnitude with the dividend's sign, the remainder is 0. Both
    // divisions raise error 1, but the first intr22 clears it, so the second reads 0.
    EXPECT_EQ(seen, (std::vector<word>{2147483647, 0, -2147483647, 1, 0}));
}

TEST(Bits, AbsoluteSwapAndSignedByte) {
    nat::sim m;
    kit::within(m, [&] {
        EXPECT_EQ(nat::intr0(-5), 5);
        EXPECT_EQ(nat::intr0(INT32_MIN), INT32_MIN);
        // Bytes swap within each 16-bit half; the halves stay in place: 0x1234 becomes 0x3412,
        // 0x5678 becomes 0x7856.
        EXPECT_EQ(nat::intr4(0x12345678), 0x34127856);
        EXPECT_EQ(nat::intr4(0x00001234), 0x00003412);
        EXPECT_EQ(nat::intr5(255), -1);
        EXPECT_EQ(nat::intr5(0x17F), 127);
    });
}

TEST(Random, FixedSequenceAfterReset) {
    nat::sim m;
    kit::within(m, [&] {
        EXPECT_EQ(nat::intr1(0), 0);
        std::vector<word> got;
        for (int i = 0; i < 5; i++) {
            got.push_back(nat::intr1(100));
            if (i == 0) {
                // The draw is the stepped seed modulo the argument: 1595308279 % 100 = 79, the
                // first value expected below.
                EXPECT_EQ(nat::ds.seed, 1595308279);
            }
            EXPECT_EQ(nat::intr2(), got.back());
        }
        EXPECT_EQ(got, (std::vector<word>{79, 36, 36, 11, 26}));
        word before = nat::ds.seed;
        EXPECT_EQ(nat::intr1(1), 0);
        EXPECT_NE(nat::ds.seed, before);
    });
}

TEST(Random, AgreesWithMinstdOverAMillionSteps) {
    nat::sim m;
    kit::within(m, [&] {
        nat::intr79(12345);
        std::minstd_rand ref(12345);
        for (int i = 0; i < 1000000; i++) {
            // A range of 1 can only yield 0, yet it steps the seed once.
            nat::intr1(1);
            ASSERT_EQ(static_cast<unsigned>(nat::ds.seed), ref()) << "step " << i;
        }
    });
}

TEST(Random, SeedingFromTheClockAndByHand) {
    nat::sim m;
    kit::within(m, [&] {
        nat::intr79(0);
        EXPECT_EQ(nat::ds.seed, 0x40000000);
        m.setclock(1000, 0);  // the next read is 1000 s + one quantum
        nat::ranint();
        // The 4 keeps the seed from being 0, which multiplication could never leave; the mask
        // clears the sign bit.
        nat::uword expect = (static_cast<nat::uword>(1000u * 1000000u + m.clk.quantum) | 4u) & 0x7FFFFFFFu;
        EXPECT_EQ(static_cast<nat::uword>(nat::ds.seed), expect);
    });
}

// A negative argument reseeds from the clock, then draws below its magnitude: the result is
// the first step from the clock's seed, whatever the seed was before.
TEST(Random, ANegativeArgumentReseedsBeforeDrawing) {
    for (std::uint64_t at : {std::uint64_t(1000) * 1000000, std::uint64_t(1700000000) * 1000000 + 123457}) {
        for (nat::word before : {1, 0x40000000}) {
            nat::sim m;
            kit::within(m, [&] {
                nat::ds.seed = before;
                m.clk.us = at;  // the next read is one quantum later
                std::uint64_t seed = ((at + m.clk.quantum) % (std::uint64_t(1) << 32) | 4u) & 0x7FFFFFFFu;
                // The seed is below 2^31 and 48271 below 2^16, so the product fits in 64 bits.
                std::uint64_t next = seed * 48271 % 2147483647;
                EXPECT_EQ(nat::intr1(-10), nat::word(next % 10)) << at << " " << before;
                EXPECT_EQ(nat::uword(nat::ds.seed), next) << at << " " << before;
                EXPECT_EQ(nat::intr2(), nat::word(next % 10));
            });
        }
    }
}

}  // namespace
