// The Lehmer generator (multiplier 48271 modulo 2^31 - 1, by Schrage's method).
#include "nat/internal.h"

namespace nat {

// Seeds ds.seed from the clock for intr1 to step; bit 2 is forced on because a zero seed would
// yield zero forever.
void ranint() { ds.seed = static_cast<word>((static_cast<uword>(intr82()) | 4u) & 0x7FFFFFFFu); }

word intr1(word n) {
    if (n == 0) {
        ds.seed = 33049;
        return 0;
    }
    if (n < 0) {
        ranint();
        n = static_cast<word>(0u - static_cast<uword>(n));
    }
    word hi = sdiv(ds.seed, 44488);
    word lo = ds.remain;
    // Both products fit 32 bits because 2147483647 = 48271 * 44488 + 3399.
    word t = wsub(wmul(48271, lo), wmul(3399, hi));
    if (t < 0) t = wadd(t, 2147483647);
    ds.seed = t;
    sdiv(ds.seed, n);
    return ds.remain;
}

void intr79(word s) { ds.seed = s == 0 ? 0x40000000 : s; }

word seednow() { return ds.seed; }

}  // namespace nat
