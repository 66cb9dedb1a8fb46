// Memory whose addresses fit in a 32-bit word, for the areas the application addresses
// through words (the heap arena, frame memory).
#pragma once

#include <cstddef>

namespace nat {

// An anonymous, zeroed, read/write mapping of len bytes below 4 GiB; nullptr when none could
// be had.
void* lowmap(std::size_t len);
// Gives back a mapping lowmap handed out, of the same length.
void lowunmap(void* p, std::size_t len);

// Tests only: from now on every such mapping reaches above 2 GiB (the first one that can
// straddles the line), so that the words that hold its addresses are negative, as they often
// are on a 32-bit ARM kernel.
void lowmaphigh(bool on);

// True when every byte of [p, p + len), and its end, has an address below 4 GiB.
bool below4g(const void* p, std::size_t len);

}  // namespace nat
