// The console game: the real system calls under the runtime, the solitaire on top. The picture
// goes to the monitor through mode setting where the card can be had; else to the framebuffer
// itself when it takes the game's mode; else a converted picture of it goes to the framebuffer.
// --display=WAY, or QUORVANE_DISPLAY=WAY, forces one of them (kms, fbdev or shadow). On a VT
// the game borrows the console for its picture and gives it back on every way out; the process
// the shell started stays behind as the watcher that gives it back even after SIGKILL.
#include "game/game.h"
#include "game/hints/hints.h"
#include "game/main/options.h"
#include "game/player/player.h"
#include "nat/host/drm/drm.h"
#include "nat/host/kms/kms.h"
#include "nat/host/linux/linux.h"
#include "nat/host/linux/refusals.h"
#include "nat/host/linux/stack.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // --help and --version are answered before anything of the terminal or the screen is
    // touched.
    game::options opts = game::readoptions(argc, argv, game::consoleprogram);
    if (int status = game::answer(opts, game::consoleprogram); status >= 0) return status;
    nat::display want = nat::display::automatic;
    const char* way = game::displayway(opts, std::getenv("QUORVANE_DISPLAY"));
    if (!nat::displaynamed(way, want)) {
        std::fputs("quorvane: QUORVANE_DISPLAY must be kms, fbdev or shadow\n", stderr);
        return 2;
    }
    game::cards = opts.cards;
    game::player::wanted = opts.deal;
    game::hints::winnable = opts.winnable;
    game::hints::telllost = opts.telllost;
    game::player::resume = opts.resume;
    game::player::keyboard = opts.keyboard;
    game::player::folder = game::player::statefolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    std::vector<char*> words = opts.argv();
    nat::linuxhost real;
    if (opts.stats) {
        std::fputs(game::player::statstable(real, game::player::folder).c_str(), stdout);
        return 0;
    }
    std::vector<std::unique_ptr<nat::drmcard>> cards;
    std::vector<nat::kmsdev*> tried;
    for (int n = 0; n < 4; n++) {
        cards.push_back(std::make_unique<nat::drmcard>("/dev/dri/card" + std::to_string(n)));
        tried.push_back(cards.back().get());
    }
    nat::consolestack stack(real, want, tried, true);
    int status = nat::run(opts.argc(), words.data(), stack.top(), game::progrm);
    stack.session.restore();
    nat::tellrefusals(real, stack.kms.active());  // a device that refused the user: which, why, what to do
    std::fputs(stack.kms.notes().c_str(), stderr);  // the KMS card's, likewise
    std::fputs(game::player::endlines().c_str(), stdout);  // the deal's number, to play it again
    return status;
}
