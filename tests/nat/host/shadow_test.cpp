// The shadow frame: consoles that do not take the game's mode still show it, converted.
#include "nat/host/frame.h"
#include "nat/host/shadow/shadow.h"
#include "nat/internal.h"
#include "tests/game/play.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace nat;

namespace {

// ---- the conversion ----

// One pixel of each source format, all meaning (0x12, 0x34, 0x56) or as near as RGB565 gets.
struct sample {
    unsigned bits;
    std::uint32_t value;
};
constexpr sample samples[] = {{8, 1}, {16, 0x11AA}, {32, 0x00123456}};

std::uint32_t sampleof(unsigned bits) {
    for (const sample& s : samples)
        if (s.bits == bits) return s.value;
    return 0;
}

void store(std::uint8_t* p, unsigned bits, std::uint32_t v) { std::memcpy(p, &v, bits / 8); }

std::uint32_t load(const std::uint8_t* p, unsigned bits) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, bits / 8);
    return v;
}

struct colourmap {
    std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
    colourmap() {
        red[1] = 0x1200;
        green[1] = 0x3400;
        blue[1] = 0x5600;
    }
};

TEST(Convert, EveryFormatPairWritesTheColourOrNothing) {
    struct row {
        unsigned from, to;
        bool ok;
        std::uint32_t want;
    };
    const row rows[] = {
        {8, 32, true, 0xFF123456},  {8, 16, true, 0x11AA},  {8, 8, true, 1},
        {16, 32, true, 0xFF103452}, {16, 16, true, 0x11AA}, {16, 8, false, 0},
        {32, 32, true, 0xFF123456}, {32, 16, true, 0x11AA}, {32, 8, false, 0},
        {8, 24, false, 0},          {24, 32, false, 0},
    };
    colourmap map;
    for (const row& r : rows) {
        SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.to) + " bits");
        EXPECT_EQ(convertible(r.from, r.to), r.ok);
        std::uint8_t src[4] = {};
        store(src, r.from, sampleof(r.from));
        std::uint8_t dst[8];
        std::memset(dst, 0xEE, sizeof dst);
        frameview f{src, 1, 1, r.from, 4, 0, map.red, map.green, map.blue};
        framedest d{dst, 1, 1, r.to, 4};
        EXPECT_EQ(convert(f, d), r.ok);
        if (r.ok) EXPECT_EQ(load(dst, r.to), r.want);
        else EXPECT_EQ(load(dst, 32), 0xEEEEEEEEu) << "a refused conversion wrote";
    }
}

TEST(Convert, CentresOnALargerDeviceAndKeepsTheTopLeftOnASmallerOne) {
    struct row {
        const char* name;
        unsigned sw, sh, yoffset, dw, dh;
    };
    const row rows[] = {
        {"larger both ways", 2, 2, 0, 4, 4},
        {"odd margin", 2, 2, 0, 5, 2},
        {"smaller both ways", 3, 3, 0, 2, 2},
        {"wider but lower", 2, 4, 0, 6, 2},
        {"second page", 2, 2, 2, 4, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Source pixel (x, y) of the page holds x + 8y + 1; lines are padded to 8 bytes.
        std::vector<std::uint8_t> src(8 * (r.sh + r.yoffset), 0);
        for (unsigned y = 0; y < r.sh; y++)
            for (unsigned x = 0; x < r.sw; x++) src[8 * (y + r.yoffset) + x] = static_cast<std::uint8_t>(x + 8 * y + 1);
        const unsigned line = 9;
        std::vector<std::uint8_t> dst(line * r.dh, 0);
        colourmap map;
        frameview f{src.data(), r.sw, r.sh, 8, 8, r.yoffset, map.red, map.green, map.blue};
        ASSERT_TRUE(convert(f, framedest{dst.data(), r.dw, r.dh, 8, line}));
        unsigned dx = r.dw > r.sw ? (r.dw - r.sw) / 2 : 0, dy = r.dh > r.sh ? (r.dh - r.sh) / 2 : 0;
        for (unsigned y = 0; y < r.dh; y++)
            for (unsigned x = 0; x < line; x++) {
                bool inside = x >= dx && x < dx + r.sw && x < r.dw && y >= dy && y < dy + r.sh;
                unsigned want = inside ? (x - dx) + 8 * (y - dy) + 1 : 0;
                EXPECT_EQ(dst[line * y + x], want) << "at " << x << "," << y;
            }
    }
}

// ---- the decorator around a simulated machine ----

// The device pixel at (x, y) in the device's own format (32 bits without the unused byte).
std::uint32_t device(const sim& m, unsigned x, unsigned y) {
    unsigned bits = m.fb.var.bits_per_pixel;
    std::uint32_t v = load(m.pixel(x, y), bits);
    return bits == 32 ? v & 0xFFFFFF : v;
}

struct console {
    const char* name;
    sim::fbkind kind;
    unsigned width, height, bits;  // the console the machine starts with
    unsigned dx, dy;               // where the game's picture lands on the device
    std::uint32_t colour5, colour6;  // palette entries 5 and 6 as the device stores them
};

// The DRM device changes its visible size but keeps 32 bits and one page; the VESA ones keep
// their whole mode.
const console consoles[] = {
    {"drm", sim::fbkind::drm, 1280, 720, 32, 0, 0, 0x123456, 0x654321},
    {"vesa 32 bits", sim::fbkind::fixed, 1024, 768, 32, 112, 84, 0x123456, 0x654321},
    {"vesa 16 bits", sim::fbkind::fixed, 1024, 768, 16, 112, 84, 0x11AA, 0x6204},
    {"vesa 8 bits, smaller", sim::fbkind::fixed, 640, 480, 8, 0, 0, 5, 6},
};

TEST(Shadow, AConsoleThatKeepsItsModeShowsTheVisiblePageConverted) {
    for (const console& c : consoles) {
        SCOPED_TRACE(c.name);
        sim m(c.width, c.height, c.bits);
        m.fb.kind = c.kind;
        // The console's own text, which the picture must not leave around itself.
        std::memset(m.fb.mem, 0x5A, std::size_t(c.width) * c.height * c.bits / 8);
        shadowed s(m);
        bool on = false, off = true, own = false;
        std::uint32_t page0 = 0, page1 = 0, beside = 0, hidden = 0;
        word fields[3] = {};
        std::uint16_t devicered = 0;
        int status = kit::run(s, [&]() -> word {
            intr45(0x103);
            on = s.active();
            fields[0] = ds.scr.scrdepth;
            fields[1] = ds.scr.bytesPerLine;
            fields[2] = ds.scr.scrheight2;
            intr90(5, 0x12, 0x34, 0x56);
            intr90(6, 0x65, 0x43, 0x21);
            devicered = m.fb.red[5];
            intr41(10, 10, 5);
            intr41(20, 620, 6);  // page 1
            EXPECT_EQ(intr99(0), 0);
            page0 = device(m, c.dx + 10, c.dy + 10);
            hidden = device(m, c.dx + 20, c.dy + 20);
            if (c.dx) beside = device(m, c.dx - 1, c.dy - 1);
            EXPECT_EQ(intr99(1), 0);
            page1 = device(m, c.dx + 20, c.dy + 20);
            intr45(3);
            off = !s.active();
            own = ds.scr.framebuf == addr(m.fb.mem);
            return 0;
        });
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(on) << "the device did not take the mode, yet nothing kept it";
        EXPECT_EQ(fields[0], 8);
        EXPECT_EQ(fields[1], 800);
        EXPECT_EQ(fields[2], 1200);
        EXPECT_EQ(page0, c.colour5);
        EXPECT_EQ(hidden, 0u) << "page 1 showed while page 0 was the page shown";
        EXPECT_EQ(page1, c.colour6);
        EXPECT_EQ(beside, 0u) << "the console's text stayed beside the picture";
        EXPECT_TRUE(off) << "mode 3 is the console's own and needs no shadow";
        EXPECT_TRUE(own) << "at mode 3 drawing goes to the device again";
        if (c.bits == 8) {
            EXPECT_EQ(devicered, 0x1200) << "an indexed device needs the colour map";
        }
        std::string out = kit::between(m.term.output);
        EXPECT_EQ(out.find("Error"), std::string::npos) << out;
        EXPECT_EQ(out.find("Failed"), std::string::npos) << out;
    }
}

TEST(Shadow, ADeviceThatTakesTheModeIsDrawnIntoDirectly) {
    sim m(1280, 720, 16);
    shadowed s(m);
    bool on = true, direct = false;
    kit::run(s, [&]() -> word {
        intr45(0x103);
        on = s.active();
        direct = ds.scr.framebuf == addr(m.fb.mem);
        intr41(10, 10, 5);
        return 0;
    });
    EXPECT_FALSE(on);
    EXPECT_TRUE(direct);
    EXPECT_EQ(m.fb.var.bits_per_pixel, 8u);
    EXPECT_EQ(*m.pixel(10, 10), 5);
}

// A DRM console refuses outright what it cannot give (the console's own size with a second
// page, on a real one): the shadow keeps the request, and no switch reports a failure.
TEST(Shadow, ADeviceThatRefusesTheRequestStillShowsItsPicture) {
    sim m(1280, 720, 32);
    m.fb.kind = sim::fbkind::drm;
    m.fb.refuseput = true;
    shadowed s(m);
    bool on = false, stillon = false;
    std::uint32_t shown = 0;
    kit::run(s, [&]() -> word {
        intr45(0x103);
        on = s.active();
        intr90(5, 0x12, 0x34, 0x56);
        intr41(10, 10, 5);
        intr99(0);
        shown = device(m, 250, 70);
        intr45(3);
        stillon = s.active();
        return 0;
    });
    EXPECT_TRUE(on);
    EXPECT_EQ(shown, 0x123456u);
    EXPECT_TRUE(stillon) << "the console's own size was refused its second page";
    EXPECT_EQ(kit::between(m.term.output).find("Error"), std::string::npos);
}

// An EFI framebuffer: fixed at its 32-bit mode, with memory for that one page. The console's
// own mode with two pages cannot be mapped there, so the shadow keeps them at mode 3 too, and
// leaving the game reports no failed mapping.
TEST(Shadow, AFixedFramebufferWithOnePageOfMemoryReportsNoFailedMapping) {
    sim m(800, 600, 32);
    m.fb.kind = sim::fbkind::fixed;
    m.fb.memsize = m.fb.fix.smem_len = 800u * 600 * 4;
    shadowed s(m);
    bool on = false, stillon = false;
    std::uint32_t shown = 0, cleared = 1;
    kit::run(s, [&]() -> word {
        intr45(0x103);
        on = s.active();
        intr90(5, 0x12, 0x34, 0x56);
        intr41(10, 10, 5);
        intr99(0);
        shown = device(m, 10, 10);
        intr45(3);
        stillon = s.active();
        intr99(0);
        cleared = device(m, 10, 10);
        return 0;
    });
    EXPECT_TRUE(on);
    EXPECT_EQ(shown, 0x123456u);
    EXPECT_TRUE(stillon);
    EXPECT_EQ(cleared, 0u) << "mode 3's cleared page did not reach the device";
    std::string out = kit::between(m.term.output);
    EXPECT_EQ(out.find("Failed to mmap."), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
}

// A fatal error ends the program at the game's mode; the console writes the report over the
// last picture, and giving the single page back at exit must not wipe the screen after it.
TEST(Shadow, LeavingAtTheGamesModeKeepsTheScreen) {
    sim m(1024, 768, 32);
    m.fb.kind = sim::fbkind::fixed;
    shadowed s(m);
    kit::run(s, [&]() -> word {
        intr45(0x103);
        intr90(5, 0x12, 0x34, 0x56);
        intr41(10, 10, 5);
        intr99(0);
        return 0;
    });
    EXPECT_EQ(device(m, 122, 94), 0x123456u);
}

// A colour changed after the picture was shown reaches the device with the next picture,
// though no pixel was drawn since: the drawn pixel and the background (entry 0) alike.
TEST(Shadow, AColourChangedAfterThePictureShowsInTheNext) {
    for (unsigned bits : {32u, 16u}) {
        SCOPED_TRACE(bits);
        sim m(1024, 768, bits);
        m.fb.kind = sim::fbkind::fixed;
        shadowed s(m);
        std::vector<std::uint32_t> seen;
        kit::run(s, [&]() -> word {
            intr45(0x103);
            intr90(5, 0x12, 0x34, 0x56);
            intr41(10, 10, 5);
            intr99(0);
            seen.push_back(device(m, 122, 94));
            intr90(5, 0xF8, 0x00, 0x00);
            intr90(0, 0x00, 0xFC, 0x00);
            intr99(0);
            seen.push_back(device(m, 122, 94));
            seen.push_back(device(m, 130, 94));
            intr90(5, 0x00, 0x00, 0xF8);
            intr94(20000);  // shown from the clock, without a page flip
            seen.push_back(device(m, 122, 94));
            return 0;
        });
        if (bits == 32) {
            EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x123456, 0xF80000, 0x00FC00, 0x0000F8}));
        } else {
            EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x11AA, 0xF800, 0x07E0, 0x001F}));
        }
    }
}

// The game never flips pages: what it draws must reach the device from the clock and mouse
// reads its waiting loops make.
TEST(Shadow, DrawingWithoutAPageFlipShowsWithinATick) {
    sim m(1024, 768, 32);
    m.fb.kind = sim::fbkind::fixed;
    shadowed s(m);
    std::uint32_t afterdelay = 0, aftermouse = 0;
    kit::run(s, [&]() -> word {
        intr45(0x103);
        intr90(5, 0x12, 0x34, 0x56);
        intr41(1, 1, 5);
        intr94(20000);
        afterdelay = device(m, 113, 85);
        intr41(2, 2, 5);
        for (int i = 0; i < 1000 && device(m, 114, 86) == 0; i++) intr86();
        aftermouse = device(m, 114, 86);
        return 0;
    });
    EXPECT_EQ(afterdelay, 0x123456u);
    EXPECT_EQ(aftermouse, 0x123456u);
}

// The whole game on a VESA console through the shadow shows exactly what a device that takes
// the mode shows, in the middle of the larger screen.
std::vector<std::uint32_t> playandlook(sim& m, host& h, const std::function<std::vector<std::uint32_t>(sim&)>& look) {
    play::script s;
    std::vector<std::uint32_t> shot;
    std::uint64_t t0 = 0;
    s.when([&](sim& mm) {
         if (!t0) t0 = mm.clk.us;
         return mm.clk.us > t0 + 2500000;  // dealt, and the clock running
     }).at([&](sim& mm) { shot = look(mm); });
    s.attach(m);
    m.clk.limit = m.clk.us + 60000000ull;
    EXPECT_EQ(kit::run(h, game::progrm), 0);
    m.onidle = nullptr;
    return shot;
}

TEST(Shadow, TheWholeGameOnAVesaConsoleLooksAsOnADeviceThatTakesItsMode) {
    play::workdir wd("shadow-vesa");
    sim legacy;
    auto want = playandlook(legacy, legacy, [](sim& mm) { return mm.screen(); });
    sim vesa(1024, 768, 32);
    vesa.fb.kind = sim::fbkind::fixed;
    shadowed s(vesa);
    auto got = playandlook(vesa, s, [](sim& mm) {
        std::vector<std::uint32_t> px;
        for (unsigned y = 84; y < 684; y++)
            for (unsigned x = 112; x < 912; x++) px.push_back(0xFF000000u | device(mm, x, y));
        return px;
    });
    ASSERT_EQ(want.size(), 800u * 600);
    ASSERT_EQ(got.size(), want.size());
    writepng(kit::outpath("shadow-vesa.png").c_str(), got.data(), 800, 600);
    std::size_t diff = 0, first = 0;
    for (std::size_t i = 0; i < want.size(); i++)
        if (want[i] != got[i] && !diff++) first = i;
    EXPECT_EQ(diff, 0u) << "first at " << first % 800 << "," << first / 800;
}

}  // namespace
