// One game from the empty board to the win, the two ways of waiting for the player, and the
// commands given by key or screen button while the game waits.
#include "game/game.h"
#include "game/hints/hints.h"
#include "game/player/player.h"

namespace game {

using namespace nat;
using namespace nat::literals;

namespace {

void leave() {
    player::leaving();  // the clock as it stands is kept with the game
    quitgame(" "_t);
}
// The saved game follows an undo; a new game leaves the one on the board lost, once it counted.
void undokept() {
    undomove();
    player::undone();
}
void newkept() {
    player::abandoned();
    newgame();
}

// Button b carries out command b; the keys name the same commands.
enum command { undo, newdeal, exitgame };
void (*const commands[])() = {undokept, newkept, leave};

// Key codes as the key service delivers them: plain characters, or negated scan codes for a
// key held with Alt.
struct keycmd {
    word key;
    command cmd;
};
constexpr keycmd keys[] = {
    {85, undo},     {117, undo},     {-22, undo},                      // U u Alt+U
    {68, newdeal},  {100, newdeal},  {-32, newdeal},                   // D d Alt+D
    {88, exitgame}, {120, exitgame}, {-45, exitgame}, {27, exitgame},  // X x Alt+X Esc
};

bool pressed() { return (g.buttons & 3) != 0; }

// ticking: the round of a pause, which paces itself with a tick's delay
void poll(bool ticking = false) {
    trackmouse();
    dokey();
    tickclock();
    hints::round(ticking);
}

// The button whose hit box holds the point; the undo button when none does, so that a press
// on the board released on undo still undoes.
word tracked(word x, word y) {
    for (word b = 0; b < 3; b++)
        if (inbutton(b, x, y)) return b;
    return 0;
}

void startclock() {
    g.lastsec = clocksec();
    while (clocksec() == g.lastsec) {
    }
    g.lastsec = clocksec();
    g.elapsed = 0;
    setpointer(yes);
    showclock();
    setpointer(no);
}

}  // namespace

void playgame() {
    setpointer(no);
    emptyboard();
    if (!player::resumed()) {
        hints::pickdeal();
        player::startdeal();
        deal();
        g.cardsleft = 52;
        saveundo();
    }
    startclock();
    player::started();
    while (g.cardsleft > 0) {
        playmove();
        player::moved();
    }
    player::won();
    showmsg("Congratulations!            "_t);
    celebrate();
    g.elapsed = -1;
    waitclick();
}

void waitclick() {
    setpointer(yes);
    for (;;) {
        do poll();
        while (!pressed());
        word b = tracked(g.curx, g.cury);
        bool shown = false;
        do {
            poll();
            bool inside = inbutton(b, g.curx, g.cury);
            if (inside != shown) {
                drawbutton(b, inside ? yes : no);
                shown = inside;
            }
        } while (pressed());
        if (!shown) break;
        drawbutton(b, no);
        setpointer(no);
        commands[b]();
        setpointer(yes);
    }
    setpointer(no);
}

void waitticks(word n) {
    setpointer(yes);
    do {
        poll(true);
        intr94(16667);
        n--;
    } while (n > 0 && !pressed());
    setpointer(no);
}

void dokey() {
    if (!intr33()) return;
    word k = intr89();
    setpointer(no);
    bool done = false;
    for (const keycmd& e : keys)
        if (e.key == k) {
            commands[e.cmd]();
            done = true;
            break;
        }
    if (!done && !player::key(k)) hints::key(k);  // keys the rules leave without meaning
    setpointer(yes);
}

void undomove() {
    swapint(g.cardsleft, g.undocardsleft);
    for (word h = 0; h < 4; h++) swapint(homeof(h), uhomeof(h));
    for (word c = 0; c < 8; c++)
        for (word s = 0; s < 52; s++) swapint(col(c, s), ucol(c, s));
    redraw(0xFFF);
}

void swapint(word& a, word& b) {
    word t = a;
    a = b;
    b = t;
}

void newgame() { intr6(); }

}  // namespace game
