// What the tests of the player's files share: a state folder of the test's own, a deal that is
// won from its number, and the clicks of its moves.
#pragma once

#include "game/player/dealno.h"
#include "game/player/player.h"
#include "game/player/record.h"
#include "tests/game/play.h"
#include "tests/game/solver.h"

#include <fstream>
#include <iterator>

namespace keep {

using namespace play;
using nat::word;

const std::string prompt = "Click on a card to move     ";
const std::string second = "Click on a column to move to";

// The player's folder inside the test's working folder (made by the game), and the options
// main would set, put back afterwards.
struct statehome {
    std::string folder = (std::filesystem::current_path() / "state" / "quorvane").string();
    statehome() { game::player::folder = folder; }
    ~statehome() {
        game::player::folder.clear();
        game::player::wanted = 0;
        game::player::resume = false;
    }
    std::string file(const char* name) const { return folder + "/" + name; }
    std::string read(const char* name) const {
        std::ifstream f(file(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    game::player::stats stats() const {
        game::player::stats s;
        std::string wrong = game::player::readstats(read("statistics"), s);
        EXPECT_EQ(wrong, "");
        return s;
    }
};

// The first deal number from `from` that the solver wins, and its moves.
inline std::pair<word, std::vector<solver::move>> winnable(word from = 1) {
    for (word n = from; n < from + 200; n++) {
        auto cols = game::dealno::dealt(n);
        solver::position p;
        for (int c = 0; c < 8; c++)
            for (int s = 0; s < 52 && cols[c][s] != 0; s++) p.cols[c].push_back(cols[c][s]);
        solver::search found;
        if (found.solve(p)) return {n, found.path};
    }
    return {0, {}};
}

// The clicks of one move, and the wait until the game has made it.
inline void domove(script& s, solver::move mv) {
    s.at([mv](nat::sim& mm) { click(mm, colx(mv.c), sloty(mv.c, mv.i)); }).when([mv](nat::sim& mm) {
        if (message(mm) != second) return false;
        click(mm, colx(mv.d), 300);
        return true;
    });
}
// ... and the wait for the prompt of the next one
inline void domoves(script& s, const std::vector<solver::move>& path, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < path.size(); k++) {
        domove(s, path[k]);
        if (k + 1 < path.size()) s.when([](nat::sim& mm) { return message(mm) == prompt; });
    }
}

// A script that plays deal `deal`, asked for as --deal asks, through the first n moves of its
// line.
inline script opening(word deal, const std::vector<solver::move>& path, std::size_t n) {
    game::player::wanted = deal;
    script s;
    s.at(park);
    domoves(s, path, 0, n);
    return s;
}

// A run of the game on m, for a test whose run may end in a power cut: true when it did.
inline bool cutrun(nat::sim& m, script& s, int& status) {
    try {
        status = run(m, s, 900);
    } catch (const nat::sim::cut&) {
        m.onidle = nullptr;
        return true;
    }
    return false;
}

}  // namespace keep
