// A present converts only the rows the buffer behind lacks: whatever changed, the monitor must
// show exactly what a conversion of the whole visible page shows, on every kind of card.
#include "nat/host/frame.h"
#include "nat/host/kms/kms.h"
#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"
#include "nat/internal.h"
#include "tests/kit/kit.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace nat;

namespace {

// The whole visible page converted through the display's colour map: the picture a full
// present shows.
std::vector<std::uint32_t> whole(kmshost& k, unsigned page) {
    std::uint16_t r[256], g[256], b[256];
    // The struct points at the three local arrays, so the call fills them with the colours in
    // force now; a colour set earlier in the test is already in the expected picture.
    fb_cmap c{0, 256, r, g, b, nullptr};
    EXPECT_EQ(k.fbgetcmap(ds.palfbfd, c), 0);
    // The page picks the first row: page 1 starts at row 600 of the buffer, so a pixel drawn at y
    // 900 is expected on monitor row 300.
    frameview f{at<const std::uint8_t>(ds.scr.framebuf), 800, 600, 8,
                static_cast<unsigned>(ds.scr.bytesPerLine), page * 600, r, g, b};
    std::vector<std::uint32_t> px(800u * 600);
    toargb(f, px.data());
    return px;
}

std::size_t differing(const simkms& card, const std::vector<std::uint32_t>& want, std::string& where) {
    std::uint32_t w = 0, h = 0;
    auto got = card.screen(w, h);
    // This has to come before the loop, which indexes the monitor's pixels by the size of the
    // expected picture. A wrong size counts as every pixel differing.
    if (w != 800 || h != 600) {
        where = "the monitor is " + std::to_string(w) + "x" + std::to_string(h);
        return want.size();
    }
    std::size_t n = 0;
    // The top byte is forced on so that only the colour is compared. The post-increment counts
    // each mismatch but is true for the first alone, so the place is written once: index 1605
    // gives "5,2".
    for (std::size_t i = 0; i < want.size(); i++)
        if ((got[i] | 0xFF000000u) != want[i] && !n++) where = std::to_string(i % 800) + "," + std::to_string(i / 800);
    return n;
}

TEST(KmsPartial, EveryChangeShowsAsAWholeConversionWouldShowIt) {
    struct cardkind {
        const char* name;
        bool paced, needsdirty, noflip, busy;
    };
    const cardkind kinds[] = {
        {"bochs-like: flips at once", false, false, false, true},
        {"virtio-like: drawing shows after a flip or DirtyFB", false, true, false, true},
        {"flips paced by the blank", true, false, false, true},
        {"no flips: the front buffer redrawn and marked dirty", false, true, true, true},
    };
    for (const cardkind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        sim m{1920, 1080, 32};
        m.fb.kind = sim::fbkind::drm;
        simkms card{m};
        card.paced = kind.paced;
        card.needsdirty = kind.needsdirty;
        card.noflip = kind.noflip;
        card.busy = kind.busy;
        shadowed shadow{m};
        kmshost k(card, shadow);
        std::vector<std::string> wrong;
        unsigned shownpage = 0;
        // Waits two vertical syncs first, because a paced card completes a flip only at a blank.
        // Mismatches are collected, so one bad step does not hide the later ones.
        auto check = [&](const char* what) {
            intr98();
            intr98();
            std::string where;
            std::size_t n = differing(card, whole(k, shownpage), where);
            if (n) wrong.push_back(std::string(what) + ": " + std::to_string(n) + " pixels, first at " + where);
        };
        auto show = [&](unsigned p, const char* what) {
            shownpage = p;
            intr99(static_cast<word>(p));
            check(what);
        };
        kit::run(k, [&]() -> word {
            intr45(0x103);
            // Fills both pages, 1200 rows. The left edge starts with colour 1 on page 0 and colour
            // 7 on page 1 (600 / 96 + 1), so a mix-up of pages shows.
            for (word y = 0; y < 1200; y++)
                for (word x = 0; x < 800; x += 3) intr41(x, y, (x / 71 + y / 96 + 1) & 15);
            show(0, "the first picture");
            // Repeated because buffers that take turns each miss what was drawn for the other; one
            // present alone would not reveal a row left stale.
            for (int i = 0; i < 3; i++) {
                intr41(static_cast<word>(i), 0, 9 + i);
                show(0, "a change in the first row");
            }
            for (int i = 0; i < 3; i++) {
                intr41(799, 599, 12 + i);
                show(0, "a change in the last row");
            }
            intr41(0, 0, 3);
            intr41(799, 599, 4);
            show(0, "changes in the first and last rows together");
            intr77(1);
            show(0, "the pointer shown");
            for (int i = 0; i < 3; i++) {
                m.mice.packets.push_back({0x08, 40, 0});
                m.mice.packets.push_back({0x28, 0, static_cast<std::uint8_t>(-25)});
                intr78();
                intr78();
                show(0, "the pointer moved");
            }
            // No pixel's index changes here, yet every row holding colour 5 must look different.
            intr90(5, 0xF0, 0x10, 0x80);
            show(0, "a colour changed");
            show(1, "the second page");
            intr41(400, 900, 2);
            show(1, "a change on the second page");
            show(0, "the first page again");
            k.release();
            card.crtc.fb = simkms::consolefb;  // the other VT's picture
            // Drawn and recoloured while away. The check after the return has no present of its
            // own, so acquiring must bring both to the monitor.
            intr41(400, 300, 7);
            intr90(6, 0x01, 0x02, 0x03);
            k.acquire();
            check("back from another VT");
            for (int i = 0; i < 2; i++) {
                intr41(401 + i, 300, 8);
                show(0, "a change after coming back");
            }
            return 0;
        });
        EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
    }
}

}  // namespace
