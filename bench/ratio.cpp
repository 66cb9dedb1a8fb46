/*
 * Runs the registered benchmarks and holds their times and instruction counts against limits.
 * Constructing a ratio or count object only files an entry in a list; main works through the lists
 * later. Timed runs go through collector, whose stored times give the ratio table. For the counts,
 * reportcounts starts this program again under callgrind, where main takes the runcounts branch,
 * and the two processes share results only through dump files. The ratios are just printed, while
 * the counts decide the exit status.
 */
#include "bench/ratio.h"

#include "nat/internal.h"

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

namespace {

struct pair {
    std::string subject, limit, what;
    double limitns;
};

// A static inside the function is built on first use, so ratio objects in other source files can
// register during static initialisation, whatever order that runs in.
std::vector<pair>& pairs() {
    static std::vector<pair> p;
    return p;
}

struct counted {
    std::string name, what, unit;
    std::function<double()> run;
    // Instructions allowed per unit, or, when against names another count, the multiple of that
    // count's figure; zero or less marks a reference that is printed but not judged.
    double goal;
    std::string against;
};

std::vector<counted>& counts() {
    static std::vector<counted> c;
    return c;
}

// Keeps each run's time per iteration (and its limit counter) by name, while printing as usual.
class collector : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, so a run saved to a file reads as plain text.
    collector() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    std::map<std::string, double> ns, limits;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            // Aggregates and failed runs store no time, so a ratio that needs one is left out of
            // the table.
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            // The adjusted time is in the benchmark's own unit; 250 in microseconds is stored as
            // 250000 ns.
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

// Callgrind's request only flips collection, so this mirrors its state; false at the start matches
// --collect-atstart=no.
bool collecting = false;

// Under callgrind: every count once, each dumped under "name=units". Only what lies between
// counton() and countoff() is in a dump, as collection starts switched off.
void runcounts() {
    for (const auto& c : counts()) {
        double units = c.run();
        // Switches collection off even if the run returned with it on, so the next count's setup
        // is not included.
        countoff();
        std::string tag = c.name + "=" + std::to_string(units);
        // The dump also resets callgrind's counters, so each file holds one count alone.
        CALLGRIND_DUMP_STATS_AT(tag.c_str());
    }
}

// The dumps callgrind left in dir: instructions by count name, and the units each did.
struct figure {
    double instructions = 0, units = 0;
};

std::map<std::string, figure> readdumps(const std::string& dir) {
    std::map<std::string, figure> got;
    DIR* d = opendir(dir.c_str());
    if (!d) return got;
    const std::string trigger = "desc: Trigger: Client Request: ", totals = "totals: ";
    while (dirent* e = readdir(d)) {
        std::ifstream in(dir + "/" + e->d_name);
        std::string line, tag;
        double total = -1;
        while (std::getline(in, line)) {
            if (line.rfind(trigger, 0) == 0) tag = line.substr(trigger.size());
            else if (line.rfind(totals, 0) == 0) total = std::strtod(line.c_str() + totals.size(), nullptr);
        }
        auto eq = tag.rfind('=');
        // Directory entries and dumps without a request tag, such as the one callgrind writes at
        // exit, end here; a total of 0 is still accepted.
        if (eq == std::string::npos || total < 0) continue;
        got[tag.substr(0, eq)] = {total, std::strtod(tag.c_str() + eq + 1, nullptr)};
    }
    closedir(d);
    return got;
}

void removedir(const std::string& dir) {
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') unlink((dir + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(dir.c_str());
}

// Runs this same program under callgrind, which then only counts, and prints each figure with
// its goal. Returns false when a figure is over its goal or could not be had.
bool reportcounts() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    char dirt[] = "/tmp/quorvane-counts-XXXXXX";
    if (n <= 0 || !mkdtemp(dirt)) {
        std::printf("\ninstruction counts: no temporary folder\n");
        return false;
    }
    // readlink does not terminate the path; the byte held back in its size argument leaves room
    // for this.
    self[n] = 0;
    std::string dir = dirt, out = "--callgrind-out-file=" + dir + "/cg";
    std::vector<const char*> args = {"valgrind", "--tool=callgrind", "--collect-atstart=no", "-q",
                                     out.c_str(), self, nullptr};
    pid_t pid;
    // If the spawn fails, -1 remains, which WIFEXITED does not take for a normal exit, so the
    // failure is reported below.
    int status = -1;
    std::fflush(stdout);
    if (posix_spawnp(&pid, "valgrind", nullptr, nullptr, const_cast<char**>(args.data()), environ) == 0)
        waitpid(pid, &status, 0);
    // The dumps must be read before their folder is removed, which happens whether or not the
    // counting succeeded.
    auto got = readdumps(dir);
    removedir(dir);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || got.empty()) {
        std::printf("\ninstruction counts: valgrind could not count (is it installed?)\n");
        return false;
    }
    bool ok = true;
    std::printf("\n%-52s %14s %9s %9s %9s\n", "instructions (callgrind)", "count", "per unit", "goal", "");
    for (const auto& c : counts()) {
        auto f = got.find(c.name);
        // A run that could not set itself up returns 0 units; it is shown as not counted, fails
        // the report and never reaches the division.
        if (f == got.end() || f->second.units <= 0) {
            std::printf("%-52s %14s\n", c.what.c_str(), "not counted");
            ok = false;
            continue;
        }
        double per = f->second.instructions / f->second.units, goal = c.goal;
        std::string what = c.what + ", per " + c.unit;
        if (goal <= 0) {  // a reference that others are held against
            std::printf("%-52s %14.0f %9.2f\n", what.c_str(), f->second.instructions, per);
            continue;
        }
        if (!c.against.empty()) {
            auto a = got.find(c.against);
            // With a goal of 3 and a reference costing 2 instructions per unit, the limit is 6. A
            // missing reference gives 0, which any positive figure exceeds.
            goal = a == got.end() || a->second.units <= 0 ? 0 : c.goal * a->second.instructions / a->second.units;
        }
        bool within = per <= goal;
        ok = ok && within;
        std::printf("%-52s %14.0f %9.2f %9.2f %9s\n", what.c_str(), f->second.instructions, per, goal,
                    within ? "within" : "OVER");
    }
    return ok;
}

}  // namespace

ratio::ratio(const char* subject, const char* limit, const char* what, double limitns) {
    // std::string must not be built from a null pointer, hence the replacement for a missing
    // limit.
    pairs().push_back({subject, limit ? limit : "", what, limitns});
}

count::count(const char* name, const char* what, const char* unit, std::function<double()> run, double goal,
             const char* against) {
    counts().push_back({name, what, unit, std::move(run), goal, against ? against : ""});
}

void counton() {
    // The guard makes repeated calls harmless: a second toggle would switch collection off again.
    if (!collecting) CALLGRIND_TOGGLE_COLLECT;
    collecting = true;
}

void countoff() {
    if (collecting) CALLGRIND_TOGGLE_COLLECT;
    collecting = false;
}

// Brings the runtime up afresh on m, which must outlive its use because the runtime keeps a
// pointer to it. Mode 0 sets no screen mode, leaving that to the caller.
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

// --counts=no leaves the instruction counts out, --counts=only the timed benchmarks. Exits 1
// when a count is over its goal.
int main(int argc, char** argv) {
    // The child process stops here, before it could time anything or start valgrind again.
    if (RUNNING_ON_VALGRIND) {
        bench::runcounts();
        return 0;
    }
    bool timed = true, counted = !bench::counts().empty();
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--counts=no") == 0) counted = false;
        else if (std::strcmp(argv[i], "--counts=only") == 0) timed = false;
        else argv[kept++] = argv[i];
    }
    argc = kept;
    benchmark::Initialize(&argc, argv);
    if (timed) {
        bench::collector rep;
        benchmark::RunSpecifiedBenchmarks(&rep);
        std::printf("\n%-52s %14s %14s %9s\n", "ratio", "subject ns", "limit ns", "ratio");
        for (const auto& p : bench::pairs()) {
            auto s = rep.ns.find(p.subject);
            if (s == rep.ns.end()) continue;
            // A named benchmark's time comes first, then the run's limit_ns counter, then the
            // fixed limitns.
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
    }
    bool ok = !counted || bench::reportcounts();
    benchmark::Shutdown();
    return ok ? 0 : 1;
}
