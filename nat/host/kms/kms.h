// A host that shows the framebuffer requests on a KMS card. Where the console is a DRM device,
// its framebuffer emulation keeps the monitor's own mode: the game would be a small island on
// a large black screen, paced by nothing. Through mode setting the monitor itself can run at
// the game's size. This decorator, once it holds the card (opened, a connected connector, DRM
// master), answers every framebuffer request itself from a low-memory frame of its own, sets a
// real mode of the requested size (or the nearest one, the picture centred), and shows the
// frame's visible page converted into 32-bit dumb buffers by page flips. Without the card every
// call goes to the fallback host unchanged.
#pragma once

#include "nat/host/present.h"
#include "nat/host/relay.h"
#include "nat/host/kms/kmsdev.h"

#include <cstdint>
#include <string>
#include <vector>

namespace nat {

// Which way the picture reaches the screen: the first that can be had, or one forced.
enum class display { automatic, kms, fbdev, shadow };

// Reads a choice by name ("kms", "fbdev", "shadow"; empty or null is automatic); false for any
// other name.
bool displaynamed(const char* name, display& out);

// The first of cards that drives a connected monitor, else the first (whose refusal then says
// why). A Raspberry Pi's first card can be its 3D engine alone, with the display on the next.
// Each is opened and closed again; nothing is set.
kmsdev& showingcard(const std::vector<kmsdev*>& cards);

class kmshost : public relay, private presenter {
public:
    // The card is tried when the choice is automatic or kms; when it is kms, any reason it
    // could not be had is noted, a missing card included.
    kmshost(kmsdev& card, host& fallback, display choice = display::automatic);
    ~kmshost() override;
    kmshost(const kmshost&) = delete;
    kmshost& operator=(const kmshost&) = delete;

    // The framebuffer requests are answered here (the card was had at start-up).
    bool active() const { return on; }
    // The picture goes out through the fallback's framebuffer since the card was lost.
    bool fallen() const { return fb.mem != nullptr; }
    // Lines for the user once the console is back: the mode used instead of the one asked for,
    // why the card could not be had, a card lost on the way.
    const std::string& notes() const { return said; }

    // The console is switching away (or the game stops): stop showing, put the console's own
    // CRTC up and give up master; the caller then lets the switch go ahead.
    void release();
    // Back again: take master, set the mode again and show the picture whole; when master
    // cannot be had, the picture goes through the fallback's framebuffer.
    void acquire();
    // Puts the console's own CRTC back, once a flip in flight has ended; only the card's
    // requests, so a signal handler may call it; harmless twice.
    void restore();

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
    int miceread(int fd, std::uint8_t* buf, int n) override;
    timeval now() override;
    void delay(std::int32_t us) override;
    int idlewait(int micefd, int timeout_ms) override;
    void nap(int us) override;
    void giveback() override;
    int fbgetcmap(int fd, fb_cmap& c) override;

private:
    // ---- the card (kmscard.cpp) ----
    bool take();
    int pickmode(std::uint32_t width, std::uint32_t height) const;
    bool setmode(int index);
    bool showmode();
    void freebuffers();
    void calibrate();
    bool finishflip(long timeout_us);
    void settle();
    void sleeptick();
    void presentcard();
    void fallback();
    void presentfallback();
    void lost(int error);
    void note(const std::string& line);

    // ---- the frame the runtime draws into (kms.cpp) ----
    bool valid(int fd) const { return fd >= fdbase && fd < fdbase + opens; }
    bool consolesize(const fb_var_screeninfo& v) const;
    std::size_t linelen() const;
    std::size_t framelen() const;
    bool visible(frameview& f) const override;
    int onscreen() const override { return fallen() ? 0 : front; }
    bool present() override;

    kmsdev& card;
    display choice;
    bool tried = false, on = false;
    bool asked = false;        // a mode of the game's own was asked for
    std::string said;
    static inline const std::string instead = "; the picture went through the framebuffer instead";

    kmsoutput out;
    kmscrtc console;           // what the console showed: put back at every end
    int mode = -1;             // index in out.modes of the mode set, -1 while the console's shows
    kmsbuffer buf[2];
    int front = 0;             // the buffer on screen
    bool flips = true;         // the card flips (else the front buffer is drawn and marked dirty)
    bool paced = false;        // flips complete at a vertical blank
    bool calibrated = false;   // ... which two flips in a row have shown for the mode set
    bool pending = false;      // a flip waits for its event
    bool away = false;         // the console is switched to another VT
    bool master = false;       // the card is ours to set
    bool refused = false;      // the console's CRTC could not be put back
    bool gone = false;         // the card went away (a display unplugged)
    std::uint64_t tickbase = 0;  // the frame timer's origin, microseconds

    static constexpr int fdbase = 7000;
    int opens = 0;
    fb_var_screeninfo want{};  // the mode the runtime asked for and is answered with
    std::uint16_t red[256] = {}, green[256] = {}, blue[256] = {};
    std::uint8_t* frame = nullptr;
    std::size_t framesize = 0;
    std::uint32_t page = 0, xpan = 0;

    // The fallback's framebuffer, once the card is lost.
    struct fbdevice {
        int fd = -1;
        std::uint8_t* mem = nullptr;
        std::size_t len = 0;
        unsigned width = 0, height = 0, bits = 0, linelength = 0, yoffset = 0;
    } fb;
};

}  // namespace nat
