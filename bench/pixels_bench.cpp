// The point routines at every depth code against a plain loop of stores or loads over the same
// frame memory: how much the one-point-at-a-time interface costs.
#include "bench/ratio.h"

#include "nat/dseg.h"

#include <cstdint>

using nat::word;

namespace {

constexpr word W = 800, H = 600;

struct depth {
    word code;
    int bytes;
};
constexpr depth depths[] = {{0, 1}, {8, 1}, {16, 2}, {24, 4}, {32, 4}};

void setdepth(nat::sim& m, word code) {
    bench::start(m, 0);
    nat::intr84(W, H, code);
}

void plotall(word colour) {
    for (word y = 0; y < H; y++)
        for (word x = 0; x < W; x++) nat::intr41(x, y, colour);
}

void plot(benchmark::State& st) {
    nat::sim m;
    word code = depths[st.range(0)].code;
    setdepth(m, code);
    word colour = code == 32 ? word(0xFF336699) : 5;
    for (auto _ : st) {
        plotall(colour);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * W * H);
}

// The limits: one typed store or load per point at the point's address. As tight as the
// compiler makes it, the loop becomes vector stores at memory speed, which no routine called
// once per point can reach; the scalar forms (no vectorising, no memset in disguise) are the
// honest limit of such a routine, and the one the ratios hold it against.
template <class T> void stores(T* fb, T v) {
    for (word y = 0; y < H; y++)
        for (word x = 0; x < W; x++) fb[std::size_t(y) * W + x] = v;
}

template <class T>
__attribute__((noinline, optimize("no-tree-vectorize", "no-tree-loop-distribute-patterns"))) void
scalarstores(T* fb, T v) {
    for (word y = 0; y < H; y++)
        for (word x = 0; x < W; x++) fb[std::size_t(y) * W + x] = v;
}

template <class T>
__attribute__((noinline, optimize("no-tree-vectorize"))) nat::uword scalarloads(const T* fb) {
    nat::uword sum = 0;
    for (word y = 0; y < H; y++)
        for (word x = 0; x < W; x++) sum += fb[std::size_t(y) * W + x];
    return sum;
}

template <class T> nat::uword loads(const T* fb) {
    nat::uword sum = 0;
    for (word y = 0; y < H; y++)
        for (word x = 0; x < W; x++) sum += fb[std::size_t(y) * W + x];
    return sum;
}

template <bool scalar> void store(benchmark::State& st) {
    nat::sim m;
    const depth d = depths[st.range(0)];
    setdepth(m, d.code);
    void* fb = nat::at<void>(nat::ds.scr.framebuf);
    auto put = [](auto* p, auto v) { scalar ? scalarstores(p, v) : stores(p, v); };
    for (auto _ : st) {
        if (d.bytes == 1) put(static_cast<std::uint8_t*>(fb), std::uint8_t(5));
        else if (d.bytes == 2) put(static_cast<std::uint16_t*>(fb), std::uint16_t(0x3366));
        else put(static_cast<std::uint32_t*>(fb), std::uint32_t(0xFF336699));
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * W * H);
}

void read(benchmark::State& st) {
    nat::sim m;
    setdepth(m, depths[st.range(0)].code);
    for (auto _ : st) {
        nat::uword sum = 0;
        for (word y = 0; y < H; y++)
            for (word x = 0; x < W; x++) sum += static_cast<nat::uword>(nat::intr44(x, y));
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * W * H);
}

template <bool scalar> void load(benchmark::State& st) {
    nat::sim m;
    const depth d = depths[st.range(0)];
    setdepth(m, d.code);
    const void* fb = nat::at<void>(nat::ds.scr.framebuf);
    auto get = [](const auto* p) { return scalar ? scalarloads(p) : loads(p); };
    for (auto _ : st) {
        nat::uword sum = d.bytes == 1   ? get(static_cast<const std::uint8_t*>(fb))
                         : d.bytes == 2 ? get(static_cast<const std::uint16_t*>(fb))
                                        : get(static_cast<const std::uint32_t*>(fb));
        benchmark::DoNotOptimize(sum);
    }
    st.SetItemsProcessed(st.iterations() * W * H);
}

BENCHMARK(plot)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(store<false>)->Name("store")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(store<true>)->Name("scalarstore")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(read)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(load<false>)->Name("load")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK(load<true>)->Name("scalarload")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

const bench::ratio ratios[] = {
    {"plot/0", "scalarstore/0", "intr41 at depth 0 / scalar stores"},
    {"plot/1", "scalarstore/1", "intr41 at depth 8 / scalar stores"},
    {"plot/2", "scalarstore/2", "intr41 at depth 16 / scalar stores"},
    {"plot/3", "scalarstore/3", "intr41 at depth 24 / scalar stores"},
    {"plot/4", "scalarstore/4", "intr41 at depth 32 / scalar stores"},
    {"read/0", "scalarload/0", "intr44 at depth 0 / scalar loads"},
    {"read/1", "scalarload/1", "intr44 at depth 8 / scalar loads"},
    {"read/2", "scalarload/2", "intr44 at depth 16 / scalar loads"},
    {"read/3", "scalarload/3", "intr44 at depth 24 / scalar loads"},
    {"read/4", "scalarload/4", "intr44 at depth 32 / scalar loads"},
    {"plot/1", "store/1", "intr41 at depth 8 / vector stores (memset)"},
    {"plot/4", "store/4", "intr41 at depth 32 / vector stores"},
    {"read/1", "load/1", "intr44 at depth 8 / vector loads"},
    {"read/4", "load/4", "intr44 at depth 32 / vector loads"},
};

// The same whole screens, counted: the point through intr41 at depth 8 is held to three times
// the scalar store of a byte.
double countplot() {
    nat::sim m;
    setdepth(m, 8);
    bench::counton();
    plotall(5);
    bench::countoff();
    return double(W) * H;
}

double countstores() {
    nat::sim m;
    setdepth(m, 8);
    auto* fb = nat::at<std::uint8_t>(nat::ds.scr.framebuf);
    bench::counton();
    scalarstores(fb, std::uint8_t(5));
    bench::countoff();
    return double(W) * H;
}

const bench::count counts[] = {
    {"scalarstore8", "scalar byte stores over the screen", "point", countstores, 0},
    {"plot8", "intr41 at depth 8 (goal: 3 x scalar stores)", "point", countplot, 3, "scalarstore8"},
};

}  // namespace
