// The solver's answers in the game, on the simulated machine: H and its hint on the message
// line, a hint asked while the worker is still searching, --tell-lost after the move that
// loses, and --winnable's choice of deal.
#include "game/hints/hints.h"
#include "game/player/dealno.h"
#include "game/player/player.h"
#include "game/solver/solver.h"
#include "tests/game/play.h"

#include <memory>
#include <random>

namespace {

using namespace play;

const std::string prompt = "Click on a card to move     ";
const std::string second = "Click on a column to move to";

// The suit symbols join the characters the screen reader knows.
void learnsuits() {
    learnglyphs();
    nat::sim m;
    kit::run(m, [&] {
        nat::intr45(0x103);
        for (int c = 3; c <= 6; c++) {
            nat::intr23(0, 0);
            nat::intr8(6, c);
            glyphs()[cellbits(m, 0, 0)] = static_cast<char>(c);
        }
        return 0;
    });
}

std::string line28(const std::string& s) { return s + std::string(28 - s.size(), ' '); }

// The game's knobs as each test wants them, put back afterwards.
struct knobs {
    knobs() {
        learnsuits();
        game::hints::forget();
        game::hints::telllost = false;
        game::hints::winnable = false;
    }
    ~knobs() {
        game::hints::patience = 80000;
        game::hints::pace = 5000;
        game::hints::telllost = false;
        game::hints::winnable = false;
        game::hints::holdworker(false);
    }
};

void clickmove(script& s, solver::move mv) {
    s.at([mv](nat::sim& mm) { click(mm, colx(mv.c), sloty(mv.c, mv.i)); }).when([mv](nat::sim& mm) {
        if (message(mm) != second) return false;
        click(mm, colx(mv.d == solver::home ? mv.c : mv.d), 300);
        return true;
    });
}

TEST(Hint, HShowsTheNextMoveOfAWinningLineAndTheNextAfterIt) {
    knobs k;
    game::hints::patience = 3600000000u;  // the test waits for the worker however slow it runs
    game::hints::pace = 100;
    workdir w("hint", true);
    nat::sim m;
    m.setclock(1750000000);
    script s;
    solver::layout start;
    solver::answer a;
    s.at(park)
        .at([&](nat::sim& mm) {
            start = game::hints::snapshot();
            a = solver::solve(start);
            ASSERT_EQ(a.result, solver::outcome::won);
            mm.type("h");
        })
        .when([&](nat::sim& mm) { return message(mm) != prompt; })
        .at([&](nat::sim& mm) {
            EXPECT_EQ(message(mm), line28("Hint: " + solver::describe(start, a.line[0])));
            EXPECT_EQ(game::hints::snapshot(), start) << "a hint moves nothing";
            mm.writepng(kit::outpath("hint.png").c_str());
        });
    // the first move of the line, then H again: the line is known, the hint comes at once
    s.at([&](nat::sim& mm) { click(mm, colx(a.line[0].c), sloty(a.line[0].c, a.line[0].i)); })
        .when([&](nat::sim& mm) {
            if (message(mm) != second) return false;
            click(mm, colx(a.line[0].d == solver::home ? a.line[0].c : a.line[0].d), 300);
            return true;
        })
        .when([](nat::sim& mm) { return message(mm) == prompt; })
        .at([](nat::sim& mm) { mm.type("H"); })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) == prompt) return false;
            solver::layout after = solver::play(start, a.line[0]);
            EXPECT_EQ(game::hints::snapshot(), after);
            EXPECT_EQ(message(mm), line28("Hint: " + solver::describe(after, a.line[1])));
            return true;
        });
    EXPECT_EQ(run(m, s, 900), 0);
    EXPECT_TRUE(s.ended);
}

TEST(Hint, AHintAskedWhileTheSolverIsBusyShowsALegalMoveInTimeAndTheLineLater) {
    knobs k;
    workdir w("hint-busy");
    nat::sim m;
    m.setclock(1750000000);
    script s;
    solver::layout start;
    solver::answer a;
    std::uint64_t keyat = 0;
    delays waits;
    waits.attach(m);
    std::string clockbefore;
    word xbefore = 0;
    s.at(park)
        .at([&](nat::sim& mm) {
            start = game::hints::snapshot();
            a = solver::solve(start);
            game::hints::holdworker(true);
            keyat = mm.clk.us;
            mm.type("h");
        })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) == prompt) return false;
            EXPECT_LE(mm.clk.us - keyat, 100000u) << "shown within 100 ms of the key";
            EXPECT_EQ(message(mm), line28("Try: " + solver::describe(start, solver::anymove(start))));
            EXPECT_TRUE(game::hints::workerbusy());
            clockbefore = clocktext(mm);
            xbefore = game::g.curx;
            moveto(mm, 400, 300);
            mm.type("h");  // asked again while the first is still searched
            return true;
        })
        // the pointer and the clock go on while the worker is held
        .when([&](nat::sim& mm) { return clocktext(mm) != clockbefore && game::g.curx != xbefore; })
        // a refused click meanwhile: its pause keeps its 120 ticks and no delay of the hint's
        .at([&](nat::sim& mm) {
            EXPECT_EQ(message(mm), line28("Try: " + solver::describe(start, solver::anymove(start))));
            click(mm, 60, 300);
        })
        .assoonas([&](nat::sim& mm) {
            if (message(mm) != "Select a card from the pile ") return false;
            waits.clear();
            return true;
        })
        .when([&](nat::sim& mm) { return message(mm) == prompt; })
        .at([&](nat::sim&) {
            EXPECT_EQ(waits.by[16667], 120);
            EXPECT_EQ(waits.by[game::hints::pace], 0);
            EXPECT_TRUE(game::hints::awaiting());
            game::hints::pace = 100;  // virtual time slower while the worker, in real time, answers
            game::hints::holdworker(false);
        })
        // the line comes, but the prompt has covered the hint's text: it is not written over
        .when([](nat::sim&) { return !game::hints::awaiting(); })
        .at([&](nat::sim& mm) {
            EXPECT_EQ(message(mm), prompt);
            mm.type("h");
        })
        .when([](nat::sim& mm) { return message(mm) != prompt; })
        .at([&](nat::sim& mm) {
            EXPECT_EQ(message(mm), line28("Hint: " + solver::describe(start, a.line[0])));
            EXPECT_FALSE(game::hints::awaiting()) << "the line was known: nothing asked";
            EXPECT_EQ(game::hints::snapshot(), start);
        });
    EXPECT_EQ(run(m, s, 900), 0);
    EXPECT_TRUE(s.ended);
}

// Eight last cards of which none goes anywhere, every other card face down above them.
std::vector<std::vector<word>> stuck() {
    std::vector<std::vector<word>> cols(8);
    const int tops[8] = {7, 10, 18, 22, 32, 38, 43, 47};
    const int homes[4] = {4, 2, 2, 2};
    int k = 0;
    for (int n = 1; n <= 52; n++)
        if ((n - 1) % 13 + 1 > homes[(n - 1) / 13] && std::find(tops, tops + 8, n) == tops + 8) cols[k++ % 8].push_back(-n);
    for (int c = 0; c < 8; c++) cols[c].push_back(tops[c]);
    return cols;
}

TEST(Hint, WithoutAWinALegalMoveOrNoMoveAtAll) {
    knobs k;
    game::hints::patience = 3600000000u;
    game::hints::pace = 100;
    workdir w("hint-lost");
    nat::sim m;
    script s;
    // the hopeless deal of the solver's tests, which has moves but no win
    const std::vector<std::vector<word>> hopeless = {{5, -37, 48}, {-19, 8, -15, 25}, {52, -27, 39, -36, 51},
                                                     {-18, 20, -23, 29, -1, 11}, {34, -10, 44, -49, 4, -47, 42},
                                                     {-30, 40, -26, 6, -35, 43, -32, 46},
                                                     {45, -31, 38, -33, 12, -16, 17, -24, 21},
                                                     {-14, 22, -9, 13, -50, 41, -3, 2, -7, 28}};
    s.at(park)
        .at([&](nat::sim& mm) {
            setup(hopeless, {0, 0, 0, 0});
            mm.type("h");
        })
        .when([](nat::sim& mm) { return message(mm).rfind("No win: ", 0) == 0; })
        .at([&](nat::sim& mm) {
            solver::layout l = game::hints::snapshot();
            EXPECT_EQ(message(mm), line28("No win: " + solver::describe(l, solver::anymove(l))));
            setup(stuck(), {4, 15, 28, 41});
            mm.type("h");
        })
        .when([](nat::sim& mm) { return message(mm) == line28("No move is left"); });
    EXPECT_EQ(run(m, s, 900), 0);
    EXPECT_TRUE(s.ended);
}

// A small position that can be won, and a move from it after which it cannot.
struct losing {
    std::vector<std::vector<word>> cols;
    std::array<word, 4> homes{};
    solver::move m;
};
losing findlosing() {
    std::mt19937 r(7);
    for (int tries = 0; tries < 20000; tries++) {
        solver::layout l;
        std::vector<int> play;
        for (int s = 0; s < 4; s++) {
            int athome = 13 - static_cast<int>(r() % 5);
            for (int rank = athome + 1; rank <= 13; rank++) play.push_back(13 * s + rank);
            l.homes[s] = static_cast<std::int8_t>(athome ? 13 * s + athome : 0);
        }
        std::shuffle(play.begin(), play.end(), r);
        for (int x : play) {
            int c = static_cast<int>(r() % 3);
            l.cols[c][l.count(c)] = static_cast<std::int8_t>(r() % 3 == 0 ? -x : x);
        }
        for (int c = 0; c < 8; c++)
            if (int n = l.count(c); n > 0 && l.cols[c][n - 1] < 0) l.cols[c][n - 1] = static_cast<std::int8_t>(-l.cols[c][n - 1]);
        if (solver::solve(l).result != solver::outcome::won) continue;
        for (const solver::move& mv : solver::legalmoves(l)) {
            solver::layout after = solver::play(l, mv);
            // lost, with a move left to make
            if (solver::solve(after).result != solver::outcome::lost || solver::anymove(after).d < 0) continue;
            losing f;
            for (int c = 0; c < 8; c++) {
                f.cols.emplace_back();
                for (int i = 0; i < l.count(c); i++) f.cols[c].push_back(l.cols[c][i]);
            }
            for (int h = 0; h < 4; h++) f.homes[h] = l.homes[h];
            f.m = mv;
            return f;
        }
    }
    return {};
}

solver::layout fromlayoutof(const losing& f) {
    solver::layout l;
    for (int c = 0; c < 8; c++)
        for (std::size_t i = 0; i < f.cols[c].size(); i++) l.cols[c][i] = static_cast<std::int8_t>(f.cols[c][i]);
    for (int h = 0; h < 4; h++) l.homes[h] = static_cast<std::int8_t>(f.homes[h]);
    return l;
}

TEST(Hint, TellLostSaysOnceAfterTheMoveThatLoses) {
    knobs k;
    game::hints::telllost = true;
    game::hints::pace = 100;
    losing f = findlosing();
    ASSERT_FALSE(f.cols.empty());
    workdir w("tell-lost");
    nat::sim m;
    script s;
    int said = 0;
    s.at(park).at([&](nat::sim&) { setup(f.cols, f.homes); });
    // the winnable position is asked about and nothing is said of it
    s.when([](nat::sim&) { return !game::hints::workerbusy(); })
        .at([](nat::sim& mm) { EXPECT_EQ(message(mm), prompt); });
    clickmove(s, f.m);
    solver::layout after = solver::play(fromlayoutof(f), f.m);
    solver::move more = solver::anymove(after);
    s.when([&](nat::sim& mm) { return message(mm) == line28("The game can't be won now"); }).at([&](nat::sim&) {
        said++;
        EXPECT_EQ(game::hints::snapshot(), after);
    });
    // a further move from the lost position: nothing more is said, and nothing is asked
    ASSERT_GE(more.d, 0);
    {
        clickmove(s, more);
        // a few rounds of the wait for the loop to see the new layout, and any answer it asked for
        auto polls = std::make_shared<int>(0);
        s.when([](nat::sim& mm) { return message(mm) == prompt; })
            .when([polls](nat::sim&) { return ++*polls > 5; })
            .when([](nat::sim&) { return !game::hints::awaiting(); })
            .at([&](nat::sim& mm) {
                EXPECT_EQ(game::hints::snapshot(), solver::play(after, more));
                mm.clk.us += 2000000;
            });
        s.at([](nat::sim& mm) { EXPECT_EQ(message(mm), prompt); });
    }
    EXPECT_EQ(run(m, s, 900), 0);
    EXPECT_TRUE(s.ended);
    EXPECT_EQ(said, 1);
}

TEST(Hint, TellLostSaysOfADealThatNeverCouldBeWon) {
    knobs k;
    game::hints::telllost = true;
    game::hints::pace = 100;
    workdir w("tell-lost-deal");
    nat::sim m;
    script s;
    game::player::wanted = 311;  // proved lost in a hundred-odd positions
    s.at(park).when([](nat::sim& mm) { return message(mm) == line28("This deal can't be won"); }).at([](nat::sim&) {
        EXPECT_EQ(game::player::number, 311);
    });
    EXPECT_EQ(run(m, s, 900), 0);
    EXPECT_TRUE(s.ended);
}

TEST(Hint, WinnableDealsOnlyDealsTheSolverWins) {
    knobs k;
    // the first deal number the solver proves lost (in a hundred-odd positions)
    const std::int32_t lostdeal = 311;
    ASSERT_EQ(solver::solve(solver::layout(game::dealno::dealt(lostdeal))).result, solver::outcome::lost);
    nat::sim m;
    kit::within(m, [&] {
        game::player::wanted = 0;
        nat::intr79(lostdeal);
        game::hints::winnable = false;
        game::hints::pickdeal();
        EXPECT_EQ(game::player::wanted, 0) << "without the option the clock's deal stays";
        game::hints::winnable = true;
        game::hints::pickdeal();
        std::int32_t n = game::player::wanted;
        ASSERT_NE(n, 0);
        EXPECT_NE(n, lostdeal);
        EXPECT_EQ(solver::solve(solver::layout(game::dealno::dealt(n))).result, solver::outcome::won);
        // a number the player asked for is dealt as asked
        game::player::wanted = lostdeal;
        game::hints::pickdeal();
        EXPECT_EQ(game::player::wanted, lostdeal);
        game::player::wanted = 0;
    });
}

}  // namespace
