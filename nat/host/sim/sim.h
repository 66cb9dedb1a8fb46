// The simulated machine: a deterministic stand-in for the kernel's side of every request the
// runtime makes, for tests and scripted demonstrations.
#pragma once

#include "nat/host/host.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace nat {

class sim : public host {
public:
    // How the frame device answers a request for a new geometry, as real devices do.
    enum class fbkind {
        legacy,  // takes any geometry that fits its memory (a classic fbdev driver)
        fixed,   // answers 0 and keeps its mode (a VESA console)
        drm,     // answers 0, keeps 32 bits and one page, has no colour map (DRM emulation)
    };

    struct framebuffer {
        bool present = true;          // "/dev/fb0" exists
        fbkind kind = fbkind::legacy;
        bool refuseput = false;       // FBIOPUT_VSCREENINFO fails
        bool refusefix = false;       // FBIOGET_FSCREENINFO fails
        bool refusemap = false;       // the mapping fails
        fb_var_screeninfo var{};      // what the device holds now
        fb_fix_screeninfo fix{};
        std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};  // colour map
        int blank = 0;                // the last FBIOBLANK level
        int vsyncs = 0;               // FBIO_WAITFORVSYNC requests seen
        int opens = 0;                // times "/dev/fb0" was opened
        int putvars = 0;              // FBIOPUT_VSCREENINFO requests seen
        int cmaps = 0;                // FBIOPUTCMAP requests seen
        std::uint8_t* mem = nullptr;  // frame memory, below 4 GiB
        std::size_t memsize = 0;
    } fb;

    struct terminal {
        std::deque<std::uint8_t> input;  // bytes waiting on standard input
        std::string output;              // every byte written to standard output
        termios tio{};                   // the settings last set
        int sets = 0;                    // tcsetattr requests seen
        bool console = true;             // the console requests (shift state, LEDs) answer
        std::uint8_t shift = 0, leds = 0;
        std::vector<std::uint8_t> inserted;  // bytes inserted as if typed
        int writes = 0;                  // write requests to standard output
    } term;

    struct clock {
        std::uint64_t us = 1700000000ull * 1000000;  // wall clock in microseconds
        std::uint32_t quantum = 50;      // added on every read, so busy waits end
        std::uint64_t limit = 0;         // 0: none; else reading past it throws timeout
        long tzoffset = 0;               // local time = UTC + this many seconds
        std::uint64_t reads = 0;
        std::uint64_t delays = 0;        // delays asked for (intrinsic 94)
        // Told of every delay before it is waited, with its length in microseconds.
        std::function<void(sim&, std::int32_t)> ondelay;
    } clk;

    struct mouse {
        bool present = true;             // "/dev/input/mice" exists
        std::deque<std::array<std::uint8_t, 3>> packets;  // one read takes at most one
        int opens = 0;
    } mice;

    struct sound {
        bool present = true;             // the ALSA device can be opened
        int opens = 0, closes = 0;
        unsigned rate = 0, latency = 0;  // the parameters last set
        std::vector<std::vector<std::uint8_t>> writes;  // every buffer written
        std::vector<std::string> players;               // every player started
        void (*childhandler)(int) = nullptr;
    } snd;

    // Called whenever the machine finds no input to give (no mouse packet, no waiting byte, or
    // a blocking read with nothing queued), so that a script can feed the next step.
    std::function<void(sim&)> onidle;

    // Thrown when the clock passes clk.limit: a test that would otherwise wait for ever.
    struct timeout {};

    // The console the machine starts with: width x height at bits per pixel, one page.
    explicit sim(unsigned width = 1280, unsigned height = 720, unsigned bits = 16);
    ~sim() override;
    sim(const sim&) = delete;
    sim& operator=(const sim&) = delete;

    // Seconds since the epoch to start the clock at.
    void setclock(std::uint64_t seconds, std::uint32_t micro = 0);
    // Queues a mouse packet built from a movement (y upward, as the device counts) and buttons.
    void movemouse(int dx, int dy, int buttons);
    void type(const std::string& bytes);

    // The visible page as 0xAARRGGBB, and the same written as a PNG.
    std::vector<std::uint32_t> screen() const;
    bool writepng(const char* path) const;
    // Frame memory byte offset of visible pixel (x, y) on the page that is drawn into.
    std::uint8_t* pixel(unsigned x, unsigned y) const;

    // ---- host ----
    int fbopen() override;
    int fbgetvar(int fd, fb_var_screeninfo& v) override;
    int fbputvar(int fd, fb_var_screeninfo& v) override;
    int fbgetfix(int fd, fb_fix_screeninfo& f) override;
    int fbputcmap(int fd, const fb_cmap& c) override;
    int fbpan(int fd, const fb_var_screeninfo& v) override;
    int fbblank(int fd, int blank) override;
    int fbvsync(int fd) override;
    void* fbmap(int fd, std::size_t len) override;
    void fbunmap(void* p, std::size_t len) override;
    void fbclose(int fd) override;
    int miceopen() override;
    int miceread(int fd, std::uint8_t* buf, int n) override;
    int tcget(termios& t) override;
    int tcset(const termios& t) override;
    int readbyte(std::uint8_t& c) override;
    int waiting() override;
    int insertbyte(std::uint8_t c) override;
    int shiftstate(std::uint8_t& s) override;
    int ledflags(std::uint8_t& f) override;
    int writebyte(std::uint8_t c) override;
    timeval now() override;
    void localtime(std::time_t t, std::tm& out) override;
    void delay(std::int32_t us) override;
    void* pcmopen() override;
    int pcmsetparams(void* pcm, unsigned rate, unsigned latency_us) override;
    long pcmwrite(void* pcm, const std::uint8_t* buf, unsigned long frames) override;
    void pcmclose(void* pcm) override;
    void startplayer(const char* name) override;
    void onchildended(void (*handler)(int)) override;
    int reapchild() override;

protected:
    void idle();
    void setgeometry(unsigned w, unsigned h, unsigned vh, unsigned bits);
    bool validfb(int fd) const { return fd >= 100 && fd < 100 + fb.opens; }
};

}  // namespace nat
