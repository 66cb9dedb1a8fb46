#include "tests/nat/screen/fixture.h"

#include <gtest/gtest.h>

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

TEST(Palette, TheGameModeLoadsTheDefaultColours) {
    nat::sim m;
    for (auto& c : m.fb.red) c = 0x1234;  // whatever the console had
    started(m, [&] {
        nat::intr45(0x103);
        EXPECT_EQ(m.fb.cmaps, 1);
        const entry known[] = {
            {0, 0, 0, 0},                  {1, 0, 0, 0xA800},            {6, 0xA800, 0x5400, 0},
            {7, 0xA800, 0xA800, 0xA800},   {8, 0x5400, 0x5400, 0x5400},  {14, 0xFC00, 0xFC00, 0x5400},
            {15, 0xFC00, 0xFC00, 0xFC00},  {16, 0, 0, 0},                {17, 0x1400, 0x1400, 0x1400},
            {31, 0xFC00, 0xFC00, 0xFC00},  {32, 0, 0, 0xFC00},           {36, 0xFC00, 0, 0xFC00},
            {40, 0xFC00, 0, 0},            {44, 0xFC00, 0xFC00, 0},      {48, 0, 0xFC00, 0},
            {52, 0, 0xFC00, 0xFC00},       {55, 0, 0x4000, 0xFC00},      {56, 0x7C00, 0x7C00, 0xFC00},
            {80, 0xB400, 0xB400, 0xFC00},  {104, 0, 0, 0x7000},          {128, 0x3800, 0x3800, 0x7000},
            {176, 0, 0, 0x4000},           {247, 0x2C00, 0x3000, 0x4000}, {248, 0, 0, 0},
            {255, 0, 0, 0},
        };
        for (const auto& e : known) expectentry(m, e);
        // every component is a 6-bit value v as v x 1024
        for (int i = 0; i < 256; i++)
            for (auto c : {m.fb.red[i], m.fb.green[i], m.fb.blue[i]}) EXPECT_TRUE(c % 1024 == 0 && c <= 0xFC00) << i;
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

}  // namespace
