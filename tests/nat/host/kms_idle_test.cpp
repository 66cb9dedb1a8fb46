// The game waiting for a click with nothing changing, on every display path: the host wakes it
// for input and the clock's second, not for presents of a picture that did not change.
#include "nat/host/kms/kms.h"
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"
#include "tests/game/play.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <memory>

using namespace nat;

namespace {

// Idle waits per virtual second over ten seconds of a dealt game left alone; during them,
// looked is called once.
double wakeups(sim& m, host& h, const std::function<void()>& looked) {
    play::script s;
    std::uint64_t t0 = 0, t1 = 0;
    int w0 = 0, w1 = 0;
    s.when([&](sim& mm) {
         if (!t0) t0 = mm.clk.us;
         return mm.clk.us > t0 + 3000000;  // dealt, and the clock running
     })
        .at([&](sim& mm) {
            t0 = mm.clk.us;
            w0 = mm.wait.idle;
        })
        .when([&](sim& mm) { return mm.clk.us > t0 + 10000000; })
        .at([&](sim& mm) {
            t1 = mm.clk.us;
            w1 = mm.wait.idle;
            looked();
        });
    s.attach(m);
    m.clk.limit = m.clk.us + 60000000ull;
    EXPECT_EQ(kit::run(h, game::progrm), 0);
    m.onidle = nullptr;
    return t1 > t0 ? (w1 - w0) * 1e6 / double(t1 - t0) : 1e9;
}

TEST(Idle, AGameLeftAloneWakesForItsClockAlone) {
    play::workdir wd("idle");
    struct path {
        const char* name;
        int kind;  // 0 a framebuffer that takes the mode, 1 the shadow frame, 2 KMS
    };
    for (const path& p : {path{"fbdev", 0}, path{"shadow", 1}, path{"kms", 2}}) {
        SCOPED_TRACE(p.name);
        std::unique_ptr<sim> m = p.kind ? std::make_unique<sim>(1920, 1080, 32) : std::make_unique<sim>();
        if (p.kind) m->fb.kind = sim::fbkind::drm;
        simkms card(*m);
        shadowed shadow(*m);
        kmshost kms(card, shadow, p.kind == 2 ? display::kms : display::shadow);
        host& h = p.kind == 0 ? static_cast<host&>(*m) : static_cast<host&>(kms);
        bool kmson = false, shadowon = false;
        double n = wakeups(*m, h, [&] {
            kmson = kms.active();
            shadowon = shadow.active();
        });
        EXPECT_EQ(kmson, p.kind == 2);
        EXPECT_EQ(shadowon, p.kind == 1);
        EXPECT_LE(n, 2.1) << "wake-ups a second (one more at the edge of the ten seconds)";
        EXPECT_GE(n, 0.9) << "the clock's second was not waited for";
    }
}

}  // namespace
