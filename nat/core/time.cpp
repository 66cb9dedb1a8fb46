// The microsecond clock, the busy-wait delay and the local date and time.
#include "nat/internal.h"

namespace nat {

word intr82() {
    timeval t = hw().now();
    return wadd(wmul(static_cast<word>(t.tv_sec), 1000000), static_cast<word>(t.tv_usec));
}

// Polls without sleeping, so the pacing is exact; the difference is taken modulo 2^32, so a
// wait across the wrap of the count lasts as long as any other. The clock is read through the
// runtime's host, so a decorator that passes the delay on still sees every read.
void host::delay(std::int32_t us) {
    word start = intr82();
    while (wsub(intr82(), start) < us) {
    }
}

void intr94(word us) { hw().delay(us); }

const byte* intr95() {
    timeval t = hw().now();
    std::tm tm{};
    hw().localtime(t.tv_sec, tm);
    ds.dtime[0] = static_cast<byte>(tm.tm_year);
    ds.dtime[1] = static_cast<byte>(tm.tm_mon + 1);
    ds.dtime[2] = static_cast<byte>(tm.tm_mday);
    ds.dtime[3] = static_cast<byte>(tm.tm_hour);
    ds.dtime[4] = static_cast<byte>(tm.tm_min);
    ds.dtime[5] = static_cast<byte>(tm.tm_sec);
    ds.dtime[6] = static_cast<byte>(t.tv_usec / 10000);
    ds.dtime[7] = static_cast<byte>(tm.tm_wday);
    return ds.dtime;
}

}  // namespace nat
