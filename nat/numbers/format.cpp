// Writing a real as decimal text in the fixed, scientific or engineering layout. Every
// multiplication, division and addition is its own rounded double operation in the order
// below (this file is compiled without contraction), so the digits are the same on every
// target and at every optimisation level.
#include "nat/internal.h"

#include <algorithm>
#include <cmath>

namespace nat {

// Half a unit of the n-th decimal: the rounding added before the digits are taken. Written
// as decimal literals so that each entry is the double nearest its value, not a product of
// repeated divisions.
extern const double rndtbl[16] = {
    0.5,   0.05,  0.005, 5e-4,  5e-5,  5e-6,  5e-7,  5e-8,
    5e-9,  5e-10, 5e-11, 5e-12, 5e-13, 5e-14, 5e-15, 5e-16,
};

namespace {

enum class layout { fixed, scientific, engineering };

constexpr int budget = 15;  // significant digits a double carries

void put(const char* s) {
    while (*s) fchout(static_cast<byte>(*s++));
}

// The layout, its mantissa d, its field width w and the decimal exponent e after scaling.
struct scaled {
    layout how;
    double d;
    word w;
    word e;
};

// Brings d to [1, base) by steps of base, counting the exponent in powers of ten.
scaled normalise(layout how, double d, double base, word step, word w) {
    word e = 0;
    if (d != 0.0) {
        while (d < 1.0) {
            d = d * base;
            e -= step;
        }
        while (d >= base) {
            d = d / base;
            e += step;
        }
    }
    return {how, d, w, e};
}

scaled scale(double d, word form1) {
    if (form1 > 0) return {layout::fixed, d, form1, 0};
    if (form1 == 0) return normalise(layout::scientific, d, 10.0, 1, 2);
    return normalise(layout::engineering, d, 1000.0, 3, 4);
}

// Writes e as the exponent field: at least three digits, zero-padded.
void putexp(word e) {
    fchout('E');
    fchout(e >= 0 ? '+' : '-');
    uword u = e >= 0 ? static_cast<uword>(e) : 0u - static_cast<uword>(e);
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    while (n < 3) digits[n++] = '0';
    while (n > 0) fchout(digits[--n]);
}

// Takes the next digit of d (in [0, 1)) while the budget lasts, and a "0" after it.
void putdigit(double& d, int& left) {
    if (left <= 0) {
        fchout('0');
        return;
    }
    d = d * 10.0;
    int digit = static_cast<int>(d);
    fchout(digit > 9 ? '9' : '0' + digit);
    d = d - digit;
    left--;
}

}  // namespace

void flout(double x) {
    if (std::isnan(x)) {
        put("NAN");
        return;
    }
    if (std::isinf(x)) {
        if (x < 0) fchout('-');
        put("INF");
        return;
    }
    bool negative = x < 0;
    scaled s = scale(std::fabs(x), ds.scr.form1);
    layout how = s.how;
    double d = s.d;
    word e = s.e;
    word decimals = ds.scr.form2;

    bool below1 = d < 1.0;
    word i = 0;
    if (d != 0.0) {
        while (d >= 1.0) {
            d = d / 10.0;
            i++;
        }
    }

    // The place rounded at counts the decimals as they stand: a negative count moves it into
    // the integer digits, and a place before the first digit (the sum below zero, taken
    // unsigned) is the last place a double carries.
    uword n = std::min<uword>(static_cast<uword>(wadd(decimals, i)), budget);
    d = d + rndtbl[n];
    if (d >= 1.0) {
        below1 = false;
        if (how == layout::scientific) {
            i--;
            e++;
        } else if (how == layout::engineering && i == 3) {
            i = 0;
            e += 3;
        }
        do {
            d = d / 10.0;
            i++;
        } while (d >= 1.0);
    }

    word pad = wsub(wsub(s.w, i), (below1 ? 1 : 0) + (negative ? 1 : 0));
    for (word k = 0; k < pad; k++) fchout(' ');
    if (negative) fchout('-');
    if (below1) fchout('0');

    int left = budget;
    for (word k = 0; k < i; k++) putdigit(d, left);
    if (decimals > 0) {
        fchout('.');
        for (word k = 0; k < decimals; k++) putdigit(d, left);
    }
    if (how != layout::fixed) putexp(e);
}

void intr48(word dev, double x) {
    usedev(dev);
    flout(x);
}

}  // namespace nat
