// Quorvane Solitaire in a desktop window: the same runtime and game on the simulated machine,
// shown through SDL2.
#include "game/game.h"
#include "game/hints/hints.h"
#include "game/main/options.h"
#include "game/player/player.h"
#include "nat/host/window/window.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

nat::window* shown = nullptr;  // the window whose title tells the deal's number

void retitle(nat::word number) {
    if (shown) shown->retitle(std::string(nat::window::name) + " - deal " + std::to_string(number));
}

}  // namespace

int main(int argc, char** argv) {
    // --help and --version are answered before a window is opened.
    game::options opts = game::readoptions(argc, argv, game::windowprogram);
    if (int status = game::answer(opts, game::windowprogram); status >= 0) return status;
    game::cards = opts.cards;
    game::player::wanted = opts.deal;
    game::hints::winnable = opts.winnable;
    game::hints::telllost = opts.telllost;
    game::player::command = game::windowprogram.name;
    game::player::resume = opts.resume;
    game::player::keyboard = opts.keyboard;
    game::player::folder = game::player::statefolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
    std::vector<char*> words = opts.argv();
    nat::window windowhost;
    if (opts.stats) {
        std::fputs(game::player::statstable(windowhost, game::player::folder).c_str(), stdout);
        return 0;
    }
    if (!windowhost.open()) {
        std::fprintf(stderr, "quorvane-window: no window could be opened: %s\n", windowhost.why().c_str());
        return 1;
    }
    shown = &windowhost;
    game::player::dealtold = retitle;
    int status = nat::run(opts.argc(), words.data(), windowhost, game::progrm);
    std::fputs(game::player::endlines().c_str(), stdout);  // the deal's number, to play it again
    return status;
}
