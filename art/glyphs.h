// The hand-drawn bitmaps: the rank and suit of a card's corner index, and the letters of the
// button labels. They are drawn pixel by pixel because at this size no outline sampled from a
// shape stays crisp.
#pragma once

#include "art/raster.h"

namespace art {

const glyph& rankglyph(int rank);  // 1 ace .. 13 king
const glyph& suitglyph(int suit);  // 0 spades, 1 hearts, 2 diamonds, 3 clubs
const glyph& letter(char c);        // the letters of "Undo", "New" and "Exit"

// Width of a text in letters with one blank column between letters.
int textwidth(std::string_view s);
void text(picture& p, int x, int y, std::string_view s, std::uint8_t c);

}  // namespace art
