// Boards laid out as the game lays them: eight columns of overlapping cards from x 130, 80
// pixels apart, four home places down the left, the three buttons under them, every card at its
// place plus a random offset of up to 7 right and 4 down.
#include "tools/sheetview/screen.h"

#include <random>

namespace sheetview {
namespace {

// Each row must hold 12 characters, the width pointer() reads: # becomes colour 3, a dot colour
// 15, and a space leaves the board showing.
constexpr const char* arrow[21] = {
    "#           ", "##          ", "#.#         ", "#..#        ", "#...#       ", "#....#      ",
    "#.....#     ", "#......#    ", "#.......#   ", "#........#  ", "#.........# ", "#......#####",
    "#...#..#    ", "#..##..#    ", "#.#  #..#   ", "##   #..#   ", "#     #..#  ", "      #..#  ",
    "       #..# ", "       #..# ", "        ##  ",
};

struct table {
    const pictures& p;
    screen s;
    // The fixed seed gives the same boards on each run. The offsets and the shuffle in freshdeal
    // draw on this one generator, so adding, removing or reordering a card() call moves the cards
    // placed after it.
    std::mt19937 rng{20261222};

    table(const pictures& pics, const std::array<std::uint32_t, 16>& colours) : p(pics), s(800, 600) {
        s.colours = colours;
        for (int x = 0; x < 800; ++x) s.put(x, 18, 3);  // the line under the status row
        for (int c = 0; c < 8; ++c) draw(s, 133 + 80 * c, 32, p.cards[0], false);
        for (int h = 0; h < 4; ++h) draw(s, 33, 32 + 112 * h, p.cards[0], false);
        for (int b = 0; b < 3; ++b) draw(s, 34, 500 + 30 * b, p.buttons[std::size_t(2 * b)], false);
    }

    // A negative v shows picture 53 whatever its size; 0 to 52 pick their own picture. Drawing the
    // two offsets in separate statements fixes their order, right before down.
    void card(int v, int x, int y) {
        int dx = int(rng() % 8), dy = int(rng() % 5);
        draw(s, x + dx, y + dy, p.cards[std::size_t(v < 0 ? 53 : v)], true);
    }

    void column(int c, const std::vector<int>& cards) {
        int x = 130 + 80 * c;
        // Tiles start at 30, 142, 254, 366 and 478; the extra one at 488 overlaps the last and
        // ends exactly at 600.
        for (int y = 30; y + 112 < 600; y += 112) draw(s, x, y, p.tile, false);
        draw(s, x, 488, p.tile, false);
        draw(s, 133 + 80 * c, 32, p.cards[0], false);
        int n = int(cards.size());
        // Up to 15 cards keep 30 pixels, which also spares n = 1 a division by zero. Longer
        // columns share 464: 30 cards get 464 / 29 = 16, so the last starts at 494 and ends by 594
        // even with its offset.
        int spacing = n <= 15 ? 30 : 464 / (n - 1);
        for (int i = 0; i < n; ++i) card(cards[std::size_t(i)], x, 30 + spacing * i);
    }

    void home(int h, int top) {
        draw(s, 30, 30 + 112 * h, p.tile, false);
        draw(s, 33, 32 + 112 * h, p.cards[0], false);
        // The pile starts at the suit's ace: top 26 gives 26 - 25 % 13 = 14, so 14 to 26 are laid;
        // top 0 leaves the place empty.
        if (top > 0)
            for (int n = top - (top - 1) % 13; n <= top; ++n) card(n, 30, 30 + 112 * h);
    }

    void pointer(int x, int y) {
        for (int row = 0; row < 21; ++row)
            for (int col = 0; col < 12; ++col) {
                char c = arrow[row][col];
                if (c == '#') s.put(x + col, y + row, 3);
                if (c == '.') s.put(x + col, y + row, 15);
            }
    }
};

// Cards of one suit from a rank downward, face up: the runs a player builds.
std::vector<int> run(int suit, int from, int count) {
    std::vector<int> v;
    // The rank wraps from ace to king: with from 13, i = 12 gives 1 and i = 13 gives 13 again. i
    // may reach from + 12 at most, or the remainder turns negative.
    for (int i = 0; i < count; ++i) v.push_back(suit * 13 + (from - i + 12) % 13 + 1);
    return v;
}

}  // namespace

pictures capture(const screen& sheet) {
    pictures p;
    for (int k = 0; k < 54; ++k) p.cards.push_back(grab(sheet, 71 * (k % 9), 96 * (k / 9), 71, 96));
    p.tile = grab(sheet, 639, 100, 80, 112);
    for (int k = 0; k < 6; ++k) p.buttons.push_back(grab(sheet, 639 + 63 * (k % 2), 28 + 23 * (k / 2), 63, 23));
    return p;
}

screen freshdeal(const pictures& p, const std::array<std::uint32_t, 16>& colours) {
    table t(p, colours);
    std::vector<int> deck;
    for (int n = 1; n <= 52; ++n) deck.push_back(n);
    for (std::size_t i = deck.size() - 1; i > 0; --i) std::swap(deck[i], deck[t.rng() % (i + 1)]);
    // The lengths add up to 52, so next uses up the deck exactly.
    const int lengths[8] = {7, 4, 9, 3, 10, 6, 5, 8};
    std::size_t next = 0;
    for (int c = 0; c < 8; ++c)
        for (int i = 0; i < lengths[c]; ++i) {
            int v = deck[next++];
            bool up = (c + i) % 2 == 0 || i == lengths[c] - 1;
            t.card(up ? v : -v, 130 + 80 * c, 30 + 30 * i);
        }
    t.pointer(415, 140);
    return t.s;
}

screen midgame(const pictures& p, const std::array<std::uint32_t, 16>& colours) {
    table t(p, colours);
    t.home(0, 5);
    t.home(1, 26);
    t.home(3, 41);
    // Columns 1 to 3 get 52, 20 and 30 cards, which bring out the narrower spacings of column():
    // 9, 24 and 16 pixels. Cards repeat between columns, so this is no position of a single deck.
    std::vector<int> all;
    for (int s = 0; s < 4; ++s)
        for (int v : run(s, 13, 13)) all.push_back(v);
    std::vector<int> twenty = {-7, -20, -33};
    for (int v : run(1, 13, 17)) twenty.push_back(v);
    std::vector<int> thirty = run(2, 13, 13);
    for (int v : run(3, 13, 13)) thirty.push_back(v);
    for (int v : run(0, 10, 4)) thirty.push_back(v);
    t.column(0, {});
    t.column(1, all);
    t.column(2, twenty);
    t.column(3, thirty);
    t.column(4, run(3, 12, 17));
    t.column(5, {-3, -45, 9, 22, 35});
    t.column(6, run(2, 11, 10));
    t.column(7, {13});
    draw(t.s, 34, 530, p.buttons[3], false);
    t.pointer(200, 60);
    t.pointer(60, 520);
    return t.s;
}

screen icon(const pictures& p, const std::array<std::uint32_t, 16>& colours) {
    // A king with an ace over it on the felt, as big as a card is high: the desktop's icon.
    screen s(96, 96);
    s.colours = colours;
    for (int y = 0; y < 96; y += p.tile.h)
        for (int x = 0; x < 96; x += p.tile.w) draw(s, x, y, p.tile, false);
    // At 71 wide the cards span 2 to 73 and 23 to 94, leaving 2 pixels free on either side.
    draw(s, 2, 0, p.cards[13], true);
    draw(s, 23, 0, p.cards[1], true);
    return s;
}

}  // namespace sheetview
