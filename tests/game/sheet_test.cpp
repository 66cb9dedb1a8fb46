// The sprite-sheet reader and the image records, on the simulated machine in the game's mode.
#include "tests/game/play.h"

namespace {

using namespace play;
using nat::word;
using namespace nat::literals;

// Reads the sheet "quorvane.bmp" of the working folder onto a fresh 800 x 600 screen; the
// run's exit status.
int readsheet(nat::sim& m, const std::function<void()>& after = [] {}) {
    m.clk.limit = m.clk.us + 60000000ull;
    return kit::run(m, [&] {
        nat::intr45(0x103);
        game::opensheet("quorvane.bmp"_t);
        game::loadsheet();
        after();
        return 0;
    });
}

TEST(Sheet, DrawsThePictureAndLoadsThePalette) {
    workdir w("sheet");
    rgb pal[16];
    std::copy(std::begin(fixturepalette), std::end(fixturepalette), pal);
    pal[5] = {30, 20, 10};  // red 30, green 20, blue 10
    std::vector<unsigned char> file = bitmap(768, 576, 576, cellpixel, pal);
    writefile("quorvane.bmp", file);
    nat::sim m;
    // The file device's record as reading every byte one by one leaves it: the buffer's last
    // fill, 221,302 - 216 x 1024 bytes, all taken, the last of them the last byte read.
    readsheet(m, [&] {
        EXPECT_EQ(nat::ds.inbufsiz, 118);
        EXPECT_EQ(nat::ds.ininx, 118);
        EXPECT_EQ(nat::ds.charin, file.back());
        EXPECT_EQ(nat::ds.lastch, file.back());
        EXPECT_EQ(nat::fileended(), nat::no);
        EXPECT_EQ(nat::ds.nowdev, 3);
    });
    EXPECT_EQ(m.fb.red[5], 30 * 256);
    EXPECT_EQ(m.fb.green[5], 20 * 256);
    EXPECT_EQ(m.fb.blue[5], 10 * 256);
    for (int i = 0; i < 16; i++) EXPECT_EQ(m.fb.red[i], pal[i].r * 256) << i;
    for (int y = 0; y < 600; y++)
        for (int x = 0; x < 800; x++)
            ASSERT_EQ(px(m, x, y), x < 768 && y < 576 ? cellpixel(x, y) : 0) << x << "," << y;
}

// The shapes of complete files the reader meets at the edges of the format: a byte 26 that is
// a pixel and not the end; an odd width, whose last nibble lands one column right of the
// picture; rows wider than the screen, read through in step; sheets as tall as the drawable
// area (both pages) and taller, whose first rows in the file are the lowest and are read
// through, unseen, until the first row that fits.
TEST(Sheet, EdgesOfTheFormat) {
    auto twentysix = [](int x, int) { return x % 2 == 0 ? 1 : 10; };  // every byte 0x1A
    auto stripes = [](int x, int y) { return (x / 4 + y) % 15 + 1; };
    auto rows = [](int x, int y) { return (y >> (4 * (x % 24 / 8))) & 15; };  // y in three nibbles
    struct sheetcase {
        const char* name;
        int width, height;
        std::function<int(int, int)> pic;
        std::function<int(int, int)> want;  // the drawable area afterwards
    };
    const sheetcase cases[] = {
        {"bytes of 26", 64, 40, twentysix, [&](int x, int y) { return x < 64 && y < 40 ? twentysix(x, y) : 0; }},
        {"odd width", 9, 3, [](int x, int y) { return x == 9 ? 7 : x + y + 1; },
         [](int x, int y) { return x <= 9 && y < 3 ? (x == 9 ? 7 : x + y + 1) : 0; }},
        {"wider than the screen", 1024, 6, stripes, [&](int x, int y) { return y < 6 ? stripes(x, y) : 0; }},
        // 906 bytes a row: the first row ends where the first buffer does, the second begins there
        {"a row ending at a refill", 1812, 3, stripes, [&](int x, int y) { return y < 3 ? stripes(x, y) : 0; }},
        {"as tall as both pages", 24, 1200, rows, [&](int x, int y) { return x < 24 ? rows(x, y) : 0; }},
        {"one row taller", 24, 1201, rows, [&](int x, int y) { return x < 24 ? rows(x, y) : 0; }},
        {"a page and a half taller", 800, 2100, rows, rows},
    };
    for (const sheetcase& k : cases) {
        SCOPED_TRACE(k.name);
        workdir w("sheetedge");
        writefile("quorvane.bmp", bitmap(k.width, k.height, k.height, k.pic));
        nat::sim m;
        EXPECT_EQ(readsheet(m), 0);
        std::vector<std::uint8_t> f = frame(m);
        for (int y = 0; y < 1200; y++)
            for (int x = 0; x < 800; x++) ASSERT_EQ(f[800 * y + x], k.want(x, y)) << x << "," << y;
        EXPECT_EQ(m.term.output.find("rows"), std::string::npos);
    }
}

// A sheet that ends before its last row stops the start: nothing of it is left on the screen,
// the console has its own mode again, and one line, written after the terminal was given
// back, says how much of the picture the file holds.
TEST(Sheet, ASheetThatEndsEarlyStopsTheStart) {
    auto twentysix = [](int x, int) { return x % 2 == 0 ? 1 : 10; };
    auto sheet = [&](int width, int height, int rows, std::size_t cut = 0) {
        std::vector<unsigned char> f = bitmap(width, height, rows, twentysix);
        f.resize(f.size() - cut);
        return f;
    };
    struct shortcase {
        const char* name;
        std::vector<unsigned char> file;
        std::string line;
    };
    const shortcase cases[] = {
        {"truncated after 100 rows", sheet(768, 576, 100), "quorvane.bmp holds 100 of the 576 rows its header asks for"},
        {"one byte short", sheet(768, 576, 576, 1), "quorvane.bmp holds 575 of the 576 rows its header asks for"},
        {"taller than the screen, cut above it", sheet(16, 1500, 100), "quorvane.bmp holds 100 of the 1500 rows its header asks for"},
        {"60000 x 60000 claimed", sheet(60000, 60000, 2), "quorvane.bmp holds 2 of the 60000 rows its header asks for"},
        {"pixels missing", sheet(768, 576, 0), "quorvane.bmp holds 0 of the 576 rows its header asks for"},
        {"colour table cut", sheet(768, 576, 0, 10), "quorvane.bmp ends inside its header: a sheet's pixel rows begin at byte 118"},
        {"empty", {}, "quorvane.bmp ends inside its header: a sheet's pixel rows begin at byte 118"},
    };
    for (const shortcase& k : cases) {
        SCOPED_TRACE(k.name);
        workdir w("sheetshort");
        writefile("quorvane.bmp", k.file);
        watched m;
        bool after = false;
        EXPECT_EQ(readsheet(m, [&] { after = true; }), 1);
        EXPECT_FALSE(after) << "the start went on";
        EXPECT_EQ(m.afterrestore(), k.line + "\n");
        EXPECT_EQ(m.term.output.find("RUN-TIME ERROR"), std::string::npos);
        EXPECT_EQ(m.fb.var.xres, 1280u);  // the console's own mode again
    }
}

// An image record is captured and drawn back point for point; transparency skips value 0.
TEST(Images, CaptureAndDrawBack) {
    nat::sim m;
    kit::run(m, [&] {
        nat::intr45(0x103);
        word img = nat::intr3(4 * (2 + 20 * 10));
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 20; x++) nat::intr41(100 + x, 100 + y, x < 10 ? 0 : 9);
        game::grabimage(100, 100, 20, 10, img);
        EXPECT_EQ(nat::at<word>(img)[0], 20);
        EXPECT_EQ(nat::at<word>(img)[1], 10);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 30; x++) nat::intr41(300 + x, 300 + y, 4);
        game::drawimage(300, 300, img, nat::yes);
        game::drawimage(300, 320, img, nat::no);
        for (int x = 0; x < 20; x++) {
            EXPECT_EQ(px(m, 300 + x, 305), x < 10 ? 4 : 9) << "transparent at " << x;
            EXPECT_EQ(px(m, 300 + x, 325), x < 10 ? 0 : 9) << "opaque at " << x;
        }
        // past the right edge a capture holds 0 and drawing it back touches nothing else
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 10; x++) nat::intr41(790 + x, 200 + y, 6);
        game::grabimage(790, 200, 20, 10, img);
        for (int y = 0; y < 10; y++)
            for (int x = 10; x < 20; x++) EXPECT_EQ(nat::at<word>(img)[2 + 20 * y + x], 0);
        std::vector<std::uint8_t> before = frame(m);
        game::drawimage(790, 200, img, nat::no);
        EXPECT_EQ(frame(m), before);
        return 0;
    });
}

// A picture with runs of every length between its 0s, 0s at both ends of its rows and rows
// that end and begin with a point: transparent, exactly its non-zero points are drawn, one
// count each, the pen left on the last; opaque, every point, 0s included. The same again
// where the picture hangs over the right and the bottom edge, and over the left and the top,
// where a row's points go from clipped to drawn.
TEST(Images, TransparentRunsDrawExactlyTheirPoints) {
    nat::sim m;
    kit::run(m, [&] {
        nat::intr45(0x103);
        constexpr int w = 13, h = 5;
        const char* rows[h] = {"0120340560700", "8000000000009", "1234567891234", "0000000000000", "0100000000010"};
        word img = nat::intr3(4 * (2 + w * h));
        word* rec = nat::at<word>(img);
        rec[0] = w;
        rec[1] = h;
        int drawn = 0, lastx = -1, lasty = -1;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                rec[2 + w * y + x] = rows[y][x] - '0';
                if (rows[y][x] != '0') drawn++, lastx = x, lasty = y;
            }
        struct place {
            int x, y;
        };
        for (place at : {place{200, 100}, place{800 - 7, 600 - 3}, place{-6, -2}}) {
            SCOPED_TRACE(at.x);
            for (int opaque = 0; opaque < 2; opaque++) {
                for (int y = 0; y < h + 2; y++)
                    for (int x = -1; x < w + 1; x++) nat::intr41(at.x + x, at.y + y - 1, 15);
                std::uint64_t before = nat::ds.plots;
                game::drawimage(at.x, at.y, img, opaque ? nat::no : nat::yes);
                EXPECT_EQ(nat::ds.plots - before, std::uint64_t(opaque ? w * h : drawn));
                EXPECT_EQ(nat::ds.scr.penx, at.x + (opaque ? w - 1 : lastx));
                EXPECT_EQ(nat::ds.scr.peny, at.y + (opaque ? h - 1 : lasty));
                for (int y = -1; y < h + 1; y++)
                    for (int x = -1; x < w + 1; x++) {
                        if (at.x + x < 0 || at.y + y < 0 || at.x + x >= 800 || at.y + y >= 600) continue;
                        bool in = x >= 0 && y >= 0 && x < w && y < h;
                        int want = !in ? 15 : rows[y][x] == '0' && !opaque ? 15 : rows[y][x] - '0';
                        EXPECT_EQ(px(m, at.x + x, at.y + y), want) << "opaque " << opaque << " at " << x << "," << y;
                    }
            }
        }
        return 0;
    });
}

}  // namespace
