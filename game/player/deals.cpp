// Numbered deals: the number of a deal is the generator's state as the deal starts to draw, so
// seeding the generator with a number deals that number's layout again (game/player/dealno.h
// turns a number into its layout without the runtime).
#include "game/player/player.h"

namespace game::player {

word wanted = 0;
word number = 0;
void (*dealtold)(word) = nullptr;
const char* command = "quorvane";

std::string statefolder(const char* xdgstate, const char* home) {
    // a relative XDG_STATE_HOME is to be ignored, as XDG base directories are absolute
    if (xdgstate && xdgstate[0] == '/') return std::string(xdgstate) + "/quorvane";
    if (home && home[0] == '/') return std::string(home) + "/.local/state/quorvane";
    return "";
}

}  // namespace game::player
