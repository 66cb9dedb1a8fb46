// The whole game on the simulated machine, from any of 256 deals, played by any stream of mouse
// packets, clicks aimed at points of the screen or at cards, typed keys and pauses, each fed when the game polls and finds nothing
// waiting. At every poll the state record and the layout must hold; at every step the game must
// still be in its 800 x 600 mode with the frame's guard bands untouched. When the stream ends
// the exit key is typed, and the game must then end normally within a minute of virtual time.
#include "fuzz/check.h"
#include "fuzz/machine.h"
#include "game/game.h"
#include "nat/dseg.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::uint64_t second = 1000000;
constexpr std::uint64_t pausebudget = 30 * second;  // the pauses of one input, all together
constexpr std::uint64_t exitgrace = 60 * second;    // from the exit key to the game's end

std::string folder;

// The sheet's colours: every entry a different colour.
void sheetcolour(int i, int& red, int& green, int& blue) {
    red = i * 37 % 256;
    green = 255 - 16 * i;
    blue = 16 * i;
}

// A sheet of the game's size whose cells differ, so that every picture captured has both
// transparent and coloured pixels.
void writesheet() {
    const int width = 768, height = 576;
    std::string f(118, '\0');
    f[0] = 'B';
    f[1] = 'M';
    f[18] = static_cast<char>(width & 0xFF);
    f[19] = static_cast<char>(width >> 8);
    f[22] = static_cast<char>(height & 0xFF);
    f[23] = static_cast<char>(height >> 8);
    for (int i = 0; i < 16; i++) {
        int red, green, blue;
        sheetcolour(i, red, green, blue);
        f[54 + 4 * i] = static_cast<char>(blue);
        f[55 + 4 * i] = static_cast<char>(green);
        f[56 + 4 * i] = static_cast<char>(red);
    }
    for (int r = 0; r < height; r++)
        for (int x = 0; x < width; x += 2) {
            int y = height - 1 - r;
            auto px = [y](int xx) { return ((xx / 9) ^ (y / 7)) % 3 == 0 ? 0 : (xx / 71 + 9 * (y / 96)) % 15 + 1; };
            f += static_cast<char>(px(x) << 4 | px(x + 1));
        }
    FILE* out = std::fopen("quorvane.bmp", "wb");
    if (!out) std::abort();
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
}

// The first input of a process starts the game as a process does: the sheet read and the
// pictures captured onto the heap. Every later one starts it as the new-game command does,
// with what the first start left: the heap (which a restart does not clear, and where the
// blocks land again in the same places), the mode and the sheet's colours. Reading the sheet
// again would take most of every run; the sheet harness covers it.
bool started = false;

nat::word restarted() {
    nat::intr75(nat::yes);
    nat::intr45(0x103);
    nat::intr85();
    for (int i = 0; i < 16; i++) {
        int red, green, blue;
        sheetcolour(i, red, green, blue);
        nat::intr90(i, red, green, blue);
    }
    nat::intr25(nat::yes);
    return game::progrm();
}

void cleanup() {
    std::remove((folder + "/quorvane.bmp").c_str());
    rmdir(folder.c_str());
}

class player : public fuzz::machine {
public:
    player(const std::uint8_t* data, std::size_t size) : in{data, size} {
        onidle = [this](nat::sim&) { feed(); };
    }

    bool exitsent = false;
    std::uint64_t exitat = 0;

    timeval now() override {
        if (exitsent && clk.us > exitat + exitgrace) fuzz::fail("after the exit key", "the game did not end");
        return machine::now();
    }

private:
    fuzz::reader in;
    std::uint64_t resume = 0, paused = 0;
    int x = 0, y = 0;  // where the packets sent so far have taken the runtime's position

    // The game is in its own mode from the mouse check on and leaves it only to end; it looks
    // for input only while it waits for the player, when the layout is whole.
    void inmode() {
        fuzz::checklayout("at a poll");
        const nat::scrfields& s = nat::ds.scr;
        if (s.scrwidth != 800 || s.scrheight != 600 || s.scrdepth != 8) fuzz::fail("at a poll", "the game left its mode");
        checkguard("at a poll");
    }

    void packet(int dx, int dy, int buttons) { movemouse(dx, dy, buttons); }

    // Packets that take the position to (tx, ty) with the buttons held, as a hand would.
    void moveto(int tx, int ty, int buttons) {
        x = nat::ds.mice.micex;
        y = nat::ds.mice.micey_;
        while (x != tx || y != ty) {
            int dx = std::clamp(tx - x, -255, 255), dy = std::clamp(ty - y, -255, 255);
            packet(dx, -dy, buttons);
            x += dx;
            y += dy;
        }
    }

    void feed() {
        if (!mice.packets.empty() || !term.input.empty() || clk.us < resume) return;
        inmode();
        if (in.empty()) {
            if (!exitsent) {
                type("x");
                exitsent = true;
                exitat = clk.us;
            }
            return;
        }
        std::uint8_t op = in.byte();
        int arg = op >> 2;
        switch (op & 3) {
        case 0:  // one packet as it comes
            mice.packets.push_back({in.byte(), in.byte(), in.byte()});
            break;
        case 1:  // one to eight typed bytes
            for (int i = 0; i <= (arg & 7) && !in.empty(); i++) term.input.push_back(in.byte());
            break;
        case 2: {  // a pause of up to 1.26 virtual seconds
            std::uint64_t us = std::min<std::uint64_t>(arg * 20000, pausebudget - paused);
            paused += us;
            resume = clk.us + us;
            break;
        }
        default: {  // a click, a press, a release or a move, at a point of the screen or of the board
            int tx, ty;
            if (arg & 4) {
                target(in.byte(), tx, ty);
            } else {
                tx = in.byte() * 800 / 256;
                ty = in.byte() * 600 / 256;
            }
            int held = nat::ds.mice.micebut;
            switch (arg & 3) {
            case 0:
                moveto(tx, ty, 0);
                packet(0, 0, 1);
                packet(0, 0, 0);
                break;
            case 1:
                moveto(tx, ty, 0);
                packet(0, 0, 1);
                break;
            case 2:
                moveto(tx, ty, 1);
                packet(0, 0, 0);
                break;
            default:
                moveto(tx, ty, held);
            }
        }
        }
    }

    // A point of the board as the layout stands: a card of a column (its slot limited to the
    // column's last card, or the empty place), a home stack or a button. Moves found at random
    // points are rare; these make most clicks mean something to the rules.
    static void target(std::uint8_t t, int& tx, int& ty) {
        int c = t & 7, s = t >> 3;
        if (s == 31) {
            tx = 80;
            ty = 30 + 112 * (c & 3) + 50;
        } else if (s == 30) {
            tx = 60;
            ty = 500 + 30 * (c % 3) + 11;
        } else {
            int n = game::count(c);
            s = std::min(s, n > 0 ? n - 1 : 0);
            tx = 130 + 80 * c + 40;
            ty = 30 + game::spaceof(c) * s + 3;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char dir[] = "/tmp/quorvane-fuzz-game-XXXXXX";
    if (!mkdtemp(dir) || chdir(dir) != 0) std::abort();
    folder = dir;
    std::atexit(cleanup);
    writesheet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return -1;
    // The first byte picks the deal: the generator is seeded from the clock at start-up.
    std::uint8_t deal = size > 0 ? data[0] : 0;
    player m(data + (size > 0), size - (size > 0));
    m.setclock(1700000000ull + 1000ull * deal);
    m.clk.limit = m.clk.us + 7200 * second;
    // a coarser clock: the waits end after fewer reads, and the game paces itself the same
    m.clk.quantum = 1000;
    int status = fuzz::runon(m, started ? restarted : game::progrm);
    started = true;
    if (status == -1) fuzz::fail("the game", "the clock limit ended it");
    if (m.term.output.find("RUN-TIME ERROR") != std::string::npos) fuzz::fail("the game", "a run-time error ended it");
    if (status != 0) fuzz::fail("the game", "it ended with a status other than 0");
    if (!m.exitsent && m.term.output.empty()) fuzz::fail("the game", "it ended without output");
    return 0;
}
