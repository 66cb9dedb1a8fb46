// What must hold of the runtime's state record between any two steps of a program: every
// index inside the array it indexes, every count inside its limit, every pointer inside the
// buffer it points into. The record is one global object, so an index one past its array
// lands on the next field and no sanitizer sees it; these checks do.
#pragma once

namespace fuzz {

// The first broken rule, as a sentence naming the fields; nullptr when all hold.
const char* dsfault();

// Ends the process with the broken rule and where it was seen (libFuzzer keeps the input).
void checkds(const char* where);

// The same for the game's layout, which lives on the runtime heap: every card once, columns
// without gaps, the homes and the count of cards left in step with each other. Only while the
// game waits for the player; the deal and a move in progress break it on purpose.
const char* layoutfault();
void checklayout(const char* where);

[[noreturn]] void fail(const char* where, const char* what);

}  // namespace fuzz
