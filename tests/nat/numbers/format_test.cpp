// Reals written as decimal text, as the string device receives them.
#include "tests/kit/kit.h"
#include "tests/nat/numbers/dev8.h"

#include <gtest/gtest.h>

#include <limits>

using nat::word;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

struct writing {
    word form1, form2;
    double x;
    const char* text;
};

TEST(Writing, TheInitialFormatIsFixedFiveWithFiveDecimals) {
    const std::pair<double, const char*> cases[] = {
        {3.14159, "    3.14159"}, {0.0, "    0.00000"}, {1.0, "    1.00000"},
    };
    nat::sim m;
    kit::within(m, [&] {
        for (const auto& [x, text] : cases) EXPECT_EQ(dev8::write(x), text) << x;
    });
}

TEST(Writing, EveryLayoutRoundsPadsAndCarries) {
    const writing cases[] = {
        // fixed: rounding half up in the last place, carry into a new digit
        {5, 0, 0.5, "    1"},
        {5, 0, 2.5, "    3"},
        {5, 0, 9.5, "   10"},
        {5, 0, 100.0, "  100"},
        {5, 2, -2.5, "   -2.50"},
        {5, 2, -0.0, "    0.00"},
        {5, 3, 0.00001, "    0.000"},
        {8, 2, -1234.5678, "   -1234.57"},
        {1, 2, 0.25, "0.25"},
        {1, 1, -12.34, "-12.3"},  // wider than its field: written whole, no blank
        // fifteen significant digits, then zeros, in the integer part and in the decimals
        {5, 2, 1e20, "100000000000000000000.00"},
        {1, 5, 123456789012.345678, "123456789012.34600"},
        // a decimal count below zero writes no point and rounds at decimals + integer digits
        // places of the mantissa; a place before the first digit rounds at the fifteenth
        {5, -1, 0.7, "    0"},
        {5, -1, 123.7, "  128"},
        {5, -1, 9.7, "   14"},
        {5, -3, 2.7, "    2"},
        {5, -2, 123.4, "  173"},
        {5, -2147483647, 5.5, "    5"},
        {0, -1, 7.7, " 1E+001"},
        // scientific
        {0, 3, 123.456, " 1.235E+002"},
        {0, 2, 0.000123, " 1.23E-004"},
        {0, 1, 9.99, " 1.0E+001"},
        {0, 5, 0.0, " 0.00000E+000"},
        {0, 0, 7.0, " 7E+000"},
        {0, 1, -1e150, "-1.0E+150"},
        {0, 2, 2.5e-300, " 2.50E-300"},
        {0, 1, 10.0, " 1.0E+001"},  // exactly a power of ten: the next exponent
        {0, 1, 1.0, " 1.0E+000"},
        // engineering: exponent a multiple of three, one to three integer digits
        {-1, 2, 123456.0, " 123.46E+003"},
        {-1, 1, 999.96, "   1.0E+003"},
        {-1, 1, 99.96, " 100.0E+000"},
        {-1, 2, 0.0, "   0.00E+000"},
        {-1, 2, 0.000123, " 123.00E-006"},
        {-7, 0, -45e6, " -45E+006"},
        {-1, 1, 1000.0, "   1.0E+003"},
        {-1, 1, 1.0, "   1.0E+000"},
        // the special values write their names and nothing else, whatever the format
        {5, 5, nan, "NAN"},
        {0, 2, -nan, "NAN"},
        {5, 5, inf, "INF"},
        {-1, 3, -inf, "-INF"},
    };
    nat::sim m;
    kit::within(m, [&] {
        for (const auto& c : cases) {
            nat::intr52(c.form1, c.form2);
            EXPECT_EQ(dev8::write(c.x), c.text) << c.x << " with " << c.form1 << ", " << c.form2;
        }
    });
}

TEST(Writing, TheFormatGoesToTheScreenFields) {
    nat::sim m;
    kit::within(m, [&] {
        nat::intr52(-3, 12);
        EXPECT_EQ(nat::intr97()->form1, -3);
        EXPECT_EQ(nat::intr97()->form2, 12);
    });
}

}  // namespace
