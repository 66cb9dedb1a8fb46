// The game from its start: the deal as the player sees it, new deals, the images kept over a
// restart, and the two ways the start can fail.
#include "tests/game/play.h"

#include <set>

namespace {

using namespace play;
using nat::word;

// What a player sees right after a deal, and what the layout holds.
void expectdealt(const nat::sim& m) {
    layout l = live();
    std::set<word> seen;
    for (int c = 0; c < 8; c++) {
        EXPECT_EQ(game::spaceof(c), 30) << c;
        for (int i = 0; i < 52; i++) {
            word v = l.cols[c][i];
            if (i >= c + 3) {
                EXPECT_EQ(v, 0) << c << "," << i;
                continue;
            }
            seen.insert(v < 0 ? -v : v);
            EXPECT_EQ(v < 0, (c + i) % 2 == 1) << "face of column " << c << " slot " << i;
            EXPECT_EQ(cardat(m, 130 + 80 * c, 30 + 30 * i), v < 0 ? 53 : v) << "picture of column " << c << " slot " << i;
        }
    }
    EXPECT_EQ(seen.size(), 52u);
    EXPECT_EQ(*seen.begin(), 1);
    EXPECT_EQ(*seen.rbegin(), 52);
    EXPECT_EQ(l.homes, (std::array<word, 4>{0, 0, 0, 0}));
    EXPECT_EQ(l.left, 52);
    for (int h = 0; h < 4; h++) {
        EXPECT_EQ(px(m, 33, 32 + 112 * h), 2) << "outline of home " << h;
        EXPECT_EQ(px(m, 33 + 70, 32 + 112 * h + 95), 2) << "outline of home " << h;
        EXPECT_EQ(px(m, 60, 80 + 112 * h), 0) << "home " << h << " is empty";
    }
    for (int b = 0; b < 3; b++) {
        // each button's picture to its corners, and nothing beside it
        int top = 500 + 30 * b;
        EXPECT_EQ(px(m, 50, top + 10), 6 + 2 * b) << "button " << b << " up";
        EXPECT_EQ(px(m, 34, top), 1) << "button " << b;
        EXPECT_EQ(px(m, 35, top + 1), 6 + 2 * b) << "button " << b;
        EXPECT_EQ(px(m, 96, top + 22), 1) << "button " << b;
        EXPECT_EQ(px(m, 95, top + 21), 6 + 2 * b) << "button " << b;
        EXPECT_EQ(px(m, 33, top + 10), 0) << "button " << b;
        EXPECT_EQ(px(m, 97, top + 10), 0) << "button " << b;
        EXPECT_EQ(px(m, 60, top - 1), 0) << "button " << b;
        EXPECT_EQ(px(m, 60, top + 23), 0) << "button " << b;
    }
    for (int x = 0; x < 800; x++) ASSERT_EQ(px(m, x, 18), 3) << "status line at " << x;
    EXPECT_EQ(rowtext(m, 40, 18), "Quorvane Solitaire");
    // the status row is text in colour 7 on 0
    std::set<int> inks;
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 800; x++) inks.insert(px(m, x, y));
    EXPECT_EQ(inks, (std::set<int>{0, 7}));
    EXPECT_EQ(message(m), "Click on a card to move     ");
    EXPECT_EQ(clocktext(m), "0:00");
}

TEST(Start, TheDealAsThePlayerSeesIt) {
    workdir w("deal", true);
    nat::sim m;
    script s;
    s.at(park).at([&](nat::sim& mm) {
        if (std::filesystem::exists(std::filesystem::path(QUORVANE_BUILD_DIR) / "quorvane.bmp"))
            mm.writepng(kit::outpath("deal.png").c_str());
    });
    EXPECT_EQ(run(m, s), 0);
    workdir f("dealfixture");
    nat::sim m2;
    script s2;
    s2.at(park).at([&](nat::sim& mm) { expectdealt(mm); });
    EXPECT_EQ(run(m2, s2), 0);
}

// The deal comes from the clock the machine starts with: the same start deals the same cards,
// and the next game deals anew.
TEST(Start, DealsFollowTheClock) {
    workdir w("clockdeal");
    std::vector<layout> first, again;
    for (auto* into : {&first, &again}) {
        nat::sim m;
        m.setclock(1800000000);
        script s;
        s.at([&](nat::sim&) { into->push_back(live()); })
            .at([](nat::sim& mm) { mm.type("d"); })
            .at([&](nat::sim&) { into->push_back(live()); });
        EXPECT_EQ(run(m, s), 0);
    }
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(first[0], again[0]);
    EXPECT_EQ(first[1], again[1]);
    EXPECT_NE(first[0], first[1]);
}

// A restart keeps the captured pictures although the sheet is gone, and the next deal leaves
// nothing of the game before it.
TEST(Start, ANewGameKeepsTheImagesWithoutTheSheet) {
    workdir w("restart");
    nat::sim m;
    std::vector<word> pictures;
    auto images = [] {
        std::vector<word> all;
        auto add = [&](word img, int n) { all.insert(all.end(), nat::at<word>(img), nat::at<word>(img) + n); };
        for (int k = 0; k < 54; k++) add(game::cardpic(k), 2 + 71 * 96);
        for (int k = 0; k < 6; k++) add(game::buttonpic(k), 2 + 63 * 23);
        add(game::g.tileimg, 2 + 80 * 112);
        return all;
    };
    script s;
    s.at(park).at([&](nat::sim&) {
         pictures = images();
         std::filesystem::remove("quorvane.bmp");
         std::vector<std::vector<word>> cols(8);
         for (int k = 1; k <= 20; k++) cols[0].push_back(k + 13);
         setup(cols, {13, 0, 39, 52});
     })
        .at([](nat::sim& mm) { mm.type("D"); })
        .at(park)
        .at([&](nat::sim& mm) {
            EXPECT_EQ(nat::intr19(), nat::yes);
            EXPECT_EQ(images(), pictures);
            expectdealt(mm);
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_EQ(m.term.output.find("RUN-TIME ERROR"), std::string::npos);
}

TEST(Start, WithoutAMouseTheGameRefusesBeforeTheSheet) {
    workdir w("nomouse");
    std::filesystem::remove("quorvane.bmp");  // opening it would be error 3
    nat::sim m;
    m.mice.present = false;
    script s;
    EXPECT_EQ(run(m, s), 1);
    EXPECT_NE(kit::between(m.term.output).find("This program requires a mouse.\r\n"), std::string::npos);
    EXPECT_EQ(m.term.output.find("RUN-TIME ERROR"), std::string::npos);
    EXPECT_EQ(m.fb.var.xres, 1280u);  // the console's own mode again
}

// A sheet taller than the drawable area: the rows below it are read through, and the game
// deals from the rows that fit, each in its place.
TEST(Start, ASheetTallerThanTheScreenIsDrawnAsFarAsItReaches) {
    workdir w("tallsheet");
    writefile("quorvane.bmp", bitmap(768, 1500, 1500, cellpixel));
    nat::sim m;
    script s;
    s.at(park).at([&](nat::sim& mm) { expectdealt(mm); });
    EXPECT_EQ(run(m, s), 0);
}

// A sheet cut short never reaches the board: the start stops with the line that says so,
// after the terminal is given back.
TEST(Start, ASheetThatEndsEarlyStopsTheStart) {
    workdir w("shortsheet");
    writefile("quorvane.bmp", bitmap(768, 576, 300, cellpixel));
    watched m;
    script s;
    bool played = false;
    s.at([&](nat::sim&) { played = true; });
    EXPECT_EQ(run(m, s), 1);
    EXPECT_FALSE(played);
    EXPECT_EQ(m.afterrestore(), "quorvane.bmp holds 300 of the 576 rows its header asks for\n");
    EXPECT_EQ(m.fb.var.xres, 1280u);
}

// The runtime's report, and after it, once the terminal is given back, where the sheet was
// looked for.
TEST(Start, WithoutTheSheetTheRuntimeReportsError3) {
    workdir w("nosheet");
    std::filesystem::remove("quorvane.bmp");
    std::string data = "data";
    usecards use("quorvane.bmp", true, data);
    watched m;
    script s;
    EXPECT_EQ(run(m, s), 3);
    EXPECT_NE(m.term.output.find("\a\r\nRUN-TIME ERROR 3: I/O\r\n\r\n"), std::string::npos);
    EXPECT_EQ(m.afterrestore(), "quorvane.bmp is neither in the working folder nor in " + data + "\n");
}

}  // namespace
