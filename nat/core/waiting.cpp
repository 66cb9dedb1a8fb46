// Waiting that leaves the processor alone. The game's loops poll mouse, keys and clock in a
// fixed order and keep that order; only a round that found nothing at all, and paced itself
// with no delay, is followed by a wait in the host until the mouse or the terminal has
// something, or the clock's second is about to change, whichever comes first.
#include "nat/internal.h"

#include <algorithm>
#include <cstdint>

namespace nat {

namespace {

// Milliseconds: the clock is looked at at least this often, and an idle game wakes no more
// than twice a second for it.
constexpr int longest = 500;

}  // namespace

bool idleround(byte round) { return round == (foundnomouse | foundnokey | readclock); }

// Microseconds until the seconds of the count (the count divided by a million, truncated,
// as the game takes them) next change. Each second spans a million counts except the one
// around zero, and the count wraps from its largest value to its smallest.
std::int64_t untilnextsecond(word count) {
    std::int64_t c = count;
    if (c >= 0) return std::min<std::int64_t>(1000000 - c % 1000000, std::int64_t(0x7FFFFFFF) - c + 1);
    std::int64_t a = -c;
    return a < 1000000 ? a + 1000000 : a % 1000000 + 1;
}

// One millisecond past the change, so the clock read after the wait sees the new second.
int idletimeout(word count) {
    std::int64_t ms = untilnextsecond(count) / 1000 + 1;
    return ms < longest ? static_cast<int>(ms) : longest;
}

void idle() {
    if (idleround(ds.round)) hw().idlewait(ds.micefd, idletimeout(ds.lastcount));
    ds.round = 0;
}

}  // namespace nat
