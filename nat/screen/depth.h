// How a depth code stores a pixel: shared by the drawing routines and the mode switch, which
// must know how much memory drawing will address.
#pragma once

#include "nat/nat.h"

#include <cstdint>

namespace nat {

// The five ways a pixel is stored. A console may report any bits per pixel at start-up; such
// codes are drawn like the nearest of the five: 1-7 as 0, 9-23 as 16, above 24 as 32.
enum class depthkind { xor8, index8, rgb565, rgb32, blend32 };

inline depthkind kindof(word depth) {
    uword d = static_cast<uword>(depth);
    if (d < 8) return depthkind::xor8;
    if (d == 8) return depthkind::index8;
    if (d < 24) return depthkind::rgb565;
    if (d == 24) return depthkind::rgb32;
    return depthkind::blend32;
}

// Bytes one pixel takes in frame memory.
inline unsigned pixbytes(word depth) {
    depthkind k = kindof(depth);
    return k == depthkind::xor8 || k == depthkind::index8 ? 1 : k == depthkind::rgb565 ? 2 : 4;
}

// Bits a pixel takes for the clear, which sorts depth codes by a signed comparison with 16.
inline unsigned clearbits(word depth) { return depth > 16 ? 32 : depth < 16 ? 8 : 16; }

// Bytes the clear zeroes in each row: whole 32-byte blocks of the row, counted so that no
// width wraps.
inline std::uint64_t clearrow(word width, word depth) {
    return std::uint64_t(static_cast<uword>(width)) * clearbits(depth) / 8 / 32 * 32;
}

}  // namespace nat
