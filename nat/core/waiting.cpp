// Waiting that leaves the processor alone. The game's loops poll mouse, keys and clock in a
// fixed order and keep that order; only a round that found nothing at all, and paced itself
// with no delay, is followed by a wait in the host until the mouse or the terminal has
// something, or the clock's second is about to change, whichever comes first. A loop that
// reads nothing but the clock is waiting for its second to change, and sleeps until it has.
#include "nat/internal.h"

#include <algorithm>
#include <cstdint>

namespace nat {

namespace {

// Milliseconds: the clock is looked at at least this often. A whole second and the millisecond
// after it, so that a wait for the next second is one wake-up, not several.
constexpr int longest = 1001;
// Clock reads in a row that make the next one a wait. A round may read the clock a few times
// (the game's clock twice when its second changed, a pending hint's timer): only a loop that
// does nothing else reaches this many, in microseconds.
constexpr byte spinreads = 16;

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
    ds.clockreads = 0;
}

// The game starts its clock on a second boundary by reading the clock until the second
// changes; nothing else happens meanwhile, so that stretch is slept through, to one millisecond
// past the change, as an idle wait would end. A nap, not a delay: the game asked for no pause,
// and a host that counts or paces delays sees none here.
void clockwait() {
    if (ds.clockreads < spinreads) return;
    hw().nap(static_cast<int>(untilnextsecond(ds.lastcount) + 1000));
}

}  // namespace nat
