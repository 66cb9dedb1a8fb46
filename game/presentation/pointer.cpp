// The game's own mouse pointer: an arrow drawn straight into the picture over a saved copy of
// what lies beneath it.
#include "game/game.h"
#include "game/player/player.h"

namespace game {

using namespace nat;
using namespace nat::literals;

namespace {

constexpr word ptrw = 12, ptrh = 21;
constexpr word outline = 3, fill = 15;

// "#" the outline, "." the fill, blank not drawn; every row exactly 12 characters.
constexpr apptext arrow[ptrh] = {
    "#           "_t,
    "##          "_t,
    "#.#         "_t,
    "#..#        "_t,
    "#...#       "_t,
    "#....#      "_t,
    "#.....#     "_t,
    "#......#    "_t,
    "#.......#   "_t,
    "#........#  "_t,
    "#.........# "_t,
    "#......#####"_t,
    "#...#..#    "_t,
    "#..##..#    "_t,
    "#.#  #..#   "_t,
    "##   #..#   "_t,
    "#     #..#  "_t,
    "      #..#  "_t,
    "       #..# "_t,
    "       #..# "_t,
    "        ##  "_t,
};

void show() {
    g.ptrx = g.curx;
    g.ptry = g.cury;
    grabimage(g.ptrx, g.ptry, ptrw, ptrh, g.ptrbg);
    drawpointer(g.ptrx, g.ptry);
}

}  // namespace

void drawpointer(word x, word y) {
    for (word row = 0; row < ptrh; row++)
        for (word c = 0; c < ptrw; c++) {
            word ch = arrow[row][c] & 0x7F;
            if (ch == '#') intr41(x + c, y + row, outline);
            if (ch == '.') intr41(x + c, y + row, fill);
        }
}

void setpointer(word on) {
    if (on)
        show();
    else
        drawimage(g.ptrx, g.ptry, g.ptrbg, no);
}

void trackmouse() {
    const micerec* r = intr86();
    g.curx = r->micex;
    g.cury = r->micey_;
    g.buttons = r->micebut;
    player::steer(g.curx, g.cury, g.buttons);  // the keys may lead it instead
    if (g.curx == g.ptrx && g.cury == g.ptry) return;
    drawimage(g.ptrx, g.ptry, g.ptrbg, no);
    show();
}

}  // namespace game
