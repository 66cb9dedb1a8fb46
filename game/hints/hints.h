// What the solver gives the player, on the message line and off the game's loop: H shows a
// hint, --tell-lost says once when a move has left a game that cannot be won, --winnable deals
// only deals the solver wins. The solver runs on a worker thread with its own copy of the
// layout; the loop polls for its answer in every round of its waits, so the pointer and the
// clock never wait for it.
#pragma once

#include "game/game.h"
#include "game/solver/solver.h"

#include <cstdint>

namespace game::hints {

// Set by main from the command line before the run.
extern bool telllost;  // --tell-lost
extern bool winnable;  // --winnable

// A key the rules leave without meaning: H, h and Alt+H ask for a hint. True when taken.
bool key(word k);
// One round of a wait: an answer that has come is shown; while one is awaited a round that is
// not a pause's (ticking, paced already) paces itself with a short delay instead of the
// runtime's long idle wait, so the answer is shown soon.
void round(bool ticking = false);
// Before each deal, with --winnable: seeds a deal the solver proves winnable, unless the
// player asked for a number.
void pickdeal();

// How long a hint waits for the solver before it shows a legal move instead, and the delay of
// a round while an answer is awaited, in microseconds; tests change them.
extern std::uint32_t patience;
extern std::uint32_t pace;
// For tests: holds the worker's answers back while on; whether it is still searching; forgets
// every line and verdict learnt so far.
void holdworker(bool on);
bool workerbusy();
void forget();
bool awaiting();  // the loop awaits an answer
// The game's columns and home stacks as the solver takes a layout.
solver::layout snapshot();

}  // namespace game::hints
