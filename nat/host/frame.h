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

// Device memory that a picture is written into, in the device's own pixel format.
struct framedest {
    std::uint8_t* mem;       // the device's first visible pixel
    unsigned width, height;  // visible size
    unsigned bits;           // 8 (indices, shown through the same colour map), 16 (RGB565), 32 (XRGB)
    unsigned linelength;     // bytes per line
};

// True when a frame of from bits per pixel can be shown on a device of to bits: an indexed
// device has no colours of its own to turn a true-colour frame into.
bool convertible(unsigned from, unsigned to);

// Writes the visible page of f into d: centred on an axis where d is larger, its top-left part
// where d is smaller; false, writing nothing, when the formats are not convertible. With rows
// (one entry for each visible row of f), only the rows whose entry is non-zero are written.
bool convert(const frameview& f, const framedest& d, const std::uint8_t* rows = nullptr);

// Writes pixels (width x height, 0xAARRGGBB) as an RGB PNG; false when it failed.
bool writepng(const char* path, const std::uint32_t* pixels, unsigned width, unsigned height);

}  // namespace nat
