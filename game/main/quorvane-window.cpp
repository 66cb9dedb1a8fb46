// Quorvane Solitaire in a desktop window: the same runtime and game on the simulated machine,
// shown through SDL2.
#include "game/game.h"
#include "game/main/options.h"
#include "nat/host/window/window.h"

#include <cstdio>

int main(int argc, char** argv) {
    // --help and --version are answered before a window is opened.
    game::options opts = game::readoptions(argc, argv, game::windowprogram);
    if (int status = game::answer(opts, game::windowprogram); status >= 0) return status;
    game::cards = opts.cards;
    std::vector<char*> words = opts.argv();
    nat::window windowhost;
    if (!windowhost.open()) {
        std::fprintf(stderr, "quorvane-window: no window could be opened: %s\n", windowhost.why().c_str());
        return 1;
    }
    // The title is the game's name; what the game adds to it (the deal being played) goes in
    // through windowhost.title().
    return nat::run(opts.argc(), words.data(), windowhost, game::progrm);
}
