// The move rules as a player meets them: positions laid out on the board, two clicks, and
// then either the move on the board or the refusal on the message line with its pause.
#include "tests/game/play.h"

#include <optional>
#include <set>

namespace {

using namespace play;
using nat::word;
using cols = std::vector<std::vector<word>>;
using homes = std::array<word, 4>;

const std::string prompt = "Click on a card to move     ";

// A place to click, worked out when the click is made (the spacing is the game's own).
struct spot {
    enum { slot, home, point } kind;
    int a, b;
    std::pair<int, int> where() const {
        if (kind == slot) return {colx(a), sloty(a, b)};
        if (kind == home) return {60, homey(a)};
        return {a, b};
    }
};
spot onslot(int c, int i) { return {spot::slot, c, i}; }
spot onhome(int h) { return {spot::home, h, 0}; }
spot onpoint(int x, int y) { return {spot::point, x, y}; }
spot oncolumn(int c) { return onpoint(colx(c), 400); }

constexpr word S = 0, H = 1, D = 2, C = 3;  // the four suits in card order
constexpr word c_(word suit, word rank) { return card(suit, rank); }
constexpr word down(word v) { return -v; }

struct movecase {
    const char* name;
    cols before;
    homes hbefore;
    spot first;
    std::optional<spot> second;
    const char* refusal;  // nullptr: the move is made
    cols after = {};
    homes hafter = {};
};

// The column a point lies in, or -1.
int columnof(std::pair<int, int> p) { return p.first >= 130 && p.first < 770 && p.second >= 30 ? (p.first - 130) / 80 : -1; }

// Every case is played in turn in one game; a refusal must leave everything as it was and
// pause for 120 ticks; a move takes the undo copy and redraws exactly the two places, the
// columns with one tick after each card.
void playcases(const std::vector<movecase>& cases, std::uint64_t seconds = 120) {
    workdir w("moves");
    nat::sim m;
    script s;
    delays waits;
    waits.attach(m);
    s.at(park);
    for (const movecase& k : cases) {
        auto before = std::make_shared<std::pair<layout, std::uint64_t>>();
        s.at([&k, before](nat::sim&) {
            setup(k.before, k.hbefore);
            before->first = live();
        });
        s.at([&k, &waits](nat::sim& mm) {
            auto [x, y] = k.first.where();
            click(mm, x, y);
            waits.clear();
        });
        if (k.second)
            s.when([&k, &waits](nat::sim& mm) {
                if (message(mm) != "Click on a column to move to") return false;
                auto [x, y] = k.second->where();
                click(mm, x, y);
                waits.clear();
                return true;
            });
        if (k.refusal) {
            s.when([&k, before](nat::sim& mm) {
                if (message(mm) == prompt || message(mm) == "Click on a column to move to") return false;
                EXPECT_EQ(message(mm), k.refusal) << k.name;
                EXPECT_EQ(live(), before->first) << k.name << ": a refusal changes the layout";
                EXPECT_EQ(undocopy(), untouched()) << k.name << ": a refusal touches the undo copy";
                before->second = mm.clk.us;
                return true;
            });
            s.when([&k, before, &waits](nat::sim& mm) {
                if (message(mm) != prompt) return false;
                double pause = double(mm.clk.us - before->second) / 1e6;
                EXPECT_GE(pause, 1.99) << k.name;
                EXPECT_LT(pause, 2.3) << k.name;
                EXPECT_EQ(waits.by, (std::map<std::int32_t, int>{{16667, 120}})) << k.name << ": the pause is 120 ticks";
                return true;
            });
        } else {
            s.when([&k, before, &waits](nat::sim& mm) {
                if (message(mm) != prompt) return false;
                layout want = before->first;
                for (int c = 0; c < 8; c++)
                    for (int i = 0; i < 52; i++)
                        want.cols[c][i] = c < int(k.after.size()) && i < int(k.after[c].size()) ? k.after[c][i] : 0;
                want.homes = k.hafter;
                int home = 0;
                for (word h : k.hafter) home += h > 0 ? (h - 1) % 13 + 1 : 0;
                want.left = 52 - home;
                EXPECT_EQ(live(), want) << k.name;
                EXPECT_EQ(undocopy(), before->first) << k.name << ": the undo copy is the layout before";
                // the two places that changed are drawn as the layout says
                for (int c = 0; c < 8; c++)
                    for (int i = 0; i < int(k.after.size() > size_t(c) ? k.after[c].size() : 0); i++) {
                        word v = k.after[c][i];
                        EXPECT_EQ(cardat(mm, 130 + 80 * c, 30 + 30 * i), v < 0 ? 53 : v) << k.name << " column " << c << " slot " << i;
                    }
                int from = columnof(k.first.where()), to = columnof(k.second->where());
                std::set<int> redrawn{from};
                if (to >= 0) redrawn.insert(to);
                int cards = 0;
                for (int c : redrawn)
                    if (c < int(k.after.size())) cards += int(k.after[c].size());
                std::map<std::int32_t, int> want_waits;
                if (cards > 0) want_waits[16667] = cards;
                EXPECT_EQ(waits.by, want_waits) << k.name << ": one tick after each card of the redrawn columns";
                return true;
            });
        }
    }
    EXPECT_EQ(run(m, s, seconds), 0);
    EXPECT_TRUE(s.ended) << "the script did not run to its end";
}

TEST(Moves, EveryRefusalByTheClicksThatCauseIt) {
    const cols board = {
        {c_(S, 13), down(c_(H, 5)), c_(S, 5)},  // 0: a king with cards below, not in slot 0
        {down(c_(D, 9)), c_(S, 7)},             // 1
        {c_(H, 1)},                             // 2: an ace
        {},                                     // 3: empty
        {c_(S, 13)},                            // 4: king of spades alone
        {c_(C, 6), c_(C, 2)},                   // 5
    };
    const homes none = {0, 0, 0, 0};
    std::vector<movecase> cases = {
        {"first click on a home stack", board, none, onhome(0), {}, "Select a card from the pile "},
        {"first click on an empty column", board, none, oncolumn(3), {}, "Select a card               "},
        {"first click 150 below the last card", board, none, onpoint(colx(2), 30 + 150), {}, "Select a card               "},
        {"first click on a face-down card", board, none, onslot(1, 0), {}, "Only face-up cards can move "},
        {"own column, not the last card", board, none, onslot(5, 0), oncolumn(5), "Can't move to same column   "},
        // an ace that a home would take, were it the last card
        {"own column, an ace not last", cols{{c_(H, 1), c_(S, 5)}}, none, onslot(0, 0), oncolumn(0), "Can't move to same column   "},
        {"an ace not last onto a home", cols{{c_(H, 1), c_(S, 5)}}, none, onslot(0, 0), onhome(2), "Card must be at the bottom  "},
        {"own column, no home takes it", board, none, onslot(5, 1), oncolumn(5), "Can't move to same column   "},
        {"out of sequence", board, none, onslot(0, 2), oncolumn(1), "Cards must be in sequence   "},
        {"another suit one rank lower", board, none, onslot(5, 1), oncolumn(2), "Cards must be in sequence   "},
        {"a king onto the next suit's ace", cols{{c_(S, 13)}, {c_(H, 1)}}, none, onslot(0, 0), oncolumn(1), "Cards must be in sequence   "},
        {"that ace onto the king", cols{{c_(S, 13)}, {c_(H, 1)}}, none, onslot(1, 0), oncolumn(0), "Cards must be in sequence   "},
        {"not a king onto an empty column", board, none, onslot(5, 1), oncolumn(3), "Only a king can move here   "},
        {"a king with cards below", cols{{c_(H, 4), c_(S, 13), c_(D, 2)}}, none, onslot(0, 1), oncolumn(3), "King must be at the bottom  "},
        {"not the last card onto a home", board, none, onslot(5, 0), onhome(1), "Card must be at the bottom  "},
        {"not the next card of the home", board, homes{c_(S, 3), 0, 0, 0}, onslot(0, 2), onhome(0), "Cards must be in sequence   "},
        {"an ace onto the king of the suit before", board, homes{c_(S, 13), 0, 0, 0}, onslot(2, 0), onhome(0), "Cards must be in sequence   "},
        {"not an ace onto an empty home", board, none, onslot(4, 0), onhome(2), "Only an ace can move here   "},
        {"second click nowhere", board, none, onslot(4, 0), onpoint(10, 590), "Move to column or home stack"},
    };
    playcases(cases, 240);
}

TEST(Moves, EveryKindOfMove) {
    const homes none = {0, 0, 0, 0};
    std::vector<movecase> cases = {
        {"a run with a face-down card inside",
         cols{{c_(H, 2), c_(S, 6), down(c_(D, 9)), c_(C, 4)}, {c_(S, 7)}}, none, onslot(0, 1), oncolumn(1), nullptr,
         cols{{c_(H, 2)}, {c_(S, 7), c_(S, 6), down(c_(D, 9)), c_(C, 4)}}, none},
        {"the face-down card above turns up",
         cols{{down(c_(H, 2)), c_(S, 6)}, {c_(S, 5)}}, none, onslot(0, 1), oncolumn(1), nullptr,
         cols{{c_(H, 2)}, {c_(S, 5), c_(S, 6)}}, none},
        {"a last king alone to an empty column",
         cols{{c_(D, 5), c_(S, 13)}}, none, onslot(0, 1), oncolumn(3), nullptr,
         cols{{c_(D, 5)}, {}, {}, {c_(S, 13)}}, none},
        {"a king from slot 0 with cards below",
         cols{{c_(S, 13), down(c_(H, 1)), c_(D, 2)}, {c_(C, 3)}}, none, onslot(0, 0), oncolumn(2), nullptr,
         cols{{}, {c_(C, 3)}, {c_(S, 13), down(c_(H, 1)), c_(D, 2)}}, none},
        {"queen onto king", cols{{c_(S, 12)}, {c_(S, 13)}}, none, onslot(0, 0), oncolumn(1), nullptr,
         cols{{}, {c_(S, 13), c_(S, 12)}}, none},
        {"king onto queen", cols{{c_(H, 13)}, {c_(H, 12)}}, none, onslot(0, 0), oncolumn(1), nullptr,
         cols{{}, {c_(H, 12), c_(H, 13)}}, none},
        {"an ace home by its own column, to the first empty home",
         cols{{c_(C, 4), c_(H, 1)}}, homes{c_(S, 2), 0, 0, 0}, onslot(0, 1), oncolumn(0), nullptr,
         cols{{c_(C, 4)}}, homes{c_(S, 2), c_(H, 1), 0, 0}},
        {"a card home by its own column, onto the card below it",
         cols{{down(c_(C, 4)), c_(S, 3)}}, homes{c_(H, 1), c_(S, 2), 0, 0}, onslot(0, 1), oncolumn(0), nullptr,
         cols{{c_(C, 4)}}, homes{c_(H, 1), c_(S, 3), 0, 0}},
        {"a card onto the home stack clicked", cols{{c_(D, 2)}}, homes{0, 0, c_(D, 1), 0}, onslot(0, 0), onhome(2), nullptr,
         cols{{}}, homes{0, 0, c_(D, 2), 0}},
        {"an ace onto the empty home clicked", cols{{c_(C, 1)}}, none, onslot(0, 0), onhome(3), nullptr, cols{{}},
         homes{0, 0, 0, c_(C, 1)}},
        {"the last card taken from below it",
         cols{{c_(S, 9)}, {c_(S, 10)}}, none, onpoint(colx(0), 30 + 149), oncolumn(1), nullptr,
         cols{{}, {c_(S, 10), c_(S, 9)}}, none},
    };
    playcases(cases);
}

// The first and last pixel of every area a click is tested against, and the first one past
// it: the columns (x 130 to 769 from y 30, strips of 80), the home stacks (x 30 to 129, y 30
// to 477, places of 112).
TEST(Moves, TheEdgesOfTheClickAreas) {
    const cols board = {{c_(S, 1)}, {}, {}, {}, {}, {}, {}, {c_(H, 1)}};
    const homes none = {0, 0, 0, 0};
    auto home = [](int h, word v) {
        homes r = {0, 0, 0, 0};
        r[size_t(h)] = v;
        return r;
    };
    const cols ace0gone = {{}, {}, {}, {}, {}, {}, {}, {c_(H, 1)}}, ace7gone = {{c_(S, 1)}};
    std::vector<movecase> cases = {
        {"left of the columns", board, none, onpoint(129, 40), {}, "Select a card from the pile "},
        {"above the columns", board, none, onpoint(130, 29), {}, "Select a card from the pile "},
        {"right of the columns", board, none, onpoint(770, 40), {}, "Select a card from the pile "},
        {"first pixel of column 1", board, none, onpoint(210, 40), {}, "Select a card               "},
        {"left of the homes", board, none, onpoint(130, 40), onpoint(29, 100), "Move to column or home stack"},
        {"above the homes", board, none, onpoint(130, 40), onpoint(60, 29), "Move to column or home stack"},
        {"below the homes", board, none, onpoint(130, 40), onpoint(60, 478), "Move to column or home stack"},
        {"right of the columns, second", board, none, onpoint(130, 40), onpoint(770, 300), "Move to column or home stack"},
        {"last pixel of column 6", board, none, onpoint(130, 40), onpoint(689, 30), "Only a king can move here   "},
        {"top left of home 0", board, none, onpoint(130, 30), onpoint(30, 30), nullptr, ace0gone, home(0, c_(S, 1))},
        {"bottom of home 0", board, none, onpoint(209, 30), onpoint(129, 141), nullptr, ace0gone, home(0, c_(S, 1))},
        {"top of home 1", board, none, onpoint(130, 125), onpoint(30, 142), nullptr, ace0gone, home(1, c_(S, 1))},
        {"bottom right of home 3", board, none, onpoint(769, 40), onpoint(129, 477), nullptr, ace7gone, home(3, c_(H, 1))},
        {"first pixel of column 7", board, none, onpoint(690, 40), onpoint(710, 599), nullptr, ace7gone, home(0, c_(H, 1))},
    };
    playcases(cases, 240);
}

// Only the release counts: a press on an empty place released over a card selects the card;
// a press on that card released over the destination moves it.
TEST(Moves, OnlyTheReleasePointCounts) {
    workdir w("release");
    nat::sim m;
    script s;
    s.at(park)
        .at([](nat::sim&) { setup(cols{{c_(S, 4)}, {c_(S, 5)}}, {0, 0, 0, 0}); })
        .at([](nat::sim& mm) {
            press(mm, colx(5), 300);
            release(mm, colx(0), sloty(0, 0));
        })
        .when([](nat::sim& mm) {
            if (message(mm) != "Click on a column to move to") return false;
            press(mm, colx(0), sloty(0, 0));
            release(mm, colx(1), 200);
            return true;
        })
        .when([](nat::sim& mm) {
            if (message(mm) != prompt) return false;
            EXPECT_EQ(game::col(1, 1), c_(S, 4));
            return true;
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

// A press ends the pause after a refusal at once, after the tick it was seen in, and that
// same press, let go on a card, is the first click of the next try.
TEST(Moves, APressEndsThePause) {
    workdir w("pause");
    nat::sim m;
    script s;
    delays waits;
    waits.attach(m);
    s.at(park)
        .at([](nat::sim&) { setup(cols{{c_(S, 4)}, {c_(S, 5)}}, {0, 0, 0, 0}); })
        .at([](nat::sim& mm) { click(mm, 10, 590); })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) != "Select a card from the pile ") return false;
            waits.clear();
            mm.movemouse(0, 0, 1);  // pressed where it was let go
            return true;
        })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) != prompt) return false;
            EXPECT_EQ(waits.by, (std::map<std::int32_t, int>{{16667, 1}})) << "the pause went on after the press";
            release(mm, colx(0), sloty(0, 0));
            return true;
        })
        .when([](nat::sim& mm) { return message(mm) == "Click on a column to move to"; });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

// An undo while the dialogue waits for the destination takes the selected card away from
// under the selection. The destination click then starts the dialogue over at once: no
// refusal, no pause, no move (the stale 4 would fit on the 3), and the undo copy is the one
// the undo left.
TEST(Moves, ASelectionAnUndoMadeStaleIsDropped) {
    workdir w("stale");
    nat::sim m;
    script s;
    delays waits;
    waits.attach(m);
    layout first, moved;
    std::vector<std::string> shown;
    s.at(park)
        .at([&](nat::sim&) {
            setup(cols{{c_(S, 4)}, {c_(S, 5)}, {c_(S, 3)}}, {0, 0, 0, 0});
            first = live();
        })
        .at([](nat::sim& mm) { click(mm, colx(0), sloty(0, 0)); })
        .when([](nat::sim& mm) {
            if (message(mm) != "Click on a column to move to") return false;
            click(mm, colx(1), 300);
            return true;
        })
        .when([&](nat::sim& mm) {
            if (message(mm) != prompt) return false;
            moved = live();
            click(mm, colx(1), sloty(1, 1));  // the 4 of spades, now on the 5
            return true;
        })
        .when([](nat::sim& mm) {
            if (message(mm) != "Click on a column to move to") return false;
            mm.type("u");  // the 4 goes back to column 0
            return true;
        })
        .at([&](nat::sim& mm) {
            ASSERT_EQ(live(), first);
            click(mm, colx(2), 300);
            waits.clear();
        })
        .assoonas([&](nat::sim& mm) {
            shown.push_back(message(mm));
            return message(mm) == prompt;
        })
        .at([&](nat::sim&) {
            EXPECT_EQ(live(), first);
            EXPECT_EQ(undocopy(), moved);
            EXPECT_EQ(waits.total(), 0) << "no pause and no redraw";
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
    for (const std::string& t : shown)
        EXPECT_TRUE(t == prompt || t == "Click on a column to move to") << "the line showed \"" << t << "\"";
}

// A column of 44 cards has its spacing at 10: a click at the bottom of the screen computes a
// slot beyond the column's 52, which counts as empty and reads nothing of the next column.
TEST(Moves, AClickBelowAVeryLongColumnStaysInIt) {
    cols board(2);
    for (word v = 1; v <= 52; v++) board[v <= 44 ? 0 : 1].push_back(v);
    std::vector<movecase> cases = {
        {"bottom of the screen under 44 cards", board, {0, 0, 0, 0}, onpoint(colx(0), 599), {}, "Select a card               "},
        // the 44th card, the 5 of clubs, is still found under the point, and it is the last
        {"the last of 44 cards", board, {0, 0, 0, 0}, onpoint(colx(0), 30 + 10 * 43 + 20), onhome(0), "Only an ace can move here   "},
    };
    playcases(cases);
}

}  // namespace
