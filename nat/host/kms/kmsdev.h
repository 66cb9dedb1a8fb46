// The kernel's mode-setting interface as the KMS display uses it: one call per request, in the
// kernel's own terms, so that the decisions above it (which mode, when to flip, when to give
// the screen back) run the same on the real card and on the simulated one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nat {

// One mode a connector offers. The kernel's own description travels with it untouched, so that
// a mode read from the card is set exactly as the card described it.
struct kmsmode {
    std::uint32_t width = 0, height = 0, refresh = 0;  // refresh in Hz
    bool preferred = false;                             // the monitor's native mode
    std::uint8_t kernel[68] = {};
};

// The first connected connector and the CRTC that drives it.
struct kmsoutput {
    std::uint32_t connector = 0, crtc = 0;
    std::vector<kmsmode> modes;
};

// What a CRTC scans out: enough to put it back as it was.
struct kmscrtc {
    std::uint32_t crtc = 0, fb = 0, x = 0, y = 0;
    bool modevalid = false;  // false: the CRTC is off
    kmsmode mode;
};

// A dumb buffer: the kernel's handle, its line length and size, and the framebuffer made of it.
struct kmsbuffer {
    std::uint32_t handle = 0, fb = 0, width = 0, height = 0, pitch = 0;
    std::uint64_t size = 0;
    std::uint8_t* mem = nullptr;  // mapped, while it is
};

class kmsdev {
public:
    virtual ~kmsdev() = default;

    // Results are 0 (or a count) on success and -errno on failure.
    virtual int open() = 0;  // the card, read/write
    virtual void close() = 0;
    virtual std::string path() const = 0;   // the device's name, for messages
    virtual std::string group() const = 0;  // the group that owns the device, for messages
    virtual int setmaster() = 0;
    virtual int dropmaster() = 0;
    virtual int output(kmsoutput& o) = 0;  // -ENODEV when nothing is connected
    virtual int getcrtc(std::uint32_t crtc, kmscrtc& c) = 0;
    // Shows c.fb at (c.x, c.y) in c.mode on connector; with c.modevalid false the CRTC goes off.
    virtual int setcrtc(const kmscrtc& c, std::uint32_t connector) = 0;
    // 1 when the card has dumb buffers, 0 when not; a card that cannot say is taken at its
    // word when its buffers are made.
    virtual int dumbcap() { return 1; }
    virtual int createdumb(std::uint32_t width, std::uint32_t height, kmsbuffer& b) = 0;  // 32 bits a pixel
    virtual int addfb(kmsbuffer& b) = 0;  // XRGB8888, depth 24
    virtual int mapdumb(kmsbuffer& b) = 0;
    virtual void unmapdumb(kmsbuffer& b) = 0;
    virtual int rmfb(kmsbuffer& b) = 0;
    virtual int destroydumb(kmsbuffer& b) = 0;
    virtual int pageflip(std::uint32_t crtc, std::uint32_t fb) = 0;  // asks for the completion event
    // Waits at most timeout_us for the event of a flip: 1 when one was read, 0 when none came
    // (with no flip pending this is simply a sleep), -errno on failure.
    virtual int waitflip(long timeout_us) = 0;
    virtual int dirtyfb(std::uint32_t fb) = 0;  // tells the card the whole buffer changed
};

}  // namespace nat
