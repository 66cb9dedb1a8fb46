// Keyboard play: a whole game won with the arrow keys and Enter on a machine with no mouse;
// the refusal without --keyboard and the line that names it; keys and the mouse side by side.
#include "tests/game/player/keep.h"

namespace {

using namespace keep;

const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";

struct keyboardon {
    keyboardon() { game::player::keyboard = true; }
    ~keyboardon() { game::player::keyboard = false; }
};

// One key per step: keys that arrive together in one burst are no key at all.
void press(script& s, const std::string& k, int times = 1) {
    for (int n = 0; n < times; n++) s.at([k](nat::sim& mm) { mm.type(k); });
}

void keymove(script& s, solver::move mv) {
    // eight steps left reach the first home stack from any column; then right onto the
    // column's last card, and up to the card of the move
    press(s, left, 8);
    press(s, right, mv.c + 1);
    s.then(
        [mv, ups = -1](nat::sim& mm) mutable {
            if (ups < 0) ups = game::count(mv.c) - 1 - mv.i;
            if (ups == 0) return true;
            mm.type(up);
            ups--;
            return false;
        },
        true);
    press(s, "\r");
    s.when([](nat::sim& mm) { return message(mm) == second; });
    if (mv.d != mv.c) {
        press(s, left, 8);
        press(s, right, mv.d + 1);
    }
    press(s, " ");
}

TEST(KeyboardPlay, AWholeGameWonWithoutAMouse) {
    auto [deal, path] = winnable();
    ASSERT_NE(deal, 0);
    workdir w("keyswin");
    keyboardon on;
    game::player::wanted = deal;
    nat::sim m;
    m.mice.present = false;
    script s;
    int moves = 0;
    for (std::size_t k = 0; k < path.size(); k++) {
        keymove(s, path[k]);
        s.when([k, &path](nat::sim& mm) {
            return k + 1 == path.size() ? message(mm).rfind("Congratulations!", 0) == 0 : message(mm) == prompt;
        }).at([&](nat::sim&) { moves++; });
    }
    bool next = false;
    s.at([](nat::sim&) { EXPECT_EQ(game::g.cardsleft, 0); })
        .when([](nat::sim&) { return game::g.elapsed == -1; });
    press(s, "\r");  // the closing click
    s.when([&](nat::sim& mm) {
        next = message(mm) == prompt && game::g.cardsleft == 52;
        return next;
    });
    EXPECT_EQ(run(m, s, 3600), 0);
    EXPECT_EQ(moves, int(path.size()));
    EXPECT_TRUE(next) << "the closing click by key starts the next game";
    EXPECT_TRUE(s.ended);
}

TEST(KeyboardPlay, WithoutTheOptionNoMouseIsStillRefused) {
    workdir w("keysrefused");
    watched m;
    m.mice.present = false;
    script s;
    EXPECT_EQ(run(m, s), 1);
    EXPECT_NE(m.term.output.find("This program requires a mouse."), std::string::npos);
    EXPECT_EQ(m.afterrestore(), "quorvane --keyboard plays without a mouse: arrow keys and Enter\n");
}

// The keys and the mouse side by side: a card picked by the mouse, its place taken by Right
// and Enter; then the mouse moves and its own click lands where it points.
TEST(KeyboardPlay, KeysAndTheMouseSideBySide) {
    workdir w("keysmouse");
    nat::sim m;
    script s;
    layout after;
    s.at(park)
        .at([](nat::sim&) {
            setup({{card(0, 5)}, {card(0, 6)}, {card(1, 9)}, {card(1, 8)}}, {0, 0, 0, 0});
        })
        .at([](nat::sim& mm) { click(mm, colx(0), sloty(0, 0)); })
        .when([](nat::sim& mm) { return message(mm) == second; });
    press(s, right);
    s.at([](nat::sim&) {
        EXPECT_EQ(game::g.curx, colx(1)) << "the pointer is on the next column's last card";
        EXPECT_EQ(game::g.cury, 30 + 15);
    });
    press(s, "\r");
    s.when([](nat::sim& mm) { return message(mm) == prompt; }).at([&](nat::sim&) {
        EXPECT_EQ(game::col(1, 1), card(0, 5)) << "the five went onto the six by key";
        EXPECT_EQ(game::col(0, 0), 0);
    });
    // the keys lead to column 3's eight; the mouse then takes the nine of column 2 onto it
    press(s, right, 2);
    s.at([](nat::sim& mm) { click(mm, colx(2), sloty(2, 0)); })
        .when([](nat::sim& mm) { return message(mm) == second; })
        .at([](nat::sim&) { EXPECT_EQ(game::g.curx, colx(2)) << "the pointer is where the mouse put it"; });
    press(s, " ");  // the key's click lands where the mouse left the pointer: column 2 itself
    s.when([](nat::sim& mm) { return message(mm) == "Can't move to same column   "; }).at([&](nat::sim&) {
        after = live();
    });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_EQ(after.cols[2][0], card(1, 9)) << "nothing moved";
}

}  // namespace
