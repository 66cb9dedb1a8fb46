// The palette: the default 256 colours loaded at every switch to an indexed depth, the
// one-entry change of intr90, and how a text attribute becomes the two colours drawn.
#include "nat/internal.h"
#include "nat/screen/depth.h"

#include <array>
#include <cstdint>

namespace nat {

namespace {

// The VGA's default colour registers, as 6-bit DAC values.
struct rgb6 {
    byte r, g, b;
};

// 0-15: the sixteen text colours; 16-31: a grey ramp.
constexpr rgb6 vgatext[32] = {
    { 0,  0,  0}, { 0,  0, 42}, { 0, 42,  0}, { 0, 42, 42}, {42,  0,  0}, {42,  0, 42}, {42, 21,  0}, {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
    { 0,  0,  0}, { 5,  5,  5}, { 8,  8,  8}, {11, 11, 11}, {14, 14, 14}, {17, 17, 17}, {20, 20, 20}, {24, 24, 24},
    {28, 28, 28}, {32, 32, 32}, {36, 36, 36}, {40, 40, 40}, {45, 45, 45}, {50, 50, 50}, {56, 56, 56}, {63, 63, 63},
};

// 32-247: nine blocks of one hue wheel. Each block has five levels from its darkest component
// to its brightest (high, medium and low intensity, each at three saturations) ...
constexpr byte vgalevels[9][5] = {
    { 0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    { 0,  7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    { 0,  4,  8, 12, 16}, { 8, 10, 12, 14, 16}, {11, 12, 13, 15, 16},
};

// ... and the wheel gives, for each of its 24 hues, the level of red, green and blue: from
// blue through magenta, red, yellow, green and cyan back towards blue.
constexpr byte vgawheel[24][3] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

// 248-255 stay black.
using component = std::array<std::uint16_t, 256>;

// One component (0 red, 1 green, 2 blue) of the whole default palette, each 6-bit value v as
// the 16-bit v x 1024.
constexpr component build(int c) {
    component out{};
    for (int i = 0; i < 32; i++) {
        const rgb6& t = vgatext[i];
        out[i] = static_cast<std::uint16_t>((c == 0 ? t.r : c == 1 ? t.g : t.b) * 1024);
    }
    for (int blk = 0; blk < 9; blk++)
        for (int h = 0; h < 24; h++) out[32 + 24 * blk + h] = static_cast<std::uint16_t>(vgalevels[blk][vgawheel[h][c]] * 1024);
    return out;
}

// The colour-map request takes non-const arrays, so the palette is mutable data that is
// nonetheless built at compile time.
constinit component palred = build(0);
constinit component palgrn = build(1);
constinit component palblu = build(2);

fb_cmap palstruc{0, 256, palred.data(), palgrn.data(), palblu.data(), nullptr};

// The sixteen text colours as RGB565, for attributes at depth 16.
constexpr word attr16[16] = {
    0x0000, 0x0015, 0x0540, 0x0555, 0xA800, 0xA815, 0xAAA0, 0xAD55,
    0x52AA, 0x52BF, 0x57EA, 0x57FF, 0xFAAA, 0xFABF, 0xFFEA, 0xFFFF,
};

}  // namespace

void loadpalette() { hw().fbputcmap(ds.palfbfd, palstruc); }

word intr90(word index, word red, word green, word blue) {
    ds.redval = static_cast<std::uint16_t>((red & 0xFF) << 8);
    ds.grnval = static_cast<std::uint16_t>((green & 0xFF) << 8);
    ds.bluval = static_cast<std::uint16_t>((blue & 0xFF) << 8);
    fb_cmap regstruc{static_cast<std::uint32_t>(index & 0xFF), 1, &ds.redval, &ds.grnval, &ds.bluval, nullptr};
    return hw().fbputcmap(ds.palfbfd, regstruc);
}

colours attrcolours(word attribute) {
    uword a = static_cast<uword>(attribute);
    switch (kindof(ds.scr.scrdepth)) {
    case depthkind::xor8: return {static_cast<word>(a & 0x0F), static_cast<word>((a & 0xF0) >> 4)};
    case depthkind::index8: return {attribute, static_cast<word>(a >> 8)};
    case depthkind::rgb565: return {attr16[a & 0x0F], attr16[(a >> 4) & 0x0F]};
    default: return {attribute, 0};
    }
}

}  // namespace nat
