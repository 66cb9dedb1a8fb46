/*
 * Keeps the small bitmaps as constant tables of text rows and hands them out by reference, so a
 * caller neither copies nor frees them. Ranks and suits are found by index, letters by a search
 * for their character. Measuring and painting a text both go through that search and step by glyph
 * width plus one, which keeps the two in agreement. The tables hold vectors built at program
 * start, so other static initialisers must not rely on them.
 */
#include "art/glyphs.h"

#include <array>

namespace art {
namespace {

// Ranks: ten rows high with two-pixel strokes, so that the top seven rows, all a long column
// leaves of a card, still tell one rank from another.
const std::array<glyph, 13> ranks = {{
    {{"..XXX..",
      ".XXXXX.",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      "XXXXXXX",
      "XXXXXXX",
      "XX...XX",
      "XX...XX",
      "XX...XX"}},
    {{".XXXXX.",
      "XX...XX",
      ".....XX",
      ".....XX",
      "....XX.",
      "...XX..",
      "..XX...",
      ".XX....",
      "XX.....",
      "XXXXXXX"}},
    {{".XXXXX.",
      "XX...XX",
      ".....XX",
      ".....XX",
      "..XXXX.",
      ".....XX",
      ".....XX",
      ".....XX",
      "XX...XX",
      ".XXXXX."}},
    {{"....XX.",
      "...XXX.",
      "..XXXX.",
      ".XX.XX.",
      "XX..XX.",
      "XXXXXXX",
      "XXXXXXX",
      "....XX.",
      "....XX.",
      "....XX."}},
    {{"XXXXXXX",
      "XX.....",
      "XX.....",
      "XXXXXX.",
      ".....XX",
      ".....XX",
      ".....XX",
      ".....XX",
      "XX...XX",
      ".XXXXX."}},
    {{"..XXXX.",
      ".XX....",
      "XX.....",
      "XX.....",
      "XXXXXX.",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      ".XXXXX."}},
    {{"XXXXXXX",
      "XXXXXXX",
      ".....XX",
      "....XX.",
      "....XX.",
      "...XX..",
      "...XX..",
      "..XX...",
      "..XX...",
      "..XX..."}},
    {{".XXXXX.",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      ".XXXXX.",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      ".XXXXX."}},
    {{".XXXXX.",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      ".XXXXXX",
      ".....XX",
      ".....XX",
      "....XX.",
      ".XXXX.."}},
    {{"..XX..XXXXX.",
      ".XXX.XX...XX",
      "XXXX.XX...XX",
      "..XX.XX...XX",
      "..XX.XX...XX",
      "..XX.XX...XX",
      "..XX.XX...XX",
      "..XX.XX...XX",
      "..XX.XX...XX",
      "..XX..XXXXX."}},
    {{"...XXXX",
      "...XXXX",
      ".....XX",
      ".....XX",
      ".....XX",
      ".....XX",
      ".....XX",
      "XX...XX",
      "XX...XX",
      ".XXXXX."}},
    {{".XXXXX.",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      "XX...XX",
      "XX.X.XX",
      "XX.XXX.",
      "XX..XX.",
      ".XXX.XX"}},
    {{"XX...XX",
      "XX..XX.",
      "XX.XX..",
      "XXXX...",
      "XXX....",
      "XXXX...",
      "XX.XX..",
      "XX..XX.",
      "XX...XX",
      "XX...XX"}},
}};

// All four are nine columns by ten rows; hearts and diamonds end in a blank row to match the
// height of the two with a stem. The order is the suit number used as the index.
const std::array<glyph, 4> suits = {{
    {{"....X....",
      "...XXX...",
      "..XXXXX..",
      ".XXXXXXX.",
      "XXXXXXXXX",
      "XXXXXXXXX",
      "XXXXXXXXX",
      ".XX.X.XX.",
      "....X....",
      "..XXXXX.."}},
    {{".XX...XX.",
      "XXXX.XXXX",
      "XXXXXXXXX",
      "XXXXXXXXX",
      "XXXXXXXXX",
      ".XXXXXXX.",
      "..XXXXX..",
      "...XXX...",
      "....X....",
      "........."}},
    {{"....X....",
      "...XXX...",
      "..XXXXX..",
      ".XXXXXXX.",
      "XXXXXXXXX",
      ".XXXXXXX.",
      "..XXXXX..",
      "...XXX...",
      "....X....",
      "........."}},
    {{"...XXX...",
      "..XXXXX..",
      "..XXXXX..",
      "...XXX...",
      ".XX.X.XX.",
      "XXXXXXXXX",
      "XXXXXXXXX",
      ".XX.X.XX.",
      "....X....",
      "..XXXXX.."}},
}};

// Ties a bitmap to the exact character it stands for. Case counts: 'N' and 'n' are separate
// entries, while 'u' has none.
struct letterentry {
    char c;
    glyph g;
};

// Nine rows: capitals fill them, small letters take the lower six.
const std::array<letterentry, 11> letters = {{
    {'U', {{"XX...XX", "XX...XX", "XX...XX", "XX...XX", "XX...XX", "XX...XX", "XX...XX",
            "XX...XX", ".XXXXX."}}},
    {'N', {{"XX...XX", "XXX..XX", "XXX..XX", "XXXX.XX", "XX.XXXX", "XX..XXX", "XX..XXX",
            "XX...XX", "XX...XX"}}},
    {'E', {{"XXXXXX", "XX....", "XX....", "XX....", "XXXXX.", "XX....", "XX....", "XX....",
            "XXXXXX"}}},
    {'n', {{"......", "......", "......", "XXXXX.", "XX..XX", "XX..XX", "XX..XX", "XX..XX",
            "XX..XX"}}},
    {'d', {{"....XX", "....XX", "....XX", ".XXXXX", "XX..XX", "XX..XX", "XX..XX", "XX..XX",
            ".XXXXX"}}},
    {'o', {{"......", "......", "......", ".XXXX.", "XX..XX", "XX..XX", "XX..XX", "XX..XX",
            ".XXXX."}}},
    {'e', {{"......", "......", "......", ".XXXX.", "XX..XX", "XXXXXX", "XX....", "XX....",
            ".XXXX."}}},
    {'w', {{"........", "........", "........", "XX....XX", "XX....XX", "XX.XX.XX", "XX.XX.XX",
            "XXXXXXXX", ".XX..XX."}}},
    {'x', {{"......", "......", "......", "XX..XX", "XX..XX", ".XXXX.", ".XXXX.", "XX..XX",
            "XX..XX"}}},
    {'i', {{"XX", "XX", "..", "XX", "XX", "XX", "XX", "XX", "XX"}}},
    {'t', {{".XX..", ".XX..", ".XX..", "XXXXX", ".XX..", ".XX..", ".XX..", ".XX..", "..XXX"}}},
}};

// Stands in for a space and for characters without an entry. It has no ink, so stamping it paints
// nothing, yet its three columns still move the text on by four pixels.
const glyph blank = {{"...", "...", "...", "...", "...", "...", "...", "...", "..."}};

}  // namespace

// The index is not checked, so rank must be 1 to 13; 0 would wrap to a huge unsigned index.
const glyph& rankglyph(int rank) { return ranks[std::size_t(rank - 1)]; }
// Suit must be 0 to 3, again unchecked.
const glyph& suitglyph(int suit) { return suits[std::size_t(suit)]; }

// Does not fail on an unlisted character but falls back to the blank glyph, so the result can be
// used without a test.
const glyph& letter(char c) {
    for (const letterentry& e : letters)
        if (e.c == c) return e.g;
    return blank;
}

// "New" is 7, 6 and 8 columns wide: with a gap after each letter that makes 24, and dropping the
// last gap gives 23.
int textwidth(std::string_view s) {
    int w = 0;
    for (char c : s) w += letter(c).width() + 1;
    // An empty text has no trailing gap to take off; without the test it would measure -1.
    return s.empty() ? 0 : w - 1;
}

// The y given is the top of the nine-row cell for capitals and small letters alike, since small
// letters carry their own blank rows above. "New" at x = 10 puts its letters at 10, 18 and 25.
void text(picture& p, int x, int y, std::string_view s, std::uint8_t c) {
    for (char ch : s) {
        stamp(p, x, y, letter(ch), c);
        // This step must stay the same as the one in textwidth, or measured and painted widths
        // part.
        x += letter(ch).width() + 1;
    }
}

}  // namespace art
