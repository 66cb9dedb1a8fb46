// What a player would notice of the sprite sheet, checked on the picture the generator paints
// and on the bytes it writes.
#include "art/sheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using art::look;
using art::rect;

std::vector<std::uint8_t> pixels(const art::picture& p, rect r) {
    std::vector<std::uint8_t> v;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) v.push_back(p.get(x, y));
    return v;
}

const char* name(look l) { return l == look::suits4 ? "four colours" : "classic"; }

class sheets : public testing::TestWithParam<look> {
protected:
    art::sheet s = art::makesheet(GetParam());
    std::uint8_t at(int cell, int x, int y) const {
        rect c = art::cardcell(cell);
        return s.pic.get(c.x + x, c.y + y);
    }
};

INSTANTIATE_TEST_SUITE_P(looks, sheets, testing::Values(look::suits4, look::classic),
                         [](const testing::TestParamInfo<look>& i) {
                             return std::string(i.param == look::suits4 ? "suits4" : "classic");
                         });

TEST_P(sheets, EveryCellDiffersFromEveryOther) {
    std::vector<std::vector<std::uint8_t>> cells;
    for (int k = 0; k < art::cardcount; ++k) cells.push_back(pixels(s.pic, art::cardcell(k)));
    for (int a = 0; a < art::cardcount; ++a)
        for (int b = a + 1; b < art::cardcount; ++b) EXPECT_NE(cells[std::size_t(a)], cells[std::size_t(b)]) << "cells " << a << " and " << b;
}

TEST_P(sheets, CardCornersLetTheBoardShowThrough) {
    for (int k = 0; k < art::cardcount; ++k)
        for (int x : {0, art::cardw - 1})
            for (int y : {0, art::cardh - 1}) EXPECT_EQ(at(k, x, y), 0) << "cell " << k << " at " << x << "," << y;
}

TEST_P(sheets, FacesCarryTheirIndexInTheTopRowsAndTurnedAtTheBottomRight) {
    for (int card = 1; card <= 52; ++card) {
        int ink = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 28; ++x) {
                std::uint8_t c = at(card, x, y);
                if (x > 1 && y > 1 && c != art::white) ++ink;  // inside the border
                // The bottom-right index is the top-left one turned half a turn.
                EXPECT_EQ(at(card, art::cardw - 1 - x, art::cardh - 1 - y), c) << "card " << card << " at " << x << "," << y;
            }
        EXPECT_GT(ink, 30) << "card " << card;
    }
}

// A column of many cards shows only the top few rows of each: the rank must tell apart there,
// and so must the suit, for the rules go by suit.
TEST_P(sheets, RankAndSuitTellApartInTheTopNineRows) {
    std::set<std::vector<std::uint8_t>> strips;
    for (int card = 1; card <= 52; ++card) strips.insert(pixels(s.pic, {art::cardcell(card).x, art::cardcell(card).y, 28, 9}));
    EXPECT_EQ(strips.size(), 52u);
}

// A column of 25 cards lies 464 div 24 = 19 pixels apart. Each card is drawn up to 4 pixels
// below its place, so the next card can start 4 pixels higher on this one than the spacing:
// at the least 15 rows of a card stay in sight (the offsets to the right only ever uncover
// more of it). That strip must hold the whole index and tell every face apart.
constexpr int crowdedstrip = 464 / (25 - 1) - 4;

TEST_P(sheets, TheIndexFitsTheStripACrowdedColumnShows) {
    std::set<std::vector<std::uint8_t>> strips;
    for (int card = 1; card <= 52; ++card) {
        SCOPED_TRACE("card " + std::to_string(card));
        // Whatever is drawn on the face and touches the strip's left half (inside the border)
        // must end inside the strip: followed pixel to pixel, across and diagonally.
        auto drawn = [&](int x, int y) { return x >= 2 && x < art::cardw - 2 && y >= 2 && y < art::cardh - 2 && at(card, x, y) != art::white; };
        std::vector<std::pair<int, int>> todo;
        std::set<std::pair<int, int>> seen;
        for (int y = 0; y < crowdedstrip; ++y)
            for (int x = 0; x < art::cardw / 2; ++x)
                if (drawn(x, y)) todo.push_back({x, y});
        EXPECT_GT(todo.size(), 20u) << "an index in the strip";
        int lowest = 0;
        while (!todo.empty()) {
            auto [x, y] = todo.back();
            todo.pop_back();
            if (!drawn(x, y) || !seen.insert({x, y}).second) continue;
            lowest = std::max(lowest, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) todo.push_back({x + dx, y + dy});
        }
        EXPECT_LT(lowest, crowdedstrip) << "the index reaches under the next card";
        strips.insert(pixels(s.pic, {art::cardcell(card).x, art::cardcell(card).y, art::cardw / 2, crowdedstrip}));
    }
    EXPECT_EQ(strips.size(), 52u) << "faces alike in the strip";
}

TEST_P(sheets, ButtonsLookDifferentPressedAndAtRest) {
    std::set<std::vector<std::uint8_t>> seen;
    for (int k = 0; k < 6; ++k) seen.insert(pixels(s.pic, art::buttoncell(k)));
    EXPECT_EQ(seen.size(), 6u);
    for (int k = 0; k < 6; ++k) {
        rect b = art::buttoncell(k);
        EXPECT_EQ(s.pic.get(b.x, b.y), 0) << "button picture " << k;
        EXPECT_EQ(s.pic.get(b.x + b.w - 1, b.y + b.h - 1), 0) << "button picture " << k;
    }
}

// The tile erases places the clear has already made colour 0 right beside them: anything but
// that colour would draw a seam along every redrawn column.
TEST_P(sheets, TileIsTheClearedBoardsColour) {
    for (std::uint8_t c : pixels(s.pic, art::tilecell())) ASSERT_EQ(c, art::felt);
}

// Relative luminance and contrast ratio as the usual accessibility guidance defines them.
double luminance(art::rgb c) {
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double contrast(art::rgb a, art::rgb b) {
    double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

TEST_P(sheets, PaletteRolesReadWell) {
    struct pair {
        int fore, back;
        double least;
        const char* role;
    };
    const pair pairs[] = {
        {7, 0, 4.5, "status text on the board"},
        {3, 0, 3.0, "pointer outline and status line on the board"},
        {3, art::feltdark, 3.0, "pointer outline on the empty place's inner line"},
        {3, art::feltlight, 3.0, "pointer outline on the empty place's outer line"},
        {15, 3, 7.0, "pointer fill against its outline"},
        {art::black, art::white, 7.0, "spades on a face"},
        {art::red, art::white, 4.0, "hearts on a face"},
        {art::blue, art::white, 4.0, "diamonds on a face"},
        {art::green, art::white, 4.0, "clubs on a face"},
    };
    for (const pair& p : pairs)
        EXPECT_GE(contrast(s.palette[std::size_t(p.fore)], s.palette[std::size_t(p.back)]), p.least) << p.role << " in " << name(GetParam());
}

TEST(sheet, EachLookPaintsEachSuitInItsInk) {
    struct row {
        look l;
        int suit;
        std::uint8_t ink;
    };
    const row rows[] = {
        {look::suits4, 0, art::black}, {look::suits4, 1, art::red}, {look::suits4, 2, art::blue}, {look::suits4, 3, art::green},
        {look::classic, 0, art::black}, {look::classic, 1, art::red}, {look::classic, 2, art::red}, {look::classic, 3, art::black},
    };
    for (const row& r : rows) {
        art::sheet s = art::makesheet(r.l);
        for (int card = r.suit * 13 + 1; card <= r.suit * 13 + 13; ++card) {
            rect c = art::cardcell(card);
            int inked = 0;
            for (std::uint8_t v : pixels(s.pic, {c.x + 3, c.y + 2, 7, 10})) inked += v == r.ink;
            EXPECT_GT(inked, 15) << "card " << card << " in " << name(r.l);
        }
    }
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + std::size_t(i)];
    return v;
}

TEST(bmp, HeaderFieldsTellTheTruth) {
    std::vector<std::uint8_t> b = art::encodebmp(art::makesheet(look::suits4));
    ASSERT_GE(b.size(), 118u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    struct field {
        std::size_t at;
        int size;
        std::uint32_t want;
        const char* what;
    };
    const std::uint32_t data = 768 / 2 * 576;
    const field fields[] = {
        {2, 4, 118 + data, "file size"}, {10, 4, 118, "pixel data offset"}, {14, 4, 40, "information header size"},
        {18, 4, 768, "width"},           {22, 4, 576, "height"},            {26, 2, 1, "planes"},
        {28, 2, 4, "bits per pixel"},    {30, 4, 0, "compression"},         {34, 4, data, "image size"},
        {46, 4, 16, "colours used"},
    };
    for (const field& f : fields) EXPECT_EQ(le(b, f.at, f.size), f.want) << f.what;
    EXPECT_EQ(b.size(), 118 + data);
}

// Read as the game reads it: width and height from their low 16 bits, 16 colours from byte 54,
// rows of width / 2 bytes from byte 118, bottom row first, high nibble left.
TEST(bmp, TheGamesWayOfReadingGivesBackThePicture) {
    for (look l : {look::suits4, look::classic}) {
        art::sheet s = art::makesheet(l);
        std::vector<std::uint8_t> b = art::encodebmp(s);
        int w = b[18] + 256 * b[19], h = b[22] + 256 * b[23];
        ASSERT_EQ(w, art::sheetwidth);
        ASSERT_EQ(h, art::sheetheight);
        for (std::size_t i = 0; i < 16; ++i) {
            EXPECT_EQ(b[54 + 4 * i], s.palette[i].b);
            EXPECT_EQ(b[55 + 4 * i], s.palette[i].g);
            EXPECT_EQ(b[56 + 4 * i], s.palette[i].r);
        }
        std::size_t at = 118;
        int wrong = 0;
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; x += 2, ++at) {
                wrong += (b[at] >> 4) != s.pic.get(x, y);
                wrong += (b[at] & 15) != s.pic.get(x + 1, y);
            }
        EXPECT_EQ(wrong, 0) << name(l);
        EXPECT_EQ(at, b.size());
    }
}

}  // namespace
