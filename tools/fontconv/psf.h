// The font converter's pieces: reading a PSF1 console font, choosing the code page 437 glyphs
// through its Unicode table, and mending the glyphs a size lacks so that no code is a hole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fontconv {

// A PSF1 font as the file holds it.
struct psf {
    int height = 0;                      // bytes per glyph, one a pixel row
    int count = 0;                       // 256 or 512 glyphs
    std::vector<std::uint8_t> glyphs;    // count * height bytes
    std::vector<std::vector<char32_t>> unicode;  // per glyph, the single code points it shows
};

// Parses a whole PSF1 file; on failure returns false and says why.
bool parsepsf(const std::vector<std::uint8_t>& file, psf& out, std::string& why);

// The code point each code page 437 byte shows (0 for the blank control code 0).
extern const char32_t cp437[256];

// 256 glyphs of one height, and which of them the source font really had.
struct font {
    int height = 0;
    std::vector<std::uint8_t> bits;      // 256 * height bytes, glyph c at c * height
    std::vector<bool> have;              // false: still to be mended
};

// The code page 437 glyphs of p, looked up through its Unicode table.
font pick(const psf& p);

// Fills every missing glyph from a sibling size (rows cut or repeated) or, where no size has
// it, from a drawn picture; then forces the blanks (0, 32, 255) and the full block (219).
// Returns the codes that had to be drawn.
std::vector<int> mend(std::vector<font>& sizes);

// Draws code at the given height, its horizontal lines crossing at midrow, for the codes no
// console font shows right; false for any other code.
bool draw(int code, int height, int midrow, std::uint8_t* out);

// The glyph rows of one height made from those of another.
std::vector<std::uint8_t> resize(const std::uint8_t* rows, int from, int to);

// C++ source defining nat::<name> for each font.
std::string emit(const std::vector<font>& sizes, const std::vector<std::string>& names);

}  // namespace fontconv
