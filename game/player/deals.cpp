// Numbered deals: the number of a deal is the generator's state as the deal starts to draw, so
// seeding the generator with a number deals that number's layout again (game/player/dealno.h
// turns a number into its layout without the runtime).
#include "game/player/player.h"

namespace game::player {

word wanted = 0;
word number = 0;
void (*dealtold)(word) = nullptr;
const char* command = "quorvane";

std::string endlines() {
    if (number == 0) return "";
    std::string n = std::to_string(number);
    return "Deal " + n + ": " + command + " --deal=" + n + " plays it again.\n";
}

void startdeal() {
    if (wanted != 0) {
        nat::intr79(wanted);
        wanted = 0;
    }
    number = nat::seednow();
    if (dealtold) dealtold(number);
}

}  // namespace game::player
