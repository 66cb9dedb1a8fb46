// The three built-in fonts as the runtime sees them: every code page 437 code has a glyph in
// every size, the blanks are blank, and the block elements fill the exact parts of the cell
// (several of them are mended from a sibling size in the 8x16 font, so they show whether a
// borrowed glyph was fitted to its cell).
#include "nat/internal.h"

#include <gtest/gtest.h>

namespace {

using nat::byte;

struct size {
    const byte* glyphs;
    int height;
};
const size sizes[] = {{nat::font8, 8}, {nat::font14, 14}, {nat::font16, 16}};

bool blankcode(int c) { return c == 0 || c == 32 || c == 255; }

TEST(text_fonts, blanks_are_blank_and_every_other_code_has_ink) {
    for (const auto& s : sizes) {
        for (int c = 0; c < 256; c++) {
            int ink = 0;
            for (int r = 0; r < s.height; r++) ink += s.glyphs[c * s.height + r] != 0;
            if (blankcode(c)) EXPECT_EQ(ink, 0) << "code " << c << " at height " << s.height;
            else EXPECT_GT(ink, 0) << "code " << c << " at height " << s.height;
        }
    }
}

TEST(text_fonts, block_elements_fill_their_part_of_the_cell) {
    // code, rows of the upper half, rows of the lower half (each row must be this byte)
    struct {
        int code;
        byte upper, lower;
    } blocks[] = {
        {219, 0xFF, 0xFF},  // full block
        {220, 0x00, 0xFF},  // lower half
        {223, 0xFF, 0x00},  // upper half
        {221, 0xF0, 0xF0},  // left half
        {222, 0x0F, 0x0F},  // right half
    };
    for (const auto& s : sizes) {
        for (const auto& b : blocks) {
            for (int r = 0; r < s.height; r++) {
                byte want = r < s.height / 2 ? b.upper : b.lower;
                EXPECT_EQ(s.glyphs[b.code * s.height + r], want) << "code " << b.code << " row " << r << " at height " << s.height;
            }
        }
    }
}

TEST(text_fonts, lines_reach_the_cell_edges) {
    // The vertical line and the double vertical line run from the top row to the bottom row;
    // the horizontal line is one full row with nothing above the top quarter.
    for (const auto& s : sizes) {
        const byte* v = s.glyphs + 179 * s.height;
        const byte* vv = s.glyphs + 186 * s.height;
        for (int r = 0; r < s.height; r++) {
            EXPECT_EQ(v[r], v[0]) << "row " << r << " at height " << s.height;
            EXPECT_EQ(vv[r], vv[0]) << "row " << r << " at height " << s.height;
        }
        EXPECT_NE(v[0], 0);
        const byte* h = s.glyphs + 196 * s.height;
        int full = 0;
        for (int r = 0; r < s.height; r++) full += h[r] == 0xFF;
        EXPECT_GE(full, 1) << "at height " << s.height;
        EXPECT_EQ(h[0], 0);
    }
}

}  // namespace
