// The solver over the deal numbers from..from+count-1: how many it wins, proves lost or leaves
// unknown (with 95% intervals), how long its winning lines are, and what a decision costs in
// time and positions. Prints a Markdown table for the README.
//
//   solvertable [--from=1] [--count=10000] [--threads=N] [--nodes=2000000]
#include "game/player/dealno.h"
#include "game/solver/solver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

// What one worker records about one deal. length is the size of the line the solver returned and
// is evaluated only for won deals.
struct result {
    solver::outcome o = solver::outcome::unknown;
    std::size_t length = 0;
    std::uint64_t nodes = 0;
    double ms = 0;
    std::size_t tablebytes = 0;
};

solver::layout deal(std::int64_t n) { return solver::layout(game::dealno::dealt(n)); }

// Wilson's interval for k successes in n, at 95%.
std::string share(std::size_t k, std::size_t n) {
    // n must not be 0; main ensures it by insisting on a count of at least 1. Unlike the plain
    // normal interval, this one keeps a width when k is 0: 0 of 10000 gives 0.00 % to 0.04 %. The
    // clamps below stop rounding from pushing an end past 0 or 100 %. The text fills three table
    // cells, separators included.
    double z = 1.96, p = double(k) / double(n), zz = z * z / double(n);
    double mid = (p + zz / 2) / (1 + zz), half = z * std::sqrt(p * (1 - p) / double(n) + zz / (4 * double(n))) / (1 + zz);
    char t[96];
    std::snprintf(t, sizeof t, "%zu | %.2f %% | %.2f %% to %.2f %%", k, 100 * p, 100 * std::max(0.0, mid - half),
                  100 * std::min(1.0, mid + half));
    return t;
}

// The value at fraction q of the sorted list, taken from the nearest position without
// interpolating: for ten values q = 0.9 gives int(8.1 + 0.5) = 8, the ninth smallest. v is passed
// by value, so sorting leaves the caller's list in its order. An empty list gives 0, as when no
// deal was won.
template <class T> T at(std::vector<T> v, double q) {
    if (v.empty()) return T{};
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(q * double(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

// Matches by prefix, so name must include the equals sign. value keeps its default unless the name
// matches; text that is no number becomes 0, which main refuses for count, threads and nodes.
bool option(const char* arg, const char* name, long long& value) {
    std::size_t n = std::char_traits<char>::length(name);
    if (std::string(arg).compare(0, n, name) != 0) return false;
    value = std::atoll(arg + n);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // hardware_concurrency may return 0 when the number is not known, hence the lower bound of 1.
    long long from = 1, count = 10000, threads = std::max(1u, std::thread::hardware_concurrency()), nodes = 2000000;
    for (int i = 1; i < argc; i++)
        if (!option(argv[i], "--from=", from) && !option(argv[i], "--count=", count) &&
            !option(argv[i], "--threads=", threads) && !option(argv[i], "--nodes=", nodes)) {
            std::fprintf(stderr, "usage: solvertable [--from=1] [--count=10000] [--threads=N] [--nodes=2000000]\n");
            return 2;
        }
    if (from < game::dealno::first || count < 1 || from + count - 1 > game::dealno::last || threads < 1 || nodes < 1) {
        std::fprintf(stderr, "solvertable: the deals are 1 to 2147483647, and every count at least 1\n");
        return 2;
    }
    // Sized in full before the threads start and never resized while they run. Each worker writes
    // only the slot of the deal it took, so no lock is needed, and the results lie in deal order
    // whichever thread finishes first.
    std::vector<result> results(static_cast<std::size_t>(count));
    std::atomic<long long> next{0};
    auto work = [&] {
        solver::limits lim;
        lim.nodes = static_cast<std::uint64_t>(nodes);
        // next++ is atomic and hands each k to one worker, so a thread with quick deals simply
        // takes more of them. A worker stops at the first number not below count.
        for (long long k; (k = next++) < count;) {
            // Dealing happens before the clock starts, so the time covers the search alone. It is
            // elapsed time, not processor time: more threads than cores make the measured times
            // longer.
            solver::layout l = deal(from + k);
            auto t0 = std::chrono::steady_clock::now();
            solver::answer a = solver::solve(l, lim);
            auto t1 = std::chrono::steady_clock::now();
            result& r = results[static_cast<std::size_t>(k)];
            r.o = a.result;
            r.length = a.line.size();
            r.nodes = a.nodes;
            r.ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
            r.tablebytes = a.tablebytes;
        }
    };
    std::vector<std::thread> pool;
    for (long long t = 0; t < threads; t++) pool.emplace_back(work);
    // Joining makes the results ready to read, and it must come before main returns because the
    // workers use its locals by reference.
    for (std::thread& t : pool) t.join();

    std::size_t n = results.size(), won = 0, lost = 0;
    std::vector<std::size_t> lengths;
    std::vector<double> mswon, mslost, msdecided, msall;
    std::vector<std::uint64_t> nodesdecided, nodesall;
    std::size_t biggest = 0;
    for (const result& r : results) {
        msall.push_back(r.ms);
        nodesall.push_back(r.nodes);
        biggest = std::max(biggest, r.tablebytes);
        // Unknown deals count in the overall costs above but not in the decided ones. Past this
        // line, whatever is not won is taken as lost.
        if (r.o == solver::outcome::unknown) continue;
        msdecided.push_back(r.ms);
        nodesdecided.push_back(r.nodes);
        if (r.o == solver::outcome::won) {
            won++;
            lengths.push_back(r.length);
            mswon.push_back(r.ms);
        } else {
            lost++;
            mslost.push_back(r.ms);
        }
    }
    std::printf("Deals %lld to %lld, at most %lld positions each, %lld threads.\n\n", from, from + count - 1, nodes,
                threads);
    std::printf("| answer | deals | share | 95%% interval |\n|---|---:|---:|---|\n");
    std::printf("| won | %s |\n", share(won, n).c_str());
    std::printf("| proved lost | %s |\n", share(lost, n).c_str());
    // Taken as the remainder, so the three rows add up to n.
    std::printf("| unknown | %s |\n\n", share(n - won - lost, n).c_str());

    std::printf("Length of the winning line found (moves; not the shortest line):\n\n");
    std::printf("| least | 10 %% | 25 %% | median | 75 %% | 90 %% | most |\n|---:|---:|---:|---:|---:|---:|---:|\n");
    std::printf("| %zu | %zu | %zu | %zu | %zu | %zu | %zu |\n\n", at(lengths, 0), at(lengths, 0.1), at(lengths, 0.25),
                at(lengths, 0.5), at(lengths, 0.75), at(lengths, 0.9), at(lengths, 1));
    std::printf("| lines of | ");
    // Neighbouring edges bound a column, lower end included and upper excluded: a line of 80 moves
    // counts under 80-99. Nine edges make eight columns, and the three loops must run over the
    // same range or the table's rows would differ in width.
    const std::size_t edges[] = {0, 60, 80, 100, 120, 140, 160, 200, 100000};
    // The last column prints only its lower edge; printf ignores the argument left over.
    for (std::size_t b = 0; b + 1 < std::size(edges); b++)
        std::printf(b + 2 < std::size(edges) ? "%zu-%zu | " : "%zu or more |", edges[b], edges[b + 1] - 1);
    std::printf("\n|---|");
    for (std::size_t b = 0; b + 1 < std::size(edges); b++) std::printf("---:|");
    std::printf("\n| deals | ");
    for (std::size_t b = 0; b + 1 < std::size(edges); b++)
        std::printf("%zu | ", static_cast<std::size_t>(std::count_if(lengths.begin(), lengths.end(), [&](std::size_t x) {
                        return x >= edges[b] && x < edges[b + 1];
                    })));
    std::printf("\n\nCost of an answer (one thread of this machine):\n\n");
    std::printf("| answers | time: median | 90 %% | 99 %% | most | positions: median | 90 %% | 99 %% | most |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // Times and positions are ranked separately, so the figures in one row need not belong to the
    // same deal. The casts match %llu whatever type the platform uses for 64-bit numbers.
    auto row = [](const char* what, const std::vector<double>& ms, const std::vector<std::uint64_t>& nd) {
        std::printf("| %s | %.2f ms | %.2f ms | %.0f ms | %.0f ms | %llu | %llu | %llu | %llu |\n", what, at(ms, 0.5), at(ms, 0.9),
                    at(ms, 0.99), at(ms, 1.0), (unsigned long long)at(nd, 0.5), (unsigned long long)at(nd, 0.9),
                    (unsigned long long)at(nd, 0.99), (unsigned long long)at(nd, 1.0));
    };
    row("decided (won or lost)", msdecided, nodesdecided);
    row("all, unknown included", msall, nodesall);
    std::size_t within = static_cast<std::size_t>(std::count_if(msall.begin(), msall.end(), [](double x) { return x <= 1000; }));
    // The share is of all n deals, not of the decided ones: with 90 of 100 decided and 80 of those
    // within 1000 ms, it prints 80 %.
    std::printf("\nDecided within 1 s: %s. Largest table of positions: %.1f MiB.\n",
                share(static_cast<std::size_t>(std::count_if(results.begin(), results.end(),
                                                             [](const result& r) {
                                                                 return r.o != solver::outcome::unknown && r.ms <= 1000;
                                                             })),
                      n)
                    .c_str(),
                double(biggest) / (1 << 20));
    (void)within;
    (void)mswon;
    (void)mslost;
    return 0;
}
