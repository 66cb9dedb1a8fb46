// The solver's answers: every winning line replayed by rules written here afresh, every
// "lost" on a small layout held against an exhaustive search of its own, two whole deals
// pinned, and the budget, the stop and the table's limit honoured.
#include "game/solver/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

using solver::layout;
using solver::outcome;

// ---- the rules once more, as plain as they can be written ----

struct plain {
    std::array<std::vector<int>, 8> cols;  // +n face up, -n face down
    std::array<int, 4> up{};               // cards home in each suit
    bool operator<(const plain& o) const { return std::tie(cols, up) < std::tie(o.cols, o.up); }
    bool won() const { return up == std::array<int, 4>{13, 13, 13, 13}; }
};

plain fromlayout(const layout& l) {
    plain p;
    for (int c = 0; c < 8; c++)
        for (int i = 0; i < l.count(c); i++) p.cols[c].push_back(l.cols[c][i]);
    for (int h : l.homes)
        if (h > 0) p.up[(h - 1) / 13] = (h - 1) % 13 + 1;
    return p;
}

void turnlast(std::vector<int>& col) {
    if (!col.empty() && col.back() < 0) col.back() = -col.back();
}

// Every position one move away: runs onto a card of the same suit one rank away (no step
// from king to ace), a king that is last or first to an empty column, a last card home.
std::vector<plain> next(const plain& p) {
    std::vector<plain> out;
    for (int c = 0; c < 8; c++) {
        const auto& src = p.cols[c];
        for (int i = 0; i < int(src.size()); i++) {
            int x = src[i];
            if (x < 0) continue;
            bool last = i + 1 == int(src.size());
            int s = (x - 1) / 13, r = (x - 1) % 13 + 1;
            if (last && p.up[s] == r - 1) {
                plain q = p;
                q.cols[c].pop_back();
                q.up[s]++;
                turnlast(q.cols[c]);
                out.push_back(q);
            }
            for (int d = 0; d < 8; d++) {
                if (d == c) continue;
                const auto& dst = p.cols[d];
                bool fits;
                if (dst.empty()) {
                    fits = r == 13 && (last || i == 0);
                } else {
                    int t = dst.back(), tr = (t - 1) % 13 + 1;
                    fits = (x == t - 1 && tr != 1) || (x == t + 1 && tr != 13);
                }
                if (!fits) continue;
                plain q = p;
                q.cols[d].insert(q.cols[d].end(), src.begin() + i, src.end());
                q.cols[c].resize(i);
                turnlast(q.cols[c]);
                out.push_back(q);
            }
        }
    }
    return out;
}

// Whether any position that can be reached has every card home; -1 when more than `cap`
// positions would have to be looked at.
int reachable(const plain& start, std::size_t cap = 400000) {
    std::set<plain> seen{start};
    std::vector<plain> todo{start};
    while (!todo.empty()) {
        plain p = todo.back();
        todo.pop_back();
        if (p.won()) return 1;
        for (const plain& q : next(p))
            if (seen.insert(q).second) {
                if (seen.size() > cap) return -1;
                todo.push_back(q);
            }
    }
    return 0;
}

// Plays the line by the rules above: every move must be one of them, and the last must put
// the last card home.
::testing::AssertionResult replays(const layout& l, const std::vector<solver::move>& line) {
    layout now = l;
    for (std::size_t k = 0; k < line.size(); k++) {
        if (!solver::legal(now, line[k])) return ::testing::AssertionFailure() << "move " << k << " is not legal";
        layout after = solver::play(now, line[k]);
        std::vector<plain> options = next(fromlayout(now));
        if (std::find_if(options.begin(), options.end(), [&](const plain& q) {
                return !(q < fromlayout(after)) && !(fromlayout(after) < q);
            }) == options.end())
            return ::testing::AssertionFailure() << "move " << k << " is no move of the rules";
        now = after;
    }
    if (now.left() != 0) return ::testing::AssertionFailure() << now.left() << " cards are not home at the end";
    return ::testing::AssertionSuccess();
}

layout lay(std::initializer_list<std::initializer_list<int>> cols) {
    layout l;
    int c = 0;
    for (auto col : cols) {
        int i = 0;
        for (int v : col) l.cols[c][i++] = static_cast<std::int8_t>(v);
        c++;
    }
    return l;
}

// Two whole deals: one that comes out, one that cannot (its 3,500-odd positions lead nowhere).
const layout winnable = lay({{28, -27, 20}, {-52, 35, -6, 32}, {2, -25, 39, -40, 33}, {-18, 19, -42, 48, -41, 17},
                             {10, -22, 51, -49, 1, -16, 11}, {-12, 21, -15, 4, -43, 30, -26, 7},
                             {5, -37, 47, -29, 13, -44, 3, -23, 36}, {-38, 9, -45, 14, -46, 50, -8, 34, -24, 31}});
const layout hopeless = lay({{5, -37, 48}, {-19, 8, -15, 25}, {52, -27, 39, -36, 51}, {-18, 20, -23, 29, -1, 11},
                             {34, -10, 44, -49, 4, -47, 42}, {-30, 40, -26, 6, -35, 43, -32, 46},
                             {45, -31, 38, -33, 12, -16, 17, -24, 21}, {-14, 22, -9, 13, -50, 41, -3, 2, -7, 28}});
// A deal the solver needs far more than a few thousand positions for.
const layout hard = lay({{6, -44, 35}, {-20, 37, -29, 39}, {18, -11, 27, -51, 2}, {-31, 5, -42, 7, -47, 46},
                         {48, -12, 22, -40, 38, -28, 36}, {-25, 24, -19, 30, -15, 13, -8, 14},
                         {49, -3, 52, -50, 43, -23, 10, -16, 4}, {-17, 9, -45, 34, -33, 1, -26, 21, -41, 32}});

TEST(Solver, APinnedWinnableDealIsWonByALineTheRulesReplay) {
    solver::answer a = solver::solve(winnable);
    ASSERT_EQ(a.result, outcome::won);
    EXPECT_TRUE(replays(winnable, a.line));
}

TEST(Solver, APinnedHopelessDealIsProvedLostAndNoPositionOfItWins) {
    EXPECT_EQ(solver::solve(hopeless).result, outcome::lost);
    EXPECT_EQ(reachable(fromlayout(hopeless)), 0);
}

// Few cards in play, the rest home: small enough for the plain search to see everything.
layout smalllayout(std::mt19937& r) {
    layout l;
    std::vector<int> play;
    std::array<int, 4> homes{};
    for (int s = 0; s < 4; s++) {
        int athome = 13 - static_cast<int>(r() % 5);
        if (r() % 3 == 0) athome = 13;
        for (int rank = athome + 1; rank <= 13; rank++) play.push_back(13 * s + rank);
        homes[s] = athome;
    }
    std::shuffle(play.begin(), play.end(), r);
    int ncols = 2 + static_cast<int>(r() % 4 == 0);
    std::array<int, 8> which{0, 1, 2, 3, 4, 5, 6, 7};
    std::shuffle(which.begin(), which.end(), r);
    for (int x : play) {
        int c = which[r() % ncols];
        int n = l.count(c);
        l.cols[c][n] = static_cast<std::int8_t>(r() % 5 < 4 ? -x : x);
    }
    for (int c = 0; c < 8; c++)
        if (int n = l.count(c); n > 0 && l.cols[c][n - 1] < 0) l.cols[c][n - 1] = static_cast<std::int8_t>(-l.cols[c][n - 1]);
    std::array<int, 4> order{0, 1, 2, 3};
    std::shuffle(order.begin(), order.end(), r);
    for (int s = 0; s < 4; s++) l.homes[order[s]] = static_cast<std::int8_t>(homes[s] ? 13 * s + homes[s] : 0);
    return l;
}

TEST(Solver, SmallLayoutsAgreeWithAnExhaustiveSearch) {
    std::mt19937 r(20261225);
    int won = 0, lost = 0;
    for (int k = 0; k < 400; k++) {
        layout l = smalllayout(r);
        int truth = reachable(fromlayout(l));
        ASSERT_GE(truth, 0);
        solver::answer a = solver::solve(l);
        ASSERT_NE(a.result, outcome::unknown) << "layout " << k;
        EXPECT_EQ(a.result == outcome::won, truth == 1) << "layout " << k;
        if (a.result == outcome::won) {
            won++;
            EXPECT_TRUE(replays(l, a.line)) << "layout " << k;
        } else {
            lost++;
        }
    }
    // both answers are tried often enough to mean something
    EXPECT_GE(won, 100);
    EXPECT_GE(lost, 25);
}

TEST(Solver, TheBudgetTheStopAndTheTableLimitAreKept) {
    solver::limits few;
    few.nodes = 2000;
    solver::answer a = solver::solve(hard, few);
    EXPECT_EQ(a.result, outcome::unknown);
    EXPECT_LE(a.nodes, few.nodes);

    std::atomic<bool> stop{true};
    solver::limits stopped;
    stopped.stop = &stop;
    EXPECT_EQ(solver::solve(hard, stopped).result, outcome::unknown);

    solver::limits small;
    small.nodes = 200000;
    small.tablebytes = 1 << 20;
    solver::answer b = solver::solve(hard, small);
    EXPECT_LE(b.tablebytes, small.tablebytes);
    if (b.result == outcome::won) {
        EXPECT_TRUE(replays(hard, b.line));
    }
    EXPECT_NE(b.result, outcome::lost);
}

TEST(Solver, ALayoutThatIsNoLayoutGetsNoAnswer) {
    layout twice = winnable;
    twice.cols[0][0] = twice.cols[1][1];  // one card twice, another missing
    EXPECT_EQ(solver::solve(twice).result, outcome::unknown);
    layout done;
    done.homes = {13, 26, 39, 52};
    solver::answer a = solver::solve(done);
    EXPECT_EQ(a.result, outcome::won);
    EXPECT_TRUE(a.line.empty());
}

// Eight last cards of which none goes anywhere, every other card face down above them.
layout stuck() {
    layout l;
    l.homes = {4, 15, 28, 41};
    const int tops[8] = {7, 10, 18, 22, 32, 38, 43, 47};
    std::vector<int> rest;
    for (int n = 1; n <= 52; n++)
        if ((n - 1) % 13 + 1 > (l.homes[(n - 1) / 13] - 1) % 13 + 1 && std::find(tops, tops + 8, n) == tops + 8)
            rest.push_back(n);
    for (std::size_t k = 0; k < rest.size(); k++) {
        int c = static_cast<int>(k % 8);
        l.cols[c][l.count(c)] = static_cast<std::int8_t>(-rest[k]);
    }
    for (int c = 0; c < 8; c++) l.cols[c][l.count(c)] = static_cast<std::int8_t>(tops[c]);
    return l;
}

TEST(Solver, AnyMoveIsLegalOrThereIsNone) {
    solver::move m = solver::anymove(winnable);
    EXPECT_TRUE(solver::legal(winnable, m));
    layout none = stuck();
    EXPECT_TRUE(solver::legalmoves(none).empty());
    EXPECT_EQ(solver::anymove(none).d, -1);
    EXPECT_EQ(solver::solve(none).result, outcome::lost);
}

}  // namespace
