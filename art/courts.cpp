#include "art/cards.h"
#include "art/suits.h"

namespace art {
namespace {

// The upper half of a court picture is drawn on a small canvas of its own, origin at its
// top-left corner; the figure stands on the middle line and looks out of the card.
constexpr int halfw = 43, halfh = 32, mid = 21;

void head(picture& h, double cy, std::uint8_t hair) {
    if (hair != white) fillellipse(h, mid + 0.5, cy - 2, 6, 4.5, hair);
    fillellipse(h, mid + 0.5, cy + 0.5, 5.6, 6.1, black);
    fillellipse(h, mid + 0.5, cy + 0.5, 4.6, 5.1, skin);
    h.put(mid - 2, int(cy), black);
    h.put(mid + 2, int(cy), black);
    h.put(mid, int(cy) + 3, red);
}

void robe(picture& h, int top, std::uint8_t ink) {
    // Broad shoulders narrowing to a gold belt on the middle line, where the figure meets its
    // own upside-down image.
    double t = top;
    fillpoly(h, {{6, 32}, {2, t + 6}, {5, t + 1}, {14, t - 1}, {29, t - 1}, {38, t + 1}, {41, t + 6}, {37, 32}}, black);
    fillpoly(h, {{7.5, 32}, {3.5, t + 6}, {6, t + 2}, {14.5, t}, {28.5, t}, {37, t + 2}, {39.5, t + 6}, {35.5, 32}}, ink);
    // A gold front panel down the middle.
    fillpoly(h, {{17, t}, {26, t}, {27, 32}, {16, 32}}, gold);
    line(h, mid, top + 1, mid, 31, ink);
    for (int y = top + 3; y < 30; y += 4) {
        h.put(mid - 3, y, ink);
        h.put(mid + 3, y, ink);
    }
    fillrect(h, {6, 31, 31, 1}, black);
}

void king(picture& h, int suit, std::uint8_t ink) {
    robe(h, 18, ink);
    fillrect(h, {13, 17, 17, 3}, white);  // ermine collar
    for (int x = 14; x < 30; x += 3) h.put(x, 18, black);
    head(h, 10, silver);
    fillellipse(h, mid + 0.5, 15.5, 5, 4, silver);  // beard
    h.put(mid, 13, red);
    h.put(mid + 1, 13, red);
    // Crown: a band and three points with jewels.
    fillpoly(h, {{15, 6}, {15, 0}, {18.5, 4}, {21.5, 0}, {24.5, 4}, {28, 0}, {28, 6}}, gold);
    fillrect(h, {15, 4, 13, 2}, gold);
    h.put(mid, 4, red);
    h.put(17, 4, blue);
    h.put(25, 4, blue);
    // Sceptre with the suit on top, held in the right hand.
    fillrect(h, {5, 11, 2, 19}, gold);
    pip(h, suit, {1, 1, 10, 10}, ink);
    fillellipse(h, 6, 24, 2.5, 2, skin);
}

void queen(picture& h, int suit, std::uint8_t ink) {
    fillellipse(h, mid + 0.5, 13, 8.5, 10, brown);  // long hair behind the head
    robe(h, 19, ink);
    fillpoly(h, {{16, 20}, {27, 20}, {21.5, 26}}, skin);  // neckline
    for (int i = 0; i < 5; ++i) {  // necklace
        h.put(17 + i, 21 + i / 2, gold);
        h.put(26 - i, 21 + i / 2, gold);
    }
    head(h, 11, brown);
    // Coronet: a thin band with three round tops.
    fillrect(h, {16, 4, 11, 2}, gold);
    fillellipse(h, 17, 3, 1.4, 1.4, gold);
    fillellipse(h, mid + 0.5, 2, 1.6, 1.6, gold);
    fillellipse(h, 26, 3, 1.4, 1.4, gold);
    h.put(mid, 4, red);
    // A flower of her suit.
    line(h, 36, 13, 34, 27, green);
    line(h, 37, 13, 35, 27, green);
    pip(h, suit, {31, 3, 10, 10}, ink);
    fillellipse(h, 35, 25, 2.5, 2, skin);
}

void jack(picture& h, int suit, std::uint8_t ink) {
    robe(h, 20, ink);
    fillrect(h, {15, 19, 13, 2}, white);  // collar
    head(h, 12, brown);
    // Cap with a feather.
    fillpoly(h, {{13, 8}, {16, 2}, {27, 2}, {30, 8}}, wine);
    fillrect(h, {13, 7, 17, 2}, gold);
    line(h, 26, 3, 34, 0, gold);
    line(h, 26, 4, 35, 1, gold);
    line(h, 27, 5, 36, 2, gold);
    // A halberd topped by the suit.
    fillrect(h, {5, 10, 2, 21}, brown);
    pip(h, suit, {1, 1, 10, 10}, ink);
    fillellipse(h, 6, 26, 2.5, 2, skin);
}

}  // namespace

void court(picture& p, rect b, int suit, int rank, std::uint8_t ink) {
    using figure = void (*)(picture&, int, std::uint8_t);
    static constexpr figure figures[3] = {jack, queen, king};
    fillrect(p, b, ink);
    fillrect(p, {b.x + 1, b.y + 1, b.w - 2, b.h - 2}, white);
    picture h(halfw, halfh, white);
    figures[rank - 11](h, suit, ink);
    rect inner = {b.x + 1, b.y + 1, b.w - 2, b.h - 2};
    blit(p, inner.x, inner.y, h, {0, 0, halfw, halfh});
    mirrorhalf(p, inner);
}

}  // namespace art
