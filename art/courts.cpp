#include "art/cards.h"
#include "art/suits.h"

namespace art {
namespace {

// The upper half of a court picture is drawn on a small canvas of its own, origin at its
// top-left corner; the figure is cut at the waist on the middle line, where it meets its own
// upside-down image.
constexpr int halfw = 43, halfh = 32, mid = 21;
constexpr double centre = mid + 0.5;

void head(picture& h, double cy, std::uint8_t hair) {
    fillellipse(h, centre, cy - 2.5, 6.5, 5, hair);
    fillellipse(h, centre, cy + 0.5, 6.2, 7.1, black);
    fillellipse(h, centre, cy + 0.5, 5.2, 6.1, skin);
    fillrect(h, {mid - 4, int(cy) - 5, 9, 2}, hair);  // fringe
    h.put(mid - 2, int(cy), black);
    h.put(mid + 2, int(cy), black);
    h.put(mid, int(cy) + 2, brown);
    h.put(mid, int(cy) + 4, red);
    h.put(mid - 1, int(cy) + 4, red);
    h.put(mid + 1, int(cy) + 4, red);
}

// Rounded shoulders and arms down to the waist; seams part the arms from the body, grey on a
// black robe so that they still show.
void body(picture& h, int top, std::uint8_t ink) {
    std::uint8_t seam = ink == black ? slate : black;
    double t = top;
    fillpoly(h, {{3, 32}, {3, t + 6}, {8, t + 1}, {15, t - 1}, {28, t - 1}, {35, t + 1}, {40, t + 6}, {40, 32}}, black);
    fillpoly(h, {{4, 32}, {4, t + 6.5}, {8.5, t + 2}, {15.5, t}, {27.5, t}, {34.5, t + 2}, {39, t + 6.5}, {39, 32}}, ink);
    line(h, 11, top + 4, 11, 31, seam);
    line(h, 32, top + 4, 32, 31, seam);
}

void hand(picture& h, int x, int y) {
    fillellipse(h, x + 0.5, y + 0.5, 2.8, 2.3, black);
    fillellipse(h, x + 0.5, y + 0.5, 2, 1.5, skin);
}

void king(picture& h, int suit, std::uint8_t ink) {
    body(h, 20, ink);
    // Ermine down the front and round the collar.
    fillrect(h, {17, 19, 10, 13}, white);
    fillrect(h, {13, 19, 18, 3}, white);
    for (int y = 20; y < 32; y += 3)
        for (int x = (y % 2 ? 18 : 20); x < 27; x += 4) h.put(x, y, black);
    line(h, 12, 24, 31, 24, gold);  // chain
    head(h, 11, silver);
    fillpoly(h, {{16, 13}, {27, 13}, {25, 20}, {centre, 22}, {18, 20}}, silver);  // beard
    fillrect(h, {mid - 1, 15, 3, 1}, red);
    // Crown: a band and three points with jewels.
    fillpoly(h, {{15, 6}, {15, 0}, {18.5, 3}, {centre, 0}, {24.5, 3}, {28, 0}, {28, 6}}, gold);
    h.put(15, 0, cream);
    h.put(mid, 0, cream);
    h.put(27, 0, cream);
    h.put(mid, 4, red);
    h.put(17, 4, blue);
    h.put(25, 4, blue);
    // Sceptre with the suit on top.
    fillrect(h, {6, 12, 2, 19}, gold);
    pip(h, suit, {2, 2, 10, 10}, ink);
    hand(h, 6, 25);
}

void queen(picture& h, int suit, std::uint8_t ink) {
    fillellipse(h, centre, 14, 9, 11, brown);  // long hair behind the head
    body(h, 21, ink);
    // Gold bodice under a white lace collar.
    fillpoly(h, {{15, 21}, {28, 21}, {centre, 32}}, gold);
    for (int y = 23; y < 31; y += 2) line(h, 16 + (y - 21) / 2, y, 27 - (y - 21) / 2, y, ink);
    for (int x = 13; x <= 30; x += 3) fillellipse(h, x + 0.5, 20.5, 1.6, 1.6, white);
    head(h, 11, brown);
    // Coronet: a thin band with three round tops.
    fillrect(h, {16, 3, 12, 2}, gold);
    fillellipse(h, 17, 2, 1.4, 1.4, gold);
    fillellipse(h, centre, 1.5, 1.6, 1.6, gold);
    fillellipse(h, 27, 2, 1.4, 1.4, gold);
    h.put(mid, 3, red);
    // A flower of her suit.
    line(h, 36, 13, 35, 27, green);
    line(h, 37, 13, 36, 27, green);
    pip(h, suit, {31, 3, 10, 10}, ink);
    hand(h, 35, 25);
}

void jack(picture& h, int suit, std::uint8_t ink) {
    body(h, 21, ink);
    // A striped doublet.
    for (int x = 13; x < 31; x += 4) fillrect(h, {x, 22, 2, 10}, gold);
    fillrect(h, {14, 20, 15, 2}, white);  // collar
    head(h, 12, brown);
    // Cap with a feather.
    fillpoly(h, {{13, 8}, {16, 1}, {27, 1}, {30, 8}}, wine);
    fillrect(h, {13, 6, 17, 2}, gold);
    line(h, 26, 2, 34, 0, cream);
    line(h, 26, 3, 35, 1, gold);
    line(h, 27, 4, 36, 2, gold);
    // A halberd topped by the suit.
    fillrect(h, {6, 11, 2, 20}, brown);
    pip(h, suit, {2, 1, 10, 10}, ink);
    hand(h, 6, 26);
}

}  // namespace

void court(picture& p, rect b, int suit, int rank, std::uint8_t ink) {
    using figure = void (*)(picture&, int, std::uint8_t);
    static constexpr figure figures[3] = {jack, queen, king};
    fillrect(p, b, ink);
    rect inner = {b.x + 1, b.y + 1, b.w - 2, b.h - 2};
    picture h(halfw, halfh, cream);
    figures[rank - 11](h, suit, ink);
    blit(p, inner.x, inner.y, h, {0, 0, halfw, halfh});
    mirrorhalf(p, inner);
}

}  // namespace art
