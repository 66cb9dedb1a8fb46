// What the solver costs: positions searched per second, the time to a decision (won or lost)
// over the first deal numbers, and the instructions of a typical and of a hard decision, from
// which a Pi Zero's time follows (0.7 instructions per cycle at 1 GHz: 7 million in 10 ms).
#include "bench/ratio.h"
#include "game/player/dealno.h"
#include "game/solver/solver.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

solver::layout deal(std::int64_t n) { return solver::layout(game::dealno::dealt(n)); }

// Positions per second: a deal (4) that no budget here decides, searched for a fixed number of
// positions, so every iteration does the same work.
void positions(benchmark::State& state) {
    solver::layout l = deal(4);
    solver::limits lim;
    lim.nodes = 200000;
    std::uint64_t nodes = 0;
    for (auto _ : state) {
        solver::answer a = solver::solve(l, lim);
        benchmark::DoNotOptimize(a.result);
        nodes += a.nodes;
    }
    state.counters["positions/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}
BENCHMARK(positions)->Unit(benchmark::kMillisecond);

// The times to an answer of the first deals, once for the whole program: each deal is one
// decision at the solver's own budget, as the hint and --winnable ask it.
constexpr int deals = 300;
struct spread {
    std::vector<double> ms;   // every deal's, sorted
    int decided = 0, withinsecond = 0;
};
const spread& times() {
    static spread s = [] {
        spread r;
        for (int n = 1; n <= deals; n++) {
            solver::layout l = deal(n);
            auto t0 = std::chrono::steady_clock::now();
            solver::answer a = solver::solve(l);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            r.ms.push_back(ms);
            if (a.result != solver::outcome::unknown) {
                r.decided++;
                if (ms <= 1000) r.withinsecond++;
            }
        }
        std::sort(r.ms.begin(), r.ms.end());
        return r;
    }();
    return s;
}

// The quantile q of the times, reported as the benchmark's own time.
void decision(benchmark::State& state, double q) {
    const spread& s = times();
    double ms = s.ms[static_cast<std::size_t>(q * double(s.ms.size() - 1))];
    for (auto _ : state) state.SetIterationTime(ms / 1000);
    state.counters["decided"] = s.decided;
    state.counters["decided_within_1s"] = s.withinsecond;
    state.counters["deals"] = deals;
}
BENCHMARK_CAPTURE(decision, median, 0.5)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decision, p90, 0.9)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decision, p99, 0.99)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

const bench::ratio ratios[] = {
    {"decision/median/iterations:1/manual_time", nullptr, "median time to a decision, deals 1-300 / 10 ms", 10e6},
    {"decision/p99/iterations:1/manual_time", nullptr, "99th percentile of it / 1 s", 1e9},
};

// Instructions of one decision: deal 229 is the median of the decided deals 1-300 by positions
// (945), deal 126 their 99th percentile (581,315). Held against what a Pi Zero runs in 10 ms
// and in 1 s.
double countdeal(std::int64_t n) {
    solver::layout l = deal(n);
    bench::counton();
    solver::answer a = solver::solve(l);
    bench::countoff();
    benchmark::DoNotOptimize(a.result);
    return 1;
}

double countpositions() {
    solver::layout l = deal(4);
    solver::limits lim;
    lim.nodes = 20000;
    bench::counton();
    solver::answer a = solver::solve(l, lim);
    bench::countoff();
    return double(a.nodes);
}

const bench::count counts[] = {
    {"median", "decision of deal 229, the median (goal: a Pi Zero's 10 ms)", "decision", [] { return countdeal(229); },
     7e6},
    {"p99", "decision of deal 126, the 99th percentile (goal: its 1 s)", "decision", [] { return countdeal(126); }, 7e8},
    {"position", "positions of a search (goal: 200,000 a second on a Pi Zero)", "position", countpositions, 3500},
};

}  // namespace
