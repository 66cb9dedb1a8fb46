// What the KMS display's tests share: a DRM console with its card, and how to read back what
// the monitor and the framebuffer show.
#pragma once

#include "nat/host/shadow/shadow.h"
#include "nat/host/sim/simkms.h"

#include <cstdint>
#include <cstring>

namespace kmsrig {

// A machine whose console is a DRM device at 1920 x 1080 (its framebuffer emulation keeps 32
// bits and one page), the card behind it, and the shadow the console game stacks under it.
struct rig {
    nat::sim m{1920, 1080, 32};
    nat::simkms card{m};
    nat::shadowed shadow{m};
    rig() { m.fb.kind = nat::sim::fbkind::drm; }
};

// The monitor's pixel at (x, y), without its alpha; 0 when outside it.
inline std::uint32_t monitor(const nat::simkms& c, unsigned x, unsigned y) {
    return c.shows(x, y) & 0xFFFFFF;
}

// The framebuffer's pixel at (x, y) in its own format (32 bits without the unused byte).
inline std::uint32_t fbpixel(const nat::sim& m, unsigned x, unsigned y) {
    std::uint32_t v = 0;
    std::memcpy(&v, m.pixel(x, y), m.fb.var.bits_per_pixel / 8);
    return m.fb.var.bits_per_pixel == 32 ? v & 0xFFFFFF : v;
}

}  // namespace kmsrig
