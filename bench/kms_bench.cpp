// The KMS display's share of every picture: converting the game's 800 x 600 8-bit frame into a
// 32-bit dumb buffer and flipping it out, against the 1/60 s between pictures. The card is the
// simulated one, so the figure is the conversion, the comparison that finds the change and the
// bookkeeping; a real card adds its flip request.
#include "bench/ratio.h"

#include "nat/dseg.h"
#include "nat/host/kms/kms.h"
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"

using nat::word;

namespace {

constexpr double tickns = 1e9 / 60;

// Each iteration changes one pixel, so the picture differs, and shows the page: the whole
// frame is compared, converted and flipped.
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
    {"present", nullptr, "KMS conversion + flip of an 800x600 8-bit frame / 1/60 s", tickns},
};

}  // namespace
