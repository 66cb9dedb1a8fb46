// The board's furniture: the three screen buttons and the table's surface.
#include "art/glyphs.h"
#include "art/widgets.h"

#include <array>
#include <cstdint>

namespace art {
namespace {

constexpr std::array<std::string_view, 3> labels = {"Undo", "New", "Exit"};

}  // namespace

picture button(int b, bool pressed) {
    picture p(buttonw, buttonh, felt);
    rect whole = {0, 0, buttonw, buttonh};
    fillround(p, whole, 4, black);
    rect face = {1, 1, buttonw - 2, buttonh - 2};
    // At rest the light falls on the top and left edge; pressed, the face sinks: the shadow
    // moves to the top and left and the label moves one pixel down and right.
    if (pressed) {
        fillround(p, face, 3, slate);
        fillround(p, {face.x + 2, face.y + 2, face.w - 2, face.h - 2}, 2, grey);
    } else {
        fillround(p, face, 3, white);
        fillround(p, {face.x + 1, face.y + 1, face.w - 1, face.h - 1}, 3, slate);
        fillround(p, {face.x + 1, face.y + 1, face.w - 2, face.h - 2}, 3, silver);
    }
    std::string_view label = labels[std::size_t(b)];
    int shift = pressed ? 1 : 0;
    text(p, (buttonw - textwidth(label)) / 2 + shift, 7 + shift, label, black);
    return p;
}

// Flat felt of the board's own colour: the screen is cleared to colour 0 and most of the board
// (the margins, the home stacks before their first card) keeps it, so the tile the columns and
// home stacks are erased with must be the same cloth or a seam shows where a redraw stopped.
picture tile() { return picture(tilew, tileh, felt); }

}  // namespace art
