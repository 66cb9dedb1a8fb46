// A solver for the game's layouts: a layout in, an answer out. It knows neither the runtime
// nor the host, so it runs alone in tests, benchmarks and the table program, and on the
// game's worker thread with a copy of the layout of its own.
//
// It sees every card, face-down ones included: "won" means that some sequence of legal moves
// puts all 52 cards home from this layout, "lost" that none does (every position that can be
// reached was looked at), and "unknown" that the node budget ran out first.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace solver {

// The layout in the game's own encoding: a column slot holds +n for card n face up, -n face
// down, 0 empty, packed from slot 0; a home stack holds 0 or its top card. Card n has suit
// (n - 1) / 13 and rank (n - 1) % 13 + 1.
struct layout {
    std::array<std::array<std::int8_t, 52>, 8> cols{};
    std::array<std::int8_t, 4> homes{};

    layout() = default;
    // From columns held as the game holds them (a deal number's layout, for one), homes empty.
    explicit layout(const std::array<std::array<std::int32_t, 52>, 8>& columns);

    int count(int c) const;                    // cards in column c
    int left() const;                          // cards not yet home
    bool operator==(const layout&) const = default;
};

// A move as the player makes it: the card in slot i of column c, then column d; d = home
// sends the last card of column c to the home stack that takes it.
constexpr int home = 8;
struct move {
    int c = 0, i = 0, d = 0;
    bool operator==(const move&) const = default;
};

// Every move the rules allow from l, in a fixed order: column by column, slot by slot, the
// home stack before the columns 0 to 7.
std::vector<move> legalmoves(const layout& l);
bool legal(const layout& l, const move& m);
// The layout after m, which must be legal: the run moved, the card sent home to the first
// stack that takes it, and a face-down card that became the last of its column turned.
layout play(const layout& l, const move& m);

enum class outcome { won, lost, unknown };

struct limits {
    std::uint64_t nodes = 2000000;             // positions expanded before the answer is "unknown"
    std::size_t tablebytes = std::size_t(64) << 20;  // the most the table of positions seen may take
    const std::atomic<bool>* stop = nullptr;   // set by another thread: give up as "unknown"
};

struct answer {
    outcome result = outcome::unknown;
    std::vector<move> line;     // when won: the moves from the layout to all cards home
    std::uint64_t nodes = 0;    // positions expanded
    std::size_t tablebytes = 0; // what the table of positions seen grew to
};

answer solve(const layout& l, const limits& lim = {});

// A legal move to suggest when no winning line is known: the first of the search's own
// order, or d = -1 when there is no legal move at all.
move anymove(const layout& l);

// A move in words, at most 18 characters: "10\x04 to column 8", "K\x06 to empty column",
// "A\x03 to home": the card's rank and its suit's symbol in the console font (code page 437:
// 6 spades, 3 hearts, 4 diamonds, 5 clubs, the order of the faces in the game's sheets),
// the columns counted 1 to 8 from the left.
std::string describe(const layout& l, const move& m);

}  // namespace solver
