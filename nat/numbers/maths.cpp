// The mathematical intrinsics: each is what the C maths library gives. Only the square root
// checks its result.
#include "nat/internal.h"

#include <cmath>

namespace nat {

double intr51(double x) { return std::fabs(x); }

double intr53(double x) {
    double r = std::sqrt(x);
    // The NaN stays the result when the error is not fatal; sqrt(-0.0) is -0.0 and no error.
    if (std::isnan(r)) error(10);
    return r;
}

double intr54(double x) { return std::log(x); }
double intr55(double x) { return std::exp(x); }
double intr56(double x) { return std::sin(x); }
double intr57(double y, double x) { return std::atan2(y, x); }
double intr58(double x, double y) { return std::fmod(x, y); }
double intr59(double x) { return std::log10(x); }
double intr60(double x) { return std::cos(x); }
double intr61(double x) { return std::tan(x); }
double intr62(double x) { return std::asin(x); }
double intr63(double x) { return std::acos(x); }

}  // namespace nat
