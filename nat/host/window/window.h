// The simulated machine shown in an SDL2 window: the frame memory is the picture, the window's
// mouse and keys become the device's packets and the console's key bytes, and the clock is the
// real one. Events are pumped and the picture presented from inside the host calls the game's
// polling loops already make; there is no second thread. While the game waits (an idle wait,
// a delay's sleep) the host waits for SDL's events, until the next thing due: the end of the
// wait, or the present of a picture that changed.
#pragma once

#include "nat/host/sim/sim.h"
#include "nat/host/window/conout.h"
#include "nat/host/window/micefeed.h"
#include "nat/host/window/view.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nat {

class window : public sim {
public:
    static constexpr const char* name = "Quorvane Solitaire";  // the window's first title

    window();
    ~window() override;

    // Opens the window; false, with the reason in why(), when there is no display to open it on.
    // SDL's display-less drivers (offscreen, dummy) count as none unless SDL_VIDEODRIVER names them.
    bool open();
    const std::string& why() const { return reason; }
    // The window's title from now on (the program tells the deal's number in it).
    void retitle(const std::string& title);


    int miceopen() override;
    int miceread(int fd, std::uint8_t* buf, int n) override;
    int readbyte(std::uint8_t& c) override;
    int waiting() override;
    int shiftstate(std::uint8_t& s) override;
    int ledflags(std::uint8_t& f) override;
    int writebyte(std::uint8_t c) override;
    timeval now() override;
    void localtime(std::time_t t, std::tm& out) override;
    int idlewait(int micefd, int touchfd, int timeout_ms) override;
    void nap(int us) override;

    // What the window did, for tests and measurements.
    struct showings {
        int presents = 0;         // pictures uploaded and presented
        std::uint64_t last = 0;   // when the last one was, on steadyus()'s clock
    } shows;

protected:
    // The two requests waiting makes of the desktop, in a place of their own so that a test can
    // stand in for them with a clock and events of its own.
    virtual std::uint64_t steadyus();                        // a monotonic clock, in microseconds
    virtual bool waitevent(SDL_Event& e, std::uint64_t us);  // the next event, waited for at most us

private:
    void pump();   // from the polls: the events queued, and a changed picture once it is due
    void drain();  // handles every event already queued
    bool rest(std::uint64_t end, int micefd, bool wake);
    bool ready(int micefd) const;
    bool dirty();
    void keep();
    void handle(const SDL_Event& e);
    void onmouse(int wx, int wy);
    void onbutton(int wx, int wy, int sdlbutton, bool down);
    void onfinger(const SDL_TouchFingerEvent& f);
    void onkey(const SDL_KeyboardEvent& k);
    bool fullscreen() const;
    void present();
    void quitcheck();
    rect place() const;     // the picture's place in window coordinates
    point framepoint(int wx, int wy) const;

    SDL_Window* win = nullptr;
    SDL_Renderer* ren = nullptr;
    SDL_Texture* tex = nullptr;
    int texw = 0, texh = 0;
    int outw = 0, outh = 0;  // the drawable size the picture was last placed in
    std::vector<std::uint32_t> pic;  // the picture being uploaded
    // The frame as it was when last presented: its visible page, geometry and colours, so that
    // a change is found by comparing memory, before anything is converted.
    struct kept {
        std::vector<std::uint8_t> page;
        unsigned w = 0, h = 0, bits = 0, line = 0, yoffset = 0;
        int blank = 0;
        std::array<std::uint16_t, 3 * 256> map{};
    } shown;
    bool stale = true;                      // the window needs painting even if the picture is the same
    bool partial = false;                   // dirty() found only rows [from, to) of the page changed
    unsigned from = 0, to = 0;
    std::uint64_t lastpump = 0, lastlook = 0;  // steady clock, microseconds
    micefeed feed;
    int wx = -1, wy = -1;  // the window's mouse position; -1 before the mouse was seen
    int held = 0;          // buttons held, in packet bits
    bool touching = false;  // a finger is down; it alone leads until it is lifted
    SDL_FingerID finger = 0;
    bool cursorshown = true;
    bool maximized = false;  // the window was maximised when F11 took it to full screen
    escfilter filter;
    bool closed = false;   // the player closed the window
    bool quitsent = false; // ...and the game has been told
    std::string reason;
};

}  // namespace nat
