// The deal against a model of it written from the rules of the game: from a known seed, which
// random number picks which card, the order the columns and rows are filled, each card's offset,
// and the three ticks before each card is laid.
#include "tests/game/play.h"

namespace {

using namespace play;
using nat::word;

struct laid {
    int c, i;
    word v;    // the slot's value: negative face down
    int x, y;  // the top-left corner on the screen
};

// Row by row across the columns; per card one number picks it from the cards left (the rest
// close up behind it), then one gives its offset to the right and one its offset down.
std::vector<laid> model() {
    std::vector<word> deck;
    for (word v = 1; v <= 52; v++) deck.push_back(v);
    std::vector<laid> out;
    for (int i = 0; i < 10; i++)
        for (int c = 0; c < 8; c++) {
            if (i > c + 2) continue;
            word r = nat::intr1(word(deck.size()));
            word v = deck[size_t(r)];
            deck.erase(deck.begin() + r);
            if ((c + i) % 2) v = -v;
            int dx = nat::intr1(8);
            int dy = nat::intr1(5);
            out.push_back({c, i, v, 130 + 80 * c + dx, 30 + 30 * i + dy});
        }
    return out;
}

int picture(word v) { return v < 0 ? 53 : v; }

TEST(Deal, FollowsTheModelCardByCard) {
    workdir w("dealmodel");
    nat::sim m;
    script s;
    delays waits;
    waits.attach(m);
    for (word seed : {word(1), word(0x2468ACE), word(2147483646)})
        s.at(park).at([&, seed](nat::sim& mm) {
            SCOPED_TRACE("seed " + std::to_string(seed));
            setup({}, {0, 0, 0, 0});
            game::setpointer(nat::no);
            // leftovers of a game before: a card beyond the deal, cards at home, a spacing
            game::col(0, 20) = 7;
            game::col(7, 51) = -8;
            game::homeof(2) = 26;
            game::spaceof(4) = 12;
            nat::ds.seed = seed;
            std::vector<laid> want = model();
            word end = nat::ds.seed;
            nat::ds.seed = seed;
            // at the k-th tick, k / 3 cards are on the screen and the next is not
            waits.clear();
            waits.also = [&](nat::sim& m2, std::int32_t) {
                size_t k = size_t(waits.total()), n = k / 3;
                ASSERT_LT(n, want.size());
                EXPECT_EQ(cardexact(m2, want[n].x, want[n].y), -1) << "card " << n << " laid before its tick " << k;
                if (n > 0) {
                    EXPECT_EQ(cardexact(m2, want[n - 1].x, want[n - 1].y), picture(want[n - 1].v)) << "card " << n - 1 << " at tick " << k;
                }
            };
            game::deal();
            waits.also = nullptr;
            EXPECT_EQ(nat::ds.seed, end) << "the deal drew other random numbers than three per card";
            EXPECT_EQ(waits.by, (std::map<std::int32_t, int>{{16667, 156}}));
            layout l = live();
            layout expect;
            expect.left = l.left;
            for (const laid& k : want) {
                expect.cols[size_t(k.c)][size_t(k.i)] = k.v;
                EXPECT_EQ(cardexact(mm, k.x, k.y), picture(k.v)) << "column " << k.c << " slot " << k.i;
            }
            EXPECT_EQ(l, expect);
            for (int c = 0; c < 8; c++) EXPECT_EQ(game::spaceof(c), 30);
            game::setpointer(nat::yes);
        });
    EXPECT_EQ(run(m, s), 0);
    EXPECT_TRUE(s.ended);
}

}  // namespace
