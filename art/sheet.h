// The sprite sheet the game reads at its first start: 54 card cells, six button pictures and the
// column tile on one 16-colour picture, and the 16 colours themselves.
#pragma once

#include "art/raster.h"

#include <array>
#include <cstdint>
#include <vector>

namespace art {

// Palette entries by what they paint. Four of them are fixed by the game itself: felt (0) is
// the board, the cleared screen and the transparent value; black (3) the pointer outline and
// the line under the status row; cream (7) the status text; white (15) the pointer fill.
enum ink : std::uint8_t {
    felt = 0,
    feltdark = 1,   // the empty place's inner line and its faint suits
    feltlight = 2,  // the empty place's outer line
    black = 3,
    red = 4,
    blue = 5,
    green = 6,
    cream = 7,
    grey = 8,
    silver = 9,
    gold = 10,
    wine = 11,  // the card back
    slate = 12,
    skin = 13,
    brown = 14,
    white = 15,
};

struct rgb {
    std::uint8_t r, g, b;
};

// suits4: every suit its own colour (spades black, hearts red, diamonds blue, clubs green),
// the default, since the rules go by suit; classic: black spades and clubs, red hearts and
// diamonds.
enum class look { suits4, classic };

constexpr int sheetwidth = 768;   // half of it in bytes is a multiple of 4: no row padding
constexpr int sheetheight = 576;
constexpr int cardw = 71, cardh = 96;
constexpr int buttonw = 63, buttonh = 23;
constexpr int tilew = 80, tileh = 112;
constexpr int cardcount = 54;  // 0 the empty place, 1..52 the faces, 53 the back
constexpr int backcell = 53;

struct sheet {
    std::array<rgb, 16> palette;
    picture pic;
};

rect cardcell(int k);    // k = 0..53
rect buttoncell(int k);  // k = 0..5: 2b at rest, 2b + 1 pressed
rect tilecell();

sheet makesheet(look l);

// The file's bytes: a 4-bit uncompressed Windows bitmap with a 40-byte information header and
// 16 colour-table entries, the pixels at byte 118, bottom row first.
std::vector<std::uint8_t> encodebmp(const sheet& s);

}  // namespace art
