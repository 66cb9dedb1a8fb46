// What the whole-game tests share: a fixture sprite sheet whose cells can be told apart on the
// screen, a reader of the status row's text, a script of mouse and key steps fed to the game
// whenever it polls and finds nothing, and a way to lay out a position to play from.
#pragma once

#include "game/game.h"
#include "nat/dseg.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace play {

using nat::word;
using kit::watched;

// ---- the fixture sheet ----
//
// Card cell k (1 to 53): a frame of colour 1, a face of colour 4 with a band of colour 0 across
// rows 50 to 59 (transparent), and in rows 3 to 10 the number k in six stripes of 8 pixels
// (12 a one, 13 a zero, lowest bit left) closed by a stripe of 14. Cell 0, the outline, is a
// frame of colour 2. Buttons are filled with 6 + k, the tile with 5.

inline int cellpixel(int x, int y) {
    if (x < 639 && y < 576) {
        int k = x / 71 + 9 * (y / 96), cx = x % 71, cy = y % 96;
        bool frame = cx == 0 || cy == 0 || cx == 70 || cy == 95;
        if (k == 0) return frame ? 2 : 0;
        if (frame) return 1;
        if (cy >= 3 && cy <= 10 && cx >= 3 && cx < 51) return (k >> ((cx - 3) / 8)) & 1 ? 12 : 13;
        if (cy >= 3 && cy <= 10 && cx >= 51 && cx < 59) return 14;
        if (cy >= 50 && cy < 60) return 0;
        return 4;
    }
    if (x >= 639 && x < 765 && y >= 28 && y < 97) {
        int k = (x - 639) / 63 + 2 * ((y - 28) / 23), bx = (x - 639) % 63, by = (y - 28) % 23;
        return bx == 0 || by == 0 || bx == 62 || by == 22 ? 1 : 6 + k;
    }
    if (x >= 639 && x < 719 && y >= 100 && y < 212) return (x + y) % 16 == 0 ? 2 : 5;
    return 0;
}

struct rgb {
    int r, g, b;
};
constexpr rgb fixturepalette[16] = {
    {0, 90, 30},    {0, 0, 0},      {128, 128, 128}, {10, 10, 10},  {245, 240, 225}, {0, 110, 50},
    {200, 60, 60},  {200, 200, 200}, {60, 60, 200},  {90, 90, 240}, {200, 150, 40},  {240, 200, 80},
    {220, 30, 30},  {30, 30, 220},   {240, 220, 0},  {255, 255, 255},
};

inline void put16(std::vector<unsigned char>& f, int v) {
    f.push_back(static_cast<unsigned char>(v & 0xFF));
    f.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
inline void put32(std::vector<unsigned char>& f, unsigned v) {
    put16(f, static_cast<int>(v & 0xFFFF));
    put16(f, static_cast<int>(v >> 16));
}

// A 4-bit bitmap of the given header size; rows of the picture px(x, y) up to `rows` rows are
// stored (fewer than height makes a truncated file).
inline std::vector<unsigned char> bitmap(int width, int height, int rows, const std::function<int(int, int)>& px,
                                         const rgb* pal = fixturepalette) {
    std::vector<unsigned char> f;
    int rowbytes = (width + 1) / 2;
    f.push_back('B');
    f.push_back('M');
    put32(f, static_cast<unsigned>(118 + rowbytes * height));
    put32(f, 0);
    put32(f, 118);
    put32(f, 40);
    put32(f, static_cast<unsigned>(width));
    put32(f, static_cast<unsigned>(height));
    put16(f, 1);
    put16(f, 4);
    put32(f, 0);
    put32(f, static_cast<unsigned>(rowbytes * height));
    put32(f, 2835);
    put32(f, 2835);
    put32(f, 16);
    put32(f, 16);
    for (int i = 0; i < 16; i++) {
        f.push_back(static_cast<unsigned char>(pal[i].b));
        f.push_back(static_cast<unsigned char>(pal[i].g));
        f.push_back(static_cast<unsigned char>(pal[i].r));
        f.push_back(0);
    }
    for (int r = 0; r < rows; r++) {
        int y = height - 1 - r;
        for (int x = 0; x < width; x += 2)
            f.push_back(static_cast<unsigned char>((px(x, y) & 15) << 4 | (px(x + 1, y) & 15)));
    }
    return f;
}

inline void writefile(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A fresh working folder for one test, holding the fixture sheet (or, with art, the sheet the
// build generated when there is one); left again at the end.
struct workdir {
    std::filesystem::path old, dir;
    explicit workdir(const std::string& name, bool art = false) {
        old = std::filesystem::current_path();
        // ctest runs every test case as a process of its own, side by side: the folder is
        // the process's own.
        dir = std::filesystem::path(kit::outpath("game-" + name + "-" + std::to_string(getpid())));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        std::filesystem::path real = std::filesystem::path(QUORVANE_BUILD_DIR) / "quorvane.bmp";
        if (art && std::filesystem::exists(real))
            std::filesystem::copy_file(real, dir / "quorvane.bmp");
        else
            writefile("quorvane.bmp", bitmap(768, 576, 576, cellpixel));
    }
    ~workdir() {
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
};

// The card set as main would set it, for one test.
struct usecards {
    game::cardset old = game::cards;
    usecards(const std::string& file, bool lookup, const std::string& datadir) { game::cards = {file, lookup, datadir}; }
    ~usecards() { game::cards = old; }
};

// ---- reading the screen ----

inline int px(const nat::sim& m, int x, int y) { return *m.pixel(static_cast<unsigned>(x), static_cast<unsigned>(y)); }

// The sheet cell drawn with its top-left corner exactly at (x, y), or -1: the corner of the
// frame, the face inside it and the closing stripe of the number match at no other place.
inline int cardexact(const nat::sim& m, int x, int y) {
    if (px(m, x, y + 1) != 1 || px(m, x + 1, y + 1) != 4 || px(m, x + 1, y) != 1 || px(m, x + 54, y + 6) != 14)
        return -1;
    int k = 0;
    for (int b = 0; b < 6; b++) {
        int c = px(m, x + 6 + 8 * b, y + 6);
        if (c != 12 && c != 13) return -1;
        if (c == 12) k |= 1 << b;
    }
    return k;
}

// The sheet cell drawn with its top-left corner within 0..7 right and 0..4 below (x, y), or -1.
inline int cardat(const nat::sim& m, int x, int y) {
    for (int dy = 0; dy <= 4; dy++)
        for (int dx = 0; dx <= 7; dx++)
            if (int k = cardexact(m, x + dx, y + dy); k >= 0) return k;
    return -1;
}

// The 8 x 16 cells of the printable characters as the runtime draws them in the game's mode,
// as bit rows (a set bit: not the background).
using glyph = std::array<std::uint8_t, 16>;
inline std::map<glyph, char>& glyphs() {
    static std::map<glyph, char> table;
    return table;
}

inline glyph cellbits(const nat::sim& m, int column, int row) {
    glyph g{};
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 8; x++)
            if (px(m, 8 * column + x, 16 * row + y) != 0) g[y] |= static_cast<std::uint8_t>(0x80 >> x);
    return g;
}

// Renders every printable character once, on a machine of its own, before a game runs.
inline void learnglyphs() {
    if (!glyphs().empty()) return;
    nat::sim m;
    kit::run(m, [&] {
        nat::intr45(0x103);
        for (int c = 32; c < 127; c++) {
            nat::intr23(0, 0);
            nat::intr8(6, c);
            glyphs()[cellbits(m, 0, 0)] = static_cast<char>(c);
        }
        return 0;
    });
}

// n characters of text row 0 from text column `column`, '?' where a cell is no character.
inline std::string rowtext(const nat::sim& m, int column, int n) {
    std::string s;
    for (int i = 0; i < n; i++) {
        auto it = glyphs().find(cellbits(m, column + i, 0));
        s += it == glyphs().end() ? '?' : it->second;
    }
    return s;
}
inline std::string message(const nat::sim& m) { return rowtext(m, 2, 28); }
inline std::string clocktext(const nat::sim& m) {
    std::string s = rowtext(m, 93, 7);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The visible page and the hidden one below it, byte for byte.
inline std::vector<std::uint8_t> frame(const nat::sim& m) {
    return std::vector<std::uint8_t>(m.pixel(0, 0), m.pixel(0, 0) + 800 * 1200);
}

// ---- the layout ----

struct layout {
    std::array<std::array<word, 52>, 8> cols{};
    std::array<word, 4> homes{};
    word left = 0;
    bool operator==(const layout&) const = default;
};

// Failures show the columns as lists of cards (negative: face down) and the homes.
inline void PrintTo(const layout& l, std::ostream* os) {
    for (int c = 0; c < 8; c++) {
        *os << "\n  column " << c << ":";
        for (int s = 0; s < 52 && l.cols[c][s] != 0; s++) *os << " " << l.cols[c][s];
    }
    *os << "\n  homes " << l.homes[0] << " " << l.homes[1] << " " << l.homes[2] << " " << l.homes[3] << ", left "
        << l.left;
}

inline layout live() {
    layout l;
    for (int c = 0; c < 8; c++)
        for (int s = 0; s < 52; s++) l.cols[c][s] = game::col(c, s);
    for (int h = 0; h < 4; h++) l.homes[h] = game::homeof(h);
    l.left = game::g.cardsleft;
    return l;
}

inline layout undocopy() {
    layout l;
    for (int c = 0; c < 8; c++)
        for (int s = 0; s < 52; s++) l.cols[c][s] = game::ucol(c, s);
    for (int h = 0; h < 4; h++) l.homes[h] = game::uhomeof(h);
    l.left = game::g.undocardsleft;
    return l;
}

// The undo copy a position is laid out with: no test position equals it, so an assertion that
// a move took the copy fails when the move did not.
inline layout untouched() {
    layout l;
    l.homes = {13, 26, 39, 52};
    return l;
}

// Lays out a position while the game waits for a click, as if it had been played there: the
// board redrawn with the pointer hidden. The undo copy is left as untouched() gives it.
inline void setup(const std::vector<std::vector<word>>& cols, std::array<word, 4> homes) {
    game::setpointer(nat::no);
    int left = 52;
    for (int c = 0; c < 8; c++)
        for (int s = 0; s < 52; s++) game::col(c, s) = c < int(cols.size()) && s < int(cols[c].size()) ? cols[c][s] : 0;
    for (int h = 0; h < 4; h++) {
        game::homeof(h) = homes[h];
        if (homes[h] > 0) left -= (homes[h] - 1) % 13 + 1;
    }
    game::g.cardsleft = left;
    layout u = untouched();
    for (int c = 0; c < 8; c++)
        for (int s = 0; s < 52; s++) game::ucol(c, s) = u.cols[c][s];
    for (int h = 0; h < 4; h++) game::uhomeof(h) = u.homes[h];
    game::g.undocardsleft = u.left;
    game::redraw(0xFFF);
    game::setpointer(nat::yes);
}

// The delays (intrinsic 94) the game asks for, by length, counted from when it is attached.
struct delays {
    std::map<std::int32_t, int> by;
    std::function<void(nat::sim&, std::int32_t)> also;  // told of each one first
    void attach(nat::sim& m) {
        m.clk.ondelay = [this](nat::sim& mm, std::int32_t us) {
            if (also) also(mm, us);
            by[us]++;
        };
    }
    int total() const {
        int n = 0;
        for (auto [us, k] : by) n += k;
        return n;
    }
    void clear() { by.clear(); }
};

// ---- the script ----

// A step runs when the game polls and finds nothing queued; it returns false to be asked
// again at the next poll (waiting for something to show).
using step = std::function<bool(nat::sim&)>;

struct script {
    std::deque<std::pair<step, bool>> steps;  // a step, and whether it is asked at every poll
    bool ended = false;  // the last step ran; the game was told to exit
    std::uint64_t nextcheck = 0;
    std::uint64_t endat = 0;
    std::uint64_t stuck = 0;  // polls since a step last ran to its end

    script& then(step s, bool eager = false) {
        steps.emplace_back(std::move(s), eager);
        return *this;
    }
    // A check or an action that runs once, at the next poll.
    script& at(std::function<void(nat::sim&)> f) {
        return then([f](nat::sim& m) {
            f(m);
            return true;
        });
    }
    script& when(std::function<bool(nat::sim&)> f) { return then(std::move(f)); }
    // A wait that must see the very first poll at which it holds.
    script& assoonas(std::function<bool(nat::sim&)> f) { return then(std::move(f), true); }

    void attach(nat::sim& m) {
        m.onidle = [this](nat::sim& mm) {
            if (!mm.mice.packets.empty() || !mm.term.input.empty()) return;
            for (const auto& d : mm.events)
                if (!d.events.empty()) return;
            if (steps.empty()) {
                // The exit key, once the game has sat idle for a while (a tenth of a virtual
                // second, or a few thousand polls in a wait that reads no clock): the last
                // step's own input has then been taken and acted on.
                if (endat == 0) endat = mm.clk.us + 100000;
                if (!ended && (mm.clk.us >= endat || ++stuck > 5000)) {
                    mm.type("x");
                    ended = true;
                }
                return;
            }
            // A step that waits is asked again a virtual millisecond later, not at every poll;
            // or a thousand polls later, since some waits (the one after the win) read no clock.
            // A script stuck in such a wait ends as a timeout all the same.
            if (++stuck > 20000000) throw nat::sim::timeout{};
            if (!steps.front().second && mm.clk.us < nextcheck && stuck % 1000 != 0) return;
            if (steps.front().first(mm)) {
                steps.pop_front();
                nextcheck = 0;
                stuck = 0;
            } else {
                nextcheck = mm.clk.us + 1000;
            }
        };
    }
};

// Mouse packets that take the runtime's position to (x, y), in steps of at most 255, with
// the given buttons held throughout.
inline void moveto(nat::sim& m, int x, int y, int buttons = 0) {
    // packets still queued will have moved the position by the time these are read
    static int cx, cy;
    if (m.mice.packets.empty()) {
        // the upward y is current even inside a poll, before the downward one is worked out
        cx = nat::ds.mice.micex;
        cy = nat::ds.scr.scrheight - nat::ds.mice.micey;
    }
    do {
        int dx = std::clamp(x - cx, -255, 255), dy = std::clamp(y - cy, -255, 255);
        m.movemouse(dx, -dy, buttons);
        cx += dx;
        cy += dy;
    } while (cx != x || cy != y);
}

// Out of the way of everything a test looks at.
inline void park(nat::sim& m) { moveto(m, 780, 575); }

// A press at (x, y), and a drag with the button held to (x, y) where it is let go.
inline void press(nat::sim& m, int x, int y) {
    moveto(m, x, y, 0);
    m.movemouse(0, 0, 1);
}
inline void release(nat::sim& m, int x, int y) {
    moveto(m, x, y, 1);
    m.movemouse(0, 0, 0);
}
inline void click(nat::sim& m, int x, int y) {
    moveto(m, x, y, 0);
    m.movemouse(0, 0, 1);
    m.movemouse(0, 0, 0);
}

// A finger on touchscreen 0 of m, at the picture's (x, y) on an 800 x 600 screen: the device's
// first units of that pixel, for its range of 0 .. 32767 both ways (a tablet's).
inline int touchunit(int p, int n) { return int((std::int64_t(p) * 32768 + n - 1) / n); }
inline void touchdown(nat::sim& m, int x, int y) { m.touchat(0, touchunit(x, 800), touchunit(y, 600), true); }
inline void lift(nat::sim& m, int x, int y) { m.touchat(0, touchunit(x, 800), touchunit(y, 600), false); }
inline void tap(nat::sim& m, int x, int y) {
    touchdown(m, x, y);
    lift(m, x, y);
}

// Where to click to hit slot i of column c, and home stack h.
inline int colx(int c) { return 130 + 80 * c + 40; }
inline int sloty(int c, int i) { return 30 + game::spaceof(c) * i + 2; }
inline int homey(int h) { return 30 + 112 * h + 50; }

// Starts the game on m with the script and returns the exit status; the virtual clock gets a
// limit so that a script that goes wrong ends the test instead of hanging it.
inline int run(nat::sim& m, script& s, std::uint64_t seconds = 120) {
    learnglyphs();
    s.attach(m);
    m.clk.limit = m.clk.us + seconds * 1000000ull;
    int status = -1;
    try {
        status = kit::run(m, game::progrm);
    } catch (const nat::sim::timeout&) {
        ADD_FAILURE() << "the game was still running after " << seconds << " virtual seconds, with " << s.steps.size()
                      << " steps of the script left; the message line read \"" << message(m) << "\"";
    }
    m.onidle = nullptr;
    return status;
}

// Cards by suit and rank, as the rules count them.
constexpr word card(int suit, int rank) { return 13 * suit + rank; }

}  // namespace play
