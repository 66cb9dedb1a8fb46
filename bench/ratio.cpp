#include "bench/ratio.h"

#include "nat/internal.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

namespace {

struct pair {
    std::string subject, limit, what;
    double limitns;
};

std::vector<pair>& pairs() {
    static std::vector<pair> p;
    return p;
}

// Keeps each run's time per iteration (and its limit counter) by name, while printing as usual.
class collector : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a run saved to a file reads as plain text.
    collector() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> ns, limits;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            double t = r.GetAdjustedRealTime() * factor(r.time_unit);
            ns[r.benchmark_name()] = t;
            auto c = r.counters.find("limit_ns");
            if (c != r.counters.end()) limits[r.benchmark_name()] = c->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    static double factor(benchmark::TimeUnit u) {
        switch (u) {
        case benchmark::kSecond: return 1e9;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kMicrosecond: return 1e3;
        default: return 1;
        }
    }
};

}  // namespace

ratio::ratio(const char* subject, const char* limit, const char* what, double limitns) {
    pairs().push_back({subject, limit ? limit : "", what, limitns});
}

void start(nat::sim& m, nat::word mode) {
    nat::dsreset();
    nat::ds.hostp = &m;
    nat::heapinit();
    nat::heapreset();
    nat::setfbp();
    nat::intr85();
    nat::setint();
    if (mode) nat::intr45(mode);
}

}  // namespace bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::collector rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\n%-52s %14s %14s %9s\n", "ratio", "subject ns", "limit ns", "ratio");
    for (const auto& p : bench::pairs()) {
        auto s = rep.ns.find(p.subject);
        if (s == rep.ns.end()) continue;
        double lim = p.limitns;
        if (!p.limit.empty()) {
            auto l = rep.ns.find(p.limit);
            if (l == rep.ns.end()) continue;
            lim = l->second;
        } else if (auto c = rep.limits.find(p.subject); c != rep.limits.end()) {
            lim = c->second;
        }
        if (lim <= 0) continue;
        std::printf("%-52s %14.0f %14.0f %9.3f\n", p.what.c_str(), s->second, lim, s->second / lim);
    }
    benchmark::Shutdown();
    return 0;
}
