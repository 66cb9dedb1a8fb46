// Benchmarks measured in pairs: each figure is reported next to the limit it is held against,
// both timed in the same run.
#pragma once

#include "nat/host/sim/sim.h"
#include "nat/nat.h"

#include <benchmark/benchmark.h>

namespace bench {

// After the run, prints time(subject) / time(limit) for every registered pair; with no limit
// benchmark, the limit is the fixed figure limitns (nanoseconds per iteration), or the
// subject's own counter "limit_ns" when that is set.
struct ratio {
    ratio(const char* subject, const char* limit, const char* what, double limitns = 0);
};

// A fresh runtime on m with m as its host and the heap reset, then the given video mode.
void start(nat::sim& m, nat::word mode = 0x103);

}  // namespace bench
