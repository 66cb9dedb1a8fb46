// Device 6, text on the graphics screen: bitmap-font glyphs plotted point by point, a text
// window in character cells with its scroll, wrap and clip modes, and the text intrinsics.
#include "nat/internal.h"

#include <algorithm>

namespace nat {

namespace {

constexpr word cellw = 8;       // every font is 8 pixels wide
constexpr word cr = 13, lf = 10;
constexpr word del = 127, backspace = 8;

struct face {
    const byte* glyphs;
    word height;
};

// The second byte of the device number picks the font; 0 leaves it to the screen height,
// because a 200-line screen has room for 25 rows only in 8x8 cells and a 350-line one for
// 25 rows in 8x14 cells.
face choosefont() {
    word f = (static_cast<uword>(ds.nowdev) >> 8) & 0xFF;
    if (f == 0 && ds.scr.scrheight <= 200) f = 1;
    else if (f == 0 && ds.scr.scrheight <= 352) f = 2;
    if (f == 0) return {ds.pfont16, ds.fontheight6};
    if (f == 1) return {ds.pfont8, 8};
    return {ds.pfont14, 14};
}

// A division that reports a zero divisor as run-time error 1 and gives the same substitute
// as the runtime's integer division, without touching the remainder intr2 reports.
word quotient(word a, word b) {
    if (b == 0) {
        error(1);
        return 0x7FFFFFFF;
    }
    if (b == -1) return wsub(0, a);
    return a / b;
}

// Windows are not checked, so a corner may sit at the end of the word range: the loops count
// wider than a word and never overflow.
using wide = std::int64_t;

void fillrect(word x0, word y0, word x1, word y1, word colour) {
    for (wide y = y0; y <= y1; y++)
        for (wide x = x0; x <= x1; x++) intr41a(word(x), word(y), colour);
}

// Moves the window's pixels up by one cell row of height h, one point at a time, and blanks
// the freed last row; only the window's rectangle changes.
void scroll(word h, word bg) {
    word x0 = wmul(ds.scr.windx0, cellw), x1 = wsub(wmul(wadd(ds.scr.windx1, 1), cellw), 1);
    word ylast = wmul(ds.scr.windy1, h);
    for (wide y = wmul(ds.scr.windy0, h); y < ylast; y++)
        for (wide x = x0; x <= x1; x++) intr41a(word(x), word(y), intr44a(word(x), wadd(word(y), h)));
    fillrect(x0, ylast, x1, wsub(wadd(ylast, h), 1), bg);
    ds.scr.penx = x0;
    ds.scr.peny = ylast;
}

void newline(word h, word bg) {
    ds.scr.penx = wmul(ds.scr.windx0, cellw);
    ds.scr.peny = wadd(ds.scr.peny, h);
    if (ds.scr.peny <= wmul(ds.scr.windy1, h)) return;
    if (ds.scr.windmode == 1) ds.scr.peny = wmul(ds.scr.windy0, h);
    else if (ds.scr.windmode == 0) scroll(h, bg);
}

// Equal colours mean "ink only": the glyph is plotted with bit 7 set, which the point routine
// turns into exclusive-or at depth code 0, so the same text written twice vanishes.
void drawglyph(const byte* glyph, word h, colours c) {
    ds.penx0 = ds.scr.penx;
    ds.peny0 = ds.scr.peny;
    bool opaque = c.fg != c.bg;
    word ink = opaque ? c.fg : static_cast<word>(static_cast<uword>(c.fg) | 0x80);
    for (word r = 0; r < h; r++) {
        for (word k = 0; k < cellw; k++) {
            bool on = (glyph[r] << k) & 0x80;
            if (on) intr41a(wadd(ds.penx0, k), wadd(ds.peny0, r), ink);
            else if (opaque) intr41a(wadd(ds.penx0, k), wadd(ds.peny0, r), c.bg);
        }
    }
    ds.scr.penx = wadd(ds.penx0, cellw);
    ds.scr.peny = ds.peny0;
}

}  // namespace

void openi6() { openi1(); }

void openo6() {
    ds.scr.attrib = ds.scr.scrdepth <= 16 ? 7 : static_cast<word>(0xFFAAAAAAu);
    ds.scr.penx = 0;
    ds.scr.peny = 0;
    ds.scr.windmode = 0;
    fullwind();
}

void fullwind() {
    ds.scr.windx0 = 0;
    ds.scr.windy0 = 0;
    ds.scr.windx1 = ds.scr.scrwidth / cellw - 1;
    ds.scr.windy1 = wsub(quotient(ds.scr.scrheight, ds.fontheight), 1);
}

word chin6() {
    word c = readstd();
    if (c == del) c = backspace;
    ds.lastch = c;
    chout6(c);
    return c;
}

void chout6(word ch) {
    face f = choosefont();
    ds.fontheight = f.height;
    colours c = attrcolours(ds.scr.attrib);
    ch &= 0xFF;
    if (ch == cr) {
        ds.scr.penx = wmul(ds.scr.windx0, cellw);
        return;
    }
    if (ch == lf) {
        newline(f.height, c.bg);
        return;
    }
    // The wrap is deferred to here, so a character in the last column leaves the pen one cell
    // past the window until something more is written.
    if (ds.scr.penx > wmul(ds.scr.windx1, cellw)) {
        if (ds.scr.windmode == 2) return;
        if (ds.scr.windmode == 1) ds.scr.penx = wmul(ds.scr.windx0, cellw);
        else newline(f.height, c.bg);
    }
    if (ds.scr.peny > wmul(ds.scr.windy1, f.height) && ds.scr.windmode == 2) return;
    drawglyph(f.glyphs + ch * f.height, f.height, c);
}

void intr23(word column, word row) {
    usedev(0);
    putcharnow(27);
    putcharnow('[');
    intout(wadd(row, 1));
    putcharnow(';');
    intout(wadd(column, 1));
    putcharnow('H');
    ds.scr.penx = wmul(column, cellw);
    ds.scr.peny = wmul(row, ds.fontheight);
}

void intr69(word attribute) { ds.scr.attrib = attribute; }

void intr70(word x0, word y0, word x1, word y1, word mode, word clear) {
    ds.scr.windx0 = x0;
    ds.scr.windy0 = y0;
    ds.scr.windx1 = x1;
    ds.scr.windy1 = y1;
    ds.scr.windmode = mode;
    word h = ds.fontheight;
    if (clear != 0)
        fillrect(wmul(x0, cellw), wmul(y0, h), wsub(wmul(wadd(x1, 1), cellw), 1), wsub(wmul(wadd(y1, 1), h), 1),
                 attrcolours(ds.scr.attrib).bg);
    ds.scr.penx = wmul(x0, cellw);
    ds.scr.peny = wmul(y0, h);
}

void intr71(word dev, const byte* s) {
    usedev(dev);
    for (; *s != 0 && *s != 0xA0; s++) chout(*s);
}

// Every point that matches the block's bottom-right pixel counts as background; so a block of
// opaque text cells takes the new attribute's colours for both letters and ground.
void intr72(word col1, word row1, word col2, word row2, word attribute) {
    word h = ds.fontheight;
    word x0 = wmul(std::min(col1, col2), cellw), x1 = wsub(wmul(wadd(std::max(col1, col2), 1), cellw), 1);
    word y0 = wmul(std::min(row1, row2), h), y1 = wsub(wmul(wadd(std::max(row1, row2), 1), h), 1);
    word penx = ds.scr.penx, peny = ds.scr.peny;
    word ref = intr44a(x1, y1);
    colours c = attrcolours(attribute);
    for (wide y = y0; y <= y1; y++)
        for (wide x = x0; x <= x1; x++) intr41a(word(x), word(y), intr44a(word(x), word(y)) == ref ? c.bg : c.fg);
    ds.scr.penx = penx;
    ds.scr.peny = peny;
}

const byte* intr91(word n) {
    if (n < 1) return font16;
    return n == 1 ? ds.pfont8 : ds.pfont14;
}

void intr92(word height, const byte* font) {
    ds.pfont16 = font;
    ds.fontheight6 = height;
    ds.fontheight = height;
}

}  // namespace nat
