// The game's own drawing: one card drawn and captured, the sprite sheet read from its file, and
// a whole board repainted, each held against what the same bytes cost without the
// one-point-at-a-time interface, or against the pacing the game waits anyway.
#include "bench/ratio.h"

#include "game/game.h"
#include "nat/dseg.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

using nat::byte;
using nat::word;

namespace {

constexpr word cardw = 71, cardh = 96, tickus = 16667;

// The blocks progrm reserves, in its order and sizes, so the start-up captures into them.
void reserve() {
    using nat::mkarray;
    using nat::intr3;
    game::g = {};
    mkarray(&game::g.ptrbg, 4, {254});
    mkarray(&game::g.undocolumn, 4, {8});
    mkarray(&game::g.undohome, 4, {4});
    mkarray(&game::g.column, 4, {8, 52});
    mkarray(&game::g.spacing, 4, {8});
    mkarray(&game::g.home, 4, {4});
    mkarray(&game::g.cardimg, 4, {54});
    mkarray(&game::g.buttonimg, 4, {6});
    for (word k = 0; k < 54; k++) nat::arr<word, 1>(game::g.cardimg)[k] = intr3(27272);
    for (word k = 0; k < 6; k++) nat::arr<word, 1>(game::g.buttonimg)[k] = intr3(5804);
    game::g.tileimg = intr3(35848);
    for (word c = 0; c < 8; c++) nat::arr<word, 1>(game::g.undocolumn)[c] = intr3(208);
}

// The game after its first start: mode 0x103, the generated sheet read and its pictures
// captured. The sheet is found in the working directory, as the game finds it.
bool bringup(nat::sim& m, benchmark::State& st) {
    bench::start(m, 0);
    if (chdir(QUORVANE_BUILD_DIR) != 0 || access("quorvane.bmp", R_OK) != 0) {
        st.SkipWithError("no quorvane.bmp in the build directory (build the whole preset first)");
        return false;
    }
    reserve();
    game::setupscreen();
    return true;
}

byte* screenat(word x, word y) { return nat::at<byte>(nat::ds.scr.framebuf) + y * nat::ds.scr.scrwidth + x; }

void drawcard(benchmark::State& st) {
    nat::sim m;
    if (!bringup(m, st)) return;
    word img = game::cardpic(1), transparent = static_cast<word>(st.range(0));
    for (auto _ : st) {
        game::drawimage(300, 200, img, transparent);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * cardw * cardh);
}

void grabcard(benchmark::State& st) {
    nat::sim m;
    if (!bringup(m, st)) return;
    word img = game::cardpic(1);
    game::drawimage(300, 200, img, 0);
    word dst = nat::intr3(4 * (2 + cardw * cardh));  // the runtime heap: its addresses fit in a word
    for (auto _ : st) {
        game::grabimage(300, 200, cardw, cardh, dst);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * cardw * cardh);
}

// The limit of both: the card's rows of screen bytes copied as blocks.
void copycard(benchmark::State& st) {
    nat::sim m;
    if (!bringup(m, st)) return;
    std::vector<byte> pic(cardw * cardh, 4);
    for (auto _ : st) {
        for (word r = 0; r < cardh; r++) std::memcpy(screenat(300, 200 + r), pic.data() + r * cardw, cardw);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(st.iterations() * cardw * cardh);
}

void loadsheet(benchmark::State& st) {
    nat::sim m;
    if (!bringup(m, st)) return;
    using namespace nat::literals;
    for (auto _ : st) {
        game::opensheet("quorvane.bmp"_t);
        game::loadsheet();
        nat::intr32(nat::ds.infd);
        benchmark::ClobberMemory();
    }
}

// The limit: the whole file into memory with the C library.
void readsheet(benchmark::State& st) {
    if (chdir(QUORVANE_BUILD_DIR) != 0) {
        st.SkipWithError("no build directory");
        return;
    }
    std::vector<char> buf(1 << 20);
    for (auto _ : st) {
        std::FILE* f = std::fopen("quorvane.bmp", "rb");
        if (!f) {
            st.SkipWithError("no quorvane.bmp");
            return;
        }
        std::size_t n = std::fread(buf.data(), 1, buf.size(), f);
        std::fclose(f);
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
}

// A dealt layout repainted whole. The machine's clock jumps a whole tick on every read, so
// each pause the repaint makes returns at once; what remains is the drawing, held against the
// time those pauses take on the real clock.
void redraw(benchmark::State& st) {
    nat::sim m;
    if (!bringup(m, st)) return;
    m.clk.quantum = tickus;
    game::deal();
    word cards = 0;
    for (word c = 0; c < 8; c++) cards += game::count(c);
    for (auto _ : st) {
        game::redraw(0xFFF);
        benchmark::ClobberMemory();
    }
    st.counters["pauses"] = cards;
    st.counters["limit_ns"] = double(cards) * tickus * 1000;
}

BENCHMARK(drawcard)->Arg(0)->Arg(-1)->Unit(benchmark::kMicrosecond);
BENCHMARK(grabcard)->Unit(benchmark::kMicrosecond);
BENCHMARK(copycard)->Unit(benchmark::kMicrosecond);
BENCHMARK(loadsheet)->Unit(benchmark::kMicrosecond);
BENCHMARK(readsheet)->Unit(benchmark::kMicrosecond);
BENCHMARK(redraw)->Unit(benchmark::kMicrosecond);

const bench::ratio ratios[] = {
    {"drawcard/0", "copycard", "drawimage of a card, opaque / memcpy rows"},
    {"drawcard/-1", "copycard", "drawimage of a card, transparent / memcpy rows"},
    {"grabcard", "copycard", "grabimage of a card / memcpy rows"},
    {"loadsheet", "readsheet", "opensheet + loadsheet / fread of the file"},
    {"redraw", nullptr, "redraw(0xFFF) of a dealt layout / its pauses"},
};

// The same work counted. A repaint per point it plotted, pauses and all; the sheet per byte
// of its file, opened, read and drawn.
double countredraw() {
    nat::sim m;
    bench::start(m, 0);
    if (chdir(QUORVANE_BUILD_DIR) != 0 || access("quorvane.bmp", R_OK) != 0) return 0;
    reserve();
    game::setupscreen();
    m.clk.quantum = tickus;
    game::deal();
    std::uint64_t before = nat::ds.plots;
    bench::counton();
    game::redraw(0xFFF);
    bench::countoff();
    return double(nat::ds.plots - before);
}

double countsheet() {
    nat::sim m;
    bench::start(m, 0);
    struct stat st {};
    if (chdir(QUORVANE_BUILD_DIR) != 0 || stat("quorvane.bmp", &st) != 0) return 0;
    reserve();
    game::setupscreen();
    using namespace nat::literals;
    bench::counton();
    game::opensheet("quorvane.bmp"_t);
    game::loadsheet();
    nat::intr32(nat::ds.infd);
    bench::countoff();
    return double(st.st_size);
}

const bench::count counts[] = {
    {"redraw", "redraw(0xFFF) of a dealt layout", "point drawn", countredraw, 12},
    {"sheet", "opensheet + loadsheet", "file byte", countsheet, 25},
};

}  // namespace
