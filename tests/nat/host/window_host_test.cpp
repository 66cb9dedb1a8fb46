// The window host with the runtime on top, on SDL's display-less video driver: SDL-shaped events
// go in, and what the runtime's own intrinsics report comes out.
#include <gtest/gtest.h>

#if __has_include(<SDL.h>)
#include "nat/host/window/window.h"
#include "nat/nat.h"
#include "tests/kit/kit.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using nat::word;

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        if (!w.open()) GTEST_SKIP() << "no SDL video driver: " << w.why();
    }
    nat::window w;
};

void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

void motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    push(e);
}

void button(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    push(e);
}

void key(SDL_Keycode sym, std::uint16_t mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    push(e);
}

// Polls intr86 until it reports (x, y, buttons) or the real clock has run on for a second.
bool reaches(word x, word y, word buttons) {
    word start = nat::intr82();
    while (nat::wsub(nat::intr82(), start) < 1000000) {
        const nat::micerec* m = nat::intr86();
        if (m->micex == x && m->micey_ == y && m->micebut == buttons) return true;
    }
    return false;
}

TEST_F(WindowHost, TheRuntimesPointerGoesWhereTheWindowsMouseIsWithItsButtons) {
    bool moved = false, pressed = false, released = false;
    int status = kit::run(w, [&]() -> word {
        motion(600, 520);
        moved = reaches(600, 520, 0);
        button(799, 599, true);  // a quick click in the corner, both before the next poll
        button(799, 599, false);
        pressed = reaches(799, 599, 1);
        released = reaches(799, 599, 0);
        return 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(moved);
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
}

// One key at a time, as a player types: keys that arrive between two reads of a busy program
// run together into one burst, on the console and in the window alike.
TEST_F(WindowHost, KeysReachTheRuntimesKeyReader) {
    std::vector<word> keys;
    kit::run(w, [&]() -> word {
        key(SDLK_UP);
        keys.push_back(nat::intr89());
        key(SDLK_u, KMOD_LALT);
        keys.push_back(nat::intr89());
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        t.text.text[0] = 'u';
        push(t);
        keys.push_back(nat::intr89());
        key(SDLK_ESCAPE);
        keys.push_back(nat::intr89());
        return 0;
    });
    EXPECT_EQ(keys, (std::vector<word>{-72, -22, 'u', 27}));
}

TEST_F(WindowHost, ClosingTheWindowEndsTheProgramOnceWithStatusZero) {
    int status = kit::run(w, [&]() -> word {
        SDL_Event e{};
        e.type = SDL_QUIT;
        push(e);
        for (;;) {  // a game waiting for a click: only the unwind ends this
            nat::intr86();
            nat::intr33();
        }
    });
    EXPECT_EQ(status, 0);
    // the shutdown is over; a host call after it must not unwind again
    std::uint8_t b[3];
    EXPECT_NO_THROW(w.miceread(200, b, 3));
    EXPECT_NO_THROW(w.waiting());
    std::uint8_t c;
    EXPECT_EQ(w.readbyte(c), 0) << "no more input once closed";
}

// The program tells each deal's number in the title (the game's name stays first).
TEST_F(WindowHost, TheTitleIsThePrograms) {
    SDL_Window* win = SDL_GetWindowFromID(1);  // the process's one window
    ASSERT_NE(win, nullptr) << SDL_GetError();
    EXPECT_STREQ(SDL_GetWindowTitle(win), "Quorvane Solitaire");
    w.retitle("Quorvane Solitaire - deal 1418839305");
    EXPECT_STREQ(SDL_GetWindowTitle(win), "Quorvane Solitaire - deal 1418839305");
}

TEST_F(WindowHost, TheTerminalsSettingsAreOnlyRecorded) {
    termios before = w.term.tio;
    kit::run(w, []() -> word { return 0; });
    EXPECT_GT(w.term.sets, 0) << "raw mode was asked for";
    EXPECT_EQ(w.term.tio.c_lflag, before.c_lflag) << "and the record is given back at the end";
}

// What the window shows of the frame memory: the page the pan offset selects, through the colour
// map at 8 bits.
TEST_F(WindowHost, ShowsThePannedPageThroughTheColourMap) {
    fb_var_screeninfo v = w.fb.var;
    v.xres = v.xres_virtual = 800;
    v.yres = 600;
    v.yres_virtual = 1200;
    v.bits_per_pixel = 8;
    int fd = w.fbopen();
    ASSERT_EQ(w.fbputvar(fd, v), 0);
    std::uint16_t red[2] = {0, 0xFF00}, green[2] = {0, 0x8000}, blue[2] = {0, 0x1000};
    fb_cmap map{};
    map.start = 5;
    map.len = 2;
    map.red = red;
    map.green = green;
    map.blue = blue;
    ASSERT_EQ(w.fbputcmap(fd, map), 0);
    *w.pixel(10, 20) = 6;        // page 0
    *w.pixel(30, 600 + 40) = 6;  // page 1
    v.yoffset = 600;
    ASSERT_EQ(w.fbpan(fd, v), 0);

    SDL_Window* win = SDL_GetWindowFromID(1);
    ASSERT_NE(win, nullptr);
    SDL_Surface* shown = nullptr;
    auto at = [&](int x, int y) -> std::uint32_t {
        std::uint32_t p = 0;
        SDL_LockSurface(shown);
        auto* px = static_cast<std::uint8_t*>(shown->pixels) + y * shown->pitch + x * shown->format->BytesPerPixel;
        std::memcpy(&p, px, shown->format->BytesPerPixel);
        SDL_UnlockSurface(shown);
        std::uint8_t r, g, b;
        SDL_GetRGB(p, shown->format, &r, &g, &b);
        return (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | b;
    };
    // the picture is presented from inside the clock reads a waiting game makes
    timeval start = w.now();
    for (;;) {
        timeval t = w.now();
        shown = SDL_GetWindowSurface(win);
        if (shown && at(30, 40) != 0) break;
        if (t.tv_sec - start.tv_sec > 2) break;
    }
    ASSERT_NE(shown, nullptr) << SDL_GetError();
    EXPECT_EQ(at(30, 40), 0xFF8010u) << "page 1, entry 6 of the colour map";
    EXPECT_EQ(at(10, 20), 0u) << "page 0 is not shown";
}

}  // namespace

#else
TEST(WindowHost, NeedsSdl) { GTEST_SKIP() << "SDL2 is not installed"; }
#endif
