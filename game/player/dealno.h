// Deal numbers: a deal's number is the random generator's state at the moment the deal draws its
// first card, so the number alone gives the whole layout. This header is pure (no runtime, no
// host): a library that knows only layouts, the solver for one, turns a number into the layout
// the game deals for it by calling dealt().
//
// The arithmetic is the runtime's generator step for step (48271 modulo 2^31 - 1 by Schrage's
// method, a draw below n being the remainder of the new state by n), and the deal draws in the
// game's order: row by row across the columns, one draw for the card, then the two of the
// card's offset on the screen. Every step is done in 64-bit integers, so a 32-bit and a 64-bit
// build give the same layout for the same number.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace game::dealno {

// The numbers a player can name: the generator's states. 0 is no state of its own (setting the
// seed to 0 gives 0x40000000 instead), and the clock's seed never has bit 31.
constexpr std::int64_t first = 1;
constexpr std::int64_t last = 2147483647;

// The columns as the game holds them: +n face up, -n face down, 0 after the column's last card.
using columns = std::array<std::array<std::int32_t, 52>, 8>;

// One step of the generator from state s; the next state.
constexpr std::int64_t step(std::int64_t s) {
    std::int64_t hi = s / 44488, lo = s % 44488;
    std::int64_t t = 48271 * lo - 3399 * hi;
    return t < 0 ? t + 2147483647 : t;
}

// The layout deal number n lays out (n in first .. last).
constexpr columns dealt(std::int64_t n) {
    columns cols{};
    std::int32_t deck[52] = {};
    int left = 52;
    for (int k = 0; k < 52; k++) deck[k] = k + 1;
    std::int64_t s = n;
    for (int i = 0; i < 10; i++)
        for (int c = 0; c < 8; c++) {
            if (i > c + 2) continue;
            s = step(s);
            int r = static_cast<int>(s % left);
            std::int32_t v = deck[r];
            for (int k = r; k + 1 < left; k++) deck[k] = deck[k + 1];
            left--;
            cols[c][i] = (c + i) % 2 ? -v : v;
            s = step(step(s));  // the card's offset on the screen, right and down
        }
    return cols;
}

// A deal number as the player writes it (decimal digits, no sign), or 0 when the text is none.
inline std::int32_t parse(const std::string& text) {
    if (text.empty() || text.size() > 10) return 0;
    std::int64_t n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return 0;
        n = n * 10 + (ch - '0');
    }
    return n >= first && n <= last ? static_cast<std::int32_t>(n) : 0;
}

}  // namespace game::dealno
