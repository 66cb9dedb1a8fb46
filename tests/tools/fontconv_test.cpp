// The font converter on small hand-made PSF1 files: what it accepts, how it finds a code page
// 437 glyph through the Unicode table, and how it mends a glyph one size lacks.
#include "tools/fontconv/psf.h"

#include <gtest/gtest.h>

namespace {

using bytes = std::vector<std::uint8_t>;

// A PSF1 file with `count` glyphs of `height` rows; glyph g is filled with the byte g + 1 so
// that a chosen glyph shows where it came from; table[g] lists glyph g's entries as written.
bytes makepsf(int height, int count, const std::vector<std::vector<std::uint16_t>>& table, bool hastable = true) {
    std::uint8_t mode = (count == 512 ? 0x01 : 0) | (hastable ? 0x02 : 0);
    bytes f{0x36, 0x04, mode, static_cast<std::uint8_t>(height)};
    for (int g = 0; g < count; g++) f.insert(f.end(), height, static_cast<std::uint8_t>(g + 1));
    if (!hastable) return f;
    for (int g = 0; g < count; g++) {
        if (g < static_cast<int>(table.size()))
            for (auto u : table[g]) f.insert(f.end(), {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8)});
        f.insert(f.end(), {0xFF, 0xFF});
    }
    return f;
}

TEST(fontconv, refuses_what_it_cannot_map) {
    bytes good = makepsf(8, 256, {});
    bytes badmagic = good;
    badmagic[1] = 0x05;
    bytes shortglyphs(good.begin(), good.begin() + 100);
    bytes shorttable(good.begin(), good.end() - 3);
    struct {
        const char* name;
        bytes file;
        const char* why;
    } cases[] = {
        {"bad magic", badmagic, "magic"},
        {"no unicode table", makepsf(8, 256, {}, false), "no Unicode table"},
        {"cut in the glyphs", shortglyphs, "inside the glyphs"},
        {"cut in the table", shorttable, "table ends early"},
        {"empty", {}, "magic"},
    };
    for (auto& c : cases) {
        fontconv::psf p;
        std::string why;
        EXPECT_FALSE(fontconv::parsepsf(c.file, p, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
    }
}

TEST(fontconv, picks_glyphs_through_the_unicode_table) {
    // Glyph 300 (of 512) shows the full block U+2588 and 'A'; a sequence after 0xFFFE names
    // U+00C4 as a combination only, which must not count as the glyph for code 142.
    std::vector<std::vector<std::uint16_t>> table(512);
    table[300] = {0x2588, 0x0041};
    table[7] = {0x0020, 0xFFFE, 0x0041, 0x0308};
    table[9] = {0x00C4};
    table[8] = {0x0041};  // a second claim on 'A': the first glyph listed wins
    table[255] = {0x0043};  // glyph 255 is filled with 0: an empty glyph is no glyph for 'C'
    // Glyph 20 is the single vertical and only stands in for the double one (code 186), which
    // the converter must then draw; glyph 21 lists the pilcrow second, after a code point code
    // page 437 does not have, so it is the pilcrow's own.
    table[20] = {0x2502, 0x2551};
    table[21] = {0x0410, 0x00B6};
    fontconv::psf p;
    std::string why;
    ASSERT_TRUE(fontconv::parsepsf(makepsf(14, 512, table), p, why)) << why;
    EXPECT_EQ(p.count, 512);
    fontconv::font f = fontconv::pick(p);
    struct {
        int code;
        bool have;
        int fill;  // glyph number + 1 it was copied from (kept to a byte)
    } cases[] = {{'A', true, 9}, {219, true, 301}, {32, true, 8}, {142, true, 10}, {'B', false, 0}, {'C', false, 0},
                 {179, true, 21}, {186, false, 0}, {20, true, 22}};
    for (auto& c : cases) {
        EXPECT_EQ(f.have[c.code], c.have) << c.code;
        if (c.have) {
            EXPECT_EQ(f.bits[c.code * 14 + 5], static_cast<std::uint8_t>(c.fill)) << c.code;
        }
    }
}

// Glyph rows that reach the cell's edge are stretched; others keep their shape and are cut or
// padded at the edges; shrinking keeps every stroke.
TEST(fontconv, resizes_without_losing_strokes) {
    const std::uint8_t line14[14] = {0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t top14[14] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0};
    const std::uint8_t thin16[16] = {0, 0, 0, 0, 0, 0x18, 0, 0, 0, 0x18, 0, 0, 0, 0, 0, 0};
    auto rows = fontconv::resize(line14, 14, 16);
    EXPECT_EQ(rows, (bytes{0, 0, 0, 0, 0, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    rows = fontconv::resize(top14, 14, 16);
    EXPECT_EQ(rows, (bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
    rows = fontconv::resize(thin16, 16, 8);
    EXPECT_EQ(rows, (bytes{0, 0, 0x18, 0, 0x18, 0, 0, 0}));
}

TEST(fontconv, mends_every_hole) {
    // The 8-row font has only 'A'; the 16-row font has 'A' and 'B'; nobody has U+25BA (code 16).
    std::vector<std::vector<std::uint16_t>> small(256), large(256);
    small[1] = {0x0041};
    large[1] = {0x0041};
    large[2] = {0x0042};
    fontconv::psf a, b;
    std::string why;
    ASSERT_TRUE(fontconv::parsepsf(makepsf(8, 256, small), a, why));
    ASSERT_TRUE(fontconv::parsepsf(makepsf(16, 256, large), b, why));
    std::vector<fontconv::font> sizes{fontconv::pick(a), fontconv::pick(b)};
    fontconv::mend(sizes);
    const fontconv::font& f8 = sizes[0];
    EXPECT_TRUE(f8.have['B']);
    EXPECT_EQ(f8.bits['B' * 8 + 3], 3) << "B comes from the 16-row font";
    EXPECT_EQ(f8.bits['A' * 8 + 3], 2) << "A stays the font's own";
    for (const auto& f : sizes) {
        for (int r = 0; r < f.height; r++) {
            for (int c : {0, 32, 255}) EXPECT_EQ(f.bits[c * f.height + r], 0) << c;
            EXPECT_EQ(f.bits[219 * f.height + r], 0xFF);
        }
        int ink = 0;
        for (int r = 0; r < f.height; r++) ink += f.bits[16 * f.height + r] != 0;
        EXPECT_GT(ink, 0) << "code 16 drawn at height " << f.height;
    }
}

TEST(fontconv, draws_double_box_lines_across_the_fonts_own_crossing) {
    // Code 205 (double horizontal) and 186 (double vertical) at height 16, crossing at row 7.
    std::uint8_t g[16];
    ASSERT_TRUE(fontconv::draw(205, 16, 7, g));
    for (int r = 0; r < 16; r++) EXPECT_EQ(g[r], r == 6 || r == 8 ? 0xFF : 0) << r;
    ASSERT_TRUE(fontconv::draw(186, 16, 7, g));
    for (int r = 0; r < 16; r++) EXPECT_EQ(g[r], 0x36) << r;
    EXPECT_FALSE(fontconv::draw('A', 16, 7, g));
}

TEST(fontconv, writes_one_array_per_font) {
    fontconv::font f{8, bytes(256 * 8, 0), std::vector<bool>(256, true)};
    f.bits[65 * 8] = 0xAB;
    std::string s = fontconv::emit({f}, {"font8"});
    EXPECT_NE(s.find("const byte font8[256 * 8] = {"), std::string::npos);
    EXPECT_NE(s.find("0xAB"), std::string::npos);
    EXPECT_NE(s.find("namespace nat"), std::string::npos);
}

}  // namespace
