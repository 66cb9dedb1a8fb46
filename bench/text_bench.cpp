// Screen text (device 6) in the game's mode: one 8 x 16 glyph and a full-screen scroll, both
// plotted and read point by point, against plain stores and a block move of the same bytes.
#include "bench/ratio.h"

#include "nat/dseg.h"
#include "nat/internal.h"

#include <cstring>

using nat::byte;
using nat::word;

namespace {

constexpr word cellw = 8;

// Mode 0x103 with device 6 open for output: attribute 7 (an opaque glyph), the whole screen
// as the text window.
void textscreen(nat::sim& m) {
    bench::start(m, 0x103);
    nat::intr14(6);
}

word cellh() { return nat::ds.fontheight6; }

void glyph(benchmark::State& st) {
    nat::sim m;
    textscreen(m);
    for (auto _ : st) {
        nat::ds.scr.penx = 0;
        nat::ds.scr.peny = 0;
        nat::chout6('A');
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * cellw * cellh());
}

// The limit: one byte stored per point of the cell, kept scalar as a routine called once per
// point would be.
__attribute__((noinline, optimize("no-tree-vectorize", "no-tree-loop-distribute-patterns"))) void
cellstores(byte* fb, word stride, word h, byte v) {
    for (word r = 0; r < h; r++)
        for (word k = 0; k < cellw; k++) fb[r * stride + k] = v;
}

void cellstore(benchmark::State& st) {
    nat::sim m;
    textscreen(m);
    byte* fb = nat::at<byte>(nat::ds.scr.framebuf);
    for (auto _ : st) {
        cellstores(fb, nat::ds.scr.scrwidth, cellh(), 7);
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * cellw * cellh());
}

// A line end on the last row scrolls the whole window up by one cell row.
void scroll(benchmark::State& st) {
    nat::sim m;
    textscreen(m);
    for (auto _ : st) {
        nat::ds.scr.penx = 0;
        nat::ds.scr.peny = nat::ds.scr.windy1 * cellh();
        nat::chout6(10);
        benchmark::ClobberMemory();
    }
}

// The limit: the moved rows as one block move and the freed row as one fill.
void blockmove(benchmark::State& st) {
    nat::sim m;
    textscreen(m);
    byte* fb = nat::at<byte>(nat::ds.scr.framebuf);
    std::size_t w = std::size_t(nat::ds.scr.scrwidth), h = std::size_t(cellh());
    std::size_t rows = std::size_t(nat::ds.scr.windy1 + 1) * h;
    for (auto _ : st) {
        std::memmove(fb, fb + w * h, w * (rows - h));
        std::memset(fb + w * (rows - h), 0, w * h);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(glyph)->Unit(benchmark::kNanosecond);
BENCHMARK(cellstore)->Unit(benchmark::kNanosecond);
BENCHMARK(scroll)->Unit(benchmark::kMicrosecond);
BENCHMARK(blockmove)->Unit(benchmark::kMicrosecond);

const bench::ratio ratios[] = {
    {"glyph", "cellstore", "chout6 of one 8x16 glyph / scalar stores of the cell"},
    {"scroll", "blockmove", "full-screen scroll by one row / memmove + memset"},
};

}  // namespace
