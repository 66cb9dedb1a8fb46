// Integer division and the bit-level helpers.
#include "nat/internal.h"

namespace nat {

// Signed division runs on the unsigned one: sdiv divides the magnitudes with udiv, puts the signs
// back and leaves the remainder in ds.remain, which intr2 returns until the next sdiv overwrites
// it.
udivres udiv(uword dividend, uword divisor) {
    if (divisor == 0) {
        error(1);
        // Reached only when bit 0 of ds.traps is clear; otherwise error throws.
        return {0x7FFFFFFF, 0};
    }
    if (divisor == 1) return {dividend, 0};
    if (dividend <= divisor) return dividend == divisor ? udivres{1, 0} : udivres{0, dividend};
    if ((divisor & (divisor - 1)) == 0) {
        int shift = __builtin_ctz(divisor);
        return {dividend >> shift, dividend & (divisor - 1)};
    }
    // Restoring shift-and-subtract from the dividend's highest bit.
    uword q = 0, r = 0;
    for (int bit = 31 - __builtin_clz(dividend); bit >= 0; bit--) {
        r = (r << 1) | ((dividend >> bit) & 1);
        q <<= 1;
        if (r >= divisor) {
            r -= divisor;
            q |= 1;
        }
    }
    return {q, r};
}

word sdiv(word dividend, word divisor) {
    // Negating as unsigned keeps the smallest word defined: its magnitude is 0x80000000.
    uword a = dividend < 0 ? 0u - static_cast<uword>(dividend) : static_cast<uword>(dividend);
    uword b = divisor < 0 ? 0u - static_cast<uword>(divisor) : static_cast<uword>(divisor);
    udivres d = udiv(a, b);
    uword q = (dividend < 0) != (divisor < 0) ? 0u - d.q : d.q;
    // The remainder follows the dividend's sign: -7 by 2 gives -3 and -1.
    uword r = dividend < 0 ? 0u - d.r : d.r;
    ds.remain = static_cast<word>(r);
    return static_cast<word>(q);
}

word sdivx(word dividend, word divisor) { return sdiv(dividend, divisor); }

word intr0(word n) { return n < 0 ? static_cast<word>(0u - static_cast<uword>(n)) : n; }
word intr2() { return ds.remain; }

word intr4(word x) {
    uword u = static_cast<uword>(x);
    // Swaps the bytes within each 16-bit half: 0x11223344 becomes 0x22114433.
    return static_cast<word>(((u & 0x00FF00FFu) << 8) | ((u >> 8) & 0x00FF00FFu));
}

word intr5(word x) { return static_cast<std::int8_t>(static_cast<byte>(x)); }

}  // namespace nat
