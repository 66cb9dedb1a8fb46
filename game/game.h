// Quorvane Solitaire: the application's state and its procedures, written against the
// runtime's intrinsics (nat/nat.h).
#pragma once

#include "nat/nat.h"

#include <string>

namespace game {

using nat::word;

// The main program's global data. The array references are the slots mkarray and intr3 fill;
// the blocks themselves live on the runtime heap, in the fixed order progrm reserves them.
struct state {
    word ptrbg = 0;          // 12 x 21 image record under the game pointer
    word undocolumn = 0;     // table of 8 row references (the rows are reserved last)
    word undohome = 0;       // 4 words
    word column = 0;         // 8 x 52 slots: +n face up, -n face down, 0 empty
    word spacing = 0;        // 8 words: pixels between the tops of successive cards
    word home = 0;           // 4 words: 0 empty, else the top card
    word cardimg = 0;        // table of 54 image references
    word buttonimg = 0;      // table of 6 image references
    word tileimg = 0;        // one 80 x 112 image record
    word cardsleft = 0;      // cards not yet home; the game is won at 0
    word undocardsleft = 0;
    word elapsed = -1;       // seconds shown by the clock; -1 while stopped
    word lastsec = 0;        // wall-clock second last seen by the clock
    word curx = 0, cury = 0; // the game's copy of the mouse position
    word ptrx = 0, ptry = 0; // where the pointer was drawn and its background saved
    word buttons = 0;        // button bits of the last poll
};

extern state g;

// ---- layout access ----
word& col(word c, word s);   // column c, slot s
word& ucol(word c, word s);  // the undo copy of it
word& homeof(word h);
word& uhomeof(word h);
word& spaceof(word c);
word cardpic(word k);        // image record of cardimg[k]
word buttonpic(word k);      // image record of buttonimg[k]
word count(word c);          // cards in column c: the slots before its first 0

// ---- state and start-up ----
word progrm();
// status is the process's exit status: 0 for the player's own exit, non-zero for a start
// that could not go on.
[[noreturn]] void quitgame(nat::apptext message, nat::word status = 0);

// ---- shuffle and deal ----
void deal();
word pickcard();

// ---- move rules ----
void playmove();
void moverun(word c, word i, word d, word j);
void saveundo();
void showmsg(nat::apptext t);
extern word messages;  // texts shown on the message line so far: whether one is still there

// ---- main loop, commands, clock ----
void playgame();
void waitclick();
void waitticks(word n);
void dokey();
void undomove();
void swapint(word& a, word& b);
[[noreturn]] void newgame();
void tickclock();
void showclock();
word clocksec();

// ---- the card set: which sheet the first start reads ----
struct cardset {
    std::string file;     // a sheet's name to look up, or the player's own path
    bool lookup;          // true: the working folder first, then datadir; false: file as given
    std::string datadir;  // where the sheets are installed
};
extern cardset cards;          // quorvane.bmp, looked up; main may change it before the run
bool nameable(const std::string& name);  // whether the file device opens exactly this name
void opencards();              // opensheet of the first place the sheet is in

// ---- sprite sheet and images ----
void opensheet(nat::apptext name);
void loadsheet();
void grabimage(word x, word y, word w, word h, word img);
void drawimage(word x, word y, word img, word transparent);
void setupscreen();

// ---- game pointer ----
void drawpointer(word x, word y);
void setpointer(word on);
void trackmouse();

// ---- board ----
void emptyboard();
void drawcard(word v, word x, word y);
void erasecolumn(word c);
void redraw(word mask);
void drawbutton(word b, word pressed);
bool inbutton(word b, word x, word y);

// ---- animation ----
void celebrate();

}  // namespace game
