// The framebuffer device: the start-up mapping, video modes and explicit geometries, the
// screen fields, vertical sync, pages, blanking and the single page given back at exit.
#include "nat/host/lowmem.h"
#include "nat/internal.h"
#include "nat/screen/depth.h"

#include <cstdint>
#include <cstring>
#include <iterator>

namespace nat {

namespace {

// Classic BIOS and VESA mode numbers emulated on the framebuffer; the last row, -1, stands
// for every number not listed. The row of mode 3 is never used: mode 3 returns to the
// console's own geometry.
struct svmode {
    word mode, width, height, depth;
};

constexpr svmode svtbl[] = {
    {0x00,  320,  200,  0}, {0x01,  320,  200,  0}, {0x02, 1280,  720, 16}, {0x03, 1280,  720, 16},
    {0x04,  320,  200,  0}, {0x05,  320,  200,  0}, {0x06,  640,  200,  0}, {0x07, 1280,  720,  0},
    {0x0D,  320,  200,  0}, {0x0E,  640,  200,  0}, {0x0F,  640,  350,  0}, {0x10,  640,  350,  0},
    {0x11,  640,  480,  0}, {0x12,  640,  480,  0}, {0x13,  320,  200,  8}, {0x6A,  800,  600,  0},
    {0x100,  640,  400,  8}, {0x101,  640,  480,  8}, {0x102,  800,  600,  0}, {0x103,  800,  600,  8},
    {0x104, 1024,  768,  0}, {0x105, 1024,  768,  8}, {0x106, 1280, 1024,  0}, {0x107, 1280, 1024,  8},
    {0x10D,  320,  200, 16}, {0x10E,  320,  200, 16}, {0x10F,  320,  200, 24}, {0x110,  640,  480, 16},
    {0x111,  640,  480, 16}, {0x112,  640,  480, 24}, {0x113,  800,  600, 16}, {0x114,  800,  600, 16},
    {0x115,  800,  600, 24}, {0x116, 1024,  768, 16}, {0x117, 1024,  768, 16}, {0x118, 1024,  768, 24},
    {0x119, 1280, 1024, 16}, {0x11A, 1280, 1024, 16}, {0x11B, 1280, 1024, 24},
    {-1,     640,  480,  8},
};

const svmode& findmode(word mode) {
    for (const svmode& m : svtbl)
        if (m.mode == mode || m.mode == -1) return m;
    return svtbl[std::size(svtbl) - 1];
}

// The refusals a mode switch reports and then goes past.
enum refusal { putvar, getfix, mapping };
constexpr const char* refusals[] = {
    "Error setting variable information.",
    "Error reading fixed information.",
    "Failed to mmap.",
};

void refuse(refusal r) {
    text(refusals[r]);
    crlf();
}

// A frame in low memory that drawing uses when the device did not give enough: kept across
// switches and grown when a larger one is needed.
byte* shadow = nullptr;
std::size_t shadowlen = 0;

// Sizes that decide whether drawing fits are counted so that nothing wraps: a product or sum
// that cannot be represented is unreachable, which no frame satisfies.
constexpr std::uint64_t unreachable = UINT64_MAX;

std::uint64_t mul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? unreachable : r;
}

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? unreachable : r;
}

byte* shadowframe(std::uint64_t len) {
    if (len == unreachable || len > SIZE_MAX) return nullptr;
    if (len > shadowlen) {
        if (shadow) lowunmap(shadow, shadowlen);
        shadow = static_cast<byte*>(lowmap(static_cast<std::size_t>(len)));
        shadowlen = shadow ? static_cast<std::size_t>(len) : 0;
    }
    if (shadow) std::memset(shadow, 0, static_cast<std::size_t>(len));
    return shadow;
}

// Bytes that drawing addresses at the current geometry: every pixel of both pages (packed
// rows, taken unsigned as the point routines take them), and the rows the clear strides over
// at bytesPerLine. A clear that would stride backwards fits no frame.
std::uint64_t reach() {
    const scrfields& s = ds.scr;
    std::uint64_t pixels = mul(static_cast<uword>(s.scrwidth), static_cast<uword>(s.scrheight2));
    std::uint64_t need = mul(pixels, pixbytes(s.scrdepth));
    if (s.scrheight > 0) {
        if (s.bytesPerLine < 0) return unreachable;
        std::uint64_t rows = mul(static_cast<uword>(s.scrheight - 1), static_cast<uword>(s.bytesPerLine));
        std::uint64_t clear = add(rows, clearrow(s.scrwidth, s.scrdepth));
        if (clear > need) need = clear;
    }
    return need;
}

// Points framebuf at the device mapping when drawing stays inside it, else at a zeroed frame
// of the requested geometry in low memory; with no memory at all, or a geometry whose reach
// no memory can have, framebuf is 0 and drawing does nothing.
void setframe(void* map, std::uint64_t maplen) {
    std::uint64_t need = reach();
    if (need == 0 || (map && need != unreachable && maplen >= need)) {
        ds.scr.framebuf = addr(map);
        return;
    }
    // The frame is packed, so the clear strides by the frame's own line.
    std::uint64_t line = mul(static_cast<uword>(ds.scr.scrwidth), pixbytes(ds.scr.scrdepth));
    if (line > 0x7FFFFFFF) {
        ds.scr.framebuf = 0;
        return;
    }
    ds.scr.bytesPerLine = static_cast<word>(line);
    ds.scr.framebuf = addr(shadowframe(reach()));
}

// The point's common case follows the frame: the geometry is final by now. The console
// session's VT switch moves the mapping's pages aside and back under the same address, so
// nothing else has to follow it.
void placeframe(void* map, std::uint64_t maplen) {
    setframe(map, maplen);
    pointpath();
}

// The previous switch's handle and mapping, so that switching again holds no stale ones. The
// handle is 0 only before start-up has opened the device.
void release() {
    if (ds.fbp) hw().fbunmap(ds.fbp, ds.fblen);
    ds.fbp = nullptr;
    ds.fblen = 0;
    if (ds.fbfd > 0) hw().fbclose(ds.fbfd);
}

std::uint32_t devicebits(word d) { return d < 16 ? 8 : d == 16 ? 16 : 32; }

word fontfor(word height) { return height <= 200 ? 8 : height <= 352 ? 14 : 16; }

}  // namespace

void setfbp() {
    host& h = hw();
    nopointpath();
    ds.fbfd = h.fbopen();                                         // 1
    h.fbgetvar(ds.fbfd, ds.vinfo);                                // 2
    h.fbgetfix(ds.fbfd, ds.finfo);
    scrfields& s = ds.scr;                                        // 3
    s.scrwidth = s.scrwidth0 = static_cast<word>(ds.vinfo.xres);
    s.scrheight = s.scrheight0 = s.scrheight2 = static_cast<word>(ds.vinfo.yres);
    s.scrdepth = s.scrdepth0 = static_cast<word>(ds.vinfo.bits_per_pixel);
    s.bytesPerLine = static_cast<word>(ds.finfo.line_length);     // 5
    if (s.bytesPerLine == 0) s.bytesPerLine = wmul(s.scrwidth, 2);
    // 4: one page as the console holds it; where its lines are padded or a depth is drawn
    // wider than the device stores it, map as far as drawing will reach.
    std::uint64_t len = mul(mul(ds.vinfo.xres, ds.vinfo.yres), ds.vinfo.bits_per_pixel / 8);
    if (reach() > len) len = reach();
    bool mappable = len && len <= SIZE_MAX && len != unreachable;
    void* map = mappable ? h.fbmap(ds.fbfd, static_cast<std::size_t>(len)) : nullptr;
    ds.fbp = map;
    ds.fblen = map ? static_cast<std::size_t>(len) : 0;
    placeframe(map, map ? len : 0);
}

// The handle it opens stays open: the process ends right after, and that gives it back.
void nopage2() {
    host& h = hw();
    int fd = h.fbopen();
    h.fbgetvar(fd, ds.vinfo2);
    ds.vinfo2.yres_virtual = ds.vinfo2.yres;
    h.fbputvar(fd, ds.vinfo2);
}

void intr45(word mode) {
    const svmode& m = findmode(mode);                             // 1
    intr69(7);                                                    // 2
    conout(12);                                                   // 3
    bool console = mode == 3;
    word width = console ? ds.scr.scrwidth0 : m.width;            // 4
    word height = console ? ds.scr.scrheight0 : m.height;
    ds.fontheight6 = ds.fontheight = fontfor(height);             // 5
    word depth = console ? ds.scr.scrdepth0 : m.depth;            // 6
    intr84(width, height, depth);                                 // 7
    if (static_cast<uword>(mode) < 4) intr88(yes);                // 8
}

void intr84(word width, word height, word depth) {
    host& h = hw();
    scrfields& s = ds.scr;
    nopointpath();  // the geometry and then the frame change under it
    word d = depth & 0x38;                                        // 1
    if (d > 32) d = 32;
    s.scrdepth = d;
    s.scrheight = height;                                         // 2
    s.scrheight2 = wmul(height, 2);
    s.scrwidth = width;
    openo6();                                                     // 3
    intr88(no);                                                   // 4
    ds.mouseptron = 0;
    release();
    ds.fbfd = ds.palfbfd = h.fbopen();                            // 5
    h.fbgetvar(ds.fbfd, ds.vinfo);                                // 6
    ds.vinfo.xres = ds.vinfo.xres_virtual = static_cast<std::uint32_t>(width);
    ds.vinfo.yres = static_cast<std::uint32_t>(height);
    ds.vinfo.yres_virtual = static_cast<std::uint32_t>(s.scrheight2);
    ds.vinfo.bits_per_pixel = devicebits(d);
    // A device may answer 0 and keep its own mode: only reading back tells what it took. After
    // a refusal the request stands, as the mapping below asks for what was requested.
    if (h.fbputvar(ds.fbfd, ds.vinfo) != 0) refuse(putvar);
    else h.fbgetvar(ds.fbfd, ds.vinfo);
    ds.pan = ds.vinfo;                                            // 7
    ds.pan.xres = ds.pan.xres_virtual = static_cast<std::uint32_t>(width);
    ds.pan.yres = ds.pan.yres_virtual = static_cast<std::uint32_t>(height);
    ds.pan.bits_per_pixel = static_cast<std::uint32_t>(d);
    ds.pan.xoffset = ds.pan.yoffset = ds.pan.grayscale = 0;
    if (h.fbgetfix(ds.fbfd, ds.finfo) != 0) refuse(getfix);       // 8
    std::uint64_t len = mul(mul(mul(ds.vinfo.xres, ds.vinfo.yres), 2), ds.vinfo.bits_per_pixel / 8);
    bool mappable = len && len <= SIZE_MAX && len != unreachable;
    void* map = mappable ? h.fbmap(ds.fbfd, static_cast<std::size_t>(len)) : nullptr;  // 9
    ds.fbp = map;
    ds.fblen = map ? static_cast<std::size_t>(len) : 0;
    if (!map) refuse(mapping);
    s.bytesPerLine = static_cast<word>(ds.finfo.line_length);     // 10
    placeframe(map, ds.fblen);
    intr40();                                                     // 11
    intr85();                                                     // 12
    if (d <= 8) {                                                 // 13
        loadpalette();
        intr69(7);
    }
}

scrfields* intr97() { return &ds.scr; }

word intr98() { return hw().fbvsync(ds.fbfd); }

word intr99(word page) {
    ds.pan.yoffset = static_cast<std::uint32_t>(page & 1) * ds.pan.yres;
    return hw().fbpan(ds.fbfd, ds.pan);
}

word intr102(word blank) { return hw().fbblank(ds.fbfd, blank != 0 ? 1 : 0); }

}  // namespace nat
