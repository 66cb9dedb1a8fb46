// Benchmarks measured in pairs: each figure is reported next to the limit it is held against,
// both timed in the same run. Beside the times, instruction counts: the same figure on every
// run and every machine of one architecture, each held against its goal.
#pragma once

#include "nat/host/sim/sim.h"
#include "nat/nat.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace bench {

// After the run, prints time(subject) / time(limit) for every registered pair; with no limit
// benchmark, the limit is the fixed figure limitns (nanoseconds per iteration), or the
// subject's own counter "limit_ns" when that is set.
struct ratio {
    ratio(const char* subject, const char* limit, const char* what, double limitns = 0);
};

// An instruction count, taken under callgrind: run() prepares what it needs, brackets the work
// it measures with counton() and countoff(), and returns how many units (points, bytes) that
// work did. The figure is instructions per unit. The goal is a number of instructions per
// unit, or, with against naming another count, a multiple of that count's figure; a goal of
// 0 makes the count a reference only.
struct count {
    count(const char* name, const char* what, const char* unit, std::function<double()> run, double goal,
          const char* against = nullptr);
};

// Only the instructions between these two are counted (nothing happens outside callgrind).
void counton();
void countoff();

// A fresh runtime on m with m as its host and the heap reset, then the given video mode.
void start(nat::sim& m, nat::word mode = 0x103);

}  // namespace bench
