/*
 * Drives screen mode switches on a simulated machine and compares three views of the outcome: the
 * runtime's own record in ds, the state of the simulated framebuffer device, and the text sent to
 * the terminal. A test builds the machine with a chosen console geometry, then runs its body
 * through the fixture, so start-up has already happened when the body begins. Device refusals set
 * before that call affect start-up, while those set inside the body affect only what follows.
 * Variants of the machine override single device calls to record releases and pan requests. The
 * later tests check that drawing still works when the device gives less than was asked.
 */
#include "tests/nat/screen/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace screenkit;

namespace {

// The standard terminal sequences that show and hide the cursor.
const std::string shown = "\x1b[?25h", hidden = "\x1b[?25l";

// Which of the two cursor requests came last.
bool cursorshown(const nat::sim& m) {
    // A missing sequence gives npos, the largest possible position, so the comparison alone would
    // treat an absent hide request as the later one. Hence the separate test for it. Output with
    // neither request counts as not shown.
    auto s = m.term.output.rfind(shown), h = m.term.output.rfind(hidden);
    return s != std::string::npos && (h == std::string::npos || s > h);
}

struct modecase {
    // The depth is the code the runtime keeps in scrdepth, not the bits per pixel asked of the
    // device; the two differ for codes 0 and 24. The font is a cell height in rows.
    word mode, width, height, depth, font;
    bool cursor;
};

TEST(Video, ModesTakeTheirRowOrTheDefault) {
    const modecase cases[] = {
        {0x103, 800, 600, 8, 16, false},
        {3, 1280, 720, 16, 16, true},   // the console's own, not its table row
        {7, 1280, 720, 0, 16, false},
        {0x999, 640, 480, 8, 16, false},  // the default row
        {-1, 640, 480, 8, 16, false},
        {0x13, 320, 200, 8, 8, false},
        {0, 320, 200, 0, 8, true},  // modes 0 to 3 show the console cursor
        {0x0F, 640, 350, 0, 14, false},
        {0x118, 1024, 768, 24, 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode);
        // The console geometry matters to the expected values: modes 3 and 7 come out at its 1280
        // by 720, while the other cases do not depend on it.
        nat::sim m(1280, 720, 16);
        started(m, [&] {
            nat::intr45(c.mode);
            EXPECT_EQ(ds.scr.scrwidth, c.width);
            EXPECT_EQ(ds.scr.scrheight, c.height);
            // This height covers both pages, so 600 rows give 1200.
            EXPECT_EQ(ds.scr.scrheight2, 2 * c.height);
            EXPECT_EQ(ds.scr.scrdepth, c.depth);
            EXPECT_EQ(ds.fontheight, c.font);
            EXPECT_EQ(ds.fontheight6, c.font);
            EXPECT_EQ(cursorshown(m), c.cursor);
            // the device was asked for two pages at the depth's bits
            EXPECT_EQ(m.fb.var.xres, unsigned(c.width));
            EXPECT_EQ(m.fb.var.yres_virtual, unsigned(2 * c.height));
            // Depth codes below 16 still need a byte per pixel on the device, and 24 is stored in
            // four bytes. Mode 0x118 therefore has code 24 but 32 device bits.
            EXPECT_EQ(m.fb.var.bits_per_pixel, c.depth < 16 ? 8u : c.depth == 16 ? 16u : 32u);
            EXPECT_EQ(ds.scr.bytesPerLine, int(m.fb.fix.line_length));
            EXPECT_EQ(ds.scr.framebuf, nat::addr(m.fb.mem));
            EXPECT_EQ(ds.palfbfd, ds.fbfd);
        });
    }
}

// Every row of the mode table, on a console whose own geometry is in no row, so mode 3 and
// the rows that look like a console cannot be told apart by chance.
TEST(Video, EveryRowOfTheModeTable) {
    // The columns are mode, width, height and depth code. Mode 2 keeps 1280 by 720 at 16 whatever
    // the console is, and only mode 3 follows the console's 1000 by 560 at 32. The last three
    // modes give the same 640 by 480 at 8 as the unknown mode 0x999 above.
    const word rows[][4] = {
        {0x00, 320, 200, 0},     {0x01, 320, 200, 0},     {0x02, 1280, 720, 16},   {0x03, 1000, 560, 32},
        {0x04, 320, 200, 0},     {0x05, 320, 200, 0},     {0x06, 640, 200, 0},     {0x07, 1280, 720, 0},
        {0x0D, 320, 200, 0},     {0x0E, 640, 200, 0},     {0x0F, 640, 350, 0},     {0x10, 640, 350, 0},
        {0x11, 640, 480, 0},     {0x12, 640, 480, 0},     {0x13, 320, 200, 8},     {0x6A, 800, 600, 0},
        {0x100, 640, 400, 8},    {0x101, 640, 480, 8},    {0x102, 800, 600, 0},    {0x103, 800, 600, 8},
        {0x104, 1024, 768, 0},   {0x105, 1024, 768, 8},   {0x106, 1280, 1024, 0},  {0x107, 1280, 1024, 8},
        {0x10D, 320, 200, 16},   {0x10E, 320, 200, 16},   {0x10F, 320, 200, 24},   {0x110, 640, 480, 16},
        {0x111, 640, 480, 16},   {0x112, 640, 480, 24},   {0x113, 800, 600, 16},   {0x114, 800, 600, 16},
        {0x115, 800, 600, 24},   {0x116, 1024, 768, 16},  {0x117, 1024, 768, 16},  {0x118, 1024, 768, 24},
        {0x119, 1280, 1024, 16}, {0x11A, 1280, 1024, 16}, {0x11B, 1280, 1024, 24}, {0x08, 640, 480, 8},
        {0x11C, 640, 480, 8},    {0x6B, 640, 480, 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r[0]);
        nat::sim m(1000, 560, 32);
        started(m, [&] {
            nat::intr45(r[0]);
            EXPECT_EQ(ds.scr.scrwidth, r[1]);
            EXPECT_EQ(ds.scr.scrheight, r[2]);
            EXPECT_EQ(ds.scr.scrdepth, r[3]);
            EXPECT_EQ(m.fb.var.xres, unsigned(r[1]));
            EXPECT_EQ(m.fb.var.yres, unsigned(r[2]));
        });
    }
}

TEST(Video, TheGameModeResetsTextPointerAndConsole) {
    nat::sim m;
    started(m, [&] {
        // Both values differ from what the switch must leave behind, so the checks below cannot
        // pass merely because nothing was touched.
        ds.mouseptron = 1;
        ds.scr.attrib = 0x1E;
        nat::intr45(0x103);
        EXPECT_EQ(ds.scr.attrib, 7);
        EXPECT_EQ(ds.scr.windx0, 0);
        EXPECT_EQ(ds.scr.windy0, 0);
        // The window limits are inclusive cell numbers: 800 / 8 gives 100 columns, so the last is
        // 99. 600 / 16 gives 37 whole rows, so the last is 36, and the 8 pixel rows left over
        // belong to no cell.
        EXPECT_EQ(ds.scr.windx1, 99);
        EXPECT_EQ(ds.scr.windy1, 36);
        EXPECT_EQ(ds.mouseptron, 0);
        EXPECT_NE(m.term.output.find("\x1b[2J\x1b[1;1H"), std::string::npos);
        EXPECT_EQ(m.mice.opens, 1);  // opened again
        EXPECT_EQ(m.fb.var.yoffset, 0u);
    });
}

TEST(Video, ModeThreeChoosesTheFontFromTheConsoleHeight) {
    // The heights sit on both sides of each boundary: up to 200 rows take the 8-row font, up to
    // 352 the 14-row font, and anything taller the 16-row font.
    const word cases[][2] = {{200, 8}, {201, 14}, {352, 14}, {353, 16}};
    for (auto [height, font] : cases) {
        SCOPED_TRACE(height);
        nat::sim m(640, static_cast<unsigned>(height), 8);
        started(m, [&] {
            // Going through another mode first means that mode 3 has to bring the console's
            // geometry back; it cannot pass by leaving the start-up values alone.
            nat::intr45(0x103);
            nat::intr45(3);
            EXPECT_EQ(ds.fontheight, font);
            EXPECT_EQ(ds.fontheight6, font);
            EXPECT_EQ(ds.scr.scrwidth, 640);
            EXPECT_EQ(ds.scr.scrheight, height);
            EXPECT_EQ(ds.scr.scrdepth, 8);
        });
    }
}

TEST(Video, GeometryDepthCodes) {
    // The expected codes fit taking the low six bits, rounding down to a multiple of 8 and
    // stopping at 32. So 31 gives 24, 64 has no low bits left and gives 0, and -1 becomes 63, then
    // 56, then 32.
    const word cases[][3] = {
        // requested, code, device bits
        {15, 8, 8}, {31, 24, 32}, {40, 32, 32}, {4, 0, 8}, {16, 16, 16}, {63, 32, 32}, {-1, 32, 32}, {64, 0, 8},
    };
    for (auto [depth, code, bits] : cases) {
        SCOPED_TRACE(depth);
        at(640, 480, depth, [&](nat::sim& m) {
            EXPECT_EQ(ds.scr.scrdepth, code);
            EXPECT_EQ(m.fb.var.bits_per_pixel, unsigned(bits));
            // The pan record carries the depth code, not the device's bits: a request for 31
            // leaves 24 here while the device runs at 32.
            EXPECT_EQ(ds.pan.bits_per_pixel, unsigned(code));
        });
    }
}

TEST(Video, ADirectGeometryKeepsTheFontHeight) {
    nat::sim m;
    started(m, [&] {
        // This leaves 8-row cells behind. A direct geometry must keep them, so 600 / 8 gives 75
        // text rows and a last row of 74; 16-row cells would give 36.
        nat::intr45(0x13);
        nat::intr84(800, 600, 8);
        EXPECT_EQ(ds.fontheight, 8);
        EXPECT_EQ(ds.fontheight6, 8);
        EXPECT_EQ(ds.scr.windy1, 74);  // the new height in the old cells
        EXPECT_EQ(ds.scr.scrheight2, 1200);
    });
}

TEST(Video, ScreenFieldsKeepTheirOrder) {
    nat::sim m;
    started(m, [&] {
        nat::intr45(0x103);
        // The screen record is read as a plain run of words, so moving, adding or resizing a field
        // in it breaks this test. The pointer is taken before the pen is set, and the new pen
        // values must still show through it, so it has to point at the live record.
        const word* w = reinterpret_cast<const word*>(nat::intr97());
        ds.scr.penx = 11;
        ds.scr.peny = 12;
        // 1280, 720 and 16 are the start-up console's geometry, kept beside the current mode's
        // 800, 600 and 8. The 1200 is the height of both pages.
        const word want[] = {800, 600, 8, ds.scr.framebuf, 11, 12, 1280, 720, 16, 1200, 800, 5, 5, 7, 0, 0, 99, 36, 0};
        for (int i = 0; i < 19; i++) EXPECT_EQ(w[i], want[i]) << "word " << i;
    });
}

TEST(Video, PagesBlankAndSync) {
    nat::sim m;
    started(m, [&] {
        nat::intr45(0x103);
        // Only the lowest bit of the page number counts, so 3 and -1 select the second page and 2
        // the first. The offsets alternate, so a call that did nothing would be caught.
        const word pages[][2] = {{3, 600}, {2, 0}, {1, 600}, {0, 0}, {-1, 600}};
        for (auto [page, yoffset] : pages) {
            EXPECT_EQ(nat::intr99(page), 0);
            EXPECT_EQ(m.fb.var.yoffset, unsigned(yoffset)) << page;
        }
        // The device receives 1 although the argument is -1: the value is reduced to on or off.
        EXPECT_EQ(nat::intr102(-1), 0);
        EXPECT_EQ(m.fb.blank, 1);
        EXPECT_EQ(nat::intr102(0), 0);
        EXPECT_EQ(m.fb.blank, 0);
        EXPECT_EQ(nat::intr98(), 0);
        EXPECT_EQ(m.fb.vsyncs, 1);
    });
}

TEST(Video, StartUpTakesTheConsoleAsItIs) {
    nat::sim m(1024, 768, 32);
    started(m, [&] {
        EXPECT_EQ(ds.scr.scrwidth, 1024);
        EXPECT_EQ(ds.scr.scrheight0, 768);
        // Before any switch there is a single page, so this equals the console height instead of
        // twice it.
        EXPECT_EQ(ds.scr.scrheight2, 768);
        EXPECT_EQ(ds.scr.scrdepth0, 32);
        EXPECT_EQ(ds.scr.bytesPerLine, 4096);
        EXPECT_EQ(ds.scr.framebuf, nat::addr(m.fb.mem));
        EXPECT_EQ(ds.palfbfd, -1);
        EXPECT_EQ(nat::intr90(1, 2, 3, 4), -1);  // no palette before the first switch
        // Start-up reads the geometry but must not set it.
        EXPECT_EQ(m.fb.putvars, 0);
    });
}

// A machine that counts what the runtime gives back.
struct counting : nat::sim {
    // The overrides only record and do not call the base class, so the simulated machine itself
    // does not carry out the release.
    std::vector<std::pair<void*, std::size_t>> unmapped;
    std::vector<int> closed;
    void fbunmap(void* p, std::size_t len) override { unmapped.push_back({p, len}); }
    void fbclose(int fd) override { closed.push_back(fd); }
};

TEST(Video, ExitGivesBackOnePageAndKeepsItsHandle) {
    counting m;
    started(m, [&] {
        nat::intr45(0x103);
        ASSERT_EQ(m.fb.var.yres_virtual, 1200u);
        // The switch has already closed the start-up handle, so the list is copied here and
        // compared afterwards; only a close made by the call below would change it.
        auto closed = m.closed;
        nat::nopage2();
        EXPECT_EQ(m.fb.var.yres_virtual, 600u);
        EXPECT_EQ(m.fb.var.yres, 600u);
        EXPECT_EQ(m.closed, closed) << "the exit's own handle stays open";
    });
}

// A machine that keeps the last pan request it was given.
struct panning : nat::sim {
    using nat::sim::sim;
    // Kept as a copy because the request arrives by reference. The call is still passed on, so the
    // simulated device behaves as usual.
    fb_var_screeninfo last{};
    int fbpan(int fd, const fb_var_screeninfo& v) override {
        last = v;
        return nat::sim::fbpan(fd, v);
    }
};

TEST(Video, BeforeAnySwitchThePanRecordHoldsTheAssumedConsole) {
    panning m(1280, 720, 16);
    started(m, [&] {
        nat::intr99(1);
        const fb_var_screeninfo& v = m.last;
        const unsigned got[] = {v.xres, v.yres, v.xres_virtual, v.yres_virtual, v.xoffset, v.yoffset,
                                v.bits_per_pixel, v.grayscale};
        const unsigned want[] = {1280, 720, 1280, 720, 0, 720, 16, 0};  // page 1 is one height down
        for (int i = 0; i < 8; i++) EXPECT_EQ(got[i], want[i]) << "field " << i;
    });
}

TEST(Video, EachSwitchReleasesThePreviousMappingAndHandle) {
    counting m;
    started(m, [&] {
        int first = ds.fbfd;
        nat::intr45(0x103);
        ASSERT_EQ(m.unmapped.size(), 1u);
        // Two bytes per pixel at 16 bits, times one page.
        EXPECT_EQ(m.unmapped[0].second, 1280u * 720 * 2);  // start-up's one page
        EXPECT_EQ(m.closed, std::vector<int>{first});
        int second = ds.fbfd;
        EXPECT_NE(second, first);
        nat::intr45(3);
        ASSERT_EQ(m.unmapped.size(), 2u);
        EXPECT_EQ(m.unmapped[1].second, 800u * 600 * 2);  // two pages at 8 bits
        EXPECT_EQ(m.closed, (std::vector<int>{first, second}));
    });
}

struct refusal {
    const char* message;
    bool put, fix, map;
};

TEST(Video, RefusalsArePrintedAndTheSwitchGoesOn) {
    const refusal cases[] = {
        {"Error setting variable information.\r\n", true, false, false},
        {"Error reading fixed information.\r\n", false, true, false},
        {"Failed to mmap.\r\n", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        nat::sim m;
        started(m, [&] {
            // Start-up output is dropped so that a message found below can only come from the
            // switch.
            m.term.output.clear();
            m.fb.refuseput = c.put;
            m.fb.refusefix = c.fix;
            m.fb.refusemap = c.map;
            nat::intr45(0x103);
            const std::string& out = m.term.output;
            auto at = out.find(c.message);
            ASSERT_NE(at, std::string::npos) << out;
            EXPECT_EQ(out.find("Error"), c.map ? std::string::npos : at);  // the one message only
            // "Failed to " is ten characters long, so the first "mmap" must lie inside the
            // expected message. In the other two cases the word must not appear at all.
            EXPECT_EQ(out.find("mmap"), c.map ? at + 10 : std::string::npos);
            EXPECT_EQ(ds.errnum, 0);
            EXPECT_EQ(ds.scr.scrwidth, 800);
            EXPECT_EQ(ds.scr.scrdepth, 8);
            EXPECT_EQ(ds.scr.attrib, 7);  // the steps after the failure still ran
            // This is the last pixel of the second page, so reading it back shows that both pages
            // can be drawn on despite the refusal.
            nat::intr41(799, 1199, 9);
            EXPECT_EQ(nat::intr44(799, 1199), 9);
        });
    }
}

// A device with memory for its one page only, that refuses every new geometry: the refusal is
// the one failure, so it is the one message; the mapping asks for what was requested.
TEST(Video, ARefusedGeometryOnAOnePageDeviceReportsOnlyTheRefusal) {
    nat::sim m(1280, 720, 16);
    // One page of the console takes 1,843,200 bytes. The two requested pages at 8 bits need
    // 960,000 and fit, whereas two pages of the old geometry would not, and would bring a second
    // message.
    m.fb.memsize = 1280u * 720 * 2;
    started(m, [&] {
        m.term.output.clear();
        m.fb.refuseput = true;
        nat::intr45(0x103);
        EXPECT_EQ(m.term.output.find("Failed to mmap."), std::string::npos) << m.term.output;
        EXPECT_NE(m.term.output.find("Error setting variable information.\r\n"), std::string::npos);
        EXPECT_EQ(ds.fblen, 800u * 600 * 2);
        nat::intr41(799, 1199, 9);
        EXPECT_EQ(nat::intr44(799, 1199), 9);
    });
}

struct shortfall {
    const char* what;
    nat::sim::fbkind kind;
    unsigned w, h, bits;  // the console
    bool refusemap;
};

// Devices that keep their own mode or give no mapping: drawing the requested geometry goes to
// a frame of its own and never past what the device mapped.
TEST(Video, DrawingStaysInsideWhatTheDeviceGave) {
    const shortfall cases[] = {
        {"a fixed console smaller than the mode", nat::sim::fbkind::fixed, 320, 200, 8, false},
        {"a DRM console that will not map", nat::sim::fbkind::drm, 1280, 720, 32, true},
        {"a legacy device that will not map", nat::sim::fbkind::legacy, 1280, 720, 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nat::sim m(c.w, c.h, c.bits);
        m.fb.kind = c.kind;
        started(m, [&] {
            // Set after start-up, so the console's first mapping succeeds and only the one made by
            // the switch is refused.
            m.fb.refusemap = c.refusemap;
            nat::intr45(0x118);  // 1024 x 768 at 32 bits, two pages
            ASSERT_NE(ds.scr.framebuf, 0);
            EXPECT_NE(ds.scr.framebuf, nat::addr(m.fb.mem));
            EXPECT_EQ(ds.scr.bytesPerLine, 1024 * 4);
            // The two lines run corner to corner through both pages, from row 0 to row 1535, so
            // they cover the full extent of the requested geometry.
            nat::intr43(0, 0);
            nat::intr42(1023, 1535, 0xFFFFFF);  // no pattern bits
            nat::intr43(1023, 0);
            nat::intr42(0, 1535, 0xFFFFFF);
            // White reads back with its top byte set, and 0xFFFFFFFF as a signed word is -1.
            EXPECT_EQ(nat::intr44(1023, 1535), -1);
            EXPECT_EQ(nat::intr44(0, 1535), -1);
            const nat::byte* mem = m.fb.mem;
            const nat::byte* end = mem + 1024u * 1536 * 4;
            // The range spans the whole requested frame, 1024 * 1536 * 4 bytes. Reaching its end
            // means that no drawn byte landed in the device's memory.
            EXPECT_EQ(std::find_if(mem, end, [](nat::byte b) { return b != 0; }), end);
            // a later switch finds its frame cleared, even when the frame is reused
            nat::intr45(0x118);
            EXPECT_EQ(nat::intr44(1023, 1535), 0);
        });
    }
}

TEST(Video, StartUpWithoutAMappingDrawsSafely) {
    nat::sim m(640, 480, 8);
    // Set before start-up, unlike the cases above, so the very first mapping already fails and a
    // frame must still be there to draw on.
    m.fb.refusemap = true;
    started(m, [&] {
        ASSERT_NE(ds.scr.framebuf, 0);
        nat::intr41(639, 479, 5);
        EXPECT_EQ(nat::intr44(639, 479), 5);
        nat::intr40();
        EXPECT_EQ(nat::intr44(639, 479), 0);
    });
}

TEST(Video, AConsoleStoringThreeBytesAPixelIsDrawnInFour) {
    nat::sim m(64, 8, 24);
    started(m, [&] {
        EXPECT_EQ(ds.scr.scrdepth, 24);
        // The last pixel takes bytes 2044 to 2047 of the frame. Three bytes per pixel would map
        // only 1536, so the 2048 checked below are needed to reach it.
        nat::intr41(63, 7, 0x123456);
        EXPECT_EQ(nat::intr44(63, 7), static_cast<word>(0xFF123456));
        EXPECT_EQ(ds.fblen, 64u * 8 * 4);  // mapped as far as drawing reaches
    });
}

TEST(Video, WithoutAnyDeviceNothingIsDrawn) {
    nat::sim m;
    m.fb.present = false;
    started(m, [&] {
        EXPECT_EQ(ds.scr.framebuf, 0);
        nat::intr41(0, 0, 5);
        nat::intr40();
        // The pixel set to 5 above reads as 0: without a frame, drawing has no effect and reading
        // gives 0.
        EXPECT_EQ(nat::intr44(0, 0), 0);
    });
}

}  // namespace
