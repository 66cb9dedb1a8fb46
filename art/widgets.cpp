// The board's furniture: the three screen buttons and the table's surface.
#include "art/glyphs.h"
#include "art/widgets.h"

#include <array>
#include <cstdint>

namespace art {
namespace {

constexpr std::array<std::string_view, 3> labels = {"Undo", "New", "Exit"};

// A fixed scramble of the pixel position, so that every build weaves the same felt.
std::uint32_t scramble(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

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

picture tile() {
    picture p(tilew, tileh, felt);
    // A sparse weave of darker and lighter threads: the tile lies beside the plain board of
    // colour 0 (the margins and every place not yet redrawn), so it must differ from it only
    // on a close look. Tiles meet each other at odd offsets (the last one of a column overlaps
    // the one above by 102 rows), so the weave has no regular pattern to break at a seam.
    for (int y = 0; y < tileh; ++y)
        for (int x = 0; x < tilew; ++x) {
            std::uint32_t h = scramble(std::uint32_t(x), std::uint32_t(y)) % 200;
            if (h < 8) p.put(x, y, feltdark);
            else if (h < 9) p.put(x, y, feltlight);
        }
    return p;
}

}  // namespace art
