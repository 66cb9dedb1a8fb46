// The console game's hosts, stacked in one place for the program and its tests alike:
//
//   safepoint   the runtime's host: between its requests the session does what its signal
//               handlers left to do (nat/host/linux/console.h)
//   kmshost     the picture on a KMS card at a real mode, else every request passed on
//               (nat/host/kms/kms.h)
//   shadowed    the requested mode kept in a frame of its own when the device did not take it,
//               or always with display shadow; left out with display fbdev
//               (nat/host/shadow/shadow.h)
//   console     the session: notes what the game makes of the VT's display, and gives back
//               what it borrowed (nat/host/linux/console.h)
//   platform    the real system calls (nat/host/linux/linux.h), or the simulated machine
//
// Each is a relay: it answers the requests that are its own and passes the rest on. Built in
// this order: the session saves the console; the watcher, when asked for, forks (so that only
// the game's process ever opens a card); the session takes the console; the card that drives a
// monitor is picked; the shadow's and the KMS display's release, acquire and restore actions
// join the session's VT switches, stops and every way out.
#pragma once

#include "nat/host/kms/kms.h"
#include "nat/host/linux/console.h"
#include "nat/host/shadow/shadow.h"

#include <vector>

namespace nat {

class consolestack {
public:
    // cards: the KMS cards to look at, in order (none: no card is tried); watched: the
    // program's own start, with the watcher process.
    consolestack(host& platform, display want, const std::vector<kmsdev*>& cards, bool watched);
    consolestack(const consolestack&) = delete;
    consolestack& operator=(const consolestack&) = delete;

    host& top() { return front; }

    console session;
    shadowed shadow;
    kmshost kms;
    safepoint front;
};

}  // namespace nat
