// Writes a large fixed set of reals in every layout, reads texts back, and prints the maths
// results bit for bit. Built twice, with the number code at -O0 and at -O3: the two outputs
// must be identical, which they are only when no step was fused or reordered.
//
// The number code is linked alone here: the device layer, the state record and the error
// routine are the small stand-ins below, so nothing but the code under test changes between
// the two builds.
#include "nat/internal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace nat {

dseg ds;

namespace {
std::string written;  // what the number writer sent
std::string input;    // what the number reader takes
std::size_t inpos = 0;
}  // namespace

void error(word n) { ds.errnum = n; }
void fchout(word c) { written.push_back(static_cast<char>(c)); }
word chin() { return inpos < input.size() ? static_cast<byte>(input[inpos++]) : 26; }
void runsync() {}  // no file device here, so no run of its reads to write back

}  // namespace nat

namespace {

std::mt19937_64 gen(20261222);

std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double frombits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

std::vector<double> values() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> v = {
        0.0, -0.0, 1.0, -1.0, 0.5, 2.5, 3.5, -2.5, 9.5, 9.99, 99.96, 999.96, 123456.0, 3.14159,
        1e20, 1e-5, 0.000123, 1234.5678, 1e15, 1e16, 999999999999999.9, 0.1, 0.3, 2147483647.5,
        std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
        std::numeric_limits<double>::max(), std::numeric_limits<double>::epsilon(), inf, -inf,
        std::numeric_limits<double>::quiet_NaN(),
    };
    std::uniform_int_distribution<int> tens(-30, 30), sign(0, 1), small(-2000, 2000);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    for (int k = 0; k < 1500; k++) {
        double m = unit(gen) * std::pow(10.0, tens(gen));
        v.push_back(sign(gen) ? -m : m);                 // ordinary magnitudes
        v.push_back(frombits(gen()));                    // every exponent, NaNs included
        v.push_back(small(gen) / 2.0 + small(gen) / 1000.0);  // ties and short decimals
    }
    return v;
}

// Texts the reader must take: signs, underscores, points, exponents and stray characters.
std::vector<std::string> texts() {
    std::vector<std::string> t = {"  -12.5e-1x", "1E+3", "abc", "-1.5E", ".5", "--5", "1_000",
                                  "1e400", "1e-400", "123456789012345678901234567890", "0.1e1",
                                  "1e2147483648", "9.999999999999999999e22"};
    const char pieces[] = "0123456789012345678901234567890123456789-._eE+ x";
    std::uniform_int_distribution<int> len(1, 30), pick(0, sizeof pieces - 2);
    for (int k = 0; k < 3000; k++) {
        std::string s;
        for (int n = len(gen); n > 0; n--) s.push_back(pieces[pick(gen)]);
        t.push_back(s);
    }
    return t;
}

double readback(const std::string& s) {
    nat::input = s;
    nat::inpos = 0;
    return nat::flin();
}

}  // namespace

int main() {
    const int form1s[] = {-1, 0, 1, 5, 8, 25};
    const int form2s[] = {-1, 0, 1, 2, 3, 5, 9, 15, 18};
    std::vector<double> v = values();
    for (double x : v) {
        for (int f1 : form1s) {
            // Fixed layout of a huge number is hundreds of digits that say nothing new.
            if (f1 > 0 && std::fabs(x) > 1e40 && !std::isinf(x)) continue;
            for (int f2 : form2s) {
                nat::intr52(f1, f2);
                nat::written.clear();
                nat::flout(x);
                std::printf("%d %d %s %016llx\n", f1, f2, nat::written.c_str(),
                            static_cast<unsigned long long>(bits(readback(nat::written))));
            }
        }
        nat::ds.errnum = 0;
        nat::word r = nat::intr50(x);
        std::printf("fix %d %d\n", r, nat::ds.errnum);
        double m[] = {nat::intr51(x), nat::intr53(x), nat::intr54(x), nat::intr55(x), nat::intr56(x),
                      nat::intr57(x, 0.75), nat::intr58(x, 0.7), nat::intr59(x), nat::intr60(x),
                      nat::intr61(x), nat::intr62(x), nat::intr63(x)};
        std::printf("maths");
        for (double y : m) std::printf(" %016llx", static_cast<unsigned long long>(bits(y)));
        std::printf("\n");
    }
    for (const std::string& s : texts())
        std::printf("read [%s] %016llx\n", s.c_str(), static_cast<unsigned long long>(bits(readback(s))));
    return 0;
}
