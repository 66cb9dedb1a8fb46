// A small application on the simulated machine that uses the text intrinsics the way the game
// does, in mode 0x103: text in two attributes, every glyph of the three fonts, a window that
// scrolls, a re-coloured block. It leaves a picture of the screen for people to look at.
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using nat::byte;
using nat::word;
using namespace nat::literals;

const byte* z(const char* s) { return reinterpret_cast<const byte*>(s); }

// Every glyph of one font, 64 to a row, starting at pixel row y; CR and LF are controls, so
// their cells stay empty.
void allglyphs(word dev, word y, word h) {
    for (int c = 0; c < 256; c++) {
        nat::intr43((c % 64) * 8, y + (c / 64) * h);
        if (c != 10 && c != 13) nat::intr8(dev, c);
    }
}

word app() {
    nat::intr45(0x103);
    nat::intr23(0, 0);
    nat::intr69(0x0007);
    nat::intr71(6, z("Quorvane Solitaire: light grey on black"));
    nat::intr23(0, 1);
    nat::intr69(0x010E);
    nat::intr71(6, z("yellow on blue, \x01\x02\x03\x04\x05\x06 \xC9\xCD\xBB \xB0\xB1\xB2\xDB"));
    nat::intr69(0x0007);
    // Each character sets the cell height that intr23 counts rows in; the 8x16 font goes last.
    allglyphs(262, 200, 8);
    allglyphs(518, 128, 14);
    allglyphs(6, 48, 16);

    // Text around the window, which scrolling must leave alone.
    nat::intr23(55, 16);
    nat::intr12(6, "outside the window"_t);
    nat::intr23(10, 22);
    nat::intr12(6, "below the window"_t);

    nat::intr69(0x040F);
    nat::intr70(10, 16, 49, 20, 0, nat::yes);
    for (int i = 1; i <= 7; i++) {
        if (i > 1) nat::intr9(6);
        nat::intr12(6, "window line "_t);
        nat::intr11(6, i);
    }

    nat::intr72(0, 0, 20, 0, 0x020E);
    return 0;
}

TEST(text_screenshot, text_window_and_recolouring_in_mode_0x103) {
    nat::sim m(800, 600, 8);
    ASSERT_EQ(kit::run(m, app), 0);
    std::string png = kit::outpath("text_screen.png");
    ASSERT_TRUE(m.writepng(png.c_str()));

    // The picture is checked through the frame memory the application drew into.
    auto px = [&](word x, word y) { return *m.pixel(x, y); };
    auto cell = [&](word col, word row, byte ch, word fg, word bg) {
        for (word r = 0; r < 16; r++)
            for (word k = 0; k < 8; k++)
                if (px(col * 8 + k, row * 16 + r) != ((nat::font16[ch * 16 + r] << k) & 0x80 ? fg : bg)) return false;
        return true;
    };
    // After seven lines in a five-row window, its first row holds line 3 and its last line 7.
    EXPECT_TRUE(cell(22, 16, '3', 15, 4));
    EXPECT_TRUE(cell(22, 20, '7', 15, 4));
    EXPECT_TRUE(cell(55, 16, 'o', 7, 0));
    EXPECT_TRUE(cell(10, 22, 'b', 7, 0));
    EXPECT_TRUE(cell(0, 0, 'Q', 14, 2)) << "re-coloured";
    EXPECT_TRUE(cell(21, 0, 'i', 7, 0)) << "past the re-coloured block";
    EXPECT_TRUE(cell(0, 1, 'y', 14, 1));
}

}  // namespace
