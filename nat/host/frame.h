// Turning frame memory into device pixels: the one place that the window, the PNG writer and
// a shadow frame share.
#pragma once

#include <cstdint>
#include <vector>

namespace nat {

struct frameview {
    const std::uint8_t* mem;   // frame memory from its first byte
    unsigned width, height;    // visible size
    unsigned bits;             // 8, 16 or 32 bits per pixel
    unsigned linelength;       // bytes per line in memory
    unsigned yoffset;          // first visible line (the pan offset)
    const std::uint16_t* red;  // 256-entry colour map, 16-bit components; used at 8 bits
    const std::uint16_t* green;
    const std::uint16_t* blue;
};

// The visible page as 0xAARRGGBB words, row by row (alpha always 0xFF).
void toargb(const frameview& f, std::uint32_t* out);

// Writes pixels (width x height, 0xAARRGGBB) as an RGB PNG; false when it failed.
bool writepng(const char* path, const std::uint32_t* pixels, unsigned width, unsigned height);

}  // namespace nat
