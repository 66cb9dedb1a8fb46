// Which sheet the first start reads: the working folder first, then the folder the sheets are
// installed in; a path the player gave, as it is; and what a sheet that is nowhere says.
#include "tests/game/play.h"

namespace {

using namespace play;

// The fixture sheet with palette entry 9 telling the copies apart.
std::vector<unsigned char> marked(int mark) {
    rgb pal[16];
    std::copy(std::begin(fixturepalette), std::end(fixturepalette), pal);
    pal[9] = {mark, 0, 0};
    return bitmap(768, 576, 576, cellpixel, pal);
}

TEST(Cardset, WhereTheSheetIsLookedFor) {
    struct lookcase {
        const char* what;
        std::string file;
        bool lookup;
        std::vector<std::pair<std::string, int>> present;  // files made, and their marks
        int status;
        int mark;          // the red of entry 9 after the start, for a game that starts
        std::string last;  // the line after the terminal was given back; DATA is the data folder
    };
    const lookcase cases[] = {
        {"the working folder first", "quorvane.bmp", true, {{"quorvane.bmp", 11}, {"data/quorvane.bmp", 22}}, 0, 11, ""},
        {"then the data folder", "quorvane.bmp", true, {{"data/quorvane.bmp", 22}}, 0, 22, ""},
        {"the classic set", "quorvane-classic.bmp", true,
         {{"quorvane.bmp", 11}, {"data/quorvane.bmp", 22}, {"data/quorvane-classic.bmp", 33}}, 0, 33, ""},
        {"nowhere", "quorvane.bmp", true, {{"data/other.bmp", 22}}, 3, 0,
         "quorvane.bmp is neither in the working folder nor in DATA\n"},
        {"the player's path", "sets/mine.bmp", false, {{"sets/mine.bmp", 44}, {"quorvane.bmp", 11}}, 0, 44, ""},
        {"the player's path, never looked up", "mine.bmp", false, {{"data/mine.bmp", 22}, {"quorvane.bmp", 11}}, 3, 0,
         "the sheet mine.bmp given with --cards cannot be opened\n"},
    };
    for (const lookcase& k : cases) {
        SCOPED_TRACE(k.what);
        workdir w("cardset");
        std::filesystem::remove("quorvane.bmp");
        std::string data = "data";  // relative, so the build folder's own path cannot matter
        for (const auto& [file, mark] : k.present) {
            std::filesystem::create_directories(std::filesystem::path(file).parent_path().empty()
                                                    ? std::filesystem::path(".")
                                                    : std::filesystem::path(file).parent_path());
            writefile(file, marked(mark));
        }
        usecards use(k.file, k.lookup, data);
        watched m;
        script s;
        int mark = 0;
        nat::word traps = 0;
        s.at([&](nat::sim& mm) {
            mark = mm.fb.red[9] / 256;
            traps = nat::ds.traps;
        });
        EXPECT_EQ(run(m, s), k.status);
        EXPECT_EQ(mark, k.mark);
        std::string last = k.last;
        if (auto at = last.find("DATA"); at != std::string::npos) last.replace(at, 4, data);
        EXPECT_EQ(m.afterrestore(), last);
        if (k.status == 0) {
            EXPECT_EQ(traps, -1) << "every error is fatal again once the sheet is found";
            EXPECT_EQ(m.term.output.find("RUN-TIME ERROR"), std::string::npos) << "looking is no error";
        } else {
            EXPECT_NE(m.term.output.find("\r\nRUN-TIME ERROR 3: I/O\r\n"), std::string::npos);
        }
    }
}

}  // namespace
