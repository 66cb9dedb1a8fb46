// The microsecond clock, the delay and the local date and time.
#include "nat/internal.h"

namespace nat {

word clockcount() {
    timeval t = hw().now();
    ds.lastcount = wadd(wmul(static_cast<word>(t.tv_sec), 1000000), static_cast<word>(t.tv_usec));
    return ds.lastcount;
}

word intr82() {
    clockwait();
    word c = clockcount();
    noted(readclock);
    if (ds.clockreads < 255) ds.clockreads++;
    return c;
}

// Sleeps until shortly before the end and polls the clock for the rest, so the delay ends
// no earlier than asked and within microseconds after, without holding the processor the
// whole time. The difference is taken modulo 2^32, so a wait across the wrap of the count
// lasts as long as any other. Clock and sleep go through the runtime's host, so a decorator
// that passes the delay on still sees every read.
void host::delay(std::int32_t us) {
    word start = clockcount();
    if (us > spinus) hw().nap(us - spinus);
    while (wsub(clockcount(), start) < us) {
    }
}

// A round of the polling loops paced by a delay waits in it, not in an idle wait as well.
void intr94(word us) {
    hw().delay(us);
    noted(delayed);
}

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
