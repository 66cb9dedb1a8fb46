// The mathematical intrinsics: results at the edges of their domains, and that only the square
// root raises an error.
#include "tests/kit/kit.h"
#include "tests/nat/numbers/dev8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using nat::word;

namespace {

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// One result with its expected value; the results are collected while the machine runs and judged
// only after it has stopped.
struct mathcase {
    const char* what;
    double got;
    double want;  // a NaN matches any NaN; otherwise equal to within 4 ulps, zeros by sign
};

// The order of the branches matters: a NaN equals nothing, not even itself, so it must be caught
// first. The comparison with 0.0 is true for -0.0 as well, which sends both zeros to the bit test,
// where their signs differ. Infinities go there too, because the 4-ulp comparison would accept the
// largest finite double, one step below infinity.
void check(const mathcase& c) {
    if (std::isnan(c.want)) {
        EXPECT_TRUE(std::isnan(c.got)) << c.what << " = " << c.got;
    } else if (c.want == 0.0 || std::isinf(c.want)) {
        EXPECT_EQ(dev8::bits(c.got), dev8::bits(c.want)) << c.what << " = " << c.got;
    } else {
        EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;
    }
}

TEST(Maths, EdgesOfTheDomainsRaiseNoErrorExceptTheSquareRoot) {
    nat::sim m;
    std::vector<mathcase> cases;
    // Every error is fatal here: a stray one would end the run with its number.
    int status = kit::run(m, [&] {
        // The whole list is built before it is assigned, so a call that ended the run would leave
        // cases empty and the loop below with nothing to check; the status is what reports that.
        // The remainder takes the sign of its first argument: -7 = -3 * 2 - 1 gives -1, and 7.5 =
        // -3 * -2 + 1.5 gives 1.5.
        cases = {
            {"abs(-0)", nat::intr51(-0.0), 0.0},
            {"abs(-inf)", nat::intr51(-inf), inf},
            {"abs(-3)", nat::intr51(-3.0), 3.0},
            {"sqrt(16)", nat::intr53(16.0), 4.0},
            {"sqrt(-0)", nat::intr53(-0.0), -0.0},
            {"sqrt(inf)", nat::intr53(inf), inf},
            {"log(0)", nat::intr54(0.0), -inf},
            {"log(-1)", nat::intr54(-1.0), nan},
            {"log(e)", nat::intr54(std::numbers::e), 1.0},
            {"exp(1000)", nat::intr55(1000.0), inf},
            {"exp(-1000)", nat::intr55(-1000.0), 0.0},
            {"exp(1)", nat::intr55(1.0), std::numbers::e},
            {"sin(pi/2)", nat::intr56(std::numbers::pi / 2), 1.0},
            {"atan2(1, -1)", nat::intr57(1.0, -1.0), 3 * std::numbers::pi / 4},
            {"atan2(-1, 0)", nat::intr57(-1.0, 0.0), -std::numbers::pi / 2},
            {"atan2(0, 0)", nat::intr57(0.0, 0.0), 0.0},
            {"fmod(-7, 2)", nat::intr58(-7.0, 2.0), -1.0},
            {"fmod(7.5, -2)", nat::intr58(7.5, -2.0), 1.5},
            {"fmod(1, 0)", nat::intr58(1.0, 0.0), nan},
            {"log10(1000)", nat::intr59(1000.0), 3.0},
            {"log10(0)", nat::intr59(0.0), -inf},
            {"cos(pi)", nat::intr60(std::numbers::pi), -1.0},
            {"tan(pi/4)", nat::intr61(std::numbers::pi / 4), 1.0},
            {"asin(1)", nat::intr62(1.0), std::numbers::pi / 2},
            {"asin(2)", nat::intr62(2.0), nan},
            {"acos(-1)", nat::intr63(-1.0), std::numbers::pi},
            {"acos(-1.5)", nat::intr63(-1.5), nan},
        };
        return 0;
    });
    EXPECT_EQ(status, 0) << m.term.output;
    for (const auto& c : cases) check(c);
}

// Each function is the C maths library's own, to the last bit, over arguments spread across
// and beyond its domain (read at run time, so the compiler folds none of them).
TEST(Maths, EveryFunctionIsTheLibrarysToTheBit) {
    // Three values for each of 81 steps, 243 in all: an even spread from about -9.9 to 9.9, then
    // both signs of the seed scaled by 2^-320 up to 2^320.
    std::vector<double> xs;
    volatile double seed = 0.7390851332151607;
    for (int k = -40; k <= 40; k++) {
        double x = seed * k / 3.0;
        xs.push_back(x);
        xs.push_back(std::ldexp(seed, k * 8));
        xs.push_back(-std::ldexp(seed, k * 8));
    }
    using f1 = double (*)(double);
    using f2 = double (*)(double, double);
    // Each intrinsic is paired with its library counterpart. The lambdas capture nothing, so they
    // convert to plain function pointers, and the call inside picks the double overload.
    const std::pair<const char*, std::pair<f1, f1>> one[] = {
        {"abs", {nat::intr51, [](double x) { return std::fabs(x); }}},
        {"sqrt", {nat::intr53, [](double x) { return std::sqrt(x); }}},
        {"log", {nat::intr54, [](double x) { return std::log(x); }}},
        {"exp", {nat::intr55, [](double x) { return std::exp(x); }}},
        {"sin", {nat::intr56, [](double x) { return std::sin(x); }}},
        {"log10", {nat::intr59, [](double x) { return std::log10(x); }}},
        {"cos", {nat::intr60, [](double x) { return std::cos(x); }}},
        {"tan", {nat::intr61, [](double x) { return std::tan(x); }}},
        {"asin", {nat::intr62, [](double x) { return std::asin(x); }}},
        {"acos", {nat::intr63, [](double x) { return std::acos(x); }}},
    };
    const std::pair<const char*, std::pair<f2, f2>> two[] = {
        {"atan2", {nat::intr57, [](double y, double x) { return std::atan2(y, x); }}},
        {"fmod", {nat::intr58, [](double x, double y) { return std::fmod(x, y); }}},
    };
    nat::sim m;
    kit::within(m, [&] {
        nat::intr17(0);  // the square root of a negative is a NaN here, not the end
        // Comparing bits makes NaNs comparable, and their sign and payload must agree too. An
        // ASSERT leaves the lambda, so the first mismatch ends the whole comparison.
        for (auto& [name, f] : one)
            for (double x : xs) ASSERT_EQ(dev8::bits(f.first(x)), dev8::bits(f.second(x))) << name << "(" << x << ")";
        for (auto& [name, f] : two)
            for (size_t a = 0; a < xs.size(); a += 7)
                for (double y : xs)
                    ASSERT_EQ(dev8::bits(f.first(xs[a], y)), dev8::bits(f.second(xs[a], y))) << name << "(" << xs[a] << ", " << y << ")";
    });
}

TEST(Maths, SquareRootOfANegativeIsErrorTenAndFatal) {
    nat::sim m;
    int status = kit::run(m, [&] {
        nat::intr53(-1.0);
        ADD_FAILURE() << "a fatal square root returned";
        return 0;
    });
    // The error number itself becomes the exit status of the run.
    EXPECT_EQ(status, 10);
    EXPECT_NE(m.term.output.find("\a\r\nRUN-TIME ERROR 10: SQRT < 0.0\r\n"), std::string::npos) << m.term.output;
}

TEST(Maths, WithTheTrapOffTheNaNIsTheResultAndWritesAsNAN) {
    nat::sim m;
    std::vector<word> errors;
    std::vector<std::string> texts;
    int status = kit::run(m, [&] {
        nat::intr17(0);
        // A NaN argument must raise the error as well, which a plain x < 0 test would miss, being
        // false for a NaN.
        for (double x : {-1.0, nan, -inf}) {
            double r = nat::intr53(x);
            // Read before the result is written, so the number belongs to the square root alone.
            errors.push_back(nat::intr22());
            texts.push_back(dev8::write(r));
        }
        texts.push_back(dev8::write(nat::intr54(0.0)));
        errors.push_back(nat::intr22());
        return 0;
    });
    EXPECT_EQ(status, 0);
    // The closing 0 shows that the logarithm of zero raises nothing and that the last 10 does not
    // linger.
    EXPECT_EQ(errors, (std::vector<word>{10, 10, 10, 0}));
    EXPECT_EQ(texts, (std::vector<std::string>{"NAN", "NAN", "NAN", "-INF"}));
}

}  // namespace
