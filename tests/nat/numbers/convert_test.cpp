// Integers to reals and back, real arrays on the heap.
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using nat::word;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();
const word wmin = std::numeric_limits<word>::min();
const word wmax = std::numeric_limits<word>::max();

TEST(RealArray, TakesEightBytesAnElementFromTheHeapTop) {
    nat::sim m;
    kit::within(m, [&] {
        word top = nat::intr20();
        // The reference names the old heap top, and the top then moves up by 3 * 8 = 24 bytes.
        nat::realref a = nat::intr46(3);
        EXPECT_EQ(a.address, top);
        EXPECT_EQ(a.marker, 0x3FF00000);
        EXPECT_EQ(nat::intr20(), top + 24);
        double* e = nat::at<double>(a.address);
        for (int k = 0; k < 3; k++) e[k] = k + 0.5;
        nat::realref b = nat::intr46(0);  // nothing reserved, the top named
        EXPECT_EQ(b.address, top + 24);
        EXPECT_EQ(nat::intr20(), top + 24);
        // The empty array shares its address with the next free byte, so this confirms that
        // reserving it left the first array's last element alone.
        EXPECT_EQ(e[2], 2.5);
    });
}

TEST(RealArray, BeyondTheHeapIsOutOfMemory) {
    nat::sim m;
    // These live outside the body because its last allocation is fatal and never returns; the
    // checks on them run after kit::run.
    std::vector<word> errors;
    word top = 0, after = 0;
    int status = kit::run(m, [&] {
        // With the trap off, a failed allocation is recorded for intr22 to report and the program
        // goes on; intr17(-1) below makes errors fatal again.
        nat::intr17(0);
        top = nat::intr20();
        word fit = nat::intr18() / 8;
        // The top would reach the limit; counts are unsigned, and their byte counts never wrap
        // (2^29 and 2^29 + 1 elements would be 0 and 8 bytes in 32 bits), whatever the heap.
        for (word n : {fit, -1, wmax, word(0x20000000), word(0x20000001)}) {
            // A refused request still returns a reference to the current top with the usual
            // marker, so only intr22 tells it from a success.
            nat::realref r = nat::intr46(n);
            errors.push_back(nat::intr22());
            EXPECT_EQ(r.address, top);
            EXPECT_EQ(r.marker, 0x3FF00000);
        }
        after = nat::intr20();
        nat::intr46(fit - 1);  // leaves 8 bytes
        errors.push_back(nat::intr22());
        errors.push_back(nat::intr18());
        nat::intr17(-1);
        nat::intr46(1);  // would reach the limit: fatal now
        ADD_FAILURE() << "a fatal out-of-memory returned";
        return 0;
    });
    // Five refusals give 2 each; then fit - 1 elements succeed, giving error 0 and 8 bytes left.
    EXPECT_EQ(errors, (std::vector<word>{2, 2, 2, 2, 2, 0, 8}));
    EXPECT_EQ(after, top);
    EXPECT_EQ(status, 2);
    EXPECT_NE(m.term.output.find("RUN-TIME ERROR 2: OUT OF MEMORY"), std::string::npos);
}

TEST(Conversion, IntegersBecomeRealsExactly) {
    nat::sim m;
    kit::within(m, [&] {
        // 16777217 is 2^24 + 1, the first positive integer a 32-bit float cannot hold, so a detour
        // through single precision would show.
        for (word i : {0, 1, -1, 16777217, wmax, wmin}) {
            EXPECT_EQ(nat::intr49(i), static_cast<double>(i)) << i;
            EXPECT_EQ(nat::intr50(nat::intr49(i)), i) << i;
        }
    });
}

TEST(Conversion, RealsRoundToTheNearestIntegerTiesToEven) {
    // The range applies to the rounded value: 2147483647.4 is above wmax but rounds down to it,
    // while 2147483647.5 would tie to the even 2147483648 and overflow, as the trap-off cases
    // below expect.
    const std::pair<double, word> cases[] = {
        {2.5, 2},      {3.5, 4},      {-2.5, -2},    {-3.5, -4},        {0.5, 0},
        {1.5, 2},      {-0.5, 0},     {-0.0, 0},     {2.4999999999999996, 2}, {-7.6, -8},
        {2147483647.4, wmax},         {2147483646.5, 2147483646},
        {-2147483648.0, wmin},        {-2147483648.5, wmin},  // the tie goes to the even end
    };
    nat::sim m;
    kit::within(m, [&] {
        for (const auto& [x, n] : cases) {
            EXPECT_EQ(nat::intr50(x), n) << x;
            EXPECT_EQ(nat::ds.errnum, 0) << x;
        }
    });
}

TEST(Conversion, OutOfRangeIsFixOverflowAndFatal) {
    nat::sim m;
    int status = kit::run(m, [&] {
        // No intr17 call comes first, so this relies on errors being fatal by default; the exit
        // status is the error number.
        nat::intr50(1e10);
        ADD_FAILURE() << "a fatal fix overflow returned";
        return 0;
    });
    EXPECT_EQ(status, 9);
    EXPECT_NE(m.term.output.find("\a\r\nRUN-TIME ERROR 9: FIX OVERFLOW\r\n"), std::string::npos) << m.term.output;
}

TEST(Conversion, OutOfRangeWithTheTrapOffGivesTheNearestEnd) {
    const std::pair<double, word> cases[] = {
        {1e10, wmax}, {2147483647.5, wmax}, {inf, wmax},
        {-1e10, wmin}, {-2147483649.0, wmin}, {-inf, wmin},
        {nan, 0},     {-nan, 0},
    };
    nat::sim m;
    std::vector<std::string> failures;
    int status = kit::run(m, [&] {
        nat::intr17(0);
        for (const auto& [x, n] : cases) {
            // The conversion must come before intr22, which reports the error it left. Mismatches
            // are gathered as text so that one run lists every failing case with its input.
            word r = nat::intr50(x);
            word e = nat::intr22();
            if (r != n || e != 9) failures.push_back(std::to_string(x) + " gave " + std::to_string(r) + ", error " + std::to_string(e));
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(failures, std::vector<std::string>{});
}

}  // namespace
