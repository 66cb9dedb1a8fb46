// The win animation: cards thrown at random places until a mouse button is pressed.
#include "game/game.h"

namespace game {

using namespace nat;

namespace {

constexpr word rounds = 1000;
constexpr word unstoppable = 940;  // no press is looked at before the count falls below this
constexpr word roundus = 8333;

void throwcard() {
    word v = intr1(52) + 1;
    if (intr1(5) == 0) v = -v;
    word x = intr1(729);
    word y = intr1(474) + 30;
    drawimage(x, y, cardpic(v < 0 ? 53 : v), yes);
}

}  // namespace

void celebrate() {
    for (word n = rounds;;) {
        // the position is not taken, so the pointer stays where it was
        g.buttons = intr86()->micebut;
        setpointer(yes);
        dokey();
        setpointer(no);
        if (n < unstoppable && (g.buttons & 3)) return;
        intr94(roundus);
        if (--n <= 0) return;
        throwcard();
    }
}

}  // namespace game
