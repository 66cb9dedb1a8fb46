// The search: depth first over the positions that can be reached, each position searched
// once, until every card is home, every position has been seen, or the budget is spent.
//
// A position is the same position whatever the order of its columns (only the home stacks'
// contents matter, not which stack holds which suit), so its key sums a hash of each column
// and two layouts that differ by an exchange of columns are seen once. The moves that are
// left out could only reach positions the kept moves reach too:
// - a king in slot 0 moving to an empty column gives the same columns in another order;
// - of several empty columns a king goes to the first only, the others give the same position.
// Every other legal move is tried; the order (home first, then moves that turn a card, then
// moves that empty a column, then the rest) only decides how soon a win is found.
#include "game/solver/seen.h"
#include "game/solver/solver.h"

#include <algorithm>
#include <cstdlib>

namespace solver {

namespace {

constexpr std::uint8_t down = 64;  // the cell's face-down bit; card numbers are below it
constexpr std::uint8_t athome = 8;

inline int suit(int n) { return (n - 1) / 13; }
inline int rank(int n) { return (n - 1) % 13 + 1; }

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

struct board {
    std::uint8_t cell[8][52];
    std::uint8_t len[8];
    std::uint8_t up[4];       // cards home in each suit
    std::uint8_t where[53];   // column of card n, or athome
    std::uint8_t at[53];      // its slot
    std::uint64_t ka[8], kb[8];  // each column's two hashes
    std::uint64_t a, b;          // the position's: the sums of its columns'
    int left;

    void hashcolumn(int c) {
        std::uint64_t x = 0x9e3779b97f4a7c15ull, y = 0xc2b2ae3d27d4eb4full;
        for (int k = 0; k < len[c]; k++) {
            x = (x + cell[c][k]) * 0x100000001b3ull;
            y = (y ^ cell[c][k]) * 0xff51afd7ed558ccdull + k;
        }
        a -= ka[c];
        b -= kb[c];
        ka[c] = len[c] ? mix(x) : 0;
        kb[c] = len[c] ? mix(y ^ 0x5851f42d4c957f2dull) : 0;
        a += ka[c];
        b += kb[c];
    }
};

bool frombag(const layout& l, board& bd) {
    bd = board{};
    int seencount[53] = {};
    for (int c = 0; c < 8; c++) {
        int n = l.count(c);
        for (int k = n; k < 52; k++)
            if (l.cols[c][k] != 0) return false;  // not packed
        bd.len[c] = static_cast<std::uint8_t>(n);
        for (int k = 0; k < n; k++) {
            int v = l.cols[c][k], card = std::abs(v);
            if (card > 52 || seencount[card]++) return false;
            bd.cell[c][k] = static_cast<std::uint8_t>(card | (v < 0 ? down : 0));
            bd.where[card] = static_cast<std::uint8_t>(c);
            bd.at[card] = static_cast<std::uint8_t>(k);
        }
        if (n > 0 && l.cols[c][n - 1] < 0) return false;  // the last card is always face up
    }
    for (int h : l.homes) {
        if (h < 0 || h > 52) return false;
        if (h == 0) continue;
        if (bd.up[suit(h)]) return false;
        bd.up[suit(h)] = static_cast<std::uint8_t>(rank(h));
        for (int n = h - rank(h) + 1; n <= h; n++) {
            if (seencount[n]++) return false;
            bd.where[n] = athome;
        }
    }
    bd.left = 0;
    for (int n = 1; n <= 52; n++) {
        if (!seencount[n]) return false;
        if (bd.where[n] != athome) bd.left++;
    }
    for (int c = 0; c < 8; c++) bd.hashcolumn(c);
    return true;
}

struct step {
    std::int8_t c, i, d;   // as in move; d = home
    std::int16_t score;
};

struct undo {
    std::uint8_t run;   // cards moved to a column, or the card sent home
    bool flipped;       // the card above the source slot was turned
    std::uint64_t a, b, ka[2], kb[2];  // the hashes before the move: the position's, the two columns'
};

// Ties in the order are broken by a generator of the search's own: the first run keeps the
// order of the columns, each later run shuffles ties with its own seed.
struct shuffle {
    std::uint64_t state = 0;
    int next() {
        if (state == 0) return 0;
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<int>(state & 63);
    }
};

// The moves worth trying from bd, best first; at most 8 home, 16 onto columns, 4 kings.
constexpr int maxmoves = 28;
int generate(const board& bd, step* out, shuffle& r) {
    int n = 0;
    auto add = [&](int c, int i, int d) {
        int score = 0;
        bool flips = i > 0 && (bd.cell[c][i - 1] & down);
        if (d == home) score = 60 + (flips ? 20 : 0);
        else if (flips) score = 40;
        else if (i == 0) score = 20;
        else if (bd.cell[c][i - 1] != bd.cell[c][i] + 1 && bd.cell[c][i - 1] + 1 != bd.cell[c][i]) score = 10;
        out[n++] = {static_cast<std::int8_t>(c), static_cast<std::int8_t>(i), static_cast<std::int8_t>(d),
                    static_cast<std::int16_t>(score * 64 + r.next())};
    };
    int empty = -1;
    for (int c = 0; c < 8; c++) {
        if (bd.len[c] == 0) {
            if (empty < 0) empty = c;
            continue;
        }
        int i = bd.len[c] - 1, top = bd.cell[c][i];
        if (bd.up[suit(top)] + 1 == rank(top)) add(c, i, home);
        int under[2], k = 0;
        if (rank(top) != 1) under[k++] = top - 1;
        if (rank(top) != 13) under[k++] = top + 1;
        for (int u = 0; u < k; u++) {
            int x = under[u], e = bd.where[x];
            if (e == athome || e == c || (bd.cell[e][bd.at[x]] & down)) continue;
            add(e, bd.at[x], c);
        }
    }
    if (empty >= 0)
        for (int s = 0; s < 4; s++) {
            int kg = 13 * s + 13, e = bd.where[kg];
            if (e == athome) continue;
            int i = bd.at[kg];
            if (i > 0 && i + 1 == bd.len[e] && !(bd.cell[e][i] & down)) add(e, i, empty);
        }
    for (int k = 1; k < n; k++)
        for (int j = k; j > 0 && out[j].score > out[j - 1].score; j--) std::swap(out[j], out[j - 1]);
    return n;
}

undo make(board& bd, const step& s) {
    undo u{0, false, bd.a, bd.b, {bd.ka[s.c], s.d == home ? 0 : bd.ka[s.d]}, {bd.kb[s.c], s.d == home ? 0 : bd.kb[s.d]}};
    int c = s.c, i = s.i;
    if (s.d == home) {
        int card = bd.cell[c][i];
        u.run = static_cast<std::uint8_t>(card);
        bd.up[suit(card)]++;
        bd.where[card] = athome;
        bd.len[c]--;
        bd.left--;
    } else {
        int d = s.d, j = bd.len[d];
        u.run = static_cast<std::uint8_t>(bd.len[c] - i);
        for (int k = i; k < bd.len[c]; k++) {
            int card = bd.cell[c][k] & ~down;
            bd.cell[d][j] = bd.cell[c][k];
            bd.where[card] = static_cast<std::uint8_t>(d);
            bd.at[card] = static_cast<std::uint8_t>(j++);
        }
        bd.len[d] = static_cast<std::uint8_t>(j);
        bd.len[c] = static_cast<std::uint8_t>(i);
        bd.hashcolumn(d);
    }
    if (i > 0 && (bd.cell[c][i - 1] & down)) {
        bd.cell[c][i - 1] &= static_cast<std::uint8_t>(~down);
        u.flipped = true;
    }
    bd.hashcolumn(c);
    return u;
}

void unmake(board& bd, const step& s, const undo& u) {
    int c = s.c, i = s.i;
    if (u.flipped) bd.cell[c][i - 1] |= down;
    if (s.d == home) {
        int card = u.run;
        bd.cell[c][i] = static_cast<std::uint8_t>(card);
        bd.up[suit(card)]--;
        bd.where[card] = static_cast<std::uint8_t>(c);
        bd.at[card] = static_cast<std::uint8_t>(i);
        bd.len[c]++;
        bd.left++;
    } else {
        int d = s.d, from = bd.len[d] - u.run;
        for (int k = 0; k < u.run; k++) {
            int card = bd.cell[d][from + k] & ~down;
            bd.cell[c][i + k] = bd.cell[d][from + k];
            bd.where[card] = static_cast<std::uint8_t>(c);
            bd.at[card] = static_cast<std::uint8_t>(i + k);
        }
        bd.len[c] = static_cast<std::uint8_t>(i + u.run);
        bd.len[d] = static_cast<std::uint8_t>(from);
        bd.ka[d] = u.ka[1];
        bd.kb[d] = u.kb[1];
    }
    bd.ka[c] = u.ka[0];
    bd.kb[c] = u.kb[0];
    bd.a = u.a;
    bd.b = u.b;
}

struct frame {
    step moves[maxmoves];
    int n, next;
    undo u;  // of the move that left this frame, while its child is searched
};


// One depth-first run from bd, with nothing seen yet: won (with the line), lost when it saw every
// position that can be reached, unknown when it spent its budget or was stopped.
outcome run(board& bd, std::uint64_t budget, std::uint64_t seed, const limits& lim, seen& table, answer& ans) {
    shuffle r{seed};
    table.next();
    table.insert(bd.a, bd.b);
    std::vector<frame> stack(1);
    stack.reserve(256);
    stack[0].n = generate(bd, stack[0].moves, r);
    stack[0].next = 0;
    std::uint64_t nodes = 1;
    outcome result = outcome::lost;
    while (!stack.empty()) {
        frame& f = stack.back();
        if (f.next == f.n) {
            stack.pop_back();
            if (stack.empty()) break;
            frame& p = stack.back();
            unmake(bd, p.moves[p.next - 1], p.u);
            continue;
        }
        const step& s = f.moves[f.next++];
        f.u = make(bd, s);
        if (bd.left == 0) {
            for (const frame& g : stack) {
                const step& m = g.moves[g.next - 1];
                ans.line.push_back({m.c, m.i, m.d});
            }
            result = outcome::won;
            break;
        }
        if (!table.insert(bd.a, bd.b)) {
            unmake(bd, s, f.u);
            continue;
        }
        if (++nodes > budget || ((nodes & 1023) == 0 && lim.stop && lim.stop->load(std::memory_order_relaxed))) {
            result = outcome::unknown;
            break;
        }
        stack.emplace_back();
        frame& g = stack.back();
        g.n = generate(bd, g.moves, r);
        g.next = 0;
    }
    // back to the layout the run started from, for the next run: a run that stopped early
    // stopped just after the move of the frame on top
    for (; !stack.empty(); stack.pop_back()) unmake(bd, stack.back().moves[stack.back().next - 1], stack.back().u);
    ans.nodes += std::min(nodes, budget);
    ans.tablebytes = table.peakbytes();
    return result;
}

// The runs' budgets in units, a sequence that spends about as much on short runs as on long
// ones (1 1 2 1 1 2 4 1 1 2 ...): a search that went wrong early is left soon, and a deal that
// needs a long search still gets runs as long as half of the whole budget.
std::uint64_t luby(std::uint64_t i) {
    for (;;) {
        std::uint64_t k = 1;
        while ((std::uint64_t(1) << k) - 1 < i) k++;
        if ((std::uint64_t(1) << k) - 1 == i) return std::uint64_t(1) << (k - 1);
        i -= (std::uint64_t(1) << (k - 1)) - 1;
    }
}

}  // namespace

// A search can go wrong with its first moves and spend its whole budget below them; the
// runs after the first break the order's ties another way each time, until a quarter of the
// budget is spent. A run that sees every position that can be reached has proved the layout
// lost, whichever its order.
answer solve(const layout& l, const limits& lim) {
    answer ans;
    board bd;
    if (!frombag(l, bd)) return ans;
    if (bd.left == 0) {
        ans.result = outcome::won;
        return ans;
    }
    constexpr std::uint64_t unit = 1000;
    seen table(lim.tablebytes);
    for (std::uint64_t k = 1; ans.nodes < lim.nodes; k++) {
        if (lim.stop && lim.stop->load(std::memory_order_relaxed)) break;
        std::uint64_t budget = std::min(unit * luby(k), lim.nodes - ans.nodes);
        // The last three quarters go to one run: only a run that sees everything proves a loss.
        if (ans.nodes + budget > lim.nodes / 4) budget = lim.nodes - ans.nodes;
        outcome o = run(bd, budget, k == 1 ? 0 : 0x9e3779b97f4a7c15ull * k, lim, table, ans);
        if (o != outcome::unknown) {
            ans.result = o;
            break;
        }
    }
    return ans;
}

move anymove(const layout& l) {
    board bd;
    if (!frombag(l, bd)) return {0, 0, -1};
    step moves[maxmoves];
    shuffle r;
    int n = generate(bd, moves, r);
    if (n > 0) return {moves[0].c, moves[0].i, moves[0].d};
    // The moves the search leaves out are legal all the same (a king in slot 0 to an empty
    // column); only when there are none either is there no move at all.
    std::vector<move> all = legalmoves(l);
    return all.empty() ? move{0, 0, -1} : all.front();
}

}  // namespace solver
