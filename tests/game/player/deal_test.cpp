// Numbered deals: a number gives one layout on every build, the game deals that layout for
// --deal=N, and the number the game tells for a deal of its own plays that deal again.
#include "game/main/options.h"
#include "game/player/dealno.h"
#include "game/player/player.h"
#include "tests/game/play.h"

#include <sstream>

namespace {

using namespace play;
using nat::word;

// The columns as "column 0 | column 1 | ...", each card as its slot holds it.
std::string written(const game::dealno::columns& cols) {
    std::ostringstream out;
    for (int c = 0; c < 8; c++) {
        if (c) out << " |";
        for (int s = 0; s < 52 && cols[c][s] != 0; s++) out << " " << cols[c][s];
    }
    return out.str().substr(1);
}

game::dealno::columns livecolumns() {
    game::dealno::columns cols{};
    for (int c = 0; c < 8; c++)
        for (int s = 0; s < 52; s++) cols[c][s] = game::col(c, s);
    return cols;
}

// Pinned once, and the same on the 32-bit and 64-bit presets: a player's number deals the same
// cards wherever it is played. The last number is the one state the generator stays in.
struct pinned {
    word number;
    const char* layout;
};
const pinned pins[] = {
    {1, "16 -50 3 | -48 36 -38 28 | 12 -11 42 -29 6 | -5 19 -9 27 -46 26 | 31 -47 49 -37 23 -7 14 | -34 43 -52 1 -10 "
        "13 -30 21 | 41 -2 45 -17 35 -39 15 -25 40 | -24 51 -44 22 -32 8 -18 33 -4 20"},
    {33049, "20 -26 37 | -42 48 -32 46 | 49 -11 18 -13 4 | -36 5 -44 33 -43 38 | 50 -24 19 -25 30 -8 22 | -39 41 -51 6 "
            "-2 40 -7 12 | 14 -45 31 -47 9 -1 3 -35 52 | -28 16 -15 10 -27 29 -17 23 -21 34"},
    {123456789, "47 -12 5 | -51 40 -31 18 | 13 -25 1 -33 17 | -11 22 -28 48 -16 8 | 26 -4 30 -35 44 -38 3 | -15 24 -45 "
                "2 -6 34 -41 52 | 10 -21 14 -19 29 -46 20 -42 50 | -37 7 -36 43 -49 27 -32 23 -39 9"},
    {2147483646, "9 -31 25 | -32 26 -49 48 | 39 -45 50 -37 1 | -43 30 -47 11 -22 41 | 5 -14 2 -3 34 -6 27 | -44 23 -4 "
                 "17 -51 33 -20 52 | 19 -28 15 -46 36 -40 42 -12 38 | -21 35 -16 29 -10 7 -8 18 -24 13"},
    {2147483647, "1 -9 17 | -2 10 -18 25 | 3 -11 19 -26 32 | -4 12 -20 27 -33 38 | 5 -13 21 -28 34 -39 43 | -6 14 -22 "
                 "29 -35 40 -44 47 | 7 -15 23 -30 36 -41 45 -48 50 | -8 16 -24 31 -37 42 -46 49 -51 52"},
};

TEST(DealNumber, EachNumberHasItsPinnedLayout) {
    for (const pinned& p : pins) EXPECT_EQ(written(game::dealno::dealt(p.number)), p.layout) << "deal " << p.number;
}

struct wanting {
    explicit wanting(word n) { game::player::wanted = n; }
    ~wanting() {
        game::player::wanted = 0;
        game::player::dealtold = nullptr;
    }
};

std::vector<word> told;
void tell(word n) { told.push_back(n); }

// The game itself deals each pinned number's layout when asked for it, whatever the clock.
TEST(DealNumber, TheGameDealsTheNumberAskedFor) {
    workdir w("dealasked");
    for (const pinned& p : pins) {
        SCOPED_TRACE("deal " + std::to_string(p.number));
        wanting want(p.number);
        told.clear();
        game::player::dealtold = tell;
        nat::sim m;
        m.setclock(1760000000 + static_cast<std::uint64_t>(p.number % 1000));
        script s;
        std::string seen;
        s.at([&](nat::sim&) { seen = written(livecolumns()); });
        ASSERT_EQ(run(m, s), 0);
        EXPECT_EQ(seen, p.layout);
        EXPECT_EQ(told, std::vector<word>{p.number});
        std::string n = std::to_string(p.number);
        EXPECT_NE(game::player::endlines().find("Deal " + n + " did not count (no move was made): quorvane --deal=" + n +
                                                " plays it again.\n"),
                  std::string::npos)
            << game::player::endlines();
    }
}

// A deal of the game's own choosing (the clock's) tells a number that deals it again; D then
// takes a fresh number, whose deal is again the one its number gives.
TEST(DealNumber, TheToldNumberPlaysTheGameAgain) {
    workdir w("dealtold");
    wanting none(0);
    told.clear();
    game::player::dealtold = tell;
    nat::sim m;
    m.setclock(1760001234);
    script s;
    std::vector<std::string> seen;
    s.at([&](nat::sim& mm) {
         seen.push_back(written(livecolumns()));
         mm.type("d");
     }).when([&](nat::sim&) { return told.size() == 2; }).at([&](nat::sim&) { seen.push_back(written(livecolumns())); });
    ASSERT_EQ(run(m, s), 0);
    ASSERT_EQ(told.size(), 2u);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(told[0], told[1]);
    for (int k = 0; k < 2; k++) EXPECT_EQ(seen[size_t(k)], written(game::dealno::dealt(told[size_t(k)]))) << k;
    // the line at the end names the game in progress, the second
    std::string last = "Deal " + std::to_string(told[1]) + " did not count";
    EXPECT_NE(game::player::endlines().find(last), std::string::npos) << game::player::endlines();
}

TEST(DealNumber, TheOptionTakesOnlyANumberOfADeal) {
    struct tcase {
        const char* text;
        word deal;  // 0: refused
    };
    const tcase cases[] = {
        {"--deal=1", 1},           {"--deal=2147483647", 2147483647}, {"--deal=0042", 42}, {"--deal=0", 0},
        {"--deal=2147483648", 0},  {"--deal=-5", 0},                  {"--deal=12a", 0},   {"--deal=", 0},
        {"--deal=99999999999", 0}, {"--deal=+7", 0},
    };
    for (const tcase& t : cases) {
        std::string w = t.text;
        char* argv[] = {const_cast<char*>("quorvane"), w.data(), nullptr};
        game::options o = game::readoptions(2, argv, game::consoleprogram);
        EXPECT_EQ(o.deal, t.deal) << t.text;
        EXPECT_EQ(o.action, t.deal ? game::options::play : game::options::refused) << t.text;
    }
}

}  // namespace
