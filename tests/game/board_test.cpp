// The board drawing and the game pointer, looked at on the screen of a running game.
#include "tests/game/play.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

using namespace play;
using nat::word;
using cols = std::vector<std::vector<word>>;

// Drawing done by a test while the game waits, with the pointer out of the picture.
void hidden(const std::function<void()>& f) {
    game::setpointer(nat::no);
    f();
    game::setpointer(nat::yes);
}

// Every count of cards a column can hold: up to 15 the cards keep 30 apart, from 16 they close
// up so the last one's top stays at or above y = 494; each card lies where its spacing puts it.
TEST(Board, SpacingFollowsTheCardsOfAColumn) {
    const int spacing[53] = {
        30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30, 30,  // 0 to 15
        30, 29, 27, 25, 24, 23, 22, 21, 20, 19, 18, 17, 17, 16, 16, 15,  // 16 to 31
        14, 14, 14, 13, 13, 12, 12, 12, 11, 11, 11, 11, 10, 10, 10, 10,  // 32 to 47
        9,  9,  9,  9,  9,                                               // 48 to 52
    };
    workdir w("spacing");
    nat::sim m;
    script s;
    s.at(park);
    for (int n = 0; n <= 52; n++)
        s.at([n, &spacing](nat::sim& mm) {
            cols board(1);
            for (word v = 1; v <= n; v++) board[0].push_back(v);
            setup(board, {0, 0, 0, 0});
            EXPECT_EQ(game::spaceof(0), spacing[n]) << n << " cards";
            // a corner with its number shows where the next card lies 15 or more below
            for (int i = spacing[n] >= 15 ? 0 : n - 1; i >= 0 && i < n; i++)
                EXPECT_EQ(cardat(mm, 130, 30 + spacing[n] * i), i + 1) << n << " cards, slot " << i;
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

// A redraw against a model of it: the home stacks first, each from its ace up with an offset
// per card and no pause; then the columns from left to right, each card at its spacing with
// its offset, one tick after each. Places outside the mask keep their picture to the byte.
TEST(Board, RedrawFollowsTheModelCardByCard) {
    workdir w("redrawmodel");
    nat::sim m;
    script s;
    delays waits;
    waits.attach(m);
    s.at(park).at([&](nat::sim& mm) {
        cols board(8);
        board[0] = {5, -6};
        board[3] = {40};
        board[6] = {11, 12};
        for (word v = 1; v <= 17; v++) board[2].push_back(v % 3 ? v + 20 : -v);
        for (word v = 1; v <= 16; v++) board[5].push_back(53 - v);
        setup(board, {13, 14, 29, 0});
        hidden([&] {
            game::col(6, 0) = game::col(6, 1) = 0;
            game::homeof(3) = 40;
            const word mask = 1 << 2 | 1 << 5 | 1 << 6 | 1 << 8 | 1 << 11;
            auto inmask = [&](int x, int y) {
                bool home = x >= 30 && x < 110 && y >= 30 && y < 478, column = x >= 130 && x < 770 && y >= 30;
                return (home && (mask >> (8 + (y - 30) / 112) & 1)) || (column && (mask >> ((x - 130) / 80) & 1));
            };
            // what a redraw must cover is painted over, to the edges
            for (int y = 0; y < 600; y++)
                for (int x = 0; x < 800; x++)
                    if (inmask(x, y)) *mm.pixel(unsigned(x), unsigned(y)) = 9;
            auto before = frame(mm);
            // the model
            word seed = nat::ds.seed;
            struct at {
                int x, y, pic;
            };
            std::vector<at> tops, cards;
            for (int h : {0, 3}) {
                word v = game::homeof(h);
                for (word n = v - (v - 1) % 13; n <= v; n++) {
                    int dx = nat::intr1(8), dy = nat::intr1(5);
                    if (n == v) tops.push_back({30 + dx, 30 + 112 * h + dy, v});
                }
            }
            for (auto [c, space] : {std::pair{2, 29}, {5, 30}})
                for (int i = 0; i < (c == 2 ? 17 : 16); i++) {
                    int dx = nat::intr1(8), dy = nat::intr1(5);
                    word v = board[size_t(c)][size_t(i)];
                    cards.push_back({130 + 80 * c + dx, 30 + space * i + dy, v < 0 ? 53 : v});
                }
            word end = nat::ds.seed;
            nat::ds.seed = seed;
            waits.clear();
            waits.also = [&](nat::sim& m2, std::int32_t) {
                size_t k = size_t(waits.total());
                ASSERT_LT(k, cards.size());
                EXPECT_EQ(cardexact(m2, cards[k].x, cards[k].y), cards[k].pic) << "card " << k << " before its tick";
                if (k + 1 < cards.size()) {
                    EXPECT_EQ(cardexact(m2, cards[k + 1].x, cards[k + 1].y), -1) << "card " << k + 1 << " early";
                }
            };
            game::redraw(mask);
            waits.also = nullptr;
            EXPECT_EQ(nat::ds.seed, end);
            EXPECT_EQ(waits.by, (std::map<std::int32_t, int>{{16667, 33}}));
            EXPECT_EQ(game::spaceof(2), 29);
            EXPECT_EQ(game::spaceof(5), 30);
            for (const at& t : tops) EXPECT_EQ(cardexact(mm, t.x, t.y), t.pic);
            for (const at& t : cards) EXPECT_EQ(cardexact(mm, t.x, t.y), t.pic);
            auto now = frame(mm);
            for (int y = 0; y < 600; y++)
                for (int x = 0; x < 800; x++) {
                    if (!inmask(x, y)) {
                        ASSERT_EQ(now[size_t(800 * y + x)], before[size_t(800 * y + x)]) << x << "," << y;
                    } else {
                        ASSERT_NE(now[size_t(800 * y + x)], 9) << "left uncovered: " << x << "," << y;
                    }
                    // the emptied column shows what a column that was always empty shows
                    if (x >= 610 && x < 690 && y >= 30) {
                        ASSERT_EQ(now[size_t(800 * y + x)], now[size_t(800 * y + x - 400)]) << x << "," << y;
                    }
                }
        });
    });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

TEST(Board, RedrawShowsWhatTheLayoutHolds) {
    workdir w("redraw");
    nat::sim m;
    script s;
    s.at(park).at([](nat::sim& mm) {
        setup(cols{{card(0, 3)}, {}, {-card(2, 2), card(1, 9)}}, {card(2, 13), 0, card(1, 1), 0});
        // an empty column: the outline on the tile, no card
        EXPECT_EQ(px(mm, 133 + 80, 32), 2);
        EXPECT_EQ(px(mm, 133 + 80 + 70, 32 + 95), 2);
        EXPECT_NE(px(mm, 215, 400), 0) << "the tile covers the strip";
        EXPECT_EQ(cardat(mm, 210, 30), -1);
        // a face-down card shows the back
        EXPECT_EQ(cardat(mm, 290, 30), 53);
        // a home stack shows its top card; an empty one its outline only
        EXPECT_EQ(cardat(mm, 30, 30), card(2, 13));
        EXPECT_EQ(cardat(mm, 30, 30 + 224), card(1, 1));
        EXPECT_EQ(px(mm, 33, 32 + 112), 2);
        EXPECT_EQ(cardat(mm, 30, 30 + 112), -1);
        // nothing is drawn and no spacing changes for an empty mask
        game::spaceof(2) = 7;
        auto before = frame(mm);
        hidden([] { game::redraw(0); });
        EXPECT_EQ(frame(mm), before);
        EXPECT_EQ(game::spaceof(2), 7);
        hidden([] { game::drawbutton(1, nat::yes); });
        EXPECT_EQ(px(mm, 50, 540), 9) << "the new-game button pressed";
    });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

// The sheet the build painted, in place of the fixture: the felt and the faces as players see
// them. The game reads "quorvane.bmp" in the working folder, so another set is copied there.
void realsheet(const char* name) {
    auto from = std::filesystem::path(QUORVANE_BUILD_DIR) / name;
    ASSERT_TRUE(std::filesystem::exists(from)) << from << " is made by the build";
    std::filesystem::copy_file(from, "quorvane.bmp", std::filesystem::copy_options::overwrite_existing);
}

constexpr const char* sheetfiles[] = {"quorvane.bmp", "quorvane-classic.bmp"};

// Whether (x, y) lies where no card, outline, button, status row or parked pointer can be, for
// columns of the given lengths at the given spacings: every card counted with its largest offset.
bool bare(int x, int y, const std::array<int, 8>& lengths, const std::array<word, 8>& spacings) {
    auto in = [x, y](int bx, int by, int w, int h) { return x >= bx && x < bx + w && y >= by && y < by + h; };
    if (y < 19 || in(780, 575, 12, 21)) return false;
    for (int b = 0; b < 3; b++)
        if (in(34, 500 + 30 * b, 63, 23)) return false;
    for (int h = 0; h < 4; h++)
        if (in(33, 32 + 112 * h, 71, 96)) return false;
    for (int c = 0; c < 8; c++) {
        if (in(133 + 80 * c, 32, 71, 96)) return false;
        for (int i = 0; i < lengths[c]; i++)
            if (in(130 + 80 * c, 30 + spacings[c] * i, 71 + 7, 96 + 4)) return false;
    }
    return true;
}

// The board is one cloth: the places a redraw covers with the tile look like the margins the
// clear left, so redrawing every column and home stack of a fresh deal changes no pixel of the
// bare board, in either card set.
TEST(Board, TheTileIsTheClothTheClearLeaves) {
    for (const char* file : sheetfiles) {
        SCOPED_TRACE(file);
        workdir w("felt", true);
        realsheet(file);
        nat::sim m;
        script s;
        s.at(park).at([&](nat::sim& mm) {
            std::array<int, 8> lengths{};
            std::array<word, 8> spacings{};
            for (int c = 0; c < 8; c++) {
                while (game::col(c, lengths[c]) != 0) lengths[c]++;
                spacings[c] = game::spaceof(c);
            }
            auto fresh = frame(mm);
            int cloth = px(mm, 799, 599);  // a margin only the clear ever touched
            hidden([] { game::redraw(0xFFF); });
            if (std::string(file) == "quorvane.bmp") mm.writepng(kit::outpath("felt-redrawn.png").c_str());
            int bareseen = 0, wrong = 0;
            for (int y = 0; y < 600; y++)
                for (int x = 0; x < 800; x++) {
                    if (!bare(x, y, lengths, spacings)) continue;
                    bareseen++;
                    std::uint8_t was = fresh[std::size_t(800 * y + x)], now = static_cast<std::uint8_t>(px(mm, x, y));
                    if ((was != cloth || now != cloth) && wrong++ < 5)
                        ADD_FAILURE() << "at " << x << "," << y << ": dealt " << int(was) << ", redrawn " << int(now) << ", margin " << cloth;
                }
            EXPECT_EQ(wrong, 0) << "bare pixels unlike the margin";
            EXPECT_GT(bareseen, 150000) << "most of the board is bare right after a deal";
        });
        EXPECT_EQ(run(m, s), 0);
        EXPECT_TRUE(s.ended);
    }
}

// Cell k of the sheet in the working folder as the game reads it (4-bit pixels from byte 118,
// bottom row first, rows of width / 2 bytes).
std::vector<std::uint8_t> sheetcell(int k) {
    std::ifstream in("quorvane.bmp", std::ios::binary);
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::uint8_t> cell;
    if (b.size() < 118) return cell;
    int w = b[18] + 256 * b[19], h = b[22] + 256 * b[23];
    for (int y = 96 * (k / 9); y < 96 * (k / 9) + 96; y++)
        for (int x = 71 * (k % 9); x < 71 * (k % 9) + 71; x++) {
            std::size_t at = 118 + std::size_t(h - 1 - y) * std::size_t(w / 2) + std::size_t(x / 2);
            cell.push_back(at < b.size() ? (x % 2 ? b[at] & 15 : b[at] >> 4) : 0);
        }
    return cell;
}

// Two columns of 25 face-up cards, redrawn again and again with new offsets: the top 15 rows of
// every card stay in sight, however the offsets of a card and the next one fall, down to the
// worst case of this card 4 pixels down and the next one not at all. The sheet's own test
// keeps every face's index inside those rows.
TEST(Board, ACrowdedColumnLeavesTheTopOfEveryCardInSight) {
    constexpr int n = 25, strip = 15;
    for (const char* file : sheetfiles) {
        SCOPED_TRACE(file);
        workdir w("crowded", true);
        realsheet(file);
        std::vector<std::vector<std::uint8_t>> faces;
        for (int k = 0; k <= 52; k++) faces.push_back(sheetcell(k));
        nat::sim m;
        script s;
        s.at(park).at([&](nat::sim& mm) {
            cols board(3);
            for (word v = 1; v <= 2 * n; v++) board[(v - 1) / n].push_back(v);
            board[2] = {51, 52};
            setup(board, {0, 0, 0, 0});
            ASSERT_EQ(game::spaceof(0), 464 / (n - 1));
            std::string shot = std::string("crowded-") + (std::string(file) == "quorvane.bmp" ? "four" : "classic") + ".png";
            mm.writepng(kit::outpath(shot).c_str());
            int tightest = 99;
            for (int round = 0; round < 12; round++) {
                if (round > 0) hidden([] { game::redraw(0x3); });
                for (int c = 0; c < 2; c++) {
                    int lastdy = -1;
                    for (int i = 0; i < n; i++) {
                        const auto& face = faces[std::size_t(game::col(c, i))];
                        int found = -1;
                        for (int dy = 0; dy <= 4 && found < 0; dy++)
                            for (int dx = 0; dx <= 7 && found < 0; dx++) {
                                bool same = true;
                                for (int y = 0; y < strip && same; y++)
                                    for (int x = 0; x < 71 && same; x++) {
                                        std::uint8_t v = face[std::size_t(71 * y + x)];
                                        same = v == 0 || px(mm, 130 + 80 * c + dx + x, 30 + game::spaceof(c) * i + dy + y) == v;
                                    }
                                if (same) found = dy;
                            }
                        ASSERT_GE(found, 0) << "the top of card " << i << " of column " << c << " is hidden, round " << round;
                        if (lastdy >= 0) tightest = std::min(tightest, game::spaceof(c) + found - lastdy);
                        lastdy = found;
                    }
                }
            }
            EXPECT_EQ(tightest, strip) << "the redraws met the worst case";
        });
        EXPECT_EQ(run(m, s), 0);
        EXPECT_TRUE(s.ended);
    }
}

// The arrow cell by cell: "#" in colour 3, "." in 15, "-" leaves the picture as it was; its
// tip is the point the mouse is at.
TEST(Pointer, TheArrowCellByCell) {
    const char* shape[21] = {
        "#-----------", "##----------", "#.#---------", "#..#--------", "#...#-------", "#....#------",
        "#.....#-----", "#......#----", "#.......#---", "#........#--", "#.........#-", "#......#####",
        "#...#..#----", "#..##..#----", "#.#--#..#---", "##---#..#---", "#-----#..#--", "------#..#--",
        "-------#..#-", "-------#..#-", "--------##--",
    };
    workdir w("arrow");
    nat::sim m;
    script s;
    std::vector<std::uint8_t> before;
    s.at(park).at([&](nat::sim& mm) { before = frame(mm); }).at([](nat::sim& mm) { moveto(mm, 403, 101); });
    s.at([&](nat::sim& mm) {
        ASSERT_EQ(game::g.curx, 403);
        for (int r = 0; r < 21; r++)
            for (int c = 0; c < 12; c++) {
                int want = shape[r][c] == '#' ? 3 : shape[r][c] == '.' ? 15 : before[size_t(800 * (101 + r) + 403 + c)];
                EXPECT_EQ(px(mm, 403 + c, 101 + r), want) << "row " << r << " column " << c;
            }
    });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

// The pointer moves over cards and buttons, to the right and bottom edges and back, and leaves
// nothing behind: while it is away the picture differs from the one before only under the two
// places, and when it is back it is the same to the byte, the hidden page included.
TEST(Pointer, MovesWithoutATrace) {
    workdir w("pointer");
    nat::sim m;
    script s;
    std::vector<std::uint8_t> before;
    const int homex = 780, homey = 575;
    auto inbox = [](int x, int y, int bx, int by) { return x >= bx && x < bx + 12 && y >= by && y < by + 21; };
    s.at(park).at([&](nat::sim& mm) { before = frame(mm); });
    const std::pair<int, int> stops[] = {{400, 100}, {170, 40}, {60, 510}, {60, 545}, {799, 300}, {800, 300},
                                         {500, 599}, {500, 600}, {800, 600}, {homex, homey}};
    for (auto [x, y] : stops) {
        s.at([x, y](nat::sim& mm) { moveto(mm, x, y); }).at([&, x, y](nat::sim& mm) {
            ASSERT_EQ(game::g.curx, x);
            ASSERT_EQ(game::g.cury, y);
            auto now = frame(mm);
            for (int i = 0; i < 800 * 1200; i++)
                if (now[i] != before[i]) {
                    int px = i % 800, py = i / 800;
                    ASSERT_TRUE(inbox(px, py, homex, homey) || inbox(px, py, x, y)) << "a trace at " << px << "," << py << " with the pointer at " << x << "," << y;
                }
            if (x < 800) {
                EXPECT_EQ(now[800 * y + x], 3) << "the tip at " << x << "," << y;
            }
        });
    }
    s.at([&](nat::sim& mm) { EXPECT_EQ(frame(mm), before); });
    // a still mouse draws nothing; a button alone changes the buttons and draws nothing either
    std::uint64_t plotted = 0;
    s.at([&](nat::sim& mm) {
         plotted = nat::ds.plots;
         mm.movemouse(0, 0, 2);
     }).at([&](nat::sim& mm) {
        EXPECT_EQ(game::g.buttons, 2);
        EXPECT_EQ(frame(mm), before);
        EXPECT_EQ(nat::ds.plots, plotted) << "the pointer was drawn again where it was";
        mm.movemouse(0, 0, 0);
    });
    s.when([](nat::sim& mm) { return message(mm) == "Select a card from the pile "; });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

}  // namespace
