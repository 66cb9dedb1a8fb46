// Geometries an application or a device may hand the mode switch that no frame can hold, or
// whose sizes wrap when counted in words: drawing over the whole drawable area afterwards
// must stay inside the memory the frame has (the simulated device memory faults just past
// its end, and the sanitizer build watches the rest).
#include "tests/nat/screen/fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace screenkit;

namespace {

// A device that takes the geometry but reports a line length of its own.
struct lining : nat::sim {
    std::uint32_t line = 0;  // 0: the device's own
    int fbgetfix(int fd, fb_fix_screeninfo& f) override {
        int r = nat::sim::fbgetfix(fd, f);
        if (line) f.line_length = line;
        return r;
    }
};

// Bytes from framebuf that drawing may address at the current geometry, counted without any
// wrap: every pixel of both pages, and every row the clear strides over.
long double reach() {
    const nat::scrfields& s = ds.scr;
    long double w = static_cast<nat::uword>(s.scrwidth), h2 = static_cast<nat::uword>(s.scrheight2);
    long double bytes = s.scrdepth < 16 ? 1 : s.scrdepth == 16 ? 2 : 4;
    long double need = w * h2 * bytes;
    if (s.scrheight > 0) {
        if (s.bytesPerLine < 0) return 1e30L;
        long double clear = (s.scrheight - 1.0L) * s.bytesPerLine + w * bytes;
        if (clear > need) need = clear;
    }
    return need;
}

// Points, lines, block copies and a clear reaching every edge and corner of the drawable area.
void drawedges() {
    word w = ds.scr.scrwidth, h2 = ds.scr.scrheight2;
    const word xs[] = {0, 1, nat::wsub(w, 9), nat::wsub(w, 1), static_cast<word>(static_cast<nat::uword>(w) / 2)};
    const word ys[] = {0, nat::wsub(h2, 9), nat::wsub(h2, 2), nat::wsub(h2, 1),
                       static_cast<word>(static_cast<nat::uword>(h2) / 2)};
    for (word y : ys)
        for (word x : xs) {
            nat::intr41(x, y, static_cast<word>(0xFF5A5A5A));
            nat::intr44(x, y);
            nat::intr43(x, y);  // short runs from every corner, at the solid fast path and dashed
            nat::intr42(nat::wadd(x, 8), y, 0x33);
            nat::intr43(x, y);
            nat::intr42(x, nat::wadd(y, 8), 0x0F33);
            nat::intr43(x, y);
            nat::intr42(nat::wadd(x, 8), nat::wadd(y, 8), 0x44);
        }
    if (static_cast<nat::uword>(w) < 4096 && static_cast<nat::uword>(h2) < 4096) {
        nat::intr43(0, 0);
        nat::intr42(nat::wsub(w, 1), nat::wsub(h2, 1), 0x21);
        nat::intr43(nat::wsub(w, 1), 0);
        nat::intr42(0, nat::wsub(h2, 1), 0x21);
    }
    // two rows of one 32-byte block, inside at the corners and reaching past the right edge
    std::vector<nat::byte> block(64, 0x66);
    word d = ds.scr.scrdepth;
    word pixels = d < 16 ? 32 : d == 16 ? 16 : 8;
    nat::intr81(0, 0, pixels, 2, block.data());
    nat::intr81(nat::wsub(w, pixels), nat::wsub(h2, 2), pixels, 2, block.data());
    nat::intr81(nat::wsub(w, pixels / 2), nat::wsub(h2, 1), pixels, 2, block.data());
    nat::intr40();
}

TEST(HostileGeometry, DrawingStaysInsideTheFrame) {
    const struct {
        const char* what;
        word width, height, depth;
        std::uint32_t line;  // the line length the device reports; 0 its own
        nat::sim::fbkind kind = nat::sim::fbkind::legacy;
    } cases[] = {
        {"the pixel count wraps 64 bits", 1073764994, -46339, 32, 0},
        {"negative width", -1, 600, 8, 0},
        {"negative height", 800, -1, 8, 0},
        {"a row of 2^32 bytes", 0x40000000, 2, 32, 0},
        {"both halves of a word", 65536, 65536, 32, 0},
        {"the largest word both ways", 0x7FFFFFFF, 0x7FFFFFFF, 16, 0},
        {"the smallest word wide", -2147483647 - 1, 1, 16, 0},
        {"the doubled height wraps to two rows", 800, -2147483647, 8, 0},
        {"a device line that is negative as a word", 800, 600, 8, 0x80000000u},
        {"a device line of almost 4 GiB", 800, 600, 32, 0xFFFFFFF0u},
        {"a device line of one byte", 640, 480, 24, 1},
        // devices that answer 0 and keep their own mode, so their mapping is made and small
        {"the pixel count wraps, on a console that keeps its mode", 1073764994, -46339, 32, 0,
         nat::sim::fbkind::fixed},
        {"a row of 2^32 bytes, on a DRM console", 0x40000000, 2, 32, 0, nat::sim::fbkind::drm},
        {"the largest word both ways, on a console that keeps its mode", 0x7FFFFFFF, 0x7FFFFFFF, 8, 0,
         nat::sim::fbkind::fixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lining m;
        m.line = c.line;
        m.fb.kind = c.kind;
        started(m, [&] {
            nat::intr84(c.width, c.height, c.depth);
            if (ds.scr.framebuf == nat::addr(m.fb.mem)) {
                EXPECT_LE(reach(), static_cast<long double>(m.fb.memsize)) << "the device mapping is too small";
            }
            drawedges();
            drawedges();  // a second round finds the same geometry after the clear
        });
    }
}

}  // namespace
