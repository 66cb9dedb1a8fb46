// Conversions between integers and reals, real arrays on the heap, and the real format.
#include "nat/internal.h"

#include <cmath>
#include <cstdint>

namespace nat {

namespace {

constexpr word realmarker = 0x3FF00000;  // the second word of every real-array reference

}  // namespace

realref intr46(word n) {
    uword top = ds.heaptop;
    // The count is unsigned, as for every reservation; the product cannot wrap in 64 bits.
    std::uint64_t newtop = std::uint64_t(top) + std::uint64_t(static_cast<uword>(n)) * 8;
    if (newtop >= ds.heaphi) {
        // The top stays where it was so that the arena is never passed: the reference names
        // the top, with nothing reserved behind it.
        error(2);
        return {static_cast<word>(top), realmarker};
    }
    ds.heaptop = static_cast<uword>(newtop);
    return {static_cast<word>(top), realmarker};
}

double intr49(word i) { return static_cast<double>(i); }

word intr50(double x) {
    // nearbyint rounds in the current mode, which the runtime never changes from the
    // hardware's default: to nearest, ties to even.
    double r = std::nearbyint(x);
    if (std::isnan(r)) {
        error(9);
        return 0;
    }
    if (r > 2147483647.0) {
        error(9);
        return 2147483647;
    }
    if (r < -2147483648.0) {
        error(9);
        return -2147483647 - 1;
    }
    return static_cast<word>(r);
}

void intr52(word width, word decimals) {
    ds.scr.form1 = width;
    ds.scr.form2 = decimals;
}

}  // namespace nat
