// A small solver for the whole-game test: a depth-first search over the game's own rules
// that finds the moves of a won game from a dealt layout, or gives up after a budget.
#pragma once

#include <array>
#include <string>
#include <unordered_set>
#include <vector>

namespace solver {

using board = std::array<std::vector<int>, 8>;

struct position {
    board cols;
    std::array<int, 4> homes{};
    std::string key() const {
        std::string k;
        for (const auto& c : cols) {
            for (int v : c) k += static_cast<char>(v + 64);
            k += '|';
        }
        for (int h : homes) k += static_cast<char>(h + 64);
        return k;
    }
    int home() const {
        int n = 0;
        for (int h : homes) n += h > 0 ? (h - 1) % 13 + 1 : 0;
        return n;
    }
};

// A move as the player makes it: the card in slot i of column c, then column d; d == c sends
// it home.
struct move {
    int c, i, d;
};

inline bool ace(int n) { return n % 13 == 1; }
inline bool king(int n) { return n % 13 == 0; }

inline int hometaking(const position& p, int card) {
    for (int h = 0; h < 4; h++)
        if (ace(card) ? p.homes[h] == 0 : card == p.homes[h] + 1) return h;
    return -1;
}

inline void flip(position& p, int c) {
    if (!p.cols[c].empty() && p.cols[c].back() < 0) p.cols[c].back() = -p.cols[c].back();
}

inline bool legal(const position& p, const move& m) {
    const auto& src = p.cols[m.c];
    int card = src[m.i];
    if (card <= 0) return false;
    bool last = m.i + 1 == int(src.size());
    if (m.d == m.c) return last && hometaking(p, card) >= 0;
    const auto& dst = p.cols[m.d];
    if (dst.empty()) return king(card) && m.i != 0 && last;  // a king in slot 0 gains nothing
    int top = dst.back();
    return (card == top - 1 && !ace(top)) || (card == top + 1 && !king(top));
}

inline position apply(position p, const move& m) {
    auto& src = p.cols[m.c];
    if (m.d == m.c) {
        p.homes[hometaking(p, src.back())] = src.back();
        src.pop_back();
    } else {
        p.cols[m.d].insert(p.cols[m.d].end(), src.begin() + m.i, src.end());
        src.resize(m.i);
    }
    flip(p, m.c);
    return p;
}

// Home moves first, then moves that turn a card up, then the rest.
inline std::vector<move> moves(const position& p) {
    std::vector<move> home, turning, other;
    for (int c = 0; c < 8; c++) {
        if (!p.cols[c].empty() && legal(p, {c, int(p.cols[c].size()) - 1, c})) home.push_back({c, int(p.cols[c].size()) - 1, c});
        for (int i = 0; i < int(p.cols[c].size()); i++)
            for (int d = 0; d < 8; d++) {
                if (d == c || !legal(p, {c, i, d})) continue;
                (i > 0 && p.cols[c][i - 1] < 0 ? turning : other).push_back({c, i, d});
            }
    }
    home.insert(home.end(), turning.begin(), turning.end());
    home.insert(home.end(), other.begin(), other.end());
    return home;
}

struct search {
    std::unordered_set<std::string> seen;
    std::vector<move> path;
    long budget = 200000;

    bool solve(const position& p) {
        if (p.home() == 52) return true;
        if (budget-- <= 0 || !seen.insert(p.key()).second) return false;
        for (const move& m : moves(p)) {
            path.push_back(m);
            if (solve(apply(p, m))) return true;
            path.pop_back();
        }
        return false;
    }
};

}  // namespace solver
