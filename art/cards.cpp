#include "art/cards.h"

#include "art/glyphs.h"
#include "art/suits.h"

#include <array>
#include <cmath>
#include <utility>

namespace art {
namespace {

constexpr rect whole = {0, 0, cardw, cardh};
constexpr int corner = 5;  // radius of the rounded corners; everything outside them stays felt
// The corner index takes rows 2 to 11. A column of 25 cards lies 19 pixels apart, and with a
// card 4 pixels down on its place and the next one not at all only 15 rows stay in sight: the
// whole index must lie in them, and nothing drawn below may reach up into them.
constexpr int indexx = 3, indexy = 2;

// Pip places: column (0 left, 1 middle, 2 right) and height in twelfths of the pip area from
// its top; a pip below the middle is drawn upside down.
struct place {
    int col, twelfth;
};
const std::array<std::vector<place>, 11> pips = {{
    {},
    {},
    {{1, 0}, {1, 12}},
    {{1, 0}, {1, 6}, {1, 12}},
    {{0, 0}, {2, 0}, {0, 12}, {2, 12}},
    {{0, 0}, {2, 0}, {1, 6}, {0, 12}, {2, 12}},
    {{0, 0}, {2, 0}, {0, 6}, {2, 6}, {0, 12}, {2, 12}},
    {{0, 0}, {2, 0}, {1, 3}, {0, 6}, {2, 6}, {0, 12}, {2, 12}},
    {{0, 0}, {2, 0}, {1, 3}, {0, 6}, {2, 6}, {1, 9}, {0, 12}, {2, 12}},
    {{0, 0}, {2, 0}, {0, 4}, {2, 4}, {1, 6}, {0, 8}, {2, 8}, {0, 12}, {2, 12}},
    {{0, 0}, {2, 0}, {1, 2}, {0, 4}, {2, 4}, {0, 8}, {2, 8}, {1, 10}, {0, 12}, {2, 12}},
}};

constexpr int pipw = 13, piph = 14;
constexpr int piptop = 16, pipbottom = cardh - piptop - piph;  // tops of the highest and lowest pips
constexpr int pipx[3] = {20, 35, 50};                         // column centres

int piprow(int twelfth) {
    if (twelfth > 6) return piptop + pipbottom - piprow(12 - twelfth);  // exact mirror images
    return int(std::lround(piptop + twelfth * (pipbottom - piptop) / 12.0));
}

picture blankcard() {
    picture p(cardw, cardh, felt);
    fillround(p, whole, corner, black);
    fillround(p, {1, 1, cardw - 2, cardh - 2}, corner - 1, white);
    return p;
}

void index(picture& p, int suit, int rank, std::uint8_t ink) {
    const glyph& r = rankglyph(rank);
    const glyph& s = suitglyph(suit);
    int sx = indexx + r.width() + 2;
    stamp(p, indexx, indexy, r, ink);
    stamp(p, sx, indexy, s, ink);
    // The same index turned half a turn about the card's centre.
    stamp(p, cardw - indexx - r.width(), cardh - indexy - r.height(), r, ink, true);
    stamp(p, cardw - sx - s.width(), cardh - indexy - s.height(), s, ink, true);
}

// Whitens the pixels of colour ink in box b that lie exactly depth steps inside the edge of
// their shape (steps across or down, not diagonal), tracing a line that follows the outline.
void engrave(picture& p, rect b, std::uint8_t ink, int depth) {
    picture steps(b.w, b.h, 0);  // 0 outside the shape, else the distance to its edge
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x) steps.put(x, y, p.get(b.x + x, b.y + y) == ink ? 255 : 0);
    for (int d = 1; d <= depth; ++d)
        for (int y = 0; y < b.h; ++y)
            for (int x = 0; x < b.w; ++x) {
                if (steps.get(x, y) != 255) continue;
                bool edge = false;
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    edge = edge || (steps.get(x + dx, y + dy) != 255 && steps.get(x + dx, y + dy) < d);
                if (edge) steps.put(x, y, std::uint8_t(d));
            }
    for (int y = 0; y < b.h; ++y)
        for (int x = 0; x < b.w; ++x)
            if (steps.get(x, y) == depth) p.put(b.x + x, b.y + y, white);
}

void ace(picture& p, int suit, std::uint8_t ink) {
    // A ring of gold dots, each paired with its mirror image across the centre.
    for (int i = 0; i < 12; ++i) {
        double a = i * 3.14159265358979 / 12;
        int x = int(std::lround(35.5 + 25 * std::cos(a) - 1)), y = int(std::lround(48 + 30 * std::sin(a) - 1));
        fillrect(p, {x, y, 2, 2}, gold);
        fillrect(p, {cardw - 2 - x, cardh - 2 - y, 2, 2}, gold);
    }
    // One large symbol with a white line engraved inside its edge.
    rect b = {18, 29, 35, 38};
    pip(p, suit, b, ink);
    engrave(p, b, ink, 3);
}

// The four suits in a cross about the card's centre, each symbol size pixels wide, gap pixels
// further out than touching.
void rosette(picture& p, int size, int gap, std::uint8_t c) {
    int h = size + 1;
    int cx = cardw / 2 - size / 2, cy = cardh / 2 - h / 2;
    pip(p, spades, {cx, cy - h + 1 - gap / 2, size, h}, c);
    pip(p, hearts, {cx - size + 1 - gap / 2, cy, size, h}, c);
    pip(p, diamonds, {cx + size - 1 + gap / 2, cy, size, h}, c);
    pip(p, clubs, {cx, cy + h - 1 + gap / 2, size, h}, c);
}

}  // namespace

std::uint8_t suitink(int suit, look l) {
    static constexpr std::uint8_t four[4] = {black, red, blue, green};
    static constexpr std::uint8_t two[4] = {black, red, red, black};
    return (l == look::suits4 ? four : two)[suit & 3];
}

picture face(int card, look l) {
    int suit = (card - 1) / 13, rank = (card - 1) % 13 + 1;
    std::uint8_t ink = suitink(suit, l);
    picture p = blankcard();
    index(p, suit, rank, ink);
    if (rank == 1) {
        ace(p, suit, ink);
    } else if (rank > 10) {
        court(p, {13, 15, 45, 66}, suit, rank, ink);
    } else {
        for (const place& q : pips[std::size_t(rank)])
            pip(p, suit, {pipx[q.col] - pipw / 2, piprow(q.twelfth), pipw, piph}, ink, q.twelfth > 6);
    }
    return p;
}

picture back() {
    picture p = blankcard();
    rect field = {4, 4, cardw - 8, cardh - 8};
    fillround(p, field, 3, wine);
    // A lattice of red lines with gold knots, centred on the card.
    for (int y = field.y + 1; y < field.y + field.h - 1; ++y)
        for (int x = field.x + 1; x < field.x + field.w - 1; ++x) {
            int a = (x - 35 + y - 48 + 600) % 6, b = (x - 35 - y + 48 + 600) % 6;
            if (a == 0 && b == 0) p.put(x, y, gold);
            else if (a == 0 || b == 0) p.put(x, y, red);
        }
    // The medallion: the four suits in a gold ring.
    fillellipse(p, 35.5, 48, 21, 26, gold);
    fillellipse(p, 35.5, 48, 19, 24, cream);
    fillellipse(p, 35.5, 48, 17.5, 22.5, wine);
    fillellipse(p, 35.5, 48, 16.5, 21.5, cream);
    rosette(p, 11, 0, wine);
    return p;
}

picture outline() {
    picture p(cardw, cardh, felt);
    fillround(p, whole, corner, feltlight);
    fillround(p, {2, 2, cardw - 4, cardh - 4}, corner - 2, felt);
    fillround(p, {5, 5, cardw - 10, cardh - 10}, corner - 2, feltdark);
    fillround(p, {6, 6, cardw - 12, cardh - 12}, corner - 3, felt);
    rosette(p, 11, 2, feltdark);  // faint, so the place reads as empty
    return p;
}

}  // namespace art
