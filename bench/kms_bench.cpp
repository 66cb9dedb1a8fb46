// The KMS display's share of every picture: comparing the game's 800 x 600 8-bit frame with
// what was shown, converting the rows that changed into a 32-bit dumb buffer and flipping it
// out, against the 1/60 s between pictures; the same counted in instructions for a one-pixel
// change and a pointer move, on KMS and through the shadow frame; and how often a game left
// alone is woken on each display path. The card is the simulated one, so the figures are the
// display's own work; a real card adds its flip request.
#include "bench/ratio.h"

#include "game/game.h"
#include "nat/dseg.h"
#include "nat/host/kms/kms.h"
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"

#include <unistd.h>

#include <memory>
#include <string>

using nat::word;

namespace {

constexpr double tickns = 1e9 / 60;

// The runtime on h over the machine m, at the game's mode, with a picture of coloured tiles.
void tiles(nat::host& h) {
    nat::dsreset();
    nat::ds.hostp = &h;
    nat::heapinit();
    nat::heapreset();
    nat::setfbp();
    nat::intr85();
    nat::intr45(0x103);
    for (word y = 0; y < 600; y++)
        for (word x = 0; x < 800; x++) nat::intr41(x, y, (x / 71 + y / 96) & 15);
}

// Counted: frames after a one-pixel change, or after a pointer move, on KMS or through the
// shadow frame (a VESA console at 1024 x 768).
constexpr int frames = 50;

double countframes(bool kms, bool pointer) {
    nat::sim m(kms ? 1920 : 1024, kms ? 1080 : 768, 32);
    m.fb.kind = kms ? nat::sim::fbkind::drm : nat::sim::fbkind::fixed;
    nat::simkms card(m);
    nat::shadowed shadow(m);
    nat::kmshost k(card, shadow, kms ? nat::display::automatic : nat::display::shadow);
    tiles(k);
    if (kms != k.active() || kms == shadow.active()) return 0;
    if (pointer) nat::intr77(1);
    // Both buffers get the whole picture before the counting: the one behind lacks it after
    // the first present.
    nat::intr99(0);
    nat::intr41(0, 0, 1);
    nat::intr99(0);
    word colour = 1;
    // Only the presents are counted: the drawing before each is the runtime's.
    for (int i = 0; i < frames; i++) {
        if (pointer) {
            // Five to the right, then five back (the sign of x in bit 4).
            std::uint8_t flags = i % 2 ? 0x18 : 0x08, dx = i % 2 ? 251 : 5;
            m.mice.packets.push_back({flags, dx, 0});
            nat::intr78();
        } else {
            nat::intr41(400, 300, colour ^= 3);
        }
        bench::counton();
        nat::intr99(0);
        bench::countoff();
    }
    nat::dsreset();
    return frames;
}

const bench::count counts[] = {
    {"kmspixel", "KMS present after a one-pixel change", "frame", [] { return countframes(true, false); }, 200000},
    {"kmspointer", "KMS present after a pointer move", "frame", [] { return countframes(true, true); }, 200000},
    {"shadowpixel", "shadow present after a one-pixel change", "frame", [] { return countframes(false, false); },
     200000},
};

// A dealt game left alone for ten virtual seconds: how many times a second the host woke it.
// The figure is the simulated machine's, the same on every run; its limit is twice a second
// (the clock's own second, and one look at the clock between).
void idle(benchmark::State& st, int path) {
    if (chdir(QUORVANE_BUILD_DIR) != 0 || access("quorvane.bmp", R_OK) != 0) {
        st.SkipWithError("no quorvane.bmp in the build directory");
        return;
    }
    double perus = 0;
    for (auto _ : st) {
        std::unique_ptr<nat::sim> m = path ? std::make_unique<nat::sim>(1920, 1080, 32) : std::make_unique<nat::sim>();
        if (path) m->fb.kind = nat::sim::fbkind::drm;
        nat::simkms card(*m);
        nat::shadowed shadow(*m);
        nat::kmshost k(card, shadow, path == 2 ? nat::display::kms : nat::display::shadow);
        nat::host& h = path ? static_cast<nat::host&>(k) : static_cast<nat::host&>(*m);
        std::uint64_t t0 = m->clk.us, from = 0;
        int w0 = 0, woken = 0;
        bool ended = false;
        m->onidle = [&](nat::sim& mm) {
            if (!from && mm.clk.us > t0 + 3000000) {
                from = mm.clk.us;
                w0 = mm.wait.idle;
            } else if (from && !ended && mm.clk.us > from + 10000000) {
                woken = mm.wait.idle - w0;
                perus = woken / double(mm.clk.us - from);
                mm.type("x");
                ended = true;
            }
        };
        char name[] = "quorvane";
        char* argv[] = {name, nullptr};
        nat::run(1, argv, h, game::progrm);
        m->onidle = nullptr;
        nat::dsreset();
    }
    double persecond = perus * 1e6;
    st.counters["wakeups_per_s"] = persecond;
    st.counters["limit"] = 2;
    // One wake-up more than the limit's share can fall inside the window's edges.
    if (persecond > 2.1) {
        static std::string why;
        why = "an idle game is woken " + std::to_string(persecond) + " times a second, more than twice";
        st.SkipWithError(why.c_str());
    }
}

BENCHMARK_CAPTURE(idle, fbdev, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, shadow, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idle, kms, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each iteration changes one pixel, so the picture differs, and shows the page: the frame is
// compared with what was shown, the rows the buffer behind lacks converted, and it is flipped.
void present(benchmark::State& st) {
    nat::sim m(1920, 1080, 32);
    m.fb.kind = nat::sim::fbkind::drm;
    nat::simkms card(m);
    nat::shadowed shadow(m);
    nat::kmshost k(card, shadow);
    nat::dsreset();
    nat::ds.hostp = &k;
    nat::heapinit();
    nat::heapreset();
    nat::setfbp();
    nat::intr45(0x103);
    if (!k.active() || card.crtc.mode.width != 800) {
        st.SkipWithError("the simulated card was not taken at 800x600");
        return;
    }
    for (word y = 0; y < 600; y++)
        for (word x = 0; x < 800; x++) nat::intr41(x, y, (x / 71 + y / 96) & 15);
    word colour = 1;
    int flips = card.flips;
    for (auto _ : st) {
        nat::intr41(400, 300, colour ^= 3);
        nat::intr99(0);
    }
    if (card.flips - flips != static_cast<int>(st.iterations())) st.SkipWithError("a picture was not flipped");
    nat::dsreset();
}

BENCHMARK(present)->Unit(benchmark::kMicrosecond);

const bench::ratio ratios[] = {
    {"present", nullptr, "KMS present after a one-pixel change / 1/60 s", tickns},
};

}  // namespace
