#include "tests/nat/screen/fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace screenkit;

namespace {

// Puts a raw pixel value into frame memory, bypassing the plot (to give it something to
// combine with).
void poke(word x, word y, std::uint32_t v) {
    auto* fb = nat::at<nat::byte>(ds.scr.framebuf);
    std::size_t i = std::size_t(y) * ds.scr.scrwidth + x, n = ds.scr.scrdepth == 16 ? 2 : ds.scr.scrdepth > 16 ? 4 : 1;
    std::memcpy(fb + i * n, &v, n);
}

struct plotcase {
    const char* what;
    word depth;
    std::uint32_t old, colour, read;
};

TEST(Pixels, PlotAndReadAtEveryDepthCode) {
    const plotcase cases[] = {
        {"8: the low byte", 8, 0, 0x12345678, 0x78},
        {"8: no combining with bit 7", 8, 0x03, 0x85, 0x85},
        {"0: plain index", 0, 0x03, 0x05, 0x05},
        {"0: bit 7 flips the low bits", 0, 0x03, 0x85, 0x06},
        {"0: flipping again restores", 0, 0x06, 0x85, 0x03},
        {"0: the flip keeps bit 7 clear", 0, 0xFF, 0x81, 0x7E},
        {"16: the low 16 bits", 16, 0, 0x12345678, 0x5678},
        {"24: top byte forced", 24, 0, 0x00123456, 0xFF123456},
        {"24: the whole word", 24, 0, 0x80ABCDEF, 0xFFABCDEF},
        {"32: opaque white over black", 32, 0xFF000000, 0xFFFFFFFF, 0xFFFEFEFE},
        {"32: transparent over white", 32, 0xFFFFFFFF, 0x00000000, 0xFFFEFEFE},
        {"32: opaque colour over black", 32, 0xFF000000, 0xFF123456, 0xFF113355},
        {"32: half over half", 32, 0xFF000000, 0x80FFFFFF, 0xFF7F7F7F},
        {"32: a plotted-back pixel darkens", 32, 0xFF808080, 0xFF808080, 0xFF7F7F7F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        at(64, 8, c.depth, [&](nat::sim&) {
            poke(5, 3, c.old);
            nat::intr41(5, 3, static_cast<word>(c.colour));
            EXPECT_EQ(static_cast<std::uint32_t>(nat::intr44(5, 3)), c.read);
            EXPECT_EQ(ds.scr.penx, 5);
            EXPECT_EQ(ds.scr.peny, 3);
            EXPECT_EQ(lit().size(), 1u);  // nothing beside the pixel
        });
    }
}

TEST(Pixels, PointsOutsideAreSkippedAndReadAsZero) {
    const point outside[] = {{-1, 5}, {64, 0}, {0, 16}, {5, -1}, {-2147483647 - 1, 0}, {63, 2147483647}};
    for (word depth : {0, 8, 16, 24, 32}) {
        at(64, 8, depth, [&](nat::sim& m) {
            for (auto [x, y] : outside) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << " at " << x << "," << y);
                nat::intr41(x, y, -1);
                EXPECT_EQ(ds.scr.penx, x);  // the pen moves even so
                EXPECT_EQ(ds.scr.peny, y);
                EXPECT_EQ(nat::intr44(x, y), 0);
            }
            EXPECT_TRUE(lit().empty());
            // and nothing went past the two pages in the device's memory
            std::size_t end = 64u * 16 * (depth == 16 ? 2 : depth > 16 ? 4 : 1);
            for (std::size_t i = end; i < end + 4096; i++) ASSERT_EQ(m.fb.mem[i], 0) << i;
        });
    }
}

// The common case of a point is bounded by a copy of the geometry: each edge of both pages,
// one past it and below zero, at every depth code, with the count of points asked for.
TEST(Pixels, EveryEdgeIsDrawnAndOnePastItIsNot) {
    const struct {
        point p;
        bool drawn;
    } cases[] = {
        {{0, 0}, true},   {{63, 0}, true},   {{0, 15}, true},   {{63, 15}, true},  {{63, 7}, true},
        {{64, 0}, false}, {{0, 16}, false},  {{64, 15}, false}, {{63, 16}, false}, {{-1, 15}, false},
        {{63, -1}, false}, {{-1, -1}, false},
    };
    for (word depth : {0, 8, 16, 24, 32}) {
        at(64, 8, depth, [&](nat::sim& m) {
            std::size_t bytes = depth == 16 ? 2 : depth > 16 ? 4 : 1;
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << " at " << c.p.first << "," << c.p.second);
                std::uint64_t before = ds.plots;
                nat::intr41(c.p.first, c.p.second, -1);
                EXPECT_EQ(ds.plots, before + 1);
                EXPECT_EQ(ds.scr.penx, c.p.first);
                EXPECT_EQ(ds.scr.peny, c.p.second);
                if (c.drawn) {
                    std::size_t i = (std::size_t(c.p.second) * 64 + std::size_t(c.p.first)) * bytes;
                    EXPECT_NE(m.fb.mem[i], 0) << "not stored where the point lies";
                    EXPECT_NE(m.fb.mem[i + bytes - 1], 0) << "not stored whole";
                }
            }
            std::set<point> want;
            for (const auto& c : cases)
                if (c.drawn) want.insert(c.p);
            EXPECT_EQ(lit(), want);
            std::size_t end = 64u * 16 * bytes;
            for (std::size_t i = end; i < end + 4096; i++) ASSERT_EQ(m.fb.mem[i], 0) << i;
        });
    }
}

// Between two points the frame may change its width, height, depth or memory: the next
// point follows the new geometry, never the one the last point was drawn in.
TEST(Pixels, APointAfterAModeSwitchFollowsTheNewGeometry) {
    nat::sim m;
    started(m, [&] {
        nat::intr84(64, 8, 8);
        nat::intr41(63, 15, 5);
        EXPECT_EQ(m.fb.mem[15 * 64 + 63], 5);
        nat::intr84(32, 4, 8);  // narrower and lower: the old last point is outside now
        std::vector<std::uint8_t> was(m.fb.mem, m.fb.mem + 64 * 16);
        nat::intr41(63, 15, 6);
        nat::intr41(40, 2, 6);
        EXPECT_TRUE(std::equal(was.begin(), was.end(), m.fb.mem)) << "drawn by the old geometry";
        nat::intr41(31, 7, 6);
        EXPECT_EQ(m.fb.mem[7 * 32 + 31], 6);
        nat::intr84(32, 4, 16);  // the same size two bytes a point: a byte store would be wrong
        nat::intr41(31, 3, 0x1234);
        EXPECT_EQ(nat::intr44(31, 3), 0x1234);
        nat::intr84(32, 4, 0);  // 8 bits again, but combining
        nat::intr41(1, 1, 0x05);
        nat::intr41(1, 1, 0x85);
        EXPECT_EQ(nat::intr44(1, 1), 0);
        nat::intr45(0x103);  // and back to the game's mode, through the mode table
        nat::intr41(799, 1199, 9);
        EXPECT_EQ(m.fb.mem[1199 * 800 + 799], 9);
        EXPECT_EQ(lit(), (std::set<point>{{799, 1199}}));
    });
}

// A fresh state record has no frame, whatever the last one had: nothing is drawn.
TEST(Pixels, AResetStateDrawsNothingUntilAFrameIsMapped) {
    nat::sim m;
    started(m, [&] {
        nat::intr45(0x103);
        nat::host* h = ds.hostp;
        nat::dsreset();
        ds.hostp = h;
        std::vector<std::uint8_t> was(m.fb.mem, m.fb.mem + 800 * 1200);
        nat::intr41(0, 0, 9);
        nat::intr41(799, 1199, 9);
        EXPECT_TRUE(std::equal(was.begin(), was.end(), m.fb.mem));
        nat::setfbp();
        nat::intr45(0x103);
        nat::intr41(3, 4, 9);
        EXPECT_EQ(m.fb.mem[4 * 800 + 3], 9);
    });
}

TEST(Pixels, TheHiddenPageIsDrawableAfterTheGameMode) {
    nat::sim m;
    started(m, [&] {
        nat::intr45(0x103);
        nat::intr41(10, 900, 7);
        EXPECT_EQ(nat::intr44(10, 900), 7);
        EXPECT_EQ(nat::intr44(800, 0), 0);
        EXPECT_EQ(nat::intr44(0, 1200), 0);
        EXPECT_EQ(m.fb.mem[900 * 800 + 10], 7);  // row 900 of the double-height frame
    });
}

TEST(Pixels, ClearZeroesTheVisiblePageOnly) {
    for (word depth : {0, 8, 16, 24, 32}) {
        SCOPED_TRACE(depth);
        at(64, 8, depth, [&](nat::sim&) {
            nat::intr41(0, 0, -1);
            nat::intr41(63, 7, -1);
            nat::intr41(63, 8, -1);  // first row of the hidden page
            nat::intr41(0, 15, -1);
            nat::intr40();
            EXPECT_EQ(lit(), (std::set<point>{{63, 8}, {0, 15}}));
            EXPECT_EQ(ds.scr.penx, 0);
            EXPECT_EQ(ds.scr.peny, 0);
        });
    }
}

struct linecase {
    const char* what;
    word depth;
    point from, to;
    std::uint32_t colour;
    std::set<point> drawn;
};

TEST(Pixels, LinesPlotBothEndsAndFollowThePattern) {
    const linecase cases[] = {
        {"shallow", 8, {0, 0}, {3, 1}, 7, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {"shallow backwards", 8, {3, 1}, {0, 0}, 7, {{3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {"steep", 8, {0, 0}, {1, 3}, 7, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
        {"diagonal up", 16, {0, 3}, {3, 0}, 0xF800, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},
        {"one point", 24, {2, 2}, {2, 2}, 1, {{2, 2}}},
        {"vertical", 32, {4, 1}, {4, 4}, 0xFFFFFFFF, {{4, 1}, {4, 2}, {4, 3}, {4, 4}}},
        {"leaves and re-enters", 8, {-2, 1}, {2, 1}, 5, {{0, 1}, {1, 1}, {2, 1}}},
        {"dashes at 8", 8, {0, 0}, {15, 0}, 0x0F03,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}}},
        {"dashes at 0", 0, {0, 0}, {15, 0}, 0x0F03,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {8, 0}, {9, 0}, {10, 0}, {11, 0}}},
        {"dashes at 16 from the top byte", 16, {0, 2}, {7, 2}, 0xAA00F800, {{1, 2}, {3, 2}, {5, 2}, {7, 2}}},
        {"dashes at 24 from the top byte", 24, {0, 2}, {7, 2}, 0xAA00F800, {{1, 2}, {3, 2}, {5, 2}, {7, 2}}},
        {"no pattern at 32", 32, {0, 2}, {3, 2}, 0x0FFFFFFF, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
        {"solid pattern bits give nothing", 8, {0, 0}, {3, 0}, 0xFF07, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        at(16, 8, c.depth, [&](nat::sim&) {
            nat::intr43(c.from.first, c.from.second);
            nat::intr42(c.to.first, c.to.second, static_cast<word>(c.colour));
            EXPECT_EQ(lit(), c.drawn);
            EXPECT_EQ(ds.scr.penx, c.to.first);
            EXPECT_EQ(ds.scr.peny, c.to.second);
        });
    }
}

// The walk counts in words: end points further apart than a word reaches wrap to a short
// walk, which the machine's count of plotted points shows without a clock.
TEST(Pixels, LinesBetweenFarEndsWalkInWords) {
    const word lo = -2147483647 - 1, hi = 2147483647;
    const struct {
        const char* what;
        point from, to;
        std::uint64_t plots;
        std::set<point> drawn;
    } cases[] = {
        {"the whole row of words", {lo, 5}, {hi, 5}, 2, {}},  // the delta wraps to -1
        {"and back", {hi, 5}, {lo, 5}, 2, {}},
        {"the whole column of words", {3, lo}, {3, hi}, 2, {}},
        {"into the screen across the wrap", {hi, 2}, {lo + 3, 2}, 5, {}},
        {"an ordinary line", {0, 0}, {3, 1}, 4, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        at(16, 8, 16, [&](nat::sim&) {
            nat::intr43(c.from.first, c.from.second);
            std::uint64_t before = ds.plots;
            nat::intr42(c.to.first, c.to.second, 0x1F);
            EXPECT_EQ(ds.plots - before, c.plots);
            EXPECT_EQ(lit(), c.drawn);
            EXPECT_EQ(ds.scr.penx, c.to.first);
        });
    }
}

// Each line starts its pattern from its own first point: with only the top bit set, every
// line misses its first point and every eighth after it, wherever the one before ended.
TEST(Pixels, ThePatternRestartsWithEveryLine) {
    at(16, 8, 8, [](nat::sim&) {
        std::set<point> want;
        const int lengths[] = {3, 5, 2, 9, 1, 4};
        for (int row = 0; row < 6; row++) {
            nat::intr43(0, row);
            nat::intr42(lengths[row] - 1, row, 0x8003);
            for (int x = 0; x < lengths[row]; x++)
                if (x % 8 != 0) want.insert({x, row});
        }
        EXPECT_EQ(lit(), want);
    });
}

TEST(Pixels, ExclusiveOrLinesUndoThemselves) {
    at(16, 8, 0, [](nat::sim&) {
        nat::intr41(3, 3, 0x05);
        nat::intr43(0, 0);
        nat::intr42(6, 6, 0x83);
        EXPECT_EQ(nat::intr44(3, 3), 0x06);
        EXPECT_EQ(nat::intr44(6, 6), 0x03);
        nat::intr43(0, 0);
        nat::intr42(6, 6, 0x83);
        EXPECT_EQ(lit(), (std::set<point>{{3, 3}}));
        EXPECT_EQ(nat::intr44(3, 3), 0x05);
    });
}

TEST(Pixels, HorizontalRunsAtDepth8FillTheRow) {
    nat::sim m;
    started(m, [&] {
        nat::intr45(0x103);
        nat::intr43(0, 18);
        nat::intr42(799, 18, 3);
        EXPECT_EQ(ds.scr.penx, 799);
        EXPECT_EQ(ds.scr.peny, 18);
        std::set<point> row;
        for (word x = 0; x < 800; x++) row.insert({x, 18});
        EXPECT_EQ(lit(), row);
        // backwards, ending on the hidden page's last row
        nat::intr40();
        nat::intr43(20, 1199);
        nat::intr42(10, 1199, 4);
        EXPECT_EQ(ds.scr.penx, 10);
        std::set<point> run;
        for (word x = 10; x <= 20; x++) run.insert({x, 1199});
        EXPECT_EQ(lit(), run);
        // a run that starts off the screen takes the point-by-point path (and the clear left
        // the hidden page alone)
        nat::intr40();
        nat::intr43(-3, 5);
        nat::intr42(1, 5, 4);
        run.insert({{0, 5}, {1, 5}});
        EXPECT_EQ(lit(), run);
    });
}

TEST(Pixels, BlockCopyMovesPackedRowsOntoTheScreen) {
    at(64, 8, 8, [](nat::sim&) {
        std::vector<nat::byte> src(64);
        for (int i = 0; i < 64; i++) src[i] = static_cast<nat::byte>(i + 1);
        nat::intr81(8, 2, 32, 2, src.data());
        EXPECT_EQ(ds.image, nat::addr(src.data()));
        EXPECT_EQ(ds.imagehi, 2);
        EXPECT_EQ(lit().size(), 64u);
        EXPECT_EQ(nat::intr44(8, 2), 1);
        EXPECT_EQ(nat::intr44(39, 2), 32);
        EXPECT_EQ(nat::intr44(8, 3), 33);
        EXPECT_EQ(nat::intr44(39, 3), 64);
    });
    at(64, 8, 32, [](nat::sim&) {
        std::vector<std::uint32_t> src(8, 0xFF102030);
        nat::intr81(4, 1, 8, 1, src.data());  // 32 bytes: one block, bytes as they are
        EXPECT_EQ(lit().size(), 8u);
        EXPECT_EQ(static_cast<std::uint32_t>(nat::intr44(11, 1)), 0xFF102030u);
    });
}

// A block the caller lets run off the drawable area is cut at its edges, as points are.
TEST(Pixels, BlockCopyIsCutAtTheDrawableArea) {
    at(64, 8, 8, [](nat::sim&) {
        std::vector<nat::byte> src(128);
        for (int i = 0; i < 128; i++) src[i] = static_cast<nat::byte>(i + 1);
        nat::intr81(48, 14, 32, 4, src.data());  // rows 16 and 17 are past the hidden page
        nat::intr81(-8, 0, 32, 1, src.data());
        std::set<point> want;
        for (word y = 14; y < 16; y++)
            for (word x = 48; x < 64; x++) want.insert({x, y});
        for (word x = 0; x < 24; x++) want.insert({x, 0});
        EXPECT_EQ(lit(), want);
        EXPECT_EQ(nat::intr44(63, 15), 32 + 16);
        EXPECT_EQ(nat::intr44(0, 0), 9);
    });
}

TEST(Pixels, CopyMemoryHandlesOverlapInBothDirections) {
    struct copycase {
        const char* what;
        int dst, src, count;
    };
    const copycase cases[] = {
        {"up by one", 1, 0, 60},
        {"down by one", 0, 1, 60},
        {"up by 17 from unaligned", 20, 3, 70},
        {"down by 17 from unaligned", 3, 20, 70},
        {"apart", 0, 100, 40},
        {"onto itself", 5, 5, 40},
        {"nothing", 1, 0, 0},
        {"negative count", 1, 0, -5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alignas(16) nat::byte buf[200], want[200];
        for (int i = 0; i < 200; i++) buf[i] = want[i] = static_cast<nat::byte>(i);
        for (int i = 0; i < c.count; i++) want[c.dst + i] = static_cast<nat::byte>(c.src + i);
        nat::intr100(buf + c.dst, buf + c.src, c.count);
        EXPECT_EQ(std::memcmp(buf, want, sizeof buf), 0);
    }
}

TEST(Pixels, FillStoresTheLowByteOverExactlyCount) {
    const int cases[][2] = {{3, 50}, {0, 16}, {7, 1}, {5, 0}, {5, -1}};
    for (auto [from, count] : cases) {
        SCOPED_TRACE(testing::Message() << from << " " << count);
        alignas(16) nat::byte buf[80] = {};
        nat::intr101(buf + from, 0x1A5, count);
        for (int i = 0; i < 80; i++) EXPECT_EQ(buf[i], i >= from && i < from + count ? 0xA5 : 0) << i;
    }
}

}  // namespace
