#include "nat/host/window/conout.h"

namespace nat {

bool escfilter::pass(std::uint8_t c) {
    switch (state) {
    case escape:
        state = c == '[' ? csi : text;  // ESC and one more byte, or ESC [ and a control sequence
        return false;
    case csi:
        // parameters and intermediates run up to a final byte from '@' to '~'; the console's
        // own "ESC [ 9 ; 0 ]" ends the same way
        if (c >= 0x40 && c <= 0x7E) state = text;
        return false;
    case text:
        break;
    }
    if (c == 0x1B) {
        state = escape;
        return false;
    }
    return true;
}

}  // namespace nat
