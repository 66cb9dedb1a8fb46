// A host that keeps the requested video mode itself when the device does not take it. DRM
// consoles answer 0 to a request for 8 bits and two pages yet stay at 32 bits with one page,
// and VESA consoles keep their fixed mode; the runtime would then draw where nobody sees it.
// This decorator passes every call to the real host, but once a put of the variable
// information leaves the device short of the request it answers with the requested settings,
// hands out a frame of its own, and shows that frame's visible page converted on the device.
// The picture is presented from inside the clock and mouse reads the polling loops already
// make (no thread), at most about 60 times a second, and at once on a pan or a vertical sync.
#pragma once

#include "nat/host/present.h"
#include "nat/host/relay.h"

#include <cstdint>
#include <vector>

namespace nat {

class shadowed : public relay, private presenter {
public:
    // With always set the shadow keeps every mode but the console's own, even one the device
    // took (to compare the two ways, or for a device that only claims to take it).
    explicit shadowed(host& inner, bool always = false);
    ~shadowed() override;
    shadowed(const shadowed&) = delete;
    shadowed& operator=(const shadowed&) = delete;

    // The requested mode lives here, not on the device.
    bool active() const { return on; }
    // While the console is another's (a VT switch, a stop) nothing is presented; resumed, the
    // next present writes the whole picture.
    void pause() { paused = true; }
    void resume() {
        paused = false;
        invalidate();
    }
    int fbgetvar(int fd, fb_var_screeninfo& v) override;
    int fbputvar(int fd, fb_var_screeninfo& v) override;
    int fbgetfix(int fd, fb_fix_screeninfo& f) override;
    int fbputcmap(int fd, const fb_cmap& c) override;
    int fbpan(int fd, const fb_var_screeninfo& v) override;
    int fbvsync(int fd) override;
    void* fbmap(int fd, std::size_t len) override;
    void fbunmap(void* p, std::size_t len) override;
    int miceread(int fd, std::uint8_t* buf, int n) override;
    timeval now() override;
    int idlewait(int micefd, int timeout_ms) override;
    void nap(int us) override;

private:
    bool took(int fd, const fb_var_screeninfo& want, const fb_var_screeninfo& got, int answer);
    bool start(int fd, const fb_var_screeninfo& want, const fb_var_screeninfo& got);
    void stop();
    void unmapdevice();
    std::size_t framelen() const;
    std::size_t linelen() const;
    bool visible(frameview& f) const override;
    bool present() override;

    bool always;
    bool on = false;
    fb_var_screeninfo want{};      // the mode the runtime asked for and is answered with
    fb_var_screeninfo console{};   // the device as first read: its own geometry
    bool seen = false;             // ... once it has been read
    std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};  // the colour map kept
    std::uint8_t* frame = nullptr; // the frame handed to the runtime, in low memory
    std::size_t framesize = 0;
    std::uint32_t page = 0;        // first line of the page shown
    std::uint32_t xpan = 0;        // ... and its first column

    // The device's own mapping and format, as read back after the request.
    struct device {
        std::uint8_t* mem = nullptr;
        std::size_t len = 0;
        unsigned width = 0, height = 0, bits = 0, linelength = 0, yoffset = 0;
    } dev;

    bool paused = false;                // the device is not ours to show on
};

}  // namespace nat
