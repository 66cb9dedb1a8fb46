// Memory whose addresses fit in a 32-bit word, for the areas the application addresses
// through words (the heap arena, frame memory).
#pragma once

#include <cstddef>

namespace nat {

// An anonymous, zeroed, read/write mapping of len bytes below 4 GiB; nullptr when none could
// be had.
void* lowmap(std::size_t len);

// True when every byte of [p, p + len) has an address below 4 GiB.
bool below4g(const void* p, std::size_t len);

}  // namespace nat
