// How long an idle wait may last: until the count's seconds, as the game divides them out,
// next change; checked against stepping the count itself, at the places where the seconds
// are uneven (around zero, at the wrap from the largest count to the smallest).
#include "nat/internal.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using nat::word;

std::int64_t stepped(word c) {
    word q = c / 1000000;
    for (std::int64_t d = 1;; d++)
        if (nat::wadd(c, static_cast<word>(d)) / 1000000 != q) return d;
}

TEST(Waiting, UntilTheNextSecondAsTheCountDividesIt) {
    for (word c : {0, 1, 999999, 1000000, 1500000, -1, -999999, -1000000, -1000001, -2500000, INT_MAX, INT_MAX - 5,
                   INT_MAX - 1000000, INT_MIN, INT_MIN + 1})
        EXPECT_EQ(nat::untilnextsecond(c), stepped(c)) << c;
}

TEST(Waiting, TheTimeoutEndsJustPastTheChange) {
    EXPECT_EQ(nat::idletimeout(999999), 1);     // 1 us: the millisecond after it
    EXPECT_EQ(nat::idletimeout(999000 - 1), 2);
    EXPECT_EQ(nat::idletimeout(800000), 201);
    EXPECT_EQ(nat::idletimeout(0), 1001);       // a whole second off: one wait, not several
    EXPECT_EQ(nat::idletimeout(-1), 1001);      // the two-second span around zero: cut to one
}

}  // namespace
