// The win: a whole game played from the deal to "Congratulations!" with mouse packets alone,
// the cards thrown afterwards, and the next game after the closing click.
#include "tests/game/play.h"
#include "tests/game/solver.h"
#include "game/player/player.h"

namespace {

using namespace play;
using nat::word;

const std::string prompt = "Click on a card to move     ";
const std::string second = "Click on a column to move to";
const std::string won = "Congratulations!            ";

solver::position dealt() {
    solver::position p;
    layout l = live();
    for (int c = 0; c < 8; c++)
        for (int s = 0; s < 52 && l.cols[c][s] != 0; s++) p.cols[c].push_back(l.cols[c][s]);
    p.homes = l.homes;
    return p;
}

// Every thrown card draws four random numbers and nothing else draws any while the cards fly,
// so the generator's steps between two seeds count the cards.
int draws(word from, word to) {
    int steps = 0;
    nat::sim m;
    kit::within(m, [&] {
        nat::ds.seed = from;
        while (nat::ds.seed != to && steps < 10000) {
            nat::intr1(1);
            steps++;
        }
    });
    return steps;
}
int thrown(word from, word to) {
    int n = draws(from, to);
    return n % 4 == 0 ? n / 4 : -n;
}

// The clock's text for a count of seconds.
std::string clockof(word seconds) {
    char t[16];
    std::snprintf(t, sizeof t, "%d:%02d", seconds / 60, seconds % 60);
    return t;
}

// The clicks of one move, and the wait until the game has made it.
void playmove(script& s, solver::move mv, bool last) {
    s.at([mv](nat::sim& mm) { click(mm, colx(mv.c), sloty(mv.c, mv.i)); }).when([mv](nat::sim& mm) {
        if (message(mm) != second) return false;
        click(mm, colx(mv.d), 300);
        return true;
    });
    if (!last) s.when([](nat::sim& mm) { return message(mm) == prompt; });
}

// The same by taps on a touchscreen, with no mouse.
void tapmove(script& s, solver::move mv, bool last) {
    s.at([mv](nat::sim& mm) { tap(mm, colx(mv.c), sloty(mv.c, mv.i)); }).when([mv](nat::sim& mm) {
        if (message(mm) != second) return false;
        tap(mm, colx(mv.d), 300);
        return true;
    });
    if (!last) s.when([](nat::sim& mm) { return message(mm) == prompt; });
}

// The first clock start from which the game deals a layout the solver wins.
std::pair<std::uint64_t, std::vector<solver::move>> solvable() {
    workdir w("search");
    for (std::uint64_t start = 1750000000; start < 1750000040; start++) {
        nat::sim m;
        m.setclock(start);
        script s;
        solver::search found;
        bool ok = false;
        s.at([&](nat::sim&) { ok = found.solve(dealt()); });
        run(m, s);
        if (ok) return {start, found.path};
    }
    return {0, {}};
}

TEST(Win, AWholeGameByMousePacketsAlone) {
    auto [start, path] = solvable();
    ASSERT_NE(start, 0u) << "no deal of the first 40 clock starts was solved";
    workdir w("win", true);
    nat::sim m;
    m.setclock(start);
    script s;
    delays waits;
    waits.attach(m);
    word seed0 = 0, seed1 = 0, secondsatwin = -1;
    std::string clockatwin;
    s.at(park);
    for (size_t k = 0; k < path.size(); k++) {
        playmove(s, path[k], k + 1 == path.size());
        if (k == path.size() / 2) s.at([](nat::sim& mm) { mm.writepng(kit::outpath("midgame.png").c_str()); });
    }
    // the first round of the animation finds a button held down
    s.assoonas([&](nat::sim& mm) {
         if (message(mm) != won) return false;
         EXPECT_EQ(game::g.cardsleft, 0);
         seed0 = nat::ds.seed;
         secondsatwin = game::g.elapsed;
         clockatwin = clocktext(mm);
         waits.clear();
         mm.movemouse(0, 0, 1);
         return true;
     })
        .when([&](nat::sim& mm) {
            if (game::g.elapsed != -1) return false;
            seed1 = nat::ds.seed;
            EXPECT_EQ(waits.by, (std::map<std::int32_t, int>{{8333, 61}})) << "61 rounds of 8,333 us";
            EXPECT_EQ(message(mm), won);
            EXPECT_EQ(clocktext(mm), clockatwin);
            mm.movemouse(0, 0, 0);  // the same press, let go on the board, is the closing click
            return true;
        })
        .when([](nat::sim& mm) {
            if (message(mm) != prompt) return false;
            EXPECT_EQ(clocktext(mm), "0:00");
            EXPECT_EQ(game::g.cardsleft, 52);
            EXPECT_EQ(nat::intr19(), nat::no) << "the next game came without a restart";
            return true;
        });
    EXPECT_EQ(run(m, s, 900), 0);
    EXPECT_TRUE(s.ended) << s.steps.size() << " of the script's steps left";
    EXPECT_EQ(thrown(seed0, seed1), 61);
    EXPECT_GT(secondsatwin, 0);
    EXPECT_EQ(clockatwin, clockof(secondsatwin)) << "the clock shows the seconds the game counted";
}

// A machine with a touchscreen (a tablet's absolute axes and left button) and no mouse plays a
// whole game by taps: a tap on a card and one on its place move it, the finger held down ends
// the animation, and lifting it on the board starts the next game.
TEST(Win, AWholeGameByTapsAloneOnATouchscreenWithNoMouse) {
    auto [start, path] = solvable();
    ASSERT_NE(start, 0u) << "no deal of the first 40 clock starts was solved";
    workdir w("wintaps", true);
    nat::sim m;
    m.setclock(start);
    m.mice.present = false;
    m.events = {nat::sim::tablet()};
    script s;
    for (size_t k = 0; k < path.size(); k++) tapmove(s, path[k], k + 1 == path.size());
    s.when([&](nat::sim& mm) {
         if (message(mm) != won) return false;
         EXPECT_EQ(game::g.cardsleft, 0);
         EXPECT_EQ(nat::ds.mice.micex, colx(path.back().d)) << "the pointer stands where the last tap was";
         touchdown(mm, 400, 300);
         return true;
     })
        .when([](nat::sim& mm) {
            if (game::g.elapsed != -1) return false;
            lift(mm, 400, 300);
            return true;
        })
        .when([](nat::sim& mm) {
            if (message(mm) != prompt) return false;
            EXPECT_EQ(game::g.cardsleft, 52);
            return true;
        });
    EXPECT_EQ(run(m, s, 900), 0);
    EXPECT_TRUE(s.ended) << s.steps.size() << " of the script's steps left";
    EXPECT_TRUE(m.events[0].grabbed);
}

// The two taps the real-kernel test makes (tests/e2e/console/touch_qemu.py) on deal 1 with the
// built card set: column 7's last card goes onto column 5.
TEST(Win, TheRealKernelTouchTestsTapsMoveDealOnesCard) {
    workdir w("touchqemu", true);
    nat::sim m;
    m.mice.present = false;
    m.events = {nat::sim::tablet()};
    word was = game::player::wanted;
    game::player::wanted = 1;
    int len7 = 0, len5 = 0;
    word card = 0;
    bool moved = false;
    auto length = [](const layout& l, int c) {
        int n = 0;
        while (n < 52 && l.cols[c][n] != 0) n++;
        return n;
    };
    script s;
    s.when([&](nat::sim& mm) {
         if (message(mm) != prompt) return false;
         layout l = live();
         len7 = length(l, 7), len5 = length(l, 5);
         card = l.cols[7][len7 - 1];
         tap(mm, 730, 340);
         return true;
     })
        .when([](nat::sim& mm) {
            if (message(mm) != second) return false;
            tap(mm, 570, 300);
            return true;
        })
        .when([&](nat::sim& mm) {
            if (message(mm) != prompt) return false;
            layout l = live();
            moved = length(l, 7) == len7 - 1 && length(l, 5) == len5 + 1 && l.cols[5][len5] == card;
            return true;
        });
    run(m, s);
    game::player::wanted = was;
    EXPECT_TRUE(moved) << "column 7 had " << len7 << " cards, column 5 " << len5;
}

// From one card short of the win: with no button pressed all 999 cards fly; the clock stays
// stopped at its last value through the closing wait; the click starts the next game.
TEST(Win, AllCardsFlyWhenNothingIsPressed) {
    workdir w("celebrate", true);
    nat::sim m;
    script s;
    word seed0 = 0, seed1 = 0;
    std::string clockatwin;
    s.at(park)
        .at([](nat::sim&) { setup({{card(3, 13)}}, {card(0, 13), card(1, 13), card(2, 13), card(3, 12)}); })
        .at([](nat::sim& mm) { click(mm, colx(0), sloty(0, 0)); })
        .when([&](nat::sim& mm) {
            if (message(mm) != second) return false;
            click(mm, 60, homey(3));
            return true;
        })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) != won) return false;
            clockatwin = clocktext(mm);
            seed0 = nat::ds.seed;
            return true;
        })
        .when([&](nat::sim& mm) {
            if (game::g.elapsed != -1) return false;
            seed1 = nat::ds.seed;
            mm.writepng(kit::outpath("win.png").c_str());
            mm.clk.us += 5000000;
            return true;
        })
        .at([&](nat::sim& mm) {
            EXPECT_EQ(clocktext(mm), clockatwin) << "the clock stopped at the win";
            EXPECT_EQ(message(mm), won);
            click(mm, 400, 300);
        })
        .when([](nat::sim& mm) {
            if (message(mm) != prompt) return false;
            EXPECT_EQ(clocktext(mm), "0:00");
            EXPECT_EQ(nat::intr19(), nat::no);
            return true;
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(thrown(seed0, seed1), 999);
}

// The animation against a model of it, from one card short of the win: each round waits
// 8,333 us and then throws one card, drawn from four random numbers in turn (the card, face
// down for a 0 of five, x, y) with no offset of its own; after 1000 waits and 999 cards it
// ends. The clock, stopped at the win, keeps its text however long the animation and the
// closing wait take.
TEST(Win, TheAnimationFollowsTheModel) {
    workdir w("celebratemodel");
    nat::sim m;
    script s;
    delays waits;
    waits.attach(m);
    struct at {
        int x, y, pic;
    };
    std::vector<at> cards;
    word end = 0, secondsatwin = -1;
    int rounds = 0;
    s.at(park)
        .at([](nat::sim&) { setup({{card(3, 13)}}, {card(0, 13), card(1, 13), card(2, 13), card(3, 12)}); })
        .at([](nat::sim& mm) { click(mm, colx(0), sloty(0, 0)); })
        .when([&](nat::sim& mm) {
            if (message(mm) != second) return false;
            mm.clk.us += 3000000;  // the clock shows something other than 0:00
            click(mm, 60, homey(3));
            return true;
        })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) != won) return false;
            secondsatwin = game::g.elapsed;
            EXPECT_EQ(clocktext(mm), clockof(secondsatwin));
            word seed = nat::ds.seed;
            for (int k = 0; k < 999; k++) {
                word v = nat::intr1(52) + 1;
                bool back = nat::intr1(5) == 0;
                int x = nat::intr1(729), y = nat::intr1(474) + 30;
                cards.push_back({x, y, back ? 53 : v});
            }
            end = nat::ds.seed;
            nat::ds.seed = seed;
            waits.clear();
            // the mouse moves during the animation; the game's position does not follow it
            for (int k = 0; k < 30; k++) mm.movemouse(-3, 2, 0);
            int cx = game::g.curx, cy = game::g.cury;
            waits.also = [&, cx, cy](nat::sim& m2, std::int32_t us) {
                if (us != 8333) return;
                EXPECT_EQ(game::g.curx, cx);
                EXPECT_EQ(game::g.cury, cy);
                // the card of the round before is on top; this round's is not yet drawn
                size_t k = size_t(rounds++);
                if (k >= 1) {
                    EXPECT_EQ(cardexact(m2, cards[k - 1].x, cards[k - 1].y), cards[k - 1].pic) << "card " << k - 1;
                }
                if (k < cards.size()) {
                    EXPECT_EQ(cardexact(m2, cards[k].x, cards[k].y), -1) << "card " << k << " before its wait";
                }
                m2.clk.us += 10000;  // a slow machine: ten seconds in all
            };
            return true;
        })
        .when([&](nat::sim& mm) {
            if (game::g.elapsed != -1) return false;
            waits.also = nullptr;
            EXPECT_EQ(waits.by, (std::map<std::int32_t, int>{{8333, 1000}}));
            EXPECT_EQ(nat::ds.seed, end) << "999 cards of four random numbers each";
            EXPECT_EQ(cardexact(mm, cards.back().x, cards.back().y), cards.back().pic);
            EXPECT_EQ(clocktext(mm), clockof(secondsatwin));
            mm.clk.us += 5000000;
            return true;
        })
        .at([&](nat::sim& mm) {
            EXPECT_EQ(clocktext(mm), clockof(secondsatwin)) << "the clock stays stopped through the closing wait";
            EXPECT_EQ(message(mm), won);
            click(mm, 400, 300);
        })
        .when([](nat::sim& mm) { return message(mm) == prompt && clocktext(mm) == "0:00"; });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
    EXPECT_GE(secondsatwin, 1);
}

// The undo key during the animation takes the last card back from home and redraws the whole
// board (two random numbers for each of its 52 cards), and the cards go on flying over it.
TEST(Win, UndoDuringTheAnimation) {
    workdir w("celebrateundo");
    nat::sim m;
    script s;
    word seed0 = 0, seed1 = 0;
    s.at(park)
        .at([](nat::sim&) { setup({{card(3, 13)}}, {card(0, 13), card(1, 13), card(2, 13), card(3, 12)}); })
        .at([](nat::sim& mm) { click(mm, colx(0), sloty(0, 0)); })
        .when([&](nat::sim& mm) {
            if (message(mm) != second) return false;
            click(mm, colx(0), 300);
            return true;
        })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) != won) return false;
            seed0 = nat::ds.seed;
            mm.type("u");
            return true;
        })
        .when([&](nat::sim&) {
            if (game::g.elapsed != -1) return false;
            seed1 = nat::ds.seed;
            EXPECT_EQ(game::col(0, 0), card(3, 13));
            EXPECT_EQ(game::g.cardsleft, 1);
            return true;
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(draws(seed0, seed1), 4 * 999 + 2 * 52);
}

}  // namespace
