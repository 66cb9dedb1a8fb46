// The pixel primitives: clear, plot, line, pen, read, block copy, copy and fill memory. They
// touch nothing but the frame memory at framebuf and the geometry fields; the mode switch
// guarantees that scrwidth x scrheight2 pixels at the depth's size are addressable there, or
// leaves framebuf 0 when it has no memory to give (and before start-up has mapped any).
#include "nat/internal.h"
#include "nat/screen/depth.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace nat {

namespace {

byte* frame() { return at<byte>(ds.scr.framebuf); }

// Inside the drawable area; the unsigned comparison puts negative coordinates outside.
bool inside(word x, word y) {
    return ds.scr.framebuf != 0 && static_cast<uword>(y) < static_cast<uword>(ds.scr.scrheight2) &&
           static_cast<uword>(x) < static_cast<uword>(ds.scr.scrwidth);
}

std::size_t pixno(word x, word y) {
    return std::size_t(static_cast<uword>(y)) * static_cast<uword>(ds.scr.scrwidth) + static_cast<uword>(x);
}

std::uint16_t load16(const byte* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uword load32(const byte* p) {
    uword v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store16(byte* p, std::uint16_t v) { std::memcpy(p, &v, sizeof v); }
void store32(byte* p, uword v) { std::memcpy(p, &v, sizeof v); }

// new x alpha/256 + old x (255 - alpha)/256 per byte lane, each rounded down. Halving with
// truncation once per bit of the opacity, least significant first, comes to exactly this:
// nested halvings round down only once. Two lanes share one multiply (a lane's product stays
// below 2^16) and a lane's sum stays below 255, so no lane spills into the next; the result is
// always opaque.
uword blend(uword colour, uword old) {
    uword alpha = colour >> 24, keep = 255 - alpha;
    uword rb = ((colour & 0xFF00FFu) * alpha >> 8 & 0xFF00FFu) + ((old & 0xFF00FFu) * keep >> 8 & 0xFF00FFu);
    uword g = ((colour & 0xFF00u) * alpha >> 8 & 0xFF00u) + ((old & 0xFF00u) * keep >> 8 & 0xFF00u);
    return rb | g | 0xFF000000u;
}

// The line pattern: bits 8-15 of the colour at depths 0 and 8, bits 24-31 at 16 and 24,
// none at 32.
uword pattern(word depth, uword colour) {
    word d = depth & ~8;
    if (d < 16) return (colour >> 8) & 0xFF;
    if (d == 16) return colour >> 24;
    return 0;
}

// The 8-bit horizontal run that one fill can draw: the same points the general path plots.
bool fastrun(word x, word y, uword colour) {
    return ds.scr.scrdepth == 8 && y == ds.scr.peny && (colour & 0xFF00) == 0 && inside(x, y) &&
           inside(ds.scr.penx, y);
}

}  // namespace

void intr40() {
    ds.scr.penx = ds.scr.peny = 0;
    uword rowbytes = static_cast<uword>(ds.scr.scrwidth) * clearbits(ds.scr.scrdepth) / 8;
    byte* row = frame();
    if (!row) return;
    // Whole 32-byte blocks only; the rest of an odd row is left as it was.
    for (word r = 0; r < ds.scr.scrheight; r++, row += ds.scr.bytesPerLine) std::memset(row, 0, rowbytes / 32 * 32);
}

void intr41a(word x, word y, word colour) {
    ds.scr.penx = x;
    ds.scr.peny = y;
    if (!inside(x, y)) return;
    std::size_t i = pixno(x, y);
    uword c = static_cast<uword>(colour);
    byte* fb = frame();
    switch (kindof(ds.scr.scrdepth)) {
    case depthkind::index8:
        fb[i] = static_cast<byte>(c);
        break;
    case depthkind::xor8:
        // bit 7 set: flip the low seven bits, so plotting the same colour twice restores
        fb[i] = static_cast<byte>(c & 0x80 ? (c ^ fb[i]) & 0x7F : c);
        break;
    case depthkind::rgb565:
        store16(fb + 2 * i, static_cast<std::uint16_t>(c));
        break;
    case depthkind::rgb32:
        store32(fb + 4 * i, c | 0xFF000000u);
        break;
    case depthkind::blend32:
        store32(fb + 4 * i, blend(c, load32(fb + 4 * i)));
        break;
    }
}

void intr41(word x, word y, word colour) { intr41a(x, y, colour); }

word intr44a(word x, word y) {
    if (!inside(x, y)) return 0;
    std::size_t i = pixno(x, y);
    const byte* fb = frame();
    switch (pixbytes(ds.scr.scrdepth)) {
    case 1: return fb[i];
    case 2: return load16(fb + 2 * i);
    default: return static_cast<word>(load32(fb + 4 * i));
    }
}

word intr44(word x, word y) { return intr44a(x, y); }

void intr43(word x, word y) {
    ds.scr.penx = x;
    ds.scr.peny = y;
}

void intr42(word x, word y, word colour) {
    uword c = static_cast<uword>(colour);
    if (fastrun(x, y, c)) {
        word lo = x < ds.scr.penx ? x : ds.scr.penx, hi = x < ds.scr.penx ? ds.scr.penx : x;
        intr101(frame() + pixno(lo, y), colour, hi - lo + 1);
        ds.scr.penx = x;
        return;
    }
    // 64-bit deltas: a line between any two words neither overflows nor loses its sign.
    std::int64_t dx = std::int64_t(x) - ds.scr.penx, dy = std::int64_t(y) - ds.scr.peny;
    word sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    dx = std::llabs(dx);
    dy = std::llabs(dy);
    bool xmajor = dx >= dy;
    std::int64_t big = xmajor ? dx : dy, small = xmajor ? dy : dx;
    std::int64_t e = 2 * small - big, i1 = 2 * small, i2 = 2 * (small - big);
    uword pat = pattern(ds.scr.scrdepth, c);
    word px = ds.scr.penx, py = ds.scr.peny;
    for (std::int64_t n = 0;; n++) {
        pat = ((pat << 1) | (pat >> 7)) & 0xFF;
        if (!(pat & 1)) intr41a(px, py, colour);
        if (n == big) break;
        if (e < 0) {
            e += i1;
            if (xmajor) px = wadd(px, sx);
            else py = wadd(py, sy);
        } else {
            e += i2;
            px = wadd(px, sx);
            py = wadd(py, sy);
        }
    }
    ds.scr.penx = x;
    ds.scr.peny = y;
}

void intr81(word x, word y, word width, word height, const void* source) {
    ds.image = addr(source);
    ds.imagehi = height;
    if (ds.scr.framebuf == 0) return;
    word d = ds.scr.scrdepth;
    int s = d < 16 ? 0 : d == 16 ? 1 : 2;
    std::size_t rowbytes = std::size_t(static_cast<uword>(width)) << s, copied = rowbytes / 32 * 32;
    std::ptrdiff_t stride = std::ptrdiff_t(ds.scr.scrwidth) << s;
    byte* dst = frame() + ((std::ptrdiff_t(y) * ds.scr.scrwidth + x) << s);
    const byte* src = static_cast<const byte*>(source);
    // No clipping and no colour handling: the caller keeps the block on the screen.
    for (word r = 0; r < height; r++, dst += stride, src += copied) std::memcpy(dst, src, copied);
}

// Copy and fill must give the result of byte-by-byte copying in the direction that does not
// smear overlapping areas; the C library's block moves give exactly that.
void intr100(void* dst, const void* src, word count) {
    if (count > 0 && dst != src) std::memmove(dst, src, static_cast<std::size_t>(count));
}

void intr101(void* dst, word value, word count) {
    if (count > 0) std::memset(dst, value & 0xFF, static_cast<std::size_t>(count));
}

}  // namespace nat
