// The command line of both programs, read before the runtime starts: the options that are the
// programs' own, and every other word, which goes on to the runtime as it always did.
#pragma once

#include "game/game.h"

#include <string>
#include <vector>

namespace game {

// What one of the programs is, for its --help and --version.
struct program {
    const char* name;   // as the user types it
    const char* where;  // where the game is shown, the second half of the sentence saying what it is
    const char* extra;  // a paragraph of its own for --help, or nullptr
};

extern const program consoleprogram;
extern const program windowprogram;

struct options {
    enum what { play, help, version, refused } action = play;
    cardset cards = game::cards;  // the sheet the first start reads
    std::string display;          // the console's way of showing the picture, when forced
    word deal = 0;                // --deal=N: the number of the first deal; 0 for the clock's
    bool resume = false;          // --resume: go on with the saved game
    bool stats = false;           // --stats: print the statistics and exit
    bool keyboard = false;        // --keyboard: play without a mouse
    bool winnable = false;        // --winnable: only deals the solver proves winnable
    bool telllost = false;        // --tell-lost: say when a move has lost the game
    std::vector<std::string> rest;  // the program name, then every word that is not ours
    std::string error;            // when refused: the one line that says why, for the first word refused
    bool wanthelp = false, wantversion = false;  // asked for anywhere on the line

    // The words for the runtime, in the form main received its own.
    int argc() const { return static_cast<int>(rest.size()); }
    std::vector<char*> argv();
};

options readoptions(int argc, char** argv, const program& p);
std::string helptext(const program& p);
std::string versiontext(const program& p);
// A word of the command line as an error line shows it: printable ASCII as it is, any other
// byte and the backslash escaped (\xff, \\).
std::string shown(const std::string& word);

// The name of the console's way of showing the picture: --display's when given, else env's
// (QUORVANE_DISPLAY, which may be null); the name is checked by whoever takes it.
const char* displayway(const options& o, const char* env);

// Writes what --help or --version shows, or the line of a refused option, and gives the
// status to exit with; -1 when the game is to be played.
int answer(const options& o, const program& p);

}  // namespace game
