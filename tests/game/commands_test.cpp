// The commands around the moves: the three screen buttons, their keys, undo, exit and the
// clock, as a player gives and sees them.
#include "tests/game/play.h"

namespace {

using namespace play;
using nat::word;
using cols = std::vector<std::vector<word>>;

const std::string prompt = "Click on a card to move     ";
const std::string second = "Click on a column to move to";

// A position with one easy move: the 4 of spades from column 0 onto the 5 in column 1.
void lay(nat::sim&) { setup(cols{{card(1, 9), card(0, 4)}, {card(0, 5)}}, {0, 0, 0, 0}); }
void movefour(script& s) {
    s.at([](nat::sim& mm) { click(mm, colx(0), sloty(0, 1)); })
        .when([](nat::sim& mm) {
            if (message(mm) != second) return false;
            click(mm, colx(1), 300);
            return true;
        })
        .when([](nat::sim& mm) { return message(mm) == prompt && game::col(1, 1) == card(0, 4); });
}
bool moved() { return game::col(1, 1) == card(0, 4) && game::col(0, 1) == 0; }
bool unmoved() { return game::col(0, 1) == card(0, 4) && game::col(1, 1) == 0; }

int buttonat(const nat::sim& m, int b) { return px(m, 50, 510 + 30 * b); }  // 6 + 2b up, 7 + 2b pressed

// What the terminal shows after the exit: the blank and the line end, and the console's mode.
void expectexit(const nat::sim& m, int status) {
    EXPECT_EQ(status, 0);
    std::string out = kit::between(m.term.output);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.substr(out.size() - 3), " \r\n");
    EXPECT_EQ(m.fb.var.xres, 1280u);
    EXPECT_EQ(m.fb.var.bits_per_pixel, 16u);
}

// A press on a button is followed with its picture; released over it, it acts, released off
// it, it is a click on the board where it was let go. A press off the buttons is followed as if
// on undo.
TEST(Buttons, PressAndReleaseDecide) {
    workdir w("buttons");
    nat::sim m;
    script s;
    s.at(park).at(lay);
    movefour(s);
    // press on undo, drag off, let go on the 5 of column 1: no undo, a board click
    s.at([](nat::sim& mm) { press(mm, 60, 510); })
        .when([](nat::sim& mm) { return buttonat(mm, 0) == 7; })
        .at([](nat::sim& mm) { release(mm, colx(1), sloty(1, 0)); })
        .when([](nat::sim& mm) {
            if (message(mm) != second) return false;
            EXPECT_EQ(buttonat(mm, 0), 6) << "undo drawn up again";
            EXPECT_TRUE(moved()) << "a release off undo undoes nothing";
            click(mm, 10, 590);  // and the second click goes nowhere
            return true;
        })
        .when([](nat::sim& mm) { return message(mm) == prompt; })
        // press on new game, let go off it: no new game
        .at([](nat::sim& mm) {
            press(mm, 60, 540);
            release(mm, 200, 580);
        })
        .when([](nat::sim& mm) {
            if (message(mm) != "Select a card               ") return false;
            EXPECT_EQ(nat::intr19(), nat::no);
            EXPECT_EQ(buttonat(mm, 1), 8);
            return true;
        })
        .when([](nat::sim& mm) { return message(mm) == prompt; })
        // press on the board, let go on new game or exit: a board click at the release point
        .at([](nat::sim& mm) {
            press(mm, colx(0), 300);
            release(mm, 60, 540);
        })
        .when([](nat::sim& mm) { return message(mm) == "Select a card from the pile "; })
        .when([](nat::sim& mm) { return message(mm) == prompt; })
        .at([](nat::sim& mm) {
            press(mm, colx(0), 300);
            release(mm, 60, 570);
        })
        .when([](nat::sim& mm) { return message(mm) == "Select a card from the pile "; })
        .when([](nat::sim& mm) { return message(mm) == prompt; })
        // press on the board, let go on undo: the undo
        .at([](nat::sim& mm) {
            press(mm, colx(5), 300);
            release(mm, 60, 510);
        })
        .when([](nat::sim&) { return unmoved(); })
        .at([](nat::sim& mm) {
            EXPECT_EQ(message(mm), prompt) << "the undo click is no click on the board";
            EXPECT_EQ(buttonat(mm, 0), 6);
        })
        // a click on undo puts the move back; a click on new game deals anew
        .at([](nat::sim& mm) { click(mm, 60, 510); })
        .when([](nat::sim&) { return moved(); })
        .at([](nat::sim& mm) { click(mm, 60, 540); })
        .when([](nat::sim&) { return nat::intr19() == nat::yes && game::g.elapsed == 0; })
        .at([](nat::sim& mm) { click(mm, 60, 570); });
    int status = run(m, s);
    EXPECT_TRUE(s.steps.empty());
    EXPECT_FALSE(s.ended) << "the exit button ended the game, not the script";
    expectexit(m, status);
}

// The hit box of each button to its edges: x 34 to 96 and 23 rows from y 500 + 30b; the rows
// between two buttons belong to neither.
TEST(Buttons, HitBoxesToTheirEdges) {
    for (word b = 0; b < 3; b++) {
        word top = 500 + 30 * b;
        for (word y = top - 8; y < top + 31; y++)
            for (word x : {33, 34, 60, 96, 97}) {
                bool want = x >= 34 && x <= 96 && y >= top && y <= top + 22;
                EXPECT_EQ(game::inbutton(b, x, y), want) << "button " << b << " at " << x << "," << y;
            }
    }
}

// Every key of every command; undo by key after a move, new game by key, exit by key.
TEST(Keys, EveryKeyOfEveryCommand) {
    struct keycase {
        std::string bytes;
        enum { undo, deal, leave } cmd;
    };
    const keycase keys[] = {
        {"U", keycase::undo},      {"u", keycase::undo},      {"\x1bu", keycase::undo},  {"D", keycase::deal},
        {"d", keycase::deal},      {"\x1b" "d", keycase::deal}, {"X", keycase::leave},   {"x", keycase::leave},
        {"\x1bx", keycase::leave}, {"\x1b", keycase::leave},
    };
    for (const keycase& k : keys) {
        SCOPED_TRACE("key bytes \"" + k.bytes + "\"");
        workdir w("keys");
        nat::sim m;
        script s;
        s.at(park).at(lay);
        movefour(s);
        s.at([&](nat::sim& mm) { mm.type(k.bytes); });
        if (k.cmd == keycase::undo)
            s.when([](nat::sim&) { return unmoved(); });
        else if (k.cmd == keycase::deal)
            s.when([](nat::sim&) { return nat::intr19() == nat::yes; }).at([](nat::sim& mm) {
                EXPECT_EQ(game::g.elapsed, 0);
                EXPECT_EQ(clocktext(mm), "0:00");
                EXPECT_EQ(game::g.cardsleft, 52);
            });
        int status = run(m, s);
        EXPECT_TRUE(s.steps.empty());
        EXPECT_EQ(s.ended, k.cmd != keycase::leave);
        expectexit(m, status);
    }
}

// The keys beside the commands' keys do nothing: the neighbours of U, D and X in both cases
// and with Alt, Escape's neighbours, and special keys.
TEST(Keys, TheKeysBesideTheCommandsAreDropped) {
    workdir w("otherkeys");
    nat::sim m;
    script s;
    delays waits;
    waits.attach(m);
    layout before;
    const char* keys[] = {"T", "V", "t", "v", "C", "E", "c", "e", "W", "Y", "w", "y", "\x1a", "\x1c",
                          "\x1by", "\x1bi", "\x1bs", "\x1b" "f", "\x1bz", "\x1b" "c", "\x1b[A", "\x1b[3~", "\x1bU", "\x1bX"};
    s.at(park).at(lay);
    movefour(s);
    s.at([&](nat::sim&) {
        before = live();
        waits.clear();
    });
    for (const char* k : keys) s.at([k](nat::sim& mm) { mm.type(k); }).at([](nat::sim&) {});
    s.at([&](nat::sim& mm) {
        EXPECT_EQ(live(), before);
        EXPECT_EQ(waits.total(), 0) << "nothing was redrawn";
        EXPECT_EQ(nat::intr19(), nat::no) << "no new game";
        EXPECT_EQ(message(mm), prompt);
    });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended) << "no key ended the game";
}

// Undo exchanges the layout with the copy taken before the move, so a second undo puts the
// move back; right after the deal it changes nothing; a card taken back from home counts again.
TEST(Undo, ExchangesTheLayoutWithTheCopy) {
    workdir w("undo");
    nat::sim m;
    script s;
    delays waits;
    waits.attach(m);
    layout dealt, before, after;
    s.at(park)
        .at([&](nat::sim&) { dealt = live(); })
        .at([&](nat::sim& mm) {
            mm.type("u");
            waits.clear();
        })
        .at([&](nat::sim& mm) {
            EXPECT_EQ(live(), dealt);
            EXPECT_EQ(waits.by, (std::map<std::int32_t, int>{{16667, 52}})) << "every column re-laid card by card";
            for (int c = 0; c < 8; c++)
                for (int i = 0; i <= c + 2; i++) {
                    word v = game::col(c, i);
                    EXPECT_EQ(cardat(mm, 130 + 80 * c, 30 + 30 * i), v < 0 ? 53 : v) << c << "," << i;
                }
        })
        .at([&](nat::sim&) {
            setup(cols{{card(2, 7), card(1, 1)}}, {0, 0, 0, 0});
            before = live();
        })
        .at([](nat::sim& mm) { click(mm, colx(0), sloty(0, 1)); })
        .when([](nat::sim& mm) {
            if (message(mm) != second) return false;
            click(mm, colx(0), 300);  // the ace goes home
            return true;
        })
        .when([&](nat::sim& mm) {
            if (message(mm) != prompt) return false;
            after = live();
            EXPECT_EQ(after.left, 51);
            EXPECT_EQ(after.homes[0], card(1, 1));
            mm.type("u");
            return true;
        })
        .when([&](nat::sim& mm) {
            if (live() != before) return false;
            EXPECT_EQ(live().left, 52);
            EXPECT_EQ(cardat(mm, 130, 60), card(1, 1)) << "the ace is back in its column";
            EXPECT_EQ(px(mm, 60, 80), 0) << "and home 0 shows its outline only";
            mm.type("U");
            return true;
        })
        .when([&](nat::sim& mm) {
            if (live() != after) return false;
            EXPECT_EQ(cardat(mm, 30, 30), card(1, 1)) << "the ace is home again";
            return true;
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

// The exit key while the dialogue waits for its destination ends the game at once.
TEST(Keys, ExitFromTheWaitForTheSecondClick) {
    workdir w("exitwait");
    nat::sim m;
    script s;
    s.at(park).at(lay).at([](nat::sim& mm) { click(mm, colx(0), sloty(0, 1)); }).when([](nat::sim& mm) {
        if (message(mm) != second) return false;
        mm.type("X");
        return true;
    });
    int status = run(m, s);
    EXPECT_TRUE(s.steps.empty());
    EXPECT_FALSE(s.ended);
    EXPECT_TRUE(unmoved());
    expectexit(m, status);
}

// The clock counts the seconds it sees go by while the game waits: the script lets one second
// pass each time the game has counted the one before.
TEST(Clock, MinutesAndSeconds) {
    workdir w("clock");
    nat::sim m;
    script s;
    int passed = 0;
    std::vector<std::string> seen;
    s.at(park).at([&](nat::sim& mm) { seen.push_back(clocktext(mm)); });
    s.when([&](nat::sim& mm) {
        if (game::g.elapsed != passed) return false;
        if (passed == 59 || passed == 60 || passed == 600) seen.push_back(clocktext(mm));
        if (passed == 600) return true;
        mm.clk.us += 1000000;
        passed++;
        return false;
    });
    // Each second counted costs the second let pass and the idle wait it was let pass in (at
    // most a second).
    EXPECT_EQ(run(m, s, 1500), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"0:00", "0:59", "1:00", "10:00"}));
}

// The second the game's clock reads at a time of the virtual clock: the microsecond count kept
// in 32 bits, divided by a million.
word clocksecond(std::uint64_t us) { return word(std::uint32_t(us)) / 1000000; }

// The clock starts on a change of the wall-clock second, however long the deal took, and a
// redraw that takes seconds adds one second only when the clock is next looked at.
TEST(Clock, StartsOnASecondAndCountsOneAfterALongRedraw) {
    workdir w("clockstart");
    nat::sim m;
    m.setclock(1800000000, 300000);
    script s;
    delays waits;
    waits.attach(m);
    waits.also = [](nat::sim& mm, std::int32_t) { mm.clk.us += 1000000; };  // a deal of minutes
    std::uint64_t t0 = 0;
    word e0 = -1;
    s.assoonas([&](nat::sim& mm) {
         if (message(mm) != prompt) return false;
         waits.also = nullptr;
         t0 = mm.clk.us;
         EXPECT_EQ(game::g.elapsed, 0);
         EXPECT_EQ(clocktext(mm), "0:00");
         EXPECT_NE(clocksecond(t0 - 2000), clocksecond(t0)) << "the clock started just after a change of its second";
         return true;
     })
        .assoonas([&](nat::sim& mm) {
            if (game::g.elapsed == 0) return false;
            EXPECT_EQ(game::g.elapsed, 1);
            EXPECT_GE(mm.clk.us - t0, 998000u) << "the first second is a whole one";
            EXPECT_NE(clocksecond(mm.clk.us - 2000), clocksecond(mm.clk.us));
            EXPECT_EQ(clocktext(mm), "0:01");
            return true;
        })
        .at(lay)
        .at([&](nat::sim&) {
            waits.also = [&](nat::sim& mm, std::int32_t) {
                if (e0 < 0) {
                    e0 = game::g.elapsed;
                    mm.clk.us += 5000000;
                }
            };
        });
    movefour(s);
    // at the next poll, after a round that has looked at the clock (an idle wait would go on
    // to the next second)
    std::uint64_t t1 = 0;
    s.at([&](nat::sim& mm) { t1 = mm.clk.us; }).when([&](nat::sim& mm) {
        EXPECT_EQ(clocksecond(t1), clocksecond(mm.clk.us));
        EXPECT_EQ(game::g.elapsed, e0 + 1) << "five seconds of redraw count as one";
        EXPECT_EQ(clocktext(mm), "0:0" + std::to_string(e0 + 1));
        return true;
    });
    EXPECT_EQ(run(m, s, 600), 0);
    EXPECT_TRUE(s.ended);
}

}  // namespace
