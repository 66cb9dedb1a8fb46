// The four suit symbols as shapes, for pips of any size.
#pragma once

#include "art/raster.h"

namespace art {

enum suit { spades = 0, hearts = 1, diamonds = 2, clubs = 3 };

// Whether the point (u, v) of the unit box (-1..1 across and down) lies inside the suit's
// symbol.
bool insuit(int s, double u, double v);

// The symbol filling box b; turned = upside down, as pips below a card's middle are.
void pip(picture& p, int s, rect b, std::uint8_t c, bool turned = false);

}  // namespace art
