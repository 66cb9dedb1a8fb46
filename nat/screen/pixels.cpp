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
    // Whole 32-byte blocks only; the rest of an odd row is left as it was.
    auto rowbytes = static_cast<std::size_t>(clearrow(ds.scr.scrwidth, ds.scr.scrdepth));
    byte* row = frame();
    if (!row || rowbytes == 0) return;
    for (word r = 0; r < ds.scr.scrheight; r++, row += ds.scr.bytesPerLine) std::memset(row, 0, rowbytes);
}

namespace {

// Every point the common case does not take: clipping, the other depth codes, no frame.
__attribute__((noinline, cold)) void plotany(word x, word y, word colour) {
    ds.plots++;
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

// The point's common case: the frame while a point there is one plain byte store (depth code
// 8, memory to draw on), with its width and drawable height; 0 and 0 otherwise, so that every
// point fails the bounds test and takes the general path. It is a copy of the geometry, kept
// out of ds in a record whose address never leaves this file: no store through a pointer,
// the frame's bytes included, can change it, and only the mode switch (and a reset) writes
// it, so a drawing loop that plots every one of its points keeps it in registers instead of
// reading it again after each. (A loop that plots some of its points only, as a picture with
// transparent points does, still reads it at each point it plots.)
struct pointframe {
    byte* mem;
    uword width, height;
};
pointframe fast{nullptr, 0, 0};

}  // namespace

// Only a frame of fewer than 2^32 pixels, so that a point's offset never wraps on a 32-bit
// machine either.
void pointpath() {
    nopointpath();
    uword w = static_cast<uword>(ds.scr.scrwidth), h = static_cast<uword>(ds.scr.scrheight2);
    if (ds.scr.framebuf == 0 || ds.scr.scrdepth != 8 || std::uint64_t(w) * h > UINT32_MAX) return;
    fast = {frame(), w, h};
}

void nopointpath() { fast = {nullptr, 0, 0}; }

// The copy is read whole before anything is stored, and the row's address is counted before
// the bounds test (in integers, as it means nothing for a point outside): both then stay the
// same along a row of a picture, and the compiler takes them out of the game's loop over
// its points. The point's x goes in as the signed word it is, which the loop's own counter
// already holds widened. Both bounds come to one comparison: a row below the drawable area has
// no width, so every x fails it there; the row's width is worked out without a branch, as the
// row's address is, and leaves a single test and branch for each point.
void intr41a(word x, word y, word colour) {
    const pointframe f = fast;
    uword ux = static_cast<uword>(x), uy = static_cast<uword>(y);
    std::uintptr_t row = reinterpret_cast<std::uintptr_t>(f.mem) + std::uintptr_t(uy) * f.width;
    uword across = f.width & (0u - static_cast<uword>(uy < f.height));
    if (ux < across) {
        *reinterpret_cast<byte*>(row + std::uintptr_t(std::intptr_t(x))) = static_cast<byte>(colour);
        ds.plots++;
        ds.scr.penx = x;
        ds.scr.peny = y;
        return;
    }
    // x reaches the general path through an empty asm: its copy into the call's argument
    // register is then made on the way to the call, not before the bounds test of every point
    // that never makes it.
    word gx = x;
    asm("" : "+r"(gx));
    plotany(gx, y, colour);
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
        // inside() took both ends unsigned, so the run is ordered the same way
        uword a = static_cast<uword>(x), b = static_cast<uword>(ds.scr.penx);
        uword lo = a < b ? a : b, hi = a < b ? b : a;
        std::memset(frame() + pixno(static_cast<word>(lo), y), colour & 0xFF, std::size_t(hi - lo) + 1);
        ds.scr.penx = x;
        ds.plots += std::uint64_t(hi - lo) + 1;
        return;
    }
    // Word arithmetic: the deltas wrap, so ends further apart than a word reaches make a
    // short walk, and the longest walk (a delta of -2^31) is 2^31 + 1 points.
    word dx = wsub(x, ds.scr.penx), dy = wsub(y, ds.scr.peny);
    word sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    uword ax = dx < 0 ? 0u - static_cast<uword>(dx) : static_cast<uword>(dx);
    uword ay = dy < 0 ? 0u - static_cast<uword>(dy) : static_cast<uword>(dy);
    bool xmajor = ax >= ay;
    uword big = xmajor ? ax : ay, small = xmajor ? ay : ax;
    word e = static_cast<word>(2 * small - big), i1 = static_cast<word>(2 * small);
    word i2 = static_cast<word>(2 * (small - big));
    uword pat = pattern(ds.scr.scrdepth, c);
    word px = ds.scr.penx, py = ds.scr.peny;
    for (uword n = 0;; n++) {
        pat = ((pat << 1) | (pat >> 7)) & 0xFF;
        if (!(pat & 1)) intr41a(px, py, colour);
        if (n == big) break;
        if (e < 0) {
            e = wadd(e, i1);
            if (xmajor) px = wadd(px, sx);
            else py = wadd(py, sy);
        } else {
            e = wadd(e, i2);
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
    // Whole 32-byte blocks of each source row, bytes as they are, no colour handling. The
    // caller keeps the block on the screen; what it does not is cut at the drawable area, as
    // every other drawing is, so no write leaves the frame.
    std::int64_t copied = std::int64_t((std::uint64_t(static_cast<uword>(width)) << s) / 32 * 32);
    std::int64_t wide = static_cast<uword>(ds.scr.scrwidth), tall = static_cast<uword>(ds.scr.scrheight2);
    std::int64_t left = x, right = left + (copied >> s);
    std::int64_t from = left < 0 ? 0 : left, to = right > wide ? wide : right;
    const byte* src = static_cast<const byte*>(source);
    for (word r = 0; r < height; r++, src += copied) {
        std::int64_t row = std::int64_t(y) + r;
        if (row < 0 || row >= tall || from >= to) continue;
        byte* dst = frame() + ((std::size_t(row) * std::size_t(wide) + std::size_t(from)) << s);
        std::memcpy(dst, src + ((from - left) << s), std::size_t(to - from) << s);
    }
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
