// A simulated KMS card beside the simulated machine: a connector and its modes, DRM master,
// one CRTC, dumb buffers and their framebuffers, page flips with their events on the
// machine's clock, DirtyFB, and the refusals real cards give.
#pragma once

#include "nat/host/kms/kmsdev.h"
#include "nat/host/sim/sim.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace nat {

class simkms : public kmsdev {
public:
    // A card driving a monitor whose native mode is width x height, offering the usual modes
    // below it (800 x 600 among them unless the monitor is smaller).
    explicit simkms(sim& machine, std::uint32_t width = 1920, std::uint32_t height = 1080);

    // ---- how the card behaves ----
    int openerror = 0;          // open fails with this (-ENOENT: no card; -EACCES: not ours)
    bool connected = true;      // a monitor is on the connector
    std::vector<kmsmode> modes; // what the connector offers
    bool othermaster = false;   // another program holds master
    bool paced = false;         // flips complete at the next 60 Hz blank (else at once)
    bool busy = true;           // a flip before the last one's event is refused (EBUSY)
    bool noflip = false;        // flips are refused (EINVAL)
    bool needsdirty = false;    // drawing into the buffer on screen shows only after DirtyFB
    bool refusecrtc = false;    // every SetCrtc fails
    bool nodumb = false;        // no dumb buffers (DRM_CAP_DUMB_BUFFER 0)
    bool gone = false;          // unplugged: every request fails (ENODEV)

    // ---- what it holds ----
    bool opened = false, master = false;
    kmscrtc crtc;                       // what the CRTC scans out
    static constexpr std::uint32_t consolefb = 1;  // the console's own framebuffer
    int setcrtcs = 0, flips = 0, events = 0, dirties = 0, dumbs = 0;
    int underflip = 0;                  // SetCrtc requests made while a flip was in flight
    std::uint64_t flipat = 0;           // the pending flip's completion, clock microseconds; 0: none
    // Told of every master and CRTC request that succeeds ("setmaster", "dropmaster", "setcrtc",
    // "setcrtc console"), so that a test can see it in order with the console's requests.
    std::function<void(const char*)> onrequest;

    // The monitor: width x height pixels as 0xAARRGGBB (empty while the CRTC is off). The
    // console's framebuffer shows as 0xFF303030 everywhere.
    std::vector<std::uint32_t> screen(std::uint32_t& width, std::uint32_t& height) const;
    // One of the monitor's pixels, as screen() gives it; 0 outside the mode (or with the CRTC
    // off). Tests that poll one point while the game waits would otherwise copy the whole mode
    // on every round.
    std::uint32_t shows(std::uint32_t x, std::uint32_t y) const;
    bool showsconsole() const { return crtc.modevalid && crtc.fb == consolefb; }
    std::size_t buffers() const { return dumb.size(); }

    // ---- kmsdev ----
    int open() override;
    void close() override;
    std::string path() const override { return "/dev/dri/card0"; }
    std::string group() const override { return "video"; }
    int setmaster() override;
    int dropmaster() override;
    int output(kmsoutput& o) override;
    int getcrtc(std::uint32_t id, kmscrtc& c) override;
    int setcrtc(const kmscrtc& c, std::uint32_t connector) override;
    int dumbcap() override;
    int createdumb(std::uint32_t width, std::uint32_t height, kmsbuffer& b) override;
    int addfb(kmsbuffer& b) override;
    int mapdumb(kmsbuffer& b) override;
    void unmapdumb(kmsbuffer& b) override;
    int rmfb(kmsbuffer& b) override;
    int destroydumb(kmsbuffer& b) override;
    int pageflip(std::uint32_t id, std::uint32_t fb) override;
    int waitflip(long timeout_us) override;
    int dirtyfb(std::uint32_t fb) override;

private:
    struct buffer {
        std::uint32_t width, height, pitch;
        std::vector<std::uint8_t> mem;
    };
    void scanout();  // what the monitor shows becomes the buffer's current content
    std::uint32_t pixelof(const buffer& b, const std::vector<std::uint8_t>& src, std::uint32_t x,
                             std::uint32_t y) const;
    bool ours() const { return opened && master; }

    sim& m;
    std::map<std::uint32_t, buffer> dumb;           // by handle
    std::map<std::uint32_t, std::uint32_t> fbs;     // framebuffer id -> handle
    std::uint32_t nexthandle = 1, nextfb = 10;
    std::vector<std::uint8_t> scanned;              // the picture as last sent out
};

}  // namespace nat
