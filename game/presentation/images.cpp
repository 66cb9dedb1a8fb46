// Image records (width, height, then the pixel words row by row) captured from the screen and
// drawn back, and the one-time start-up that captures the game's pictures from the sheet.
#include "game/game.h"
#include "game/player/player.h"

namespace game {

using namespace nat;
using namespace nat::literals;

void grabimage(word x, word y, word w, word h, word img) {
    word* p = at<word>(img);
    *p++ = w;
    *p++ = h;
    for (word row = y; row < y + h; row++)
        for (word c = x; c < x + w; c++) *p++ = intr44(c, row);
}

void drawimage(word x, word y, word img, word transparent) {
    const word* p = at<word>(img);
    word w = p[0], h = p[1];
    p += 2;
    for (word row = y; row < y + h; row++)
        for (word c = x; c < x + w; c++) {
            word px = *p++;
            if (px != 0 || !transparent) intr41(c, row, px);
        }
}

void setupscreen() {
    intr75(yes);
    intr45(0x103);
    // A game that could not start is no success to the shell that started it.
    if (!intr85() && !player::keyboard) {
        // the refusal stays as it is; the line after it, once the console is back, names the way
        nat::farewell((std::string(player::command) + " --keyboard plays without a mouse: arrow keys and Enter").c_str());
        quitgame("This program requires a mouse."_t, 1);
    }
    opencards();
    loadsheet();
    for (word k = 0; k < 54; k++) grabimage(71 * (k % 9), 96 * (k / 9), 71, 96, cardpic(k));
    grabimage(639, 100, 80, 112, g.tileimg);
    for (word k = 0; k < 6; k++) grabimage(639 + 63 * (k % 2), 28 + 23 * (k / 2), 63, 23, buttonpic(k));
    intr40();
}

}  // namespace game
