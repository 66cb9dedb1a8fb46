// The solver's lines played through the game itself, click by click on the simulated machine:
// each move must be taken by the game's own rules, and the last one must win the game.
#include "game/hints/hints.h"
#include "game/solver/solver.h"
#include "tests/game/play.h"

namespace {

using namespace play;

const std::string prompt = "Click on a card to move     ";
const std::string second = "Click on a column to move to";
const std::string won = "Congratulations!            ";

// The clicks of one move (a card sent home by a click on its own column), and a check that
// the game made exactly the move the solver's rules make.
void playmove(script& s, const solver::layout& before, solver::move mv, bool last, int k) {
    s.at([mv](nat::sim& mm) { click(mm, colx(mv.c), sloty(mv.c, mv.i)); }).when([mv](nat::sim& mm) {
        if (message(mm) != second) return false;
        click(mm, colx(mv.d == solver::home ? mv.c : mv.d), 300);
        return true;
    });
    s.when([before, mv, last, k](nat::sim& mm) {
        if (message(mm) != (last ? won : prompt)) return false;
        EXPECT_EQ(game::hints::snapshot(), solver::play(before, mv)) << "after move " << k;
        return true;
    });
}

// Plays the solver's line from whatever layout `lay` sets up once the game is dealt.
void replay(nat::sim& m, const std::function<void()>& lay) {
    script s;
    s.at(park).at([&](nat::sim&) { lay(); }).at([&](nat::sim& mm) {
        solver::layout l = game::hints::snapshot();
        solver::answer a = solver::solve(l);
        ASSERT_EQ(a.result, solver::outcome::won);
        // the moves are queued from here on, behind this step
        std::deque<std::pair<step, bool>> later;
        script more;
        for (std::size_t k = 0; k < a.line.size(); k++) {
            playmove(more, l, a.line[k], k + 1 == a.line.size(), static_cast<int>(k));
            l = solver::play(l, a.line[k]);
        }
        more.when([](nat::sim& m2) { return game::g.elapsed == -1 || message(m2) == won; });
        for (auto& st : more.steps) s.steps.push_back(st);
        (void)mm;
    });
    run(m, s, 900);
    EXPECT_EQ(game::g.cardsleft, 0);
}

TEST(SolverReplay, LinesOfDealtGamesWinTheGame) {
    workdir w("solver-replay");
    for (std::uint64_t start : {1750000000ull, 1750000007ull}) {
        nat::sim m;
        m.setclock(start);
        replay(m, [] {});
    }
}

TEST(SolverReplay, ALineFromAPositionWithHomesAndLongColumnsWinsTheGame) {
    workdir w("solver-replay-mid");
    nat::sim m;
    // a king with a long run below it in the middle of a column, a column beyond 15 cards
    // (its spacing shrinks), homes begun in another order than the suits
    replay(m, [] {
        setup({{card(1, 3), -card(2, 5), card(0, 13), card(0, 12), card(0, 11), card(0, 10), card(0, 9), card(0, 8),
                card(0, 7), card(0, 6), card(0, 5), card(0, 4), card(0, 3), card(0, 2), -card(3, 9), card(3, 10),
                card(3, 13)},
               {card(2, 4)},
               {card(1, 13), -card(3, 11), card(3, 12)},
               {card(2, 13), card(2, 12), card(2, 11), card(2, 10), card(2, 9), card(2, 8), card(2, 7), card(2, 6)},
               {card(1, 12), card(1, 11), card(1, 10), card(1, 9), card(1, 8), card(1, 7), card(1, 6), card(1, 5),
                card(1, 4)}},
              {card(3, 8), card(0, 1), card(1, 2), card(2, 3)});
    });
}

}  // namespace
