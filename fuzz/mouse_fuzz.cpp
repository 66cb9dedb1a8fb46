// The mouse on any packet stream: packets polled for the position and for the movement counts,
// the device opened again, the screen's mode or geometry changed under it, and the runtime's
// own pointer shown, moved and hidden at whatever position the packets reach. The position and
// the counts are compared with a model of the device after every poll.
#include "fuzz/check.h"
#include "fuzz/machine.h"
#include "nat/dseg.h"

#include <array>
#include <deque>
#include <iterator>

namespace {

// The device in words, as the runtime counts: sums wrap, halving is unsigned, and a sum is
// first kept from going below 0, then from going above the size.
struct model {
    nat::word x = 0, y = 0, w = 0, h = 0;  // y upward, as the device counts
    nat::word totalx = 0, totaly = 0;      // movement since the last intrinsic 87
    int buttons = 0;
    void open() {
        w = nat::ds.scr.scrwidth;
        h = nat::ds.scr.scrheight;
        x = static_cast<nat::word>(static_cast<nat::uword>(w) / 2);
        y = static_cast<nat::word>(static_cast<nat::uword>(h) / 2);
        totalx = totaly = 0;
        buttons = 0;
    }
    static nat::word held(nat::word v, nat::word size) { return v < 0 ? 0 : v > size ? size : v; }
    // A poll that takes a packet counts it towards the totals whoever polls; a poll of the
    // position moves by it (by nothing when none came) and holds the result inside the screen.
    void poll(const std::deque<std::array<std::uint8_t, 3>>& queue, bool moves) {
        nat::word dx = 0, dy = 0;
        if (!queue.empty()) {
            const auto& p = queue.front();
            dx = p[1] - (p[0] & 0x10 ? 256 : 0);
            dy = p[2] - (p[0] & 0x20 ? 256 : 0);
            totalx = nat::wadd(totalx, dx);
            totaly = nat::wadd(totaly, dy);
            buttons = p[0] & 7;
        }
        if (!moves) return;
        x = held(nat::wadd(x, dx), w);
        y = held(nat::wadd(y, dy), h);
    }
};

void expect(bool ok, const char* what) {
    if (!ok) fuzz::fail("after a mouse poll", what);
}

// The modes a game may switch to, small and large, 8 and 16 bits, and the console's own.
constexpr nat::word modes[] = {0x103, 0x13, 3, 0x111, 0x101};

// One poll, of the model first.
void poll(fuzz::machine& m, model& mod, bool movecounts) {
    mod.poll(m.mice.packets, !movecounts);
    if (movecounts) {
        const nat::mickrec* r = nat::intr87();
        expect(r->mickdx == mod.totalx && r->mickdy == mod.totaly, "intrinsic 87's counts are not the packets' sum");
        expect(nat::ds.mice.micebut == mod.buttons, "the buttons are not the last packet's");
        mod.totalx = mod.totaly = 0;
        return;
    }
    const nat::micerec* r = nat::intr86();
    expect(r->micebut == mod.buttons, "the buttons are not the last packet's");
    expect(r->micex == mod.x && r->micey == mod.y, "the position is not the packets' path held inside the screen");
    expect(r->micey_ == nat::wsub(mod.h, mod.y), "the downward y is not scrheight less the upward one");
}

// Any geometry at all, except those between a few screens and what no memory below 4 GiB can
// hold: the runtime gives those a zeroed frame of their own, and clearing a gigabyte for every
// input would be all this harness did. The hostile ones beyond (sizes that wrap in 32 bits, a
// negative height) stay in.
bool affordable(nat::word width, nat::word height) {
    std::uint64_t pixels = std::uint64_t(static_cast<nat::uword>(width)) * static_cast<nat::uword>(nat::wmul(height, 2));
    return pixels <= 2048u * 4096u || pixels >= (std::uint64_t(1) << 33);
}

void step(fuzz::machine& m, model& mod, fuzz::reader& in) {
    std::uint8_t op = in.byte();
    switch (op & 7) {
    case 0:
    case 1:
    case 2:  // a packet, polled for the position
        m.mice.packets.push_back({in.byte(), in.byte(), in.byte()});
        poll(m, mod, false);
        break;
    case 3:  // a packet, polled for the movement
        m.mice.packets.push_back({in.byte(), in.byte(), in.byte()});
        poll(m, mod, true);
        break;
    case 4:  // a poll that finds nothing
        poll(m, mod, op & 8);
        break;
    case 5:
        expect(nat::intr85() == nat::yes, "the mouse did not open");
        mod.open();
        break;
    case 6:
        nat::intr77(op & 8 ? 1 : 0);
        break;
    default:
        if (op & 8) {
            if (op & 16) {
                nat::intr45(modes[(op >> 5) % std::size(modes)]);
            } else {
                nat::word width = static_cast<nat::word>(in.u32()), height = static_cast<nat::word>(in.u32());
                if (!affordable(width, height)) {
                    width &= 2047;
                    height &= 2047;
                }
                nat::intr84(width, height, in.byte());
            }
            mod.open();
        } else {
            // the runtime pointer follows one poll of the position
            m.mice.packets.push_back({in.byte(), in.byte(), in.byte()});
            mod.poll(m.mice.packets, true);
            nat::intr78();
            expect(nat::ds.mice.micex == mod.x && nat::ds.mice.micey == mod.y, "the pointer's poll went astray");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return -1;
    fuzz::machine m;
    fuzz::runon(m, [&] {
        model mod;
        mod.open();  // the runtime's start-up opened the mouse on the console's screen
        fuzz::reader in{data, size};
        while (!in.empty()) {
            step(m, mod, in);
            fuzz::checkds("after a mouse step");
            m.checkguard("after a mouse step");
        }
        return 0;
    });
    return 0;
}
