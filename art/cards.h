// The pictures of the card cells, each made as a 71 x 96 picture of its own.
#pragma once

#include "art/raster.h"
#include "art/sheet.h"

namespace art {

std::uint8_t suitink(int suit, look l);

picture face(int card, look l);  // card 1..52
picture back();
picture outline();  // the empty place

// The double-ended picture of a jack, queen or king, inside the frame box b of a face.
void court(picture& p, rect b, int suit, int rank, std::uint8_t ink);

}  // namespace art
