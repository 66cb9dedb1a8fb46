// Quorvane Solitaire in a desktop window: the same runtime and game on the simulated machine,
// shown through SDL2.
#include "game/game.h"
#include "nat/host/window/window.h"

#include <cstdio>

int main(int argc, char** argv) {
    nat::window windowhost;
    if (!windowhost.open()) {
        std::fprintf(stderr, "quorvane-window: no window could be opened: %s\n", windowhost.why().c_str());
        return 1;
    }
    return nat::run(argc, argv, windowhost, game::progrm);
}
