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

// Point by point, row by row, skipping a transparent picture's 0s. The loops are shaped for
// the point's common case inlined into them: the picture is read at the point's x, not walked
// by a pointer of its own, which leaves them a counter fewer; an opaque row goes four points a
// step, with the end-of-row test once a step; a transparent picture's points go a run at a
// time, each point of a run plotted without a condition, so that what the plot reads stays in
// registers along the run instead of being read again at every point.
void drawimage(word x, word y, word img, word transparent) {
    const word* p = at<word>(img);
    word w = p[0], h = p[1];
    p += 2;
    if (w <= 0) return;
    if (!transparent) {
        for (word row = y; row < y + h; row++, p += w)
#pragma GCC unroll 4
            for (word c = x; c < x + w; c++) intr41(c, row, p[c - x]);
        return;
    }
    for (word row = y; row < y + h; row++, p += w)
        for (word c = x; c < x + w; c++) {
            word px = p[c - x];
            if (px == 0) continue;
            for (;;) {
                intr41(c, row, px);
                if (c + 1 >= x + w || (px = p[c + 1 - x]) == 0) break;
                c++;
            }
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
