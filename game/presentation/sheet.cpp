// The sprite-sheet reader: a 4-bit uncompressed bitmap with a 40-byte information header and
// 16 colours, drawn onto the screen at (0, 0) with its colours in palette entries 0 to 15.
#include "game/game.h"

#include <string>

namespace game {

using namespace nat;

namespace {

constexpr word sheetdev = 3;
constexpr word endmark = 26;
constexpr word pixelstart = 118;  // header and colour table come first

apptext sheetname = nullptr;  // the file opensheet opened, for the message of a short one

word next() { return intr7(sheetdev); }

// The file device answers 26 for ever once the file is used up, but 26 is also an ordinary
// pixel byte: only the device can tell which one it gave.
bool atend(word b) { return b == endmark && fileended(); }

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

// A sheet that ends early would start the game with cards half drawn, so the start stops
// here: the console gets its mode back, and the line is written once the runtime has given
// back the terminal too.
[[noreturn]] void shortsheet(const std::string& what) {
    std::string line;
    for (apptext p = sheetname; p; p++) {
        line += static_cast<char>(*p & 0x7F);
        if (*p & 0x80) break;
    }
    line += what;
    intr45(3);
    giveup(line.c_str());
}

void plotpair(word x, word y, word b) {
    intr41(x, y, b >> 4);
    intr41(x + 1, y, b & 15);
}

// Rows come bottom row first. Points beyond the drawable area are dropped by the plot, so the
// rows of a sheet taller than the area are read through until the first one that shows.
// Whatever of a row the buffer already holds is read as a run of reads: those bytes are the
// file's, so none of them is the end, and the device's record is written once at the run's
// end instead of at every byte.
void loadpixels(word width, word height) {
    for (word y = height - 1; y >= 0; y--) {
        word x = 0;
        while (x <= width - 1) {
            word b = next();
            if (atend(b))
                shortsheet(" holds " + std::to_string(height - 1 - y) + " of the " + std::to_string(height) +
                           " rows its header asks for");
            plotpair(x, y, b);
            x += 2;
            filerun((width - x + 1) / 2);  // the bytes of the row still to come
            while (filewaiting()) {
                plotpair(x, y, next());
                x += 2;
            }
        }
    }
    filerunend();
}

}  // namespace

void opensheet(apptext name) {
    sheetname = name;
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
    if (fileended())
        shortsheet(" ends inside its header: a sheet's pixel rows begin at byte " + std::to_string(pixelstart));
    loadpixels(width, height);
}

}  // namespace game
