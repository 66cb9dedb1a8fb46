#include "tools/fontconv/psf.h"

#include <algorithm>

namespace fontconv {

namespace {

// Pictures at 8x8, bit 7 leftmost, resized to each height. The console fonts draw U+25BA and
// U+25C4 nowhere, and show U+25B2 and U+25BC only as the arrows of codes 24 and 25.
struct picture {
    int code;
    std::uint8_t rows[8];
};
const picture pictures[] = {
    {16, {0x80, 0xE0, 0xF8, 0xFE, 0xF8, 0xE0, 0x80, 0x00}},  // right-pointing pointer
    {17, {0x02, 0x0E, 0x3E, 0xFE, 0x3E, 0x0E, 0x02, 0x00}},  // left-pointing pointer
    {30, {0x18, 0x18, 0x3C, 0x3C, 0x7E, 0x7E, 0xFF, 0x00}},  // up-pointing triangle
    {31, {0xFF, 0x7E, 0x7E, 0x3C, 0x3C, 0x18, 0x18, 0x00}},  // down-pointing triangle
};

// The box pieces with a double line, which the console fonts show only as their single-line
// look-alikes. Each is five row patterns: the rows above the crossing, the three rows of the
// crossing (the double horizontal's upper line, the single horizontal's row, the lower
// line), and the rows below. Lines sit where the fonts' own single pieces put theirs: the
// single vertical in columns 3-4, the doubles in 2-3 and 5-6.
struct piece {
    int code;
    std::uint8_t up, upper, middle, lower, down;
};
const piece pieces[] = {
    {181, 0x18, 0xF8, 0x18, 0xF8, 0x18},  // single vertical, double left
    {182, 0x36, 0x36, 0xF6, 0x36, 0x36},  // double vertical, single left
    {183, 0x00, 0x00, 0xFE, 0x36, 0x36},  // double down, single left
    {184, 0x00, 0xF8, 0x18, 0xF8, 0x18},  // single down, double left
    {185, 0x36, 0xF6, 0x06, 0xF6, 0x36},  // double vertical and left
    {186, 0x36, 0x36, 0x36, 0x36, 0x36},  // double vertical
    {187, 0x00, 0xFE, 0x06, 0xF6, 0x36},  // double down and left
    {188, 0x36, 0xF6, 0x06, 0xFE, 0x00},  // double up and left
    {189, 0x36, 0x36, 0xFE, 0x00, 0x00},  // double up, single left
    {190, 0x18, 0xF8, 0x18, 0xF8, 0x00},  // single up, double left
    {198, 0x18, 0x1F, 0x18, 0x1F, 0x18},  // single vertical, double right
    {199, 0x36, 0x36, 0x37, 0x36, 0x36},  // double vertical, single right
    {200, 0x36, 0x37, 0x30, 0x3F, 0x00},  // double up and right
    {201, 0x00, 0x3F, 0x30, 0x37, 0x36},  // double down and right
    {202, 0x36, 0xF7, 0x00, 0xFF, 0x00},  // double up and horizontal
    {203, 0x00, 0xFF, 0x00, 0xF7, 0x36},  // double down and horizontal
    {204, 0x36, 0x37, 0x30, 0x37, 0x36},  // double vertical and right
    {205, 0x00, 0xFF, 0x00, 0xFF, 0x00},  // double horizontal
    {206, 0x36, 0xF7, 0x00, 0xF7, 0x36},  // double vertical and horizontal
    {207, 0x18, 0xFF, 0x00, 0xFF, 0x00},  // single up, double horizontal
    {208, 0x36, 0x36, 0xFF, 0x00, 0x00},  // double up, single horizontal
    {209, 0x00, 0xFF, 0x00, 0xFF, 0x18},  // single down, double horizontal
    {210, 0x00, 0x00, 0xFF, 0x36, 0x36},  // double down, single horizontal
    {211, 0x36, 0x36, 0x3F, 0x00, 0x00},  // double up, single right
    {212, 0x18, 0x1F, 0x18, 0x1F, 0x00},  // single up, double right
    {213, 0x00, 0x1F, 0x18, 0x1F, 0x18},  // single down, double right
    {214, 0x00, 0x00, 0x3F, 0x36, 0x36},  // double down, single right
    {215, 0x36, 0x36, 0xFF, 0x36, 0x36},  // double vertical, single horizontal
    {216, 0x18, 0xFF, 0x18, 0xFF, 0x18},  // single vertical, double horizontal
};

}  // namespace

bool draw(int code, int height, int midrow, std::uint8_t* out) {
    for (const auto& p : pictures) {
        if (p.code != code) continue;
        auto rows = resize(p.rows, 8, height);
        std::copy(rows.begin(), rows.end(), out);
        return true;
    }
    for (const auto& p : pieces) {
        if (p.code != code) continue;
        for (int r = 0; r < height; r++)
            out[r] = r < midrow - 1 ? p.up : r == midrow - 1 ? p.upper : r == midrow ? p.middle : r == midrow + 1 ? p.lower : p.down;
        return true;
    }
    return false;
}

}  // namespace fontconv
