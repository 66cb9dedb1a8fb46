// A device that is there but refused the user: the console game says so once, after the
// console is given back, on top of the runtime's own messages (which stay as they are).
#pragma once

#include "nat/host/linux/linux.h"

#include <string>

namespace nat {

// One line naming each device whose open failed for any reason but its absence, with the
// system's error text, and for a permission refusal the group to join; empty when none did.
// With the picture shown on a KMS card the framebuffer was not needed, and is not named.
std::string refusals(const linuxhost& h, bool oncard = false);

// Writes that line, if any, to standard error.
void tellrefusals(const linuxhost& h, bool oncard = false);

}  // namespace nat
