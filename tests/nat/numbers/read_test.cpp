// Reals read from decimal text on a device: what each text gives, what it leaves unread, and
// that whatever the writer writes reads back to what the format keeps of it.
#include "tests/kit/kit.h"
#include "tests/nat/numbers/dev8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

using nat::word;

namespace {

const double inf = std::numeric_limits<double>::infinity();

struct reading {
    const char* text;
    double value;  // compared bit for bit, so the sign of a zero counts
    const char* rest;  // what the next reads still find
};

TEST(Reading, SignsPointsExponentsAndWhatEndsTheNumber) {
    const reading cases[] = {
        {"  -12.5e-1x", -1.25, ""},
        {"1E+3", 1000.0, ""},
        {"abc", 0.0, ""},
        {"-1.5E", -1.5, ""},
        {".5", 0.5, ""},
        {"--5 7", 5.0, "7"},
        {"+x-y3;z", -3.0, "z"},         // anything before the number is skipped, '-' counts
        {"1_000 ", 1000.0, ""},
        {"1_2.5_0e_1,9", 125.0, "9"},   // underscores vanish wherever they stand
        {"1.5.25", 1.5, "25"},          // a second point ends the fraction
        {"3e 2 4", 300.0, "4"},         // before its digits the exponent skips blanks
        {"2e--1;", 20.0, ""},
        {"7e", 7.0, ""},
        {"-", 0.0, ""},                 // end of input: +0.0, whatever the signs
        {"", 0.0, ""},
        {"-0", -0.0, ""},
        {"0.000", 0.0, ""},
        {"1e400", inf, ""},             // beyond the range: repeated scaling gives inf and 0
        {"-1e400", -inf, ""},
        {"1e-400", 0.0, ""},
        {"1e4294967297 ", 10.0, ""},    // the exponent wraps in 32 bits
        {"5e-2147483648 ", 0.0, ""},
        {"123456789 ", 123456789.0, ""},
        // the characters on either side of the digits are no digits, before or in the number
        {"/:09/1", 9.0, "1"},
        {"90:1", 90.0, "1"},
        {"2.9/1", 2.9, "1"},
        {"2.0:1", 2.0, "1"},
        {"4e09:1", 4e9, "1"},
        {"4d1", 4.0, "1"},
        {"4f1", 4.0, "1"},
    };
    nat::sim m;
    kit::within(m, [&] {
        for (const auto& c : cases) {
            dev8::feed(c.text);
            double v = nat::intr47(dev8::string);
            EXPECT_EQ(dev8::bits(v), dev8::bits(c.value)) << '"' << c.text << "\" read as " << v;
            EXPECT_EQ(dev8::rest(), c.rest) << '"' << c.text << '"';
        }
    });
}

// The scaling stops once no further power of ten can change the value, whichever way it
// scales: from any finite value a few hundred steps reach infinity or zero.
TEST(Reading, ScalingIsBoundedWhateverTheExponent) {
    const double big = std::numeric_limits<double>::max(), tiny = std::numeric_limits<double>::denorm_min();
    const struct {
        double v;
        word k;
        double want;
    } cases[] = {
        {inf, -2000000000, inf},  // more than 308 digits, then a large negative exponent
        {inf, 2147483647, inf},
        {big, -2147483647 - 1, 0.0},
        {tiny, 2147483647, inf},
        {1.0, -2147483647, 0.0},
        {125.0, -2, 1.25},
        {3.0, 4, 30000.0},
    };
    for (const auto& c : cases) {
        unsigned steps = 0;
        EXPECT_EQ(nat::scale10(c.v, c.k, &steps), c.want) << c.v << " by 10^" << c.k;
        EXPECT_LE(steps, 700u) << c.v << " by 10^" << c.k;
    }
    // the same through the reader, as typed at the keyboard
    nat::sim m;
    kit::within(m, [&] {
        m.type(std::string(400, '9') + "e-2000000000 ");
        EXPECT_EQ(nat::intr47(1), inf);
    });
}

TEST(Reading, TheCharacterThatEndsTheNumberCanBeReadAgain) {
    nat::sim m;
    kit::within(m, [&] {
        dev8::feed("  -12.5e-1x");
        EXPECT_EQ(nat::intr47(dev8::string), -1.25);
        EXPECT_EQ(nat::ds.lastch, 'x');
        nat::intr83();
        EXPECT_EQ(nat::intr7(dev8::string), 'x');
        EXPECT_EQ(nat::intr7(dev8::string), 26);
    });
}

TEST(Reading, ANonexistentDeviceEndsTheNumberWithErrorThree) {
    nat::sim m;
    std::vector<double> got;
    std::vector<word> errors;
    int status = kit::run(m, [&] {
        nat::intr17(0);
        got.push_back(nat::intr47(9));
        errors.push_back(nat::intr22());
        got.push_back(nat::intr47(-1));
        errors.push_back(nat::intr22());
        nat::intr17(-1);
        nat::intr47(9);
        ADD_FAILURE() << "a fatal device error returned";
        return 0;
    });
    EXPECT_EQ(got, (std::vector<double>{0.0, 0.0}));
    EXPECT_EQ(errors, (std::vector<word>{3, 3}));
    EXPECT_EQ(status, 3);
}

// An application text from a name made at run time.
std::vector<nat::byte> apptext(const std::string& s) {
    std::vector<nat::byte> t(s.begin(), s.end());
    t.back() |= 0x80;
    return t;
}

TEST(Reading, NumbersWrittenToAFileReadBackInOrder) {
    const double values[] = {3.14159, -2.5, 1e20, 0.000123, -0.0, 42.0};
    std::string path = kit::outpath("numbers-stream.txt");
    auto name = apptext(path);
    std::vector<double> got;
    nat::sim m;
    int status = kit::run(m, [&] {
        word out = nat::intr29(name.data(), 1);
        nat::intr24(out, 'O');
        nat::intr14(3);
        nat::intr52(0, 6);
        for (double x : values) {
            nat::intr48(3, x);
            nat::intr9(3);
        }
        nat::intr15(3);
        nat::intr32(out);

        word in = nat::intr29(name.data(), 0);
        nat::intr24(in, 'I');
        nat::intr13(3);
        for (std::size_t k = 0; k <= std::size(values); k++) got.push_back(nat::intr47(3));
        nat::intr32(in);
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Seven significant digits survive; after the last number the end of the file reads as 0.
    const double kept[] = {3.14159, -2.5, 1e20, 0.000123, 0.0, 42.0, 0.0};
    ASSERT_EQ(got.size(), std::size(kept));
    for (std::size_t k = 0; k < got.size(); k++) EXPECT_NEAR(got[k], kept[k], std::fabs(kept[k]) * 1e-14) << k;
    std::remove(path.c_str());
}

// The exponent the text carries, or 0 for the fixed layout.
int exponent(const std::string& s) {
    auto e = s.find('E');
    return e == std::string::npos ? 0 : std::stoi(s.substr(e + 1));
}

// Checks the shape of one written number: the field before the point is at least the
// layout's width, and blanks pad it only up to that width; form2 decimals follow the point.
void checkshape(const std::string& s, word form1, word form2) {
    std::size_t w = form1 > 0 ? form1 : form1 == 0 ? 2 : 4;
    std::size_t end = s.find_first_of(".E");
    std::size_t head = end == std::string::npos ? s.size() : end;
    EXPECT_GE(head, w) << '"' << s << '"';
    if (head > w) {
        EXPECT_NE(s[0], ' ') << '"' << s << '"';
    }
    std::size_t point = s.find('.');
    if (form2 <= 0) {
        EXPECT_EQ(point, std::string::npos) << '"' << s << '"';
    } else {
        std::size_t stop = s.find('E');
        if (stop == std::string::npos) stop = s.size();
        EXPECT_EQ(stop - point - 1, static_cast<std::size_t>(form2)) << '"' << s << '"';
    }
}

TEST(Reading, WhatTheWriterWritesReadsBackToThePrecisionOfItsFormat) {
    std::mt19937_64 gen(5);
    std::uniform_int_distribution<int> tens(-30, 30), layout(-2, 8), decimals(-1, 12), sign(0, 1);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    nat::sim m;
    kit::within(m, [&] {
        for (int k = 0; k < 20000; k++) {
            double x = unit(gen) * std::pow(10.0, tens(gen));
            if (sign(gen)) x = -x;
            word form1 = layout(gen), form2 = decimals(gen);
            nat::intr52(form1, form2);
            std::string s = dev8::write(x);
            dev8::feed(s);
            double y = nat::intr47(dev8::string);
            // Half a unit of the last decimal written, and the rounding of fifteen significant
            // digits and of the scaling steps on either side. A negative decimal count rounds
            // at the place it names, ahead of the units, and the digits after that place are
            // then taken as they stand: up to half a unit of that place plus one of the units.
            double unitlast = std::pow(10.0, exponent(s) - std::max(form2, 0));
            double ahead = form2 < 0 ? 0.5 * std::pow(10.0, exponent(s) - form2) + unitlast : 0.5 * unitlast;
            double tol = ahead * (1 + 1e-12) + std::fabs(x) * 3e-14;
            ASSERT_LE(std::fabs(y - x), tol) << x << " with " << form1 << ", " << form2 << " wrote \"" << s << '"';
            checkshape(s, form1, form2);
            if (::testing::Test::HasFailure()) return;
        }
    });
}

}  // namespace
