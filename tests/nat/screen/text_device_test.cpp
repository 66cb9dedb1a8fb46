// Device 6 and the text intrinsics on the simulated machine: glyph cells, the window's edges
// in its three modes, scrolling, the font choice, exclusive-or text, the console cursor,
// re-colouring and the string writer.
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nat::byte;
using nat::ds;
using nat::word;

// A screen of the given geometry, set up the way a mode switch leaves it, with every pixel of
// the drawable area filled with `fill` so that untouched pixels are recognisable.
class text : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for every TEST_F, so each test gets its own machine. Within
    // one test, though, `m` lives on through repeated calls of screen(), which renews `ds` but not
    // the simulated device.
    nat::sim m{800, 600, 8};

    void screen(word w, word h, word depth, word fill = 9) {
        nat::dsreset();
        // The reset leaves a fresh state record, so the host pointer has to be set after it and
        // before the calls that set up the frame.
        ds.hostp = &m;
        nat::heapinit();
        nat::heapreset();
        nat::setfbp();
        nat::intr84(w, h, depth);
        for (word y = 0; y < h; y++)
            for (word x = 0; x < w; x++) nat::intr41a(x, y, fill);
        // Filling goes through the plot intrinsic, so the pen is put at the top left here whatever
        // the fill did to it.
        ds.scr.penx = ds.scr.peny = 0;
        // The low byte selects device 6 and the high byte can name a font: plain 6 leaves the
        // choice to the screen height, while 262 (256 + 6) asks for the 8-line font.
        ds.nowdev = 6;
    }

    // Pixels are stored row by row, so on an 800-wide screen the pixel (x, y) is found at index y
    // * 800 + x, which the tests below rely on.
    std::vector<word> snapshot() {
        std::vector<word> v;
        for (word y = 0; y < ds.scr.scrheight; y++)
            for (word x = 0; x < ds.scr.scrwidth; x++) v.push_back(nat::intr44a(x, y));
        return v;
    }

    // Whether the cell at pixel (x, y) shows glyph ch of the given font in fg on bg.
    static testing::AssertionResult shows(word x, word y, byte ch, const byte* font, word h, word fg, word bg) {
        for (word r = 0; r < h; r++) {
            for (word k = 0; k < 8; k++) {
                // A glyph takes h bytes, one per pixel row, so row r of glyph ch is at ch * h + r.
                // Shifting left by k brings column k to the top bit: a row byte of 0x81 is lit in
                // columns 0 and 7 only. Unlit pixels must equal bg, so a cell drawn without its
                // ground fails too.
                word want = (font[ch * h + r] << k) & 0x80 ? fg : bg;
                word got = nat::intr44a(x + k, y + r);
                if (got != want)
                    return testing::AssertionFailure() << "glyph " << int(ch) << " at (" << x << "," << y << "): pixel ("
                                                       << x + k << "," << y + r << ") is " << got << ", not " << want;
            }
        }
        return testing::AssertionSuccess();
    }

    static void write(const char* s) {
        // The cast keeps characters from 0x80 up from turning negative where char is signed. Only
        // a zero ends this loop, unlike the string writer, which also stops at 0xA0.
        for (; *s; s++) nat::chout6(static_cast<byte>(*s));
    }
};

TEST_F(text, ab_in_mode_0x103_paints_two_opaque_cells) {
    screen(800, 600, 8);
    nat::intr45(0x103);
    // The first four cells are filled with 9 after the mode switch, so that the check at x = 16
    // can tell an unpainted pixel from the text's 7 and 0.
    for (word x = 0; x < 32; x++)
        for (word y = 0; y < 16; y++) nat::intr41a(x, y, 9);
    ds.scr.penx = ds.scr.peny = 0;
    nat::intr71(6, reinterpret_cast<const byte*>("AB"));
    EXPECT_TRUE(shows(0, 0, 'A', nat::font16, 16, 7, 0));
    EXPECT_TRUE(shows(8, 0, 'B', nat::font16, 16, 7, 0));
    EXPECT_EQ(nat::intr44a(16, 0), 9) << "the next cell is untouched";
    EXPECT_EQ(ds.scr.penx, 16);
    EXPECT_EQ(ds.scr.peny, 0);
    EXPECT_EQ(ds.fontheight, 16);
}

// A window of columns 0-9 and rows 0-2 (cells of 16 lines at 800x600); the pen is put where
// a run of text leaves it and one more 'y' is written.
TEST_F(text, window_edges_in_each_mode) {
    // With 8 by 16 cells the window covers x 0-79 and y 0-47, so penx 80 and peny 48 are the first
    // positions outside it. In the last scrolling case the new line would start at y 48; the
    // window moves up 16 lines instead and the glyph lands at y 32.
    struct {
        const char* name;
        word mode;
        word penx, peny;     // where the pen is before the character
        word drawx, drawy;   // where the glyph must appear; -1: nowhere
        word endx, endy;     // the pen afterwards
    } cases[] = {
        {"scroll, right edge: new line first", 0, 80, 0, 0, 16, 8, 16},
        {"wrap, right edge: column 0 of the same row", 1, 80, 0, 0, 0, 8, 0},
        {"clip, right edge: discarded", 2, 80, 0, -1, -1, 80, 0},
        {"other mode, right edge: new line", 3, 80, 0, 0, 16, 8, 16},
        {"clip, below the window: discarded", 2, 0, 48, -1, -1, 0, 48},
        {"scroll, below the window: drawn there", 0, 0, 48, 0, 48, 8, 48},
        {"wrap, right edge of the last row: stays in the row", 1, 80, 32, 0, 32, 8, 32},
        {"scroll, right edge of the last row: scrolls", 0, 80, 32, 0, 32, 8, 32},
        {"last column itself is still inside", 2, 72, 0, 72, 0, 80, 0},
    };
    for (const auto& c : cases) {
        screen(800, 600, 8);
        // At depth 8 the background is the attribute shifted right by 8, here 4, and the
        // foreground is the whole 0x0407, of which a pixel keeps the low byte, 7.
        nat::intr69(0x0407);
        nat::intr70(0, 0, 9, 2, c.mode, 0);
        // The pen is set after intr70 because that call moves it to the window's top-left cell.
        ds.scr.penx = c.penx;
        ds.scr.peny = c.peny;
        auto before = snapshot();
        nat::chout6('y');
        // A discarded character must leave the whole screen as it was, so this case compares every
        // pixel and not just one cell.
        if (c.drawx < 0) EXPECT_EQ(snapshot(), before) << c.name;
        else EXPECT_TRUE(shows(c.drawx, c.drawy, 'y', nat::font16, 16, 7, 4)) << c.name;
        EXPECT_EQ(ds.scr.penx, c.endx) << c.name;
        EXPECT_EQ(ds.scr.peny, c.endy) << c.name;
    }
}

TEST_F(text, eleventh_character_of_a_line_starts_the_next_line) {
    screen(800, 600, 8);
    nat::intr69(0x0407);
    nat::intr70(0, 0, 9, 2, 0, 0);
    write("0123456789");
    // Ten characters of 8 pixels end at x 80, just past the window. The pen rests there on the
    // same row, and only the next printable character brings the new line.
    EXPECT_EQ(ds.scr.penx, 80) << "the wrap waits for the next character";
    EXPECT_EQ(ds.scr.peny, 0);
    write("A");
    EXPECT_TRUE(shows(72, 0, '9', nat::font16, 16, 7, 4));
    EXPECT_TRUE(shows(0, 16, 'A', nat::font16, 16, 7, 4));
}

TEST_F(text, line_feed_on_the_last_row_scrolls_only_the_window) {
    screen(800, 600, 8);
    // a picture that differs at every pixel of a row and a column, to the window's edges
    for (word y = 0; y < 80; y++)
        for (word x = 0; x < 64; x++) nat::intr41a(x, y, (x * 7 + y * 3) % 200 + 16);
    nat::intr69(0x0407);
    nat::intr70(2, 1, 5, 3, 0, 0);  // pixels x 16-47, y 16-63
    nat::chout6('a');
    nat::chout6(10);
    nat::chout6('b');
    nat::chout6(10);
    nat::chout6('c');
    auto before = snapshot();
    // The three letters sit at y 16, 32 and 48, so this line feed has no row left: 'a' scrolls
    // out, the others move up one cell and the pen stays on the last row at the left edge.
    nat::chout6(10);
    EXPECT_EQ(ds.scr.penx, 16);
    EXPECT_EQ(ds.scr.peny, 48);
    EXPECT_TRUE(shows(16, 16, 'b', nat::font16, 16, 7, 4));
    EXPECT_TRUE(shows(16, 32, 'c', nat::font16, 16, 7, 4));
    auto after = snapshot();
    for (word y = 0; y < 600; y++) {
        for (word x = 0; x < 800; x++) {
            // Rows 16 to 47 must equal what stood 16 lines lower, and rows 48 to 63 are refilled
            // with background 4. ASSERT stops at the first wrong pixel instead of reporting up to
            // 480000 of them.
            bool inside = x >= 16 && x < 48 && y >= 16 && y < 64;
            word got = after[y * 800 + x];
            if (inside && y >= 48) ASSERT_EQ(got, 4) << "the freed row is blank at " << x << "," << y;
            else if (inside) ASSERT_EQ(got, before[(y + 16) * 800 + x]) << "moved up at " << x << "," << y;
            else ASSERT_EQ(got, before[y * 800 + x]) << "outside the window at " << x << "," << y;
        }
    }
}

TEST_F(text, line_feed_and_carriage_return_move_the_pen) {
    struct {
        const char* name;
        word mode;
        word penx, peny;
        word ch;
        // The window's pixels are x 16-47 and y 16-63. A line feed also returns to the left edge,
        // and in clip mode it steps from y 48 to 64, outside the window, where later characters
        // are discarded.
        word endx, endy;
    } cases[] = {
        {"LF inside the window", 0, 40, 16, 10, 16, 32},
        {"LF on the last row, wrap: back to the first row", 1, 40, 48, 10, 16, 16},
        {"LF on the last row, clip: below the window", 2, 40, 48, 10, 16, 64},
        {"CR: the left edge only", 0, 40, 32, 13, 16, 32},
    };
    for (const auto& c : cases) {
        screen(800, 600, 8);
        nat::intr70(2, 1, 5, 3, c.mode, 0);
        ds.scr.penx = c.penx;
        ds.scr.peny = c.peny;
        auto before = snapshot();
        nat::chout6(c.ch);
        EXPECT_EQ(ds.scr.penx, c.endx) << c.name;
        EXPECT_EQ(ds.scr.peny, c.endy) << c.name;
        EXPECT_EQ(snapshot(), before) << c.name << ": nothing drawn";
    }
}

TEST_F(text, font_follows_the_device_number_or_the_screen_height) {
    struct {
        word w, h, dev;
        const byte* font;
        word height;
    } cases[] = {
        {800, 600, 6, nat::font16, 16},  {800, 600, 262, nat::font8, 8}, {800, 600, 518, nat::font14, 14},
        {800, 600, 774, nat::font14, 14}, {320, 200, 6, nat::font8, 8},  {640, 350, 6, nat::font14, 14},
        {640, 352, 6, nat::font14, 14},  {640, 353, 6, nat::font16, 16}, {320, 200, 518, nat::font14, 14},
    };
    for (const auto& c : cases) {
        screen(c.w, c.h, 8);
        ds.nowdev = c.dev;
        nat::chout6('A');
        EXPECT_EQ(ds.fontheight, c.height) << c.w << "x" << c.h << " device " << c.dev;
        EXPECT_TRUE(shows(0, 0, 'A', c.font, c.height, 7, 0)) << c.w << "x" << c.h << " device " << c.dev;
    }
}

TEST_F(text, equal_colours_at_depth_0_exclusive_or_the_glyph) {
    screen(800, 600, 0, 0);
    for (word y = 0; y < 16; y++)
        for (word x = 0; x < 8; x++) nat::intr41a(x, y, (x + y) % 16);
    auto before = snapshot();
    // Both halves of 0x77 give colour 7, which at depth 0 switches from opaque cells to
    // exclusive-or: a lit pixel holding 5 becomes 5 ^ 7 = 2, a second pass restores 5, and unlit
    // pixels keep their value.
    nat::intr69(0x77);
    ds.scr.penx = ds.scr.peny = 0;
    nat::chout6('A');
    for (word y = 0; y < 16; y++) {
        for (word x = 0; x < 8; x++) {
            bool on = (nat::font16['A' * 16 + y] << x) & 0x80;
            word old = before[y * 800 + x];
            EXPECT_EQ(nat::intr44a(x, y), on ? old ^ 7 : old) << x << "," << y;
        }
    }
    // Writing moved the pen on by 8, so it must go back for the second glyph to fall exactly on
    // the first.
    ds.scr.penx = ds.scr.peny = 0;
    nat::chout6('A');
    EXPECT_EQ(snapshot(), before) << "written twice, the text is gone";
}

TEST_F(text, cursor_goes_to_the_console_and_the_pen) {
    screen(800, 600, 8);
    ds.nowdev = 6;
    m.term.output.clear();
    nat::intr23(40, 0);
    // Console positions count from 1 and name the row first, so column 40, row 0 becomes 1;41,
    // while the pen gets 40 * 8 = 320.
    EXPECT_EQ(m.term.output, "\x1b[1;41H");
    EXPECT_EQ(ds.scr.penx, 320);
    EXPECT_EQ(ds.scr.peny, 0);
    EXPECT_EQ(ds.nowdev, 0);
    ds.fontheight = 14;
    nat::intr23(2, 3);
    EXPECT_EQ(ds.scr.peny, 42) << "rows are fontheight lines apart";
}

// The ground is told by the block's bottom-right pixel, not by colour 0: the letter is
// written on 3 and the screen around it is 0.
TEST_F(text, recolouring_a_cell_repaints_letter_and_ground) {
    screen(800, 600, 0, 0);
    nat::intr69(0x37);
    ds.scr.penx = 24;
    ds.scr.peny = 32;
    nat::chout6('A');
    // The pen is parked away from the block so that the checks at the end show re-colouring leaves
    // it where it was.
    ds.scr.penx = 100;
    ds.scr.peny = 200;
    nat::intr72(3, 2, 3, 2, 0x1E);
    EXPECT_TRUE(shows(24, 32, 'A', nat::font16, 16, 14, 1));
    EXPECT_EQ(nat::intr44a(32, 32), 0) << "the next cell is untouched";
    EXPECT_EQ(ds.scr.penx, 100);
    EXPECT_EQ(ds.scr.peny, 200);
}

TEST_F(text, recolouring_orders_the_corners) {
    screen(800, 600, 8, 0);
    nat::intr69(0x0507);
    write("AB");
    // The corners are given right to left, and both cells must still change: 7 becomes 2 and the
    // ground 5 becomes 1.
    nat::intr72(1, 0, 0, 0, 0x0102);
    EXPECT_TRUE(shows(0, 0, 'A', nat::font16, 16, 2, 1));
    EXPECT_TRUE(shows(8, 0, 'B', nat::font16, 16, 2, 1));
}

// The bottom-right pixel is the ground even when the top-left one is not: a block whose
// top-left corner and a diagonal are drawn on it.
TEST_F(text, recolouring_takes_the_ground_from_the_bottom_right) {
    screen(800, 600, 8, 5);
    // The diagonal stops at 14 so that pixel (15, 15), the corner of the two-cell block, keeps the
    // ground colour 5.
    for (word k = 0; k < 15; k++) nat::intr41a(k, k, 7);
    nat::intr72(0, 0, 1, 0, 0x0102);
    for (word y = 0; y < 16; y++)
        for (word x = 0; x < 16; x++) EXPECT_EQ(nat::intr44a(x, y), x == y && x < 15 ? 2 : 1) << x << "," << y;
    EXPECT_EQ(nat::intr44a(16, 0), 5) << "outside the block";
}

TEST_F(text, string_ends_at_zero_or_a0) {
    struct {
        const char* s;
        word endx;
    } cases[] = {{"AB\xA0" "C", 16}, {"ABC", 24}, {"\xA0" "A", 0}};
    for (const auto& c : cases) {
        screen(800, 600, 8);
        nat::intr71(6, reinterpret_cast<const byte*>(c.s));
        EXPECT_EQ(ds.scr.penx, c.endx) << c.s;
        // Only "ABC" reaches the third cell, which starts at x 16. Its pixels turn 7 or 0, so a 9
        // there means that the writer stopped in time.
        EXPECT_EQ(nat::intr44a(16, 0) == 9, c.endx <= 16) << c.s;
    }
}

TEST_F(text, window_clear_and_full_window) {
    screen(800, 600, 8);
    nat::intr69(0x0500);
    // Cells are inclusive, so columns 1-2 of row 1 are x 8-23 and y 16-31. The last argument, -1,
    // has them painted in the background, 5; the other tests pass 0 and keep the picture.
    nat::intr70(1, 1, 2, 1, 2, -1);
    EXPECT_EQ(nat::intr44a(8, 16), 5);
    EXPECT_EQ(nat::intr44a(23, 31), 5);
    EXPECT_EQ(nat::intr44a(24, 31), 9);
    EXPECT_EQ(nat::intr44a(8, 32), 9);
    EXPECT_EQ(ds.scr.penx, 8);
    EXPECT_EQ(ds.scr.peny, 16);
    EXPECT_EQ(ds.scr.windmode, 2);
    nat::fullwind();
    EXPECT_EQ(ds.scr.windx0, 0);
    EXPECT_EQ(ds.scr.windy0, 0);
    EXPECT_EQ(ds.scr.windx1, 99);
    // Only whole rows count: 600 / 16 gives 37, so the last row is 36 and the bottom 8 lines lie
    // outside the window.
    EXPECT_EQ(ds.scr.windy1, 36);
}

TEST_F(text, full_window_with_no_font_height_is_error_1) {
    screen(800, 600, 8);
    ds.fontheight = 0;
    EXPECT_THROW(nat::fullwind(), nat::unwind);
    EXPECT_EQ(ds.errnum, 1);
    ds.traps = 0;
    // The error number is cleared so that the 1 checked below can only come from the second call,
    // made with traps off.
    ds.errnum = 0;
    nat::fullwind();
    EXPECT_EQ(ds.errnum, 1) << "not fatal: recorded and the window still set";
    EXPECT_EQ(ds.scr.windx1, 99);
}

TEST_F(text, reset_depends_on_depth) {
    for (word depth : {8, 16, 32}) {
        screen(800, 600, depth);
        // The attribute, mode and pen start at values the reset doesn't use, so a field it failed
        // to set would show.
        ds.scr.attrib = 0x55;
        ds.scr.windmode = 1;
        ds.scr.penx = 50;
        nat::openo6();
        EXPECT_EQ(ds.scr.attrib, depth <= 16 ? 7 : static_cast<word>(0xFFAAAAAAu)) << depth;
        EXPECT_EQ(ds.scr.windmode, 0);
        EXPECT_EQ(ds.scr.penx, 0);
        EXPECT_EQ(ds.scr.windy1, 36);
    }
}

TEST_F(text, installed_large_font_draws_device_6) {
    screen(800, 600, 8);
    static byte tall[256 * 20];
    // The static array starts as zeros, so only 'A' has lit pixels. Its rows run from 0x81 to
    // 0x94, all different, so a glyph read with the wrong height or shifted by a row doesn't
    // match.
    for (int i = 0; i < 20; i++) tall['A' * 20 + i] = static_cast<byte>(0x81 + i);
    nat::intr92(20, tall);
    nat::chout6('A');
    EXPECT_TRUE(shows(0, 0, 'A', tall, 20, 7, 0));
    EXPECT_EQ(ds.fontheight, 20);
    EXPECT_EQ(nat::intr91(0), nat::font16) << "the built-in font, not the installed one";
    EXPECT_EQ(nat::intr91(1), nat::font8);
    EXPECT_EQ(nat::intr91(2), nat::font14);
}

TEST_F(text, read_echoes_the_key) {
    struct {
        const char* typed;
        word got;
    } cases[] = {{"A", 'A'}, {"\x7f", 8}, {"", 0}};
    for (const auto& c : cases) {
        screen(800, 600, 8);
        m.type(c.typed);
        EXPECT_EQ(nat::chin6(), c.got) << int(c.got);
        EXPECT_EQ(ds.lastch, c.got);
        EXPECT_TRUE(shows(0, 0, static_cast<byte>(c.got), nat::font16, 16, 7, 0)) << int(c.got);
        EXPECT_EQ(ds.scr.penx, 8);
    }
}

}  // namespace
