// The window host's waiting on its own: a clock and a queue of timed events of the test's own
// stand in for the desktop, so each wait is seen with its length, each present with its moment,
// and nothing depends on how busy the machine is. The window itself is SDL's display-less one.
#include <gtest/gtest.h>

#if __has_include(<SDL.h>)
#include "nat/host/window/window.h"

#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t frame = 16667;

// Time passes only in the waits; an event comes at its moment, or at once when it is overdue.
class standin : public nat::window {
public:
    std::uint64_t t = 5000000;
    std::deque<std::pair<std::uint64_t, SDL_Event>> events;  // at what time, what
    std::vector<std::uint64_t> waited;                       // each wait that could block, asked length

    void at(std::uint64_t when, SDL_Event e) { events.emplace_back(when, e); }

protected:
    std::uint64_t steadyus() override { return t; }
    bool waitevent(SDL_Event& e, std::uint64_t us) override {
        if (us > 0) waited.push_back(us);
        if (!events.empty() && events.front().first <= t + us) {
            t = std::max(t, events.front().first);
            e = events.front().second;
            events.pop_front();
            return true;
        }
        t += us;
        return false;
    }
};

SDL_Event keydown(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event press(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

class WindowWait : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!w.open()) GTEST_SKIP() << "no SDL video driver: " << w.why();
        micefd = w.miceopen();
        w.nap(2 * frame);  // whatever the opening left to paint goes up now
        w.waited.clear();
        before = w.shows.presents;
    }
    void draw() { w.fb.mem[1000]++; }
    standin w;
    int micefd = -1;
    int before = 0;
};

TEST_F(WindowWait, NothingChangedIsOneWaitAndNoPresent) {
    std::uint64_t start = w.t;
    EXPECT_EQ(w.idlewait(micefd, 900), 0);
    EXPECT_EQ(w.t - start, 900000u) << "the wait lasts its whole length";
    EXPECT_EQ(w.waited, (std::vector<std::uint64_t>{900000})) << "one wake-up, at the end";
    EXPECT_EQ(w.shows.presents, before) << "an unchanged picture is not uploaded again";
}

// A change drawn a moment after a present goes up once the frame is over, in the middle of
// the wait, whatever the wait's length; one drawn long after, at once.
TEST_F(WindowWait, AChangeReachesTheScreenWithinOneFrame) {
    for (std::uint64_t after : {std::uint64_t(1000), std::uint64_t(frame - 1), std::uint64_t(5 * frame)}) {
        draw();
        ASSERT_EQ(w.idlewait(micefd, 0), 0);
        std::uint64_t shown = w.shows.last;
        w.t += after;
        draw();
        std::uint64_t drawn = w.t;
        int n = w.shows.presents;
        EXPECT_EQ(w.idlewait(micefd, 900), 0);
        EXPECT_EQ(w.shows.presents, n + 1) << after;
        EXPECT_LE(w.shows.last - drawn, frame) << after;
        EXPECT_GE(w.shows.last - shown, frame) << "presents are a frame apart at least; " << after;
        EXPECT_EQ(w.t - drawn, 900000u) << after;
    }
}

// A delay's nap shows what was drawn before it, keeps what comes meanwhile for the game's next
// poll, and lasts its length: an event does not end it.
TEST_F(WindowWait, ANapPresentsAndKeepsWhatComes) {
    w.t += frame;
    draw();
    std::uint64_t start = w.t;
    w.at(start + 5000, keydown(SDLK_ESCAPE));
    w.nap(16367);
    EXPECT_EQ(w.t - start, 16367u) << "the nap ends when asked, not when a key comes";
    EXPECT_EQ(w.shows.presents, before + 1);
    EXPECT_EQ(w.shows.last, start) << "the picture went up as the nap began";
    EXPECT_EQ(w.waiting(), 1) << "the key waits for the game";
}

// Input ends an idle wait as it comes: the game's next poll, right after, reads it.
TEST_F(WindowWait, AKeyOrClickIsSeenWhenItComes) {
    std::uint64_t start = w.t;
    w.at(start + 300000, keydown(SDLK_ESCAPE));
    EXPECT_EQ(w.idlewait(micefd, 900), 1);
    EXPECT_EQ(w.t - start, 300000u);
    EXPECT_EQ(w.waiting(), 1);
    std::uint8_t c = 0;
    ASSERT_EQ(w.readbyte(c), 1);
    EXPECT_EQ(c, 27);

    start = w.t;
    w.at(start + 200000, press(100, 100));
    EXPECT_EQ(w.idlewait(micefd, 900), 1);
    EXPECT_EQ(w.t - start, 200000u);
    std::uint8_t b[3] = {};
    bool pressed = false;
    for (int i = 0; i < 8 && !pressed; i++) pressed = w.miceread(micefd, b, 3) == 3 && (b[0] & 1);
    EXPECT_TRUE(pressed) << "the press is among the packets the game reads next";
    EXPECT_EQ(w.t - start, 200000u) << "and no time passed reading them";

    // An idle wait given no mouse handle is not ended by the mouse.
    start = w.t;
    w.at(start + 1000, press(200, 200));
    EXPECT_EQ(w.idlewait(-1, 50), 0);
    EXPECT_EQ(w.t - start, 50000u);
}

}  // namespace

#else
TEST(WindowWait, NeedsSdl) { GTEST_SKIP() << "SDL2 is not installed"; }
#endif
