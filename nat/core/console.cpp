// Console output for devices 0 and 1, with the screen pen kept in step with the terminal
// cursor, and the console intrinsics that need no key decoding.
#include "nat/internal.h"

namespace nat {

namespace {

constexpr word cellw = 8;   // console cells are 8 x 16 pixels on the screen
constexpr word cellh = 16;
constexpr word tabw = 64;   // tab stops every eight cells

// The pen after a byte that the terminal shows in place.
word penafter(word penx, word c) {
    switch (c) {
    case 13: return 0;
    case 9: return static_cast<word>((static_cast<uword>(penx) & ~uword(tabw - 1)) + tabw);
    case 8: return wsub(penx, cellw);
    default: return wadd(penx, cellw);
    }
}

}  // namespace

void conout(word c) {
    c &= 0xFF;
    if (c == 12) {
        text("\x1b[2J");
        text("\x1b[1;1H");
        ds.scr.penx = 0;
        ds.scr.peny = 0;
    } else if (c == 7) {
        intr39(1, 2, 1024);  // the terminal's own bell is not used: the tone is the runtime's
    } else if (c == 10) {
        putcharnow(10);
        ds.scr.penx = 0;
        ds.scr.peny = wadd(ds.scr.peny, cellh);
    } else {
        putcharnow(c);
        ds.scr.penx = penafter(ds.scr.penx, c);
    }
}

word intr33() {
    bool key = ds.scancode != 0 || hw().waiting() > 0;
    if (key) found();
    else noted(foundnokey);
    return key ? yes : no;
}

void intr75(word flag) { ds.ctcflag = flag != 0 ? yes : no; }

word intr76() {
    word seen = ds.cinflag;
    ds.cinflag = no;
    return seen;
}

void intr88(word show) {
    text("\x1b[?25");
    putcharnow(show != 0 ? 'h' : 'l');
}

// Off a console (a pseudo-terminal, a pipe) both requests fail: that reads as no key held and
// no lock on.
word intr93() {
    std::uint8_t shift = 0, leds = 0;
    if (hw().shiftstate(shift) < 0) shift = 0;
    if (hw().ledflags(leds) < 0) leds = 0;
    return static_cast<word>(shift | (static_cast<uword>(leds) << 4));
}

// The request may be refused without privilege; the character is returned either way.
word intr96(word c) {
    hw().insertbyte(static_cast<std::uint8_t>(c));
    return c;
}

}  // namespace nat
