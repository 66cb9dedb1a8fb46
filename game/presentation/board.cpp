// The board: where everything lies on the 800 x 600 screen and how the layout is drawn. The
// picture is never read back; it always follows the layout.
#include "game/game.h"

namespace game {

using namespace nat;
using namespace nat::literals;

namespace {

constexpr word outlinepic = 0, backpic = 53;
constexpr word statusline = 3;
constexpr word tickus = 16667;

word columnx(word c) { return 130 + 80 * c; }
word homey(word h) { return 30 + 112 * h; }
word buttony(word b) { return 500 + 30 * b; }

void drawhome(word h) {
    drawimage(30, homey(h), g.tileimg, no);
    drawimage(33, homey(h) + 2, cardpic(outlinepic), no);
    word v = homeof(h);
    if (v <= 0) return;
    // The first card of v's run of thirteen is where drawing starts: for v = 29, 29 - 28 % 13 =
    // 27, so 27, 28 and 29 are drawn, the top one last.
    for (word n = v - (v - 1) % 13; n <= v; n++) drawcard(n, 30, homey(h));
}

void respace(word c) {
    word n = count(c);
    // Up to 15 cards lie 30 apart; more are squeezed so that the last starts at most 464 below the
    // first. With 20 cards the step is 464 / 19 = 24 and the last lies at 30 + 456 = 486.
    spaceof(c) = n <= 15 ? 30 : 464 / (n - 1);
}

void drawcolumn(word c) {
    erasecolumn(c);
    drawimage(columnx(c) + 3, 32, cardpic(outlinepic), no);
    for (word i = 0; i < 52 && col(c, i) != 0; i++) {
        drawcard(col(c, i), columnx(c), 30 + spaceof(c) * i);
        intr94(tickus);
    }
}

}  // namespace

bool inbutton(word b, word x, word y) { return x >= 34 && x < 97 && y >= buttony(b) && y < buttony(b) + 23; }

void emptyboard() {
    intr40();
    intr43(0, 18);
    intr42(799, 18, statusline);
    intr23(40, 0);
    intr12(6, "Quorvane Solitaire"_t);
    for (word c = 0; c < 8; c++) drawimage(columnx(c) + 3, 32, cardpic(outlinepic), no);
    for (word h = 0; h < 4; h++) drawimage(33, homey(h) + 2, cardpic(outlinepic), no);
    for (word b = 0; b < 3; b++) drawimage(34, buttony(b), buttonpic(2 * b), no);
}

void drawcard(word v, word x, word y) {
    // Each card takes two numbers from the generator, so drawing moves it on; resumed seeds it
    // again after its redraw for that reason.
    word dx = intr1(8);
    word dy = intr1(5);
    drawimage(x + dx, y + dy, cardpic(v < 0 ? backpic : v), yes);
}

// Tiles go down at 30, 142, 254, 366 and 478; the last, at 488, overlaps the one before and ends
// exactly at the 600th row.
void erasecolumn(word c) {
    word x = columnx(c), y = 30;
    do {
        drawimage(x, y, g.tileimg, no);
        y += 112;
    } while (y + 112 < 600);
    drawimage(x, 488, g.tileimg, no);
}

// Bits 0 to 7 choose columns and bits 8 to 11 home stacks: 0x102 redraws column 1 and home 0. The
// order of drawing also decides which random offsets each card gets.
void redraw(word mask) {
    for (word h = 0; h < 4; h++)
        if (mask & (1 << (8 + h))) drawhome(h);
    for (word c = 0; c < 8; c++)
        if (mask & (1 << c)) respace(c);
    for (word c = 0; c < 8; c++)
        if (mask & (1 << c)) drawcolumn(c);
}

void drawbutton(word b, word pressed) {
    setpointer(no);
    drawimage(34, buttony(b), buttonpic(2 * b + (pressed ? 1 : 0)), no);
    setpointer(yes);
}

}  // namespace game
