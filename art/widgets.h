#pragma once

#include "art/raster.h"
#include "art/sheet.h"

namespace art {

picture button(int b, bool pressed);  // b: 0 undo, 1 new game, 2 exit
picture tile();

}  // namespace art
