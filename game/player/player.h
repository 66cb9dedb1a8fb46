// What the game does for its player beyond the rules: numbered deals (a game replayed by its
// number), the game in progress kept on the disk after every change (--resume goes on with it),
// statistics, and what the programs' main is told of them. Nothing here changes what the game
// draws or how its keys and clicks act for a player who does not ask for it.
#pragma once

#include "game/game.h"
#include "nat/host/host.h"

#include <string>
#include <vector>

namespace game::player {

// ---- what main sets before the run ----

// The deal the next game plays, as --deal=N asks: 0 for the one the generator's state gives
// (the clock's, as always). Taken by the first deal only: a new game with D, or the game after
// a win, gets a fresh number.
extern word wanted;
extern bool resume;         // --resume: the first game goes on with the saved one
extern std::string folder;  // where the player's files are kept; "" keeps none
extern const char* command;  // the program as the player types it, for the lines that say how
// Told of every deal's number as it is dealt, for the window's title; nullptr: nobody asks.
extern void (*dealtold)(word number);

// $XDG_STATE_HOME/quorvane, else $HOME/.local/state/quorvane, else "" (nowhere to keep them).
std::string statefolder(const char* xdgstate, const char* home);

// ---- the game in progress ----

extern word number;  // the number of the game in progress (0 before the first deal)

void begin();         // the run's first start: the folder, the saved game, and what is wrong
bool resumed();       // instead of the deal: the saved game laid out and drawn, when asked for
void startdeal();     // right before the deal: the deal asked for seeded, its number noted
void started();       // the clock started: the resumed clock put back; the game saved
void moved();         // after every completed move: counted once, saved
void undone();        // after an undo: saved
void abandoned();     // a new game asked for: a game that counted is lost
void leaving();       // the exit asked for: saved once more, with the clock as it stands
void won();           // all cards home: counted won, saved as finished

// What the program's main writes once the run has ended and the console is given back: lines
// about files that were set aside or could not be written, then how the game on the board
// counted, its number with the command that plays it again, and how to resume it.
std::string endlines();

// ---- keyboard play ----

extern bool keyboard;  // --keyboard: a game without a mouse is played, not refused
// A key the rules leave without meaning: true when it leads the pointer or clicks.
bool key(word k);
// The pointer's poll, as trackmouse read it from the mouse: a pointer the keys lead stays
// where they put it until the mouse moves, and a key's click shows as the left button.
void steer(word& x, word& y, word& buttons);

// ---- statistics ----

struct stats {
    word played = 0, won = 0;
    word best = -1;      // seconds of the fastest win; -1 before one
    word wontime = 0;    // seconds of every win added up, for the average
    word streak = 0, longest = 0;
    struct last {
        word deal;
        char how;  // 'w' won, 'l' lost, 'p' in play
    };
    std::vector<last> recent;  // the latest first, at most 10
};
// The statistics file's bytes as stats; "" or what is wrong with them.
std::string readstats(const std::string& bytes, stats& s);
std::string writestats(const stats& s);
// --stats: the table, read through the host from the folder (a line saying there are none yet
// when there is no file).
std::string statstable(nat::host& h, const std::string& folder);

}  // namespace game::player
