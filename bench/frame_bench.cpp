// The window host's share of every picture: turning the 800 x 600 frame of the game's mode into
// ARGB, and the whole presentation the window makes of it, against the 1/60 s between pictures.
// Without a display SDL's display-less driver stands in, so the figure is SDL's software path.
#include "bench/ratio.h"

#include "nat/dseg.h"
#include "nat/host/frame.h"
#include "nat/host/window/window.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

using nat::word;

namespace {

constexpr double tickns = 1e9 / 60;

// The game's mode on m with a board-like picture: every palette entry of the sheet in use.
void gamescreen(nat::sim& m) {
    bench::start(m, 0x103);
    for (word y = 0; y < 600; y++)
        for (word x = 0; x < 800; x++) nat::intr41(x, y, (x / 71 + y / 96) & 15);
}

void toargb(benchmark::State& st) {
    nat::sim m;
    gamescreen(m);
    std::vector<std::uint32_t> out(800 * 600);
    for (auto _ : st) {
        nat::frameview f{m.fb.mem, m.fb.var.xres, m.fb.var.yres, m.fb.var.bits_per_pixel, m.fb.fix.line_length,
                         m.fb.var.yoffset, m.fb.red, m.fb.green, m.fb.blue};
        nat::toargb(f, out.data());
        benchmark::ClobberMemory();
    }
    st.SetItemsProcessed(st.iterations() * 800 * 600);
}

// The window shows a new picture from inside a clock read once 1/60 s has passed since the
// last one; each iteration waits that long untimed, changes a pixel so the picture differs,
// and times the one clock read that presents it.
void present(benchmark::State& st) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    nat::window w;
    if (!w.open()) {
        st.SkipWithError(w.why().c_str());
        return;
    }
    gamescreen(w);
    word colour = 1;
    for (auto _ : st) {
        std::this_thread::sleep_for(std::chrono::microseconds(17000));
        nat::intr41(400, 300, colour ^= 3);
        auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(w.now());
        auto t1 = std::chrono::steady_clock::now();
        st.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    nat::dsreset();
}

BENCHMARK(toargb)->Unit(benchmark::kMicrosecond);
BENCHMARK(present)->UseManualTime()->Iterations(60)->Unit(benchmark::kMicrosecond);

const bench::ratio ratios[] = {
    {"toargb", nullptr, "toargb of an 800x600 8-bit frame / 1/60 s", tickns},
    {"present/iterations:60/manual_time", nullptr, "window's presentation of a new frame / 1/60 s", tickns},
};

}  // namespace
