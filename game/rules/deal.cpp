// The shuffle and the deal: each card is drawn at random from the cards not yet dealt, at the
// moment it is laid, so the shuffle and the picture happen together.
#include "game/game.h"

namespace game {

using namespace nat;

namespace {

word deckref = 0;   // the 52 one-byte entries of the call of deal in progress
word deckleft = 0;  // how many of them are still in the deck

byte* deck() { return at<byte>(deckref); }

}  // namespace

word pickcard() {
    word r = intr1(deckleft);
    word v = deck()[r];
    for (word k = r; k + 1 < deckleft; k++) deck()[k] = deck()[k + 1];
    deckleft--;
    return v;
}

void deal() {
    word mark = intr20();
    mkarray(&deckref, 1, {52});
    for (word k = 0; k < 52; k++) deck()[k] = static_cast<byte>(k + 1);
    deckleft = 52;
    for (word c = 0; c < 8; c++)
        for (word s = 0; s < 52; s++) col(c, s) = 0;
    for (word i = 0; i < 10; i++) {
        for (word c = 0; c < 8; c++) {
            spaceof(c) = 30;
            if (i > c + 2) continue;
            word v = pickcard();
            col(c, i) = (c + i) % 2 ? -v : v;
            for (int t = 0; t < 3; t++) intr94(16667);
            drawcard(col(c, i), 130 + 80 * c, 30 + spaceof(c) * i);
        }
    }
    for (word h = 0; h < 4; h++) homeof(h) = 0;
    intr21(mark);
}

}  // namespace game
