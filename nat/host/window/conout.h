// The runtime writes console escape sequences (blanking, clearing, cursor moves, cursor
// visibility) for the Linux console. The window's player reads the terminal the game was
// started from, which must stay as it was, so those are dropped and only text goes through.
#pragma once

#include <cstdint>

namespace nat {

class escfilter {
public:
    // True when byte c is text for the terminal, false when it belongs to an escape sequence.
    bool pass(std::uint8_t c);

private:
    enum { text, escape, csi } state = text;
};

}  // namespace nat
