// The game's move rules on a plain layout: which moves are legal, and what a move does.
#include "game/solver/solver.h"

#include <cstdlib>

namespace solver {

namespace {

// Cards run 1 to 52, thirteen to a suit in rising rank, so 1, 14, 27 and 40 are aces and 13, 26,
// 39 and 52 kings.
bool ace(int n) { return n % 13 == 1; }
bool king(int n) { return n % 13 == 0; }

// The home stack that takes card n: the first empty one for an ace, else the one whose top is
// the card just below it; -1 when none does.
int hometaking(const layout& l, int n) {
    // A non-ace cannot match an empty stack, since 0 + 1 is an ace; an ace never lands on a king,
    // although 14 follows 13.
    for (int h = 0; h < 4; h++)
        if (ace(n) ? l.homes[h] == 0 : n == l.homes[h] + 1) return h;
    return -1;
}

}  // namespace

layout::layout(const std::array<std::array<std::int32_t, 52>, 8>& columns) {
    for (int c = 0; c < 8; c++)
        for (int s = 0; s < 52; s++) cols[c][s] = static_cast<std::int8_t>(columns[c][s]);
}

int layout::count(int c) const {
    int n = 0;
    while (n < 52 && cols[c][n] != 0) n++;
    return n;
}

int layout::left() const {
    // A stack's top card stands for all those under it: a top of 16 gives 15 % 13 + 1 = 3 cards
    // home.
    int n = 52;
    for (int h : homes)
        if (h > 0) n -= (h - 1) % 13 + 1;
    return n;
}

bool legal(const layout& l, const move& m) {
    if (m.c < 0 || m.c > 7 || m.i < 0 || m.i > 51) return false;
    int card = l.cols[m.c][m.i];
    if (card <= 0) return false;
    // The bound is tested first, so slot 52 is never read.
    bool last = m.i + 1 == 52 || l.cols[m.c][m.i + 1] == 0;
    if (m.d == home) return last && hometaking(l, card) >= 0;
    if (m.d < 0 || m.d > 7 || m.d == m.c) return false;
    int n = l.count(m.d);
    if (n == 0) return king(card) && (last || m.i == 0);
    int top = l.cols[m.d][n - 1];
    // Neighbours in either direction fit; the ace and king tests keep 13 and 14, of different
    // suits, apart.
    return (card == top - 1 && !ace(top)) || (card == top + 1 && !king(top));
}

std::vector<move> legalmoves(const layout& l) {
    std::vector<move> all;
    for (int c = 0; c < 8; c++)
        for (int i = 0; i < 52 && l.cols[c][i] != 0; i++)
            for (int d : {home, 0, 1, 2, 3, 4, 5, 6, 7})
                if (legal(l, {c, i, d})) all.push_back({c, i, d});
    return all;
}

// The move must already have passed legal: hometaking's result indexes the stacks unchecked.
layout play(const layout& l, const move& m) {
    layout r = l;
    auto& src = r.cols[m.c];
    if (m.d == home) {
        r.homes[hometaking(r, src[m.i])] = src[m.i];
        src[m.i] = 0;
    } else {
        // Counted once, before the copying lengthens the destination.
        int j = r.count(m.d);
        for (int k = 0; m.i + k < 52 && src[m.i + k] != 0; k++) {
            r.cols[m.d][j + k] = src[m.i + k];
            src[m.i + k] = 0;
        }
    }
    if (m.i > 0 && src[m.i - 1] < 0) src[m.i - 1] = static_cast<std::int8_t>(-src[m.i - 1]);
    return r;
}

// Needs the layout from before the move, while the card is still in its source slot.
std::string describe(const layout& l, const move& m) {
    static const char* const ranks[] = {"A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"};
    static const char suits[] = {'\x06', '\x03', '\x04', '\x05'};
    int card = std::abs(l.cols[m.c][m.i]);
    std::string s = std::string(ranks[(card - 1) % 13]) + suits[(card - 1) / 13];
    if (m.d == home) return s + " to home";
    if (l.count(m.d) == 0) return s + " to empty column";
    return s + " to column " + std::to_string(m.d + 1);
}

}  // namespace solver
