#include "art/sheet.h"

#include "art/cards.h"
#include "art/widgets.h"

namespace art {
namespace {

// Both looks share one palette; they differ only in which ink each suit takes.
constexpr std::array<rgb, 16> colours = {{
    {30, 118, 70},    // felt: the board
    {26, 110, 65},    // feltdark
    {80, 158, 110},   // feltlight
    {10, 10, 16},     // black
    {208, 24, 36},    // red
    {24, 78, 204},    // blue
    {8, 132, 52},     // green
    {255, 246, 196},  // cream: the status text
    {136, 138, 150},  // grey
    {200, 202, 212},  // silver
    {226, 176, 36},   // gold
    {128, 22, 44},    // wine
    {84, 86, 100},    // slate
    {246, 206, 164},  // skin
    {126, 72, 30},    // brown
    {255, 255, 255},  // white
}};

}  // namespace

rect cardcell(int k) { return {cardw * (k % 9), cardh * (k / 9), cardw, cardh}; }
rect buttoncell(int k) { return {639 + buttonw * (k % 2), 28 + buttonh * (k / 2), buttonw, buttonh}; }
rect tilecell() { return {639, 100, tilew, tileh}; }

sheet makesheet(look l) {
    sheet s{colours, picture(sheetwidth, sheetheight, felt)};
    auto place = [&s](rect at, const picture& pic) { blit(s.pic, at.x, at.y, pic, {0, 0, pic.w, pic.h}); };
    place(cardcell(0), outline());
    for (int card = 1; card <= 52; ++card) place(cardcell(card), face(card, l));
    place(cardcell(backcell), back());
    for (int k = 0; k < 6; ++k) place(buttoncell(k), button(k / 2, k % 2 == 1));
    place(tilecell(), tile());
    return s;
}

}  // namespace art
