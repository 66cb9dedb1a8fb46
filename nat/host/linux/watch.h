// The watcher. What no handler sees (SIGKILL, the out-of-memory killer) the process the shell
// started still outlives: it keeps the saved console state, runs the game as its child, passes
// the terminating signals on to it, gives the console back once the child has ended, however
// it ended, and then ends the same way, so that the shell reports the real cause. A restorer
// that were the game's child would race the shell's line editor for the terminal, and lose.
// No process of the game leaves the shell's session (setsid): an ordinary user's console
// requests need the VT to be the caller's controlling terminal. Every platform request goes
// through the host, so that the simulated machine plays both processes in tests.
#pragma once

#include "nat/host/linux/console.h"

namespace nat {

// What a wait status asks of the watcher.
struct ending {
    enum kind { exited, signalled, stopped, continued } how;
    int value;          // the exit status, or the signal
    bool core = false;  // signalled, and a core was written
};
ending endof(int status);

// Returns in the child, which runs the game; the watcher does not return. Without a terminal
// on standard input, or when no child can be made, it returns at once in the one process.
// platform is the host under the session, where the processes are made and signalled.
void watch(console& session, host& platform);

}  // namespace nat
