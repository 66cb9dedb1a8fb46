#include "tests/nat/screen/fixture.h"

#include <gtest/gtest.h>

#include <array>

using namespace screenkit;

namespace {

struct entry {
    int index;
    std::uint16_t r, g, b;
};

void expectentry(const nat::sim& m, const entry& e) {
    EXPECT_EQ(m.fb.red[e.index], e.r) << e.index;
    EXPECT_EQ(m.fb.green[e.index], e.g) << e.index;
    EXPECT_EQ(m.fb.blue[e.index], e.b) << e.index;
}

// The VGA default palette in 6-bit components: the 16 text colours, the grey ramp, then nine
// blocks of a 24-hue ring, each block given by its low, three middle and high values.
std::array<std::array<int, 3>, 256> vgapalette() {
    std::array<std::array<int, 3>, 256> p{};
    const int text[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                             {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                             {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; i++) p[size_t(i)] = {text[i][0], text[i][1], text[i][2]};
    const int grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; i++) p[size_t(16 + i)] = {grey[i], grey[i], grey[i]};
    const int blocks[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                              {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                              {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    for (int b = 0; b < 9; b++) {
        // the ring from blue: red rises, blue falls, green rises, red falls, blue rises, green falls
        const int* v = blocks[b];
        int r = 0, g = 0, bl = 4;
        const int steps[6][3] = {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
        for (int k = 0; k < 24; k++) {
            p[size_t(32 + 24 * b + k)] = {v[r], v[g], v[bl]};
            r += steps[k / 4][0];
            g += steps[k / 4][1];
            bl += steps[k / 4][2];
        }
    }
    return p;  // 248 to 255 stay black
}

TEST(Palette, TheGameModeLoadsTheDefaultColours) {
    nat::sim m;
    for (auto& c : m.fb.red) c = 0x1234;  // whatever the console had
    started(m, [&] {
        nat::intr45(0x103);
        EXPECT_EQ(m.fb.cmaps, 1);
        auto want = vgapalette();
        for (int i = 0; i < 256; i++) {
            auto [r, g, b] = want[size_t(i)];
            expectentry(m, {i, std::uint16_t(r * 1024), std::uint16_t(g * 1024), std::uint16_t(b * 1024)});
        }
        // entries the Part names
        expectentry(m, {7, 0xA800, 0xA800, 0xA800});
        expectentry(m, {55, 0, 0x4000, 0xFC00});
        expectentry(m, {247, 0x2C00, 0x3000, 0x4000});
    });
}

TEST(Palette, OnlyIndexedDepthsLoadIt) {
    const word cases[][2] = {{0x102, 1}, {0x13, 1}, {0x111, 0}, {0x112, 0}};
    for (auto [mode, loads] : cases) {
        nat::sim m;
        started(m, [&] {
            nat::intr45(mode);
            EXPECT_EQ(m.fb.cmaps, loads) << std::hex << mode;
        });
    }
}

TEST(Palette, OneEntryTakesEightBitComponents) {
    nat::sim m;
    started(m, [&] {
        nat::intr45(0x103);
        EXPECT_EQ(nat::intr90(258, 255, 128, 0), 0);  // only the index's low byte counts
        expectentry(m, {2, 0xFF00, 0x8000, 0x0000});
        EXPECT_EQ(nat::intr90(0, 0x1FF, -1, 0x101), 0);  // and each component's low byte
        expectentry(m, {0, 0xFF00, 0xFF00, 0x0100});
        expectentry(m, {1, 0, 0, 0xA800});  // the neighbour untouched
    });
    nat::sim drm(800, 600, 32);
    drm.fb.kind = nat::sim::fbkind::drm;
    started(drm, [&] {
        nat::intr45(0x103);
        // DRM emulation keeps only the console's sixteen text colours; beyond them it says so
        EXPECT_EQ(nat::intr90(20, 1, 2, 3), -1);
    });
}

struct attrcase {
    word depth;
    std::uint32_t attribute, fg, bg;
};

TEST(Palette, AttributesBecomeForegroundAndBackground) {
    const attrcase cases[] = {
        {0, 0x1E, 14, 1},
        {0, 0x77, 7, 7},
        {0, 0xFFFFFF2A, 0x0A, 0x02},
        {8, 0x0407, 0x0407, 0x04},
        {8, 0x0, 0, 0},
        {8, 0x80000000, 0x80000000, 0x800000},  // logical shift
        {16, 0x1E, 0xFFEA, 0x0015},
        {16, 0x78, 0x52AA, 0xAD55},
        {16, 0xFFFFFF04, 0xA800, 0x0000},
        {24, 0xFFAAAAAA, 0xFFAAAAAA, 0},
        {32, 0xFF00FF00, 0xFF00FF00, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << std::hex << " attribute " << c.attribute);
        at(64, 8, c.depth, [&](nat::sim&) {
            nat::colours k = nat::attrcolours(static_cast<word>(c.attribute));
            EXPECT_EQ(static_cast<std::uint32_t>(k.fg), c.fg);
            EXPECT_EQ(static_cast<std::uint32_t>(k.bg), c.bg);
        });
    }
}

// Every one of the sixteen text colours at depth 16, as foreground and as background.
TEST(Palette, EveryTextColourAtDepth16) {
    const std::uint32_t rgb565[16] = {0x0000, 0x0015, 0x0540, 0x0555, 0xA800, 0xA815, 0xAAA0, 0xAD55,
                                      0x52AA, 0x52BF, 0x57EA, 0x57FF, 0xFAAA, 0xFABF, 0xFFEA, 0xFFFF};
    at(64, 8, 16, [&](nat::sim&) {
        for (int k = 0; k < 16; k++) {
            nat::colours c = nat::attrcolours(k | (15 - k) << 4);
            EXPECT_EQ(static_cast<std::uint32_t>(c.fg), rgb565[k]) << k;
            EXPECT_EQ(static_cast<std::uint32_t>(c.bg), rgb565[15 - k]) << k;
        }
    });
}

}  // namespace
