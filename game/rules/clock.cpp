// The game clock: it counts the changes of the wall-clock second that it sees while the game
// waits for the player, so time spent drawing adds at most one second when it is next seen.
#include "game/game.h"

namespace game {

using namespace nat;

word clocksec() { return intr82() / 1000000; }

void tickclock() {
    if (g.elapsed < 0) return;
    if (clocksec() == g.lastsec) return;
    g.lastsec = clocksec();
    g.elapsed++;
    showclock();
}

void showclock() {
    setpointer(no);
    intr23(93, 0);
    word m = g.elapsed / 60, s = g.elapsed % 60;
    intr11(6, m);
    intr8(6, 58);
    if (s < 10) intr8(6, 48);
    intr11(6, s);
    setpointer(yes);
}

}  // namespace game
