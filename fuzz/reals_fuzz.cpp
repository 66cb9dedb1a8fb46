// Reals read from any text and written from any double in any layout. What is written must
// have its layout's form (field, point, decimals, exponent) and, read back by the C library,
// lie within half a unit of its last exact digit of the value; the runtime's own reader must
// give that text back as the same value, and never a NaN for any text. Conversion to an
// integer rounds to the nearest, ties to even, and refuses what does not fit.
#include "fuzz/check.h"
#include "fuzz/machine.h"
#include "nat/dseg.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using nat::word;

void expect(bool ok, const char* what, const std::string& text = {}) {
    if (!ok) fuzz::fail(text.empty() ? "real numbers" : text.c_str(), what);
}

// Text typed at the keyboard (device 1) or held by the string device (device 8), read as reals
// until it is used up.
void readall(fuzz::machine& m, word dev, const std::string& text) {
    if (dev == 8) {
        nat::intr14(8);
        for (char c : text) nat::intr8(8, static_cast<std::uint8_t>(c));
        nat::intr13(8);
    } else {
        m.term.input.assign(text.begin(), text.end());
    }
    for (std::size_t k = 0; k <= text.size(); k++) {
        double x = nat::intr47(dev);
        expect(!std::isnan(x), "the reader made a NaN");
        fuzz::checkds("after reading a real");
        bool left = dev == 8 ? nat::ds.psread != nat::ds.pswrite : !m.term.input.empty();
        if (!left) break;
    }
}

double fromtext(const std::string& s) { return std::strtod(s.c_str(), nullptr); }
// Wider than a double: 15 digits rounded up from the largest double lie beyond its range.
long double widetext(const std::string& s) { return std::strtold(s.c_str(), nullptr); }

// The written text against its layout and its value.
void checkwritten(double x, word form1, word form2, const std::string& s) {
    if (std::isnan(x)) return expect(s == "NAN", "a NaN is not written NAN", s);
    if (std::isinf(x)) return expect(s == (x < 0 ? "-INF" : "INF"), "an infinity is not written INF", s);
    word w = form1 > 0 ? form1 : form1 == 0 ? 2 : 4;
    std::size_t point = s.find_first_of(".E");
    std::string before = s.substr(0, point);
    std::size_t lead = before.find_first_not_of(' ');
    expect(lead != std::string::npos, "nothing before the point", s);
    std::string sign = before[lead] == '-' ? "-" : "";
    std::string digits = before.substr(lead + sign.size());
    expect(!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos, "no digits before the point", s);
    expect(sign.empty() || x < 0, "a minus sign on a value that is not negative", s);
    expect(before.size() >= static_cast<std::size_t>(w) && (lead == 0 || before.size() == static_cast<std::size_t>(w)),
           "the field before the point is not its width", s);
    std::size_t after = point == std::string::npos ? s.size() : point;
    if (form2 > 0) {
        expect(point < s.size() && s[point] == '.', "no decimal point", s);
        std::string dec = s.substr(point + 1, static_cast<std::size_t>(form2));
        expect(dec.size() == static_cast<std::size_t>(form2) && dec.find_first_not_of("0123456789") == std::string::npos,
               "not the number of decimals asked for", s);
        after = point + 1 + static_cast<std::size_t>(form2);
    } else {
        expect(point == std::string::npos || s[point] != '.', "a decimal point with no decimals", s);
    }
    word e = 0;
    if (form1 <= 0) {
        std::string exp = after < s.size() ? s.substr(after) : "";
        expect(exp.size() >= 5 && exp[0] == 'E' && (exp[1] == '+' || exp[1] == '-') &&
                   exp.find_first_not_of("0123456789", 2) == std::string::npos,
               "no exponent of three digits or more", s);
        e = std::atoi(exp.c_str() + 1);
        std::size_t most = form1 == 0 ? 1 : 3;
        expect(digits.size() <= most && (x == 0 || digits[0] != '0'), "the mantissa is not normalised", s);
        expect(form1 == 0 || e % 3 == 0, "an engineering exponent that is no multiple of 3", s);
    } else {
        expect(after == s.size(), "something after the decimals", s);
    }
    // The value, within half a unit of the last digit the budget of 15 significant digits
    // gives (leading integer digits count against it), and a little for the scaling's own
    // rounding. A negative count of decimals rounds at a place of its own: not checked here.
    if (form2 < 0) return;
    int i = digits == "0" ? 0 : static_cast<int>(digits.size());
    int q = std::min<int>(form2, 15 - i);
    long double tolerance = 0.5L * std::pow(10.0L, e - q) * (1 + 1e-9L) + std::fabs(x) * 1e-12L;
    long double back = widetext(s);
    expect(std::fabs(back - x) <= tolerance, "the written value is not the real's", s);
}

// The runtime's reader on what the writer made: the C library's value, where no digit string
// overflows on the way (the reader builds every digit into one double before it scales).
void readback(fuzz::machine& m, const std::string& s) {
    std::size_t digits = 0;
    for (char c : s) digits += c >= '0' && c <= '9';
    double want = fromtext(s);
    if (s.size() > 255 || digits > 300 || !(std::fabs(want) > 1e-290 && std::fabs(want) < 1e290)) return;
    (void)m;
    nat::intr14(8);
    for (char c : s) nat::intr8(8, static_cast<std::uint8_t>(c));
    nat::intr13(8);
    double got = nat::intr47(8);
    expect(std::fabs(got - want) <= std::fabs(want) * 1e-12, "the reader does not give back what the writer wrote", s);
}

word formword(fuzz::reader& in) {
    std::uint8_t b = in.byte();
    // extremes that cost nothing: any negative count, and the smallest word
    if (b == 0x80) return INT_MIN;
    if (b == 0x81) return static_cast<word>(in.u32() | 0x80000000u);
    return static_cast<std::int8_t>(b);
}

void write(fuzz::machine& m, fuzz::reader& in) {
    std::uint64_t bits = static_cast<std::uint64_t>(in.u32()) << 32 | in.u32();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    word form1 = formword(in), form2 = formword(in);
    nat::intr52(form1, form2);
    m.term.output.clear();
    nat::intr48(1, x);
    fuzz::checkds("after writing a real");
    checkwritten(x, form1, form2, m.term.output);
    if (!std::isnan(x) && !std::isinf(x)) readback(m, m.term.output);
}

void toint(fuzz::reader& in) {
    std::uint64_t bits = static_cast<std::uint64_t>(in.u32()) << 32 | in.u32();
    double x;
    std::memcpy(&x, &bits, sizeof x);
    nat::intr22();
    word n = nat::intr50(x);
    word err = nat::intr22();
    double r = std::nearbyint(x);
    if (std::isnan(x)) return expect(err == 9 && n == 0, "a NaN converts without error 9 or not to 0");
    if (r > INT_MAX) return expect(err == 9 && n == INT_MAX, "a large value converts without error 9");
    if (r < INT_MIN) return expect(err == 9 && n == INT_MIN, "a large negative value converts without error 9");
    expect(err == 0 && n == static_cast<word>(r), "a real is not rounded to the nearest integer, ties to even");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    fuzz::machine m;
    fuzz::runon(m, [&] {
        fuzz::reader in{data, size};
        nat::intr75(nat::yes);
        nat::intr17(~(1 << 8));  // error 9 is not fatal: its substitute is checked
        while (!in.empty()) {
            std::uint8_t op = in.byte();
            if (op % 3 == 0) {
                // up to 255 characters on the string device (its size), up to 1023 typed:
                // digit strings that overflow a double on their own, exponents of any size
                bool typed = !(op & 8);
                std::size_t n = in.byte();
                if (typed && (op & 16)) n = (n << 8 | in.byte()) & 1023;
                std::string text;
                for (; n > 0 && !in.empty(); n--) text += static_cast<char>(in.byte());
                readall(m, typed ? 1 : 8, text);
            } else if (op % 3 == 1) {
                write(m, in);
            } else {
                toint(in);
            }
        }
        return 0;
    });
    return 0;
}
