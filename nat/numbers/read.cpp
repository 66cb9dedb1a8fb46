// Reading a real as decimal text from the current device, one character at a time. The value
// is built and scaled with one rounded double operation per step, in the order below, so that
// a text reads as the same double everywhere.
#include "nat/internal.h"

#include <cmath>

namespace nat {

namespace {

constexpr word eof = 26;

// The next character with every underscore dropped, so "1_000" reads as 1000. The pushed-back
// character comes first, whatever the device. After it a device number that names no device
// raises error 3 on the read; when that is not fatal its substitute character would be
// skipped for ever, so the number ends there as at the end of input.
word next() {
    for (;;) {
        bool pushed = ds.backfl != 0;
        word c = chin();
        if (!pushed && static_cast<uword>(ds.nowdev) > 8) return eof;
        if (c != '_') return c;
    }
}

bool digit(word c) { return c >= '0' && c <= '9'; }

// The exponent after an "E": signs before the first digit, anything else skipped; the digits
// wrap in 32 bits. End of input before a digit is exponent 0.
word exponent() {
    bool negative = false;
    word c = next();
    while (!digit(c)) {
        if (c == eof) return 0;
        if (c == '-') negative = !negative;
        c = next();
    }
    word n = 0;
    for (; digit(c); c = next()) n = wadd(wmul(n, 10), c - '0');
    return negative ? wsub(0, n) : n;
}

}  // namespace

// One operation per power of ten. Once the value is infinite or zero no further step can
// change it, in either direction, so a huge exponent stops there instead of looping billions
// of times: from any finite value a few hundred steps reach one or the other.
double scale10(double v, word k, unsigned* steps) {
    unsigned n = 0;
    for (; k > 0 && v != 0.0 && !std::isinf(v); k--, n++) v = v * 10.0;
    for (; k < 0 && v != 0.0 && !std::isinf(v); k++, n++) v = v / 10.0;
    if (steps) *steps = n;
    return v;
}

double flin() {
    bool negative = false;
    word c = next();
    while (!digit(c) && c != '.') {
        if (c == eof) return 0.0;
        if (c == '-') negative = !negative;
        c = next();
    }
    double v = 0.0;
    word k = 0;
    for (; digit(c); c = next()) {
        v = v * 10.0;
        v = v + (c - '0');
    }
    if (c == '.') {
        for (c = next(); digit(c); c = next()) {
            v = v * 10.0;
            v = v + (c - '0');
            k = wsub(k, 1);
        }
    }
    if (c == 'E' || c == 'e') k = wadd(k, exponent());
    v = scale10(v, k);
    return negative ? -v : v;
}

double intr47(word dev) {
    usedev(dev);
    return flin();
}

}  // namespace nat
