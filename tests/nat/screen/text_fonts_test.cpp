// The three built-in fonts as the runtime sees them: every code page 437 code has a glyph in
// every size, the blanks are blank, and the block elements fill the exact parts of the cell
// (several of them are mended from a sibling size in the 8x16 font, so they show whether a
// borrowed glyph was fitted to its cell).
#include "nat/internal.h"

#include <gtest/gtest.h>

#include <algorithm>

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

// A font that lacks a picture shows a look-alike under its code point (single box lines for
// double ones, arrows for triangles, beta for alpha): two codes with one picture.
TEST(text_fonts, no_two_codes_share_a_picture) {
    for (const auto& s : sizes) {
        for (int a = 1; a < 255; a++) {
            for (int b = a + 1; b < 255; b++) {
                if (blankcode(a) || blankcode(b)) continue;
                bool same = std::equal(s.glyphs + a * s.height, s.glyphs + (a + 1) * s.height, s.glyphs + b * s.height);
                EXPECT_FALSE(same) << "codes " << a << " and " << b << " at height " << s.height;
            }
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
    // The vertical and the double vertical run from the top row to the bottom row; the
    // horizontal is one full row, the double horizontal two.
    for (const auto& s : sizes) {
        const byte* v = s.glyphs + 179 * s.height;
        const byte* vv = s.glyphs + 186 * s.height;
        for (int r = 0; r < s.height; r++) {
            EXPECT_EQ(v[r], v[0]) << "row " << r << " at height " << s.height;
            EXPECT_EQ(vv[r], vv[0]) << "row " << r << " at height " << s.height;
        }
        EXPECT_NE(v[0], 0);
        const byte* h = s.glyphs + 196 * s.height;
        const byte* hh = s.glyphs + 205 * s.height;
        int full = 0, doubled = 0;
        for (int r = 0; r < s.height; r++) {
            full += h[r] == 0xFF;
            doubled += hh[r] == 0xFF;
        }
        EXPECT_EQ(full, 1) << "at height " << s.height;
        EXPECT_EQ(doubled, 2) << "at height " << s.height;
        EXPECT_EQ(h[0], 0);
        EXPECT_NE(v[0], vv[0]) << "single and double verticals differ at height " << s.height;
    }
}

}  // namespace
