// The sprite-sheet reader: a 4-bit uncompressed bitmap with a 40-byte information header and
// 16 colours, drawn onto the screen at (0, 0) with its colours in palette entries 0 to 15.
#include "game/game.h"

namespace game {

using namespace nat;

namespace {

constexpr word sheetdev = 3;
constexpr word endmark = 26;

// The file device answers 26 for ever once the file is used up, but 26 is also an ordinary
// pixel byte: only the device can tell which one it gave.
bool atend(word b) { return b == endmark && fileended(); }

word next() { return intr7(sheetdev); }

void skip(word n) {
    while (n-- > 0) next();
}

word pair() {
    word lo = next();
    word hi = next();
    return lo + 256 * hi;
}

void loadpalette() {
    for (word i = 0; i < 16; i++) {
        word blue = next(), green = next(), red = next();
        next();
        intr90(i, red, green, blue);
    }
}

// Rows come bottom row first. Points beyond the drawable area are dropped by the plot, so the
// rows of a sheet taller than the area are read through until the first one that shows. A
// truncated sheet stops at its end with what it has drawn.
void loadpixels(word width, word height) {
    for (word y = height - 1; y >= 0; y--) {
        for (word x = 0; x <= width - 1; x += 2) {
            word b = next();
            if (atend(b)) return;
            intr41(x, y, b >> 4);
            intr41(x + 1, y, b & 15);
        }
    }
}

}  // namespace

void opensheet(apptext name) {
    word handle = intr29(name, 0);
    intr24(handle, 'I');
    intr13(sheetdev);
}

void loadsheet() {
    skip(18);
    word width = pair();
    skip(2);
    word height = pair();
    skip(30);
    loadpalette();
    loadpixels(width, height);
}

}  // namespace game
