// The solver's rules: a table of positions with every move the game allows from them, and
// what a move does to the layout.
#include "game/solver/solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

using solver::home;
using solver::layout;
using solver::move;

// Suits 0 to 3 and ranks 1 to 13 give 1 to 52, so card(2, 10) is 36. Zero stays free for an empty
// slot, and a minus sign marks a card face down.
constexpr int card(int suit, int rank) { return 13 * suit + rank; }

// Fills columns from the left and slots from 0; columns not listed stay empty. Each entry of homes
// is the top card of that stack, standing for the lower ranks too: card(0, 4) means ace to 4 of
// suit 0 are home.
layout lay(std::initializer_list<std::initializer_list<int>> cols, std::array<int, 4> homes = {}) {
    layout l;
    int c = 0;
    for (auto col : cols) {
        int i = 0;
        for (int v : col) l.cols[c][i++] = static_cast<std::int8_t>(v);
        c++;
    }
    for (int h = 0; h < 4; h++) l.homes[h] = static_cast<std::int8_t>(homes[h]);
    return l;
}

// Moves are compared as text so that a failure prints both lists readably.
std::string show(const std::vector<move>& ms) {
    std::string s;
    for (const move& m : ms) s += " {" + std::to_string(m.c) + "," + std::to_string(m.i) + "," + std::to_string(m.d) + "}";
    return s;
}

struct rulecase {
    const char* what;
    layout l;
    std::vector<move> moves;  // in legalmoves' order: column, slot, then home before 0 to 7
};

// The whole list is compared, so a missing, extra or misplaced move fails. In the first case 5
// fits on the 6 in column 1 and takes both cards below it along, while that 6 can't go to column
// 0, whose last card is 35.
TEST(SolverRules, EveryLegalMoveOfEachPosition) {
    const rulecase cases[] = {
        {"a face-up card moves with every card below it, face-down and out of sequence",
         lay({{card(0, 5), -card(1, 2), card(2, 9)}, {card(0, 6)}}),
         {{0, 0, 1}}},
        {"a face-down card never moves by itself; onto a card one lower as well",
         lay({{-card(0, 7), card(3, 3)}, {card(0, 6)}, {card(3, 2)}}),
         {{0, 1, 2}, {2, 0, 0}}},
        {"a king to an empty column only when it is the last or the first card of its column",
         lay({{card(0, 13)}, {card(2, 1), card(1, 13), card(3, 7)}, {-card(3, 2), card(2, 13)}}),
         {{0, 0, 3}, {0, 0, 4}, {0, 0, 5}, {0, 0, 6}, {0, 0, 7}, {2, 1, 3}, {2, 1, 4}, {2, 1, 5}, {2, 1, 6}, {2, 1, 7}}},
        {"a king in slot 0 takes its whole column to an empty one",
         lay({{card(1, 13), card(0, 4)}, {card(2, 5)}, {card(2, 6)}, {card(3, 1)}, {card(3, 9)}, {card(3, 11)}, {card(0, 8)}}),
         {{0, 0, 7}, {1, 0, 2}, {2, 0, 1}, {3, 0, home}}},
        {"no step between a king and the next suit's ace; queen and king both ways",
         lay({{card(0, 13)}, {card(1, 1)}, {card(2, 12)}, {card(2, 13)}}),
         {{0, 0, 4}, {0, 0, 5}, {0, 0, 6}, {0, 0, 7}, {1, 0, home}, {2, 0, 3}, {3, 0, 2}, {3, 0, 4}, {3, 0, 5}, {3, 0, 6}, {3, 0, 7}}},
        {"home takes the last card only: an ace, or the next card of a stack's suit",
         lay({{card(0, 5)}, {card(0, 6), card(1, 1)}, {card(2, 2), -card(3, 3), card(3, 5)}}, {card(0, 4), 0, 0, 0}),
         {{0, 0, home}, {1, 0, 0}, {1, 1, home}}},
        {"nothing moves",
         lay({{-card(0, 1), card(0, 5)}, {card(1, 9)}, {card(2, 3)}, {card(3, 11)}, {card(0, 9)}, {card(1, 3)}, {card(2, 11)}, {card(3, 5)}}),
         {}},
    };
    for (const rulecase& rc : cases) {
        std::vector<move> got = solver::legalmoves(rc.l);
        EXPECT_EQ(show(got), show(rc.moves)) << rc.what;
        // legal is asked separately about each expected move, so that it can't disagree with
        // legalmoves on one of them.
        for (const move& m : rc.moves) EXPECT_TRUE(solver::legal(rc.l, m)) << rc.what;
    }
}

TEST(SolverRules, AMoveTurnsOnlyTheCardItLeavesLast) {
    // the run keeps its face-down card face down; the card above the run turns
    layout l = lay({{card(0, 2), -card(1, 4), card(0, 9), -card(1, 7), card(3, 3)}, {card(0, 10)}});
    // Slots 2 to 4 (9, -20, 42) land on the 10. In column 0 the -17 is now last and turns to 17,
    // while -20 stays face down because 42 still covers it.
    layout r = solver::play(l, {0, 2, 1});
    EXPECT_EQ(r, lay({{card(0, 2), card(1, 4)}, {card(0, 10), card(0, 9), -card(1, 7), card(3, 3)}}));
    // home: the first empty stack for an ace, the card's own stack after it; the card above turns
    layout h = lay({{-card(2, 6), card(1, 1)}, {card(1, 2)}}, {card(0, 3), 0, 0, 0});
    // Stack 0 is taken by suit 0, so the ace goes to stack 1, and the -32 it uncovers turns up.
    h = solver::play(h, {0, 1, home});
    EXPECT_EQ(h, lay({{card(2, 6)}, {card(1, 2)}}, {card(0, 3), card(1, 1), 0, 0}));
    h = solver::play(h, {1, 0, home});
    EXPECT_EQ(h, lay({{card(2, 6)}}, {card(0, 3), card(1, 2), 0, 0}));
    // Three cards of suit 0 and two of suit 1 are home. left() follows the homes, not the columns,
    // which hold a single card here.
    EXPECT_EQ(h.left(), 52 - 5);
}

// Columns are worded from 1, so d = 1 reads "column 2", and an empty column gets no number. Only
// the card at the move's slot is named, not those below it. The last move isn't a legal one (51
// doesn't fit on 37), yet it is still put into words.
TEST(SolverRules, MovesInWordsFitTheMessageLine) {
    layout l = lay({{card(2, 10)}, {card(2, 11)}, {card(0, 13), card(3, 12)}, {card(1, 1)}});
    EXPECT_EQ(solver::describe(l, {0, 0, 1}), "10\x04 to column 2");
    EXPECT_EQ(solver::describe(l, {2, 0, 4}), "K\x06 to empty column");
    EXPECT_EQ(solver::describe(l, {3, 0, home}), "A\x03 to home");
    EXPECT_EQ(solver::describe(l, {2, 1, 1}), "Q\x05 to column 2");
}

}  // namespace
