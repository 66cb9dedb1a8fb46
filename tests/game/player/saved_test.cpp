// The game in progress on the disk: --resume goes on where the game was, after an exit or after
// each fault a disk or a power cut brings, and a file that cannot be trusted is set aside with
// one line while play goes on.
#include "tests/game/player/keep.h"

namespace {

using namespace keep;

struct moment {
    layout now, undo;
    word elapsed = 0, deal = 0;
    std::string clock;
};
moment here(nat::sim& m) { return {live(), undocopy(), game::g.elapsed, game::player::number, clocktext(m)}; }

// The game as --resume lays it out, seen at its first prompt.
moment resumed() {
    nat::sim m;
    m.setclock(1770000000);
    game::player::resume = true;
    script s;
    moment seen;
    s.when([](nat::sim& mm) { return message(mm) == prompt; }).at([&](nat::sim& mm) { seen = here(mm); });
    EXPECT_EQ(run(m, s), 0);
    return seen;
}

TEST(SavedGame, ResumeGoesOnWhereTheGameWas) {
    workdir w("resume");
    statehome home;
    auto [deal, path] = winnable();
    ASSERT_NE(deal, 0);
    moment before;
    {
        nat::sim m;
        script s = opening(deal, path, 3);
        s.at([](nat::sim& mm) { mm.clk.us += 75 * 1000000ull; })  // the clock runs on, 1:15 and more
            .when([](nat::sim&) { return game::g.elapsed >= 2; });
        domoves(s, path, 3, 4);
        // an undo is kept too: what --resume finds is the layout before the fourth move, with
        // the fourth in the undo copy
        s.at([](nat::sim& mm) { mm.type("u"); })
            .when([](nat::sim&) { return undocopy().cols != live().cols && game::g.elapsed >= 2; })
            .at([&](nat::sim& mm) { before = here(mm); });
        ASSERT_EQ(run(m, s), 0);
        EXPECT_NE(game::player::endlines().find("quorvane --resume goes on with it"), std::string::npos)
            << game::player::endlines();
    }
    moment after = resumed();
    EXPECT_EQ(after.now, before.now);
    EXPECT_EQ(after.undo, before.undo) << "the undo copy too";
    EXPECT_EQ(after.elapsed, before.elapsed);
    EXPECT_EQ(after.clock, before.clock);
    EXPECT_EQ(after.deal, deal);
}

// Each fault strikes the save of the fourth move. A short write is written on to its end; a
// write or sync that fails leaves the saved third move as it was on the disk (and one line),
// and the exit's save keeps the fourth; a power cut before the rename, or before the folder
// holds the rename, leaves the third move, never a torn file.
TEST(SavedGame, EveryFaultLeavesACompletedMove) {
    struct faultcase {
        const char* what;
        nat::sim::disk::kind fault;
        bool cut;
        bool fourth;  // the fourth move is what --resume finds; else the third
        const char* line;
    };
    const faultcase cases[] = {
        {"short writes", nat::sim::disk::shortwrite, false, true, nullptr},
        {"no space left", nat::sim::disk::nospace, false, true, "No space left on device"},
        {"an I/O error", nat::sim::disk::ioerror, false, true, "Input/output error"},
        {"a cut before the rename", nat::sim::disk::cutbeforerename, true, false, nullptr},
        {"a cut before the folder's sync", nat::sim::disk::cutbeforesync, true, false, nullptr},
    };
    auto [deal, path] = winnable();
    ASSERT_NE(deal, 0);
    for (const faultcase& f : cases) {
        SCOPED_TRACE(f.what);
        workdir w("faults");
        statehome home;
        moment third, fourth;
        std::string ondisk, afterfault;
        {
            nat::sim m;
            script s = opening(deal, path, 3);
            s.at([&](nat::sim& mm) {
                third = here(mm);
                ondisk = home.read("saved-game");
                mm.dsk.fault = f.fault;
            });
            domoves(s, path, 3, 4);
            s.at([&](nat::sim& mm) {
                fourth = here(mm);
                afterfault = home.read("saved-game");
                mm.dsk.fault = nat::sim::disk::none;
            });
            int status = -1;
            EXPECT_EQ(cutrun(m, s, status), f.cut);
            if (!f.cut) {
                EXPECT_EQ(status, 0);
                std::string lines = game::player::endlines();
                if (f.line) {
                    EXPECT_EQ(afterfault, ondisk) << "the failed save left the file before it";
                    EXPECT_NE(lines.find("could not be saved in " + home.folder + " (" + f.line + ")"), std::string::npos)
                        << lines;
                } else {
                    EXPECT_EQ(lines.find("could not be saved"), std::string::npos) << lines;
                }
            }
        }
        moment after = resumed();
        EXPECT_EQ(home.stats().played, 1) << "the game counted at its first move, before the fault";
        const moment& want = f.fourth ? fourth : third;
        EXPECT_EQ(after.now, want.now);
        EXPECT_EQ(after.undo, want.undo);
        EXPECT_EQ(after.deal, deal);
        EXPECT_EQ(game::player::endlines().find(" set aside"), std::string::npos) << game::player::endlines();
    }
}

// What a saved game can be that the game must not trust; each is named, set aside, and a new
// deal is played instead.
TEST(SavedGame, ABadFileIsSetAsideWithOneLine) {
    workdir w("badsave");
    std::string good;
    word gooddeal = 0;
    {
        statehome home;
        nat::sim m;
        script s;
        ASSERT_EQ(run(m, s), 0);
        good = home.read("saved-game");
        gooddeal = game::player::number;
    }
    ASSERT_FALSE(good.empty());
    auto flipped = [](std::string b, std::size_t at) {
        b[at] = b[at] == '1' ? '2' : '1';
        return b;
    };
    auto replaced = [](std::string b, const std::string& from, const std::string& to) {
        b.replace(b.find(from), from.size(), to);
        return b;
    };
    struct badcase {
        const char* what;
        std::string bytes;
        const char* wrong;
    };
    const badcase cases[] = {
        {"empty", "", "is not a file of the game's save"},
        {"cut short", good.substr(0, good.size() / 2), "is cut short"},
        {"its last byte gone", good.substr(0, good.size() - 1), "is cut short"},
        {"one figure changed", flipped(good, good.size() / 2), "is damaged"},
        {"from a newer version", replaced(good, "quorvane-save 1", "quorvane-save 2"),
         "is from a newer version of the game (2)"},
        {"for another card set", "", "is a game with the card set quorvane-classic.bmp"},
        {"something else", "GIF89a", "is not a file of the game's save"},
    };
    for (const badcase& b : cases) {
        SCOPED_TRACE(b.what);
        statehome home;
        std::filesystem::create_directories(home.folder);
        std::string bytes = b.bytes;
        if (std::string(b.what) == "for another card set") {
            // a good file, written for the classic set: its sum is right
            game::player::record r;
            ASSERT_EQ(game::player::decode(good, "save", 1, r), "");
            r.keys["cards"] = {"quorvane-classic.bmp"};
            bytes = game::player::encode(r);
        }
        writefile(home.file("saved-game"), std::vector<unsigned char>(bytes.begin(), bytes.end()));
        nat::sim m;
        m.setclock(1770000000);
        game::player::resume = true;
        script s;
        word dealt = 0;
        s.at([&](nat::sim&) { dealt = game::player::number; });
        EXPECT_EQ(run(m, s), 0);
        EXPECT_NE(dealt, 0);
        EXPECT_NE(dealt, gooddeal) << "a fresh deal, not the saved one";
        std::string lines = game::player::endlines();
        std::string want = "quorvane: " + home.file("saved-game") + " " + b.wrong + "; it was set aside as " +
                           home.file("saved-game") + ".bad and a fresh one begun\n";
        EXPECT_EQ(lines.substr(0, lines.find('\n') + 1), want) << lines;
        std::ifstream aside(home.file("saved-game.bad"), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), bytes) << "kept as it was";
        std::filesystem::remove_all(home.folder);
    }
}

// A home folder the game cannot write in: one line, and play goes on without saving.
TEST(SavedGame, AFolderThatCannotBeWrittenIsOneLine) {
    workdir w("nofolder");
    writefile("state", {'x'});  // a file where the folder would be made
    statehome home;
    nat::sim m;
    script s;
    word dealt = 0;
    s.at([&](nat::sim&) { dealt = game::player::number; });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_NE(dealt, 0);
    std::string lines = game::player::endlines();
    EXPECT_EQ(lines.substr(0, lines.find('\n') + 1),
              "quorvane: " + home.folder + " cannot be made (Not a directory): play goes on without saving\n");
    EXPECT_EQ(lines.find("--resume"), std::string::npos) << "nothing to resume";
}

}  // namespace
