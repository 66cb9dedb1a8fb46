// Statistics: a game counts once a move was made; a win, a loss by D, and a game left to be
// resumed count as such; a count another game made meanwhile stays; --stats prints the table.
#include "tests/game/player/keep.h"

namespace {

using namespace keep;

TEST(Statistics, AGameCountsOnceAMoveWasMade) {
    workdir w("counting");
    statehome home;
    auto [deal, path] = winnable();
    ASSERT_NE(deal, 0);
    {
        // D before any move, then exit before any move: no game
        game::player::wanted = deal;
        nat::sim m;
        script s;
        s.at([](nat::sim& mm) { mm.type("d"); }).when([](nat::sim& mm) { return message(mm) == prompt; });
        ASSERT_EQ(run(m, s), 0);
        EXPECT_FALSE(std::filesystem::exists(home.file("statistics")));
    }
    {
        // one move, then D: played and lost
        nat::sim m;
        script s = opening(deal, path, 1);
        s.at([](nat::sim& mm) { mm.type("d"); }).when([](nat::sim& mm) { return message(mm) == prompt; });
        ASSERT_EQ(run(m, s), 0);
        game::player::stats st = home.stats();
        EXPECT_EQ(st.played, 1);
        EXPECT_EQ(st.won, 0);
        ASSERT_EQ(st.recent.size(), 1u);
        EXPECT_EQ(st.recent[0].deal, deal);
        EXPECT_EQ(st.recent[0].how, 'l');
    }
    {
        // the whole game won; another game counts one of its own while this one is played
        nat::sim m;
        script s = opening(deal, path, 2);
        s.at([&](nat::sim&) {
            game::player::stats other = home.stats();
            other.played++;
            other.recent.insert(other.recent.begin(), {77, 'p'});
            std::string bytes = game::player::writestats(other);
            writefile(home.file("statistics"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        });
        domoves(s, path, 2, path.size());
        s.when([](nat::sim&) { return game::g.elapsed == -1; });
        ASSERT_EQ(run(m, s, 900), 0);
        game::player::stats st = home.stats();
        EXPECT_EQ(st.played, 3) << "the other game's count stays";
        EXPECT_EQ(st.won, 1);
        EXPECT_EQ(st.streak, 1);
        EXPECT_EQ(st.longest, 1);
        EXPECT_GE(st.best, 0);
        EXPECT_EQ(st.wontime, st.best);
        ASSERT_EQ(st.recent.size(), 3u);
        EXPECT_EQ(st.recent[0].deal, 77);
        EXPECT_EQ(st.recent[1].how, 'w') << "this game's own entry, behind the other's";
        EXPECT_EQ(st.recent[2].how, 'l');
        std::string lines = game::player::endlines();
        EXPECT_NE(lines.find("counted as won in"), std::string::npos) << lines;
        EXPECT_EQ(lines.find("--resume"), std::string::npos) << "a won game is not resumed";
        // --stats
        nat::sim h;
        std::string table = game::player::statstable(h, home.folder);
        EXPECT_NE(table.find("  games played     3\n  games won        1\n  win rate         33%\n"), std::string::npos)
            << table;
        EXPECT_NE(table.find("  last deals       77 in play, " + std::to_string(deal) + " won, " +
                             std::to_string(deal) + " lost\n"),
                  std::string::npos)
            << table;
    }
}

// A game left with moves made counts as played, not yet lost, and is resumed as counted: the
// resumed game is not counted twice; a fresh deal over it loses it.
TEST(Statistics, ALeftGameCountsOnceAndIsLostWhenReplaced) {
    workdir w("leftgame");
    statehome home;
    auto [deal, path] = winnable();
    ASSERT_NE(deal, 0);
    {
        nat::sim m;
        script s = opening(deal, path, 1);
        ASSERT_EQ(run(m, s), 0);
        EXPECT_NE(game::player::endlines().find("counted as played, not won: quorvane --resume goes on with it, "
                                                "quorvane --deal=" + std::to_string(deal) + " plays it again."),
                  std::string::npos)
            << game::player::endlines();
    }
    {
        game::player::resume = true;
        nat::sim m;
        script s;
        s.at(park);
        domoves(s, path, 1, 2);
        ASSERT_EQ(run(m, s), 0);
        game::player::stats st = home.stats();
        EXPECT_EQ(st.played, 1) << "counted once";
        EXPECT_EQ(st.recent[0].how, 'p');
    }
    {
        nat::sim m;
        m.setclock(1771000000);
        script s;
        ASSERT_EQ(run(m, s), 0);
        game::player::stats st = home.stats();
        EXPECT_EQ(st.played, 1);
        EXPECT_EQ(st.recent[0].how, 'l') << "a new game over it";
    }
}

// The power goes while the winning move is being kept: after the move's save (before the
// statistics hold the win), or after the statistics (before the won game's own save). Either
// way the next start finds the win counted, once.
TEST(Statistics, AWinSurvivesACutWhileItIsKept) {
    auto [deal, path] = winnable();
    ASSERT_NE(deal, 0);
    for (int skip : {1, 2}) {
        SCOPED_TRACE("renames let through: " + std::to_string(skip));
        workdir w("wincut");
        statehome home;
        {
            nat::sim m;
            script s = opening(deal, path, path.size() - 1);
            s.at([skip](nat::sim& mm) {
                mm.dsk.fault = nat::sim::disk::cutbeforerename;
                mm.dsk.skip = skip;
            });
            domoves(s, path, path.size() - 1, path.size());
            s.when([](nat::sim&) { return false; });  // the cut ends it
            int status = -1;
            ASSERT_TRUE(cutrun(m, s, status));
        }
        nat::sim m;
        m.setclock(1772000000);
        script s;
        ASSERT_EQ(run(m, s), 0);
        game::player::stats st = home.stats();
        EXPECT_EQ(st.played, 1);
        EXPECT_EQ(st.won, 1);
        EXPECT_EQ(st.streak, 1);
        ASSERT_FALSE(st.recent.empty());
        EXPECT_EQ(st.recent[0].deal, deal);
        EXPECT_EQ(st.recent[0].how, 'w');
    }
}

// A statistics file that cannot be trusted is set aside with one line, and counting begins anew.
TEST(Statistics, ABadFileIsSetAside) {
    workdir w("badstats");
    statehome home;
    std::filesystem::create_directories(home.folder);
    game::player::stats lying;
    lying.played = 1;
    lying.won = 5;  // more won than played
    std::string bytes = game::player::writestats(lying);
    writefile(home.file("statistics"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
    auto [deal, path] = winnable();
    nat::sim m;
    script s = opening(deal, path, 1);
    ASSERT_EQ(run(m, s), 0);
    std::string lines = game::player::endlines();
    EXPECT_EQ(lines.substr(0, lines.find('\n') + 1), "quorvane: " + home.file("statistics") +
                                                         " is damaged; it was set aside as " +
                                                         home.file("statistics") + ".bad and a fresh one begun\n");
    EXPECT_EQ(home.stats().played, 1);
    EXPECT_TRUE(std::filesystem::exists(home.file("statistics.bad")));
}

}  // namespace
