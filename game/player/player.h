// What the game does for its player beyond the rules: numbered deals (a game replayed by its
// number), and what the programs' main is told of them. Nothing here changes what the game
// draws or how its keys and clicks act for a player who does not ask for it.
#pragma once

#include "game/game.h"

#include <string>

namespace game::player {

// ---- numbered deals ----

// The deal the next game plays, as --deal=N asks: 0 for the one the generator's state gives
// (the clock's, as always). Taken by the first deal only: a new game with D, or the game after
// a win, gets a fresh number.
extern word wanted;
// The number of the game in progress (0 before the first deal).
extern word number;
// Told of every deal's number as it is dealt, for the window's title; nullptr: nobody asks.
extern void (*dealtold)(word number);

// The program as the player types it, for the line that tells how to play a deal again.
extern const char* command;

// Called by playgame right before the deal: seeds the deal that was asked for and notes the
// number of the one about to be dealt.
void startdeal();

// What the program's main writes once the run has ended and the console is given back: the
// number of the deal that was on the board and the command that plays it again. "" before any
// deal; else whole lines.
std::string endlines();

}  // namespace game::player
