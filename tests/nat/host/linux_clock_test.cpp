// The real host's clock and calendar past January 2038, where a 32-bit time_t (32-bit ARM's
// default) runs out: the clock's seconds and the local date of a time after it.
#include "nat/host/linux/linux.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

TEST(LinuxClock, DatesPast2038ConvertToTheirOwnDay) {
    setenv("TZ", "UTC0", 1);
    tzset();
    nat::linuxhost real;
    struct row {
        std::int64_t seconds;
        int year, month, day, hour;
    };
    const row rows[] = {
        {2147483647LL, 2038, 1, 19, 3},   // the last second a 32-bit count holds
        {2147483648LL, 2038, 1, 19, 3},   // the first it does not
        {4102444800LL, 2100, 1, 1, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.seconds);
        std::tm tm{};
        real.localtime(static_cast<std::time_t>(r.seconds), tm);
        EXPECT_EQ(tm.tm_year + 1900, r.year);
        EXPECT_EQ(tm.tm_mon + 1, r.month);
        EXPECT_EQ(tm.tm_mday, r.day);
        EXPECT_EQ(tm.tm_hour, r.hour);
    }
    // The clock itself: today is after 2023, whatever the width of its seconds.
    EXPECT_GT(static_cast<std::int64_t>(real.now().tv_sec), 1700000000LL);
}

}  // namespace
