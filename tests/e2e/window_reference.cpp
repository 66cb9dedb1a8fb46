// The simulated machine's own rendering of the moments the window test looks at: the dealt
// board, and the refusal after a click on a face-down card. Same game, same runtime, no window.
#include "game/game.h"
#include "nat/host/sim/sim.h"

#include <cstdint>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DEALT.png REFUSED.png\n", argv[0]);
        return 2;
    }
    nat::sim m(800, 600, 32);  // the console the window host starts with
    m.clk.limit = m.clk.us + 600ull * 1000000;
    int phase = 0;
    std::uint64_t at = 0;
    bool written = true;
    // Looked at only when the game waits for input with nothing queued, after a settling time
    // on the virtual clock, so the picture is the one a player would be looking at.
    m.onidle = [&](nat::sim& s) {
        if (!s.mice.packets.empty() || phase == 2) return;
        if (phase == 0) {
            if (game::g.elapsed < 0) return;  // still dealing
            if (!at) at = s.clk.us + 200000;
            if (s.clk.us < at) return;
            written = s.writepng(argv[1]) && written;
            // from the centre to the top of column 1, which is face down in every deal
            s.movemouse(248 - 400, 300 - 46, 0);
            s.movemouse(0, 0, 1);
            s.movemouse(0, 0, 0);
            at = s.clk.us + 500000;
            phase = 1;
        } else if (s.clk.us >= at) {
            written = s.writepng(argv[2]) && written;
            s.type("x");
            phase = 2;
        }
    };
    char* args[] = {argv[0], nullptr};
    int status = nat::run(1, args, m, game::progrm);
    if (phase != 2 || !written || status != 0) {
        std::fprintf(stderr, "window-reference: stopped in phase %d, status %d\n", phase, status);
        return 1;
    }
    return 0;
}
