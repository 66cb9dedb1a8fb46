// The game's state on the runtime heap, the start-up and the one way out.
#include "game/game.h"
#include "game/player/player.h"

namespace game {

using namespace nat;
using namespace nat::literals;

state g;

word& col(word c, word s) { return arr<word, 2>(g.column)[c][s]; }
word& ucol(word c, word s) { return arr<word, 2>(g.undocolumn)[c][s]; }
word& homeof(word h) { return arr<word, 1>(g.home)[h]; }
word& uhomeof(word h) { return arr<word, 1>(g.undohome)[h]; }
word& spaceof(word c) { return arr<word, 1>(g.spacing)[c]; }
word cardpic(word k) { return arr<word, 1>(g.cardimg)[k]; }
word buttonpic(word k) { return arr<word, 1>(g.buttonimg)[k]; }

word count(word c) {
    word n = 0;
    while (n < 52 && col(c, n) != 0) n++;
    return n;
}

namespace {

// The blocks go on the heap in one fixed order and size, so that after a restart (which puts
// the heap top back without clearing) every image buffer lands where it was and still holds
// the pictures captured at the first start.
void reserve() {
    mkarray(&g.ptrbg, 4, {254});
    mkarray(&g.undocolumn, 4, {8});
    mkarray(&g.undohome, 4, {4});
    mkarray(&g.column, 4, {8, 52});
    mkarray(&g.spacing, 4, {8});
    mkarray(&g.home, 4, {4});
    mkarray(&g.cardimg, 4, {54});
    mkarray(&g.buttonimg, 4, {6});
    for (word k = 0; k < 54; k++) arr<word, 1>(g.cardimg)[k] = intr3(27272);
    for (word k = 0; k < 6; k++) arr<word, 1>(g.buttonimg)[k] = intr3(5804);
    g.tileimg = intr3(35848);
    for (word c = 0; c < 8; c++) arr<word, 1>(g.undocolumn)[c] = intr3(208);
}

}  // namespace

word progrm() {
    reserve();
    if (!intr19()) {
        setupscreen();
        player::begin();
    }
    g.curx = 0;
    g.cury = 0;
    setpointer(yes);
    for (;;) playgame();
}

void quitgame(apptext message, word status) {
    intr45(3);
    intr12(0, message);
    intr9(0);
    if (status != 0) leavewith(status);
    intr16();
}

}  // namespace game
