// A touchscreen beside the mouse. The kernel's mouse device turns a touchscreen's absolute
// places into relative steps, so the pointer would drift away from the finger; the touchscreen's
// own event device is read instead, grabbed so that its events no longer reach the mouse
// device, and a finger's place becomes the pointer's place, touching down the left button.
// The mouse's packets are read and counted as before; a touch frame only replaces the position
// and the left button after them.
//
// What a device is and what its events mean is decided here, in pure functions of what the
// device reported; the host makes one system call per request (nat/host/host.h).
#pragma once

#include <linux/input.h>

#include <cstdint>

namespace nat {

// Chosen before the runtime starts (the console game's options): the way the touchscreen is
// mounted against the picture, clockwise in degrees (0, 90, 180, 270), and the device to take,
// by path (of an event device) or by the name the device gives itself; empty: the first
// absolute pointing device found.
extern int touchturn;
extern const char* touchdevice;

namespace touch {

constexpr int nodes = 32;  // the event devices looked at, numbers 0 to 31

inline bool has(const std::uint8_t* bits, unsigned code) { return (bits[code / 8] >> (code % 8)) & 1; }

// What a device reported of itself (EVIOCGBIT, EVIOCGPROP).
struct caps {
    std::uint8_t ev[EV_MAX / 8 + 1] = {};
    std::uint8_t key[KEY_MAX / 8 + 1] = {};
    std::uint8_t abs[ABS_MAX / 8 + 1] = {};
    std::uint8_t props[INPUT_PROP_MAX / 8 + 1] = {};
};

// An absolute pointing device: absolute X and Y with a touch contact or a left button
// (single), or only the multi-touch axes with their slots (multi); anything else is none.
// Touchscreens (INPUT_PROP_DIRECT) and tablet-like devices alike.
enum class kind { none, single, multi };
kind pointing(const caps& c);

// The axes of one direction as the device reports them, ends included.
struct range {
    int min = 0, max = 0;
};

// The finger as the events so far tell it: the place in the device's units, and whether it is
// down. For a multi-touch device, the contact in slot 0.
struct reading {
    bool multi = false;
    int x = 0, y = 0;
    int seen = 0;         // bit 0: an x was reported, bit 1: a y
    bool placed = false;  // both have been
    bool down = false;
    int slot = 0;         // the slot the multi-touch events at hand are for
    bool dropped = false; // the device lost events: what follows up to the next frame's end is void
    bool changed = false; // the frame at hand changed the place or the contact
};

// Takes one event in; true when it ends a frame (SYN_REPORT) that changed something.
bool feed(reading& r, const input_event& e);

struct place {
    int x, y;
};

// The picture's pixel under a place in the device's units. The device spans the whole screen
// (screenw x screenh), turned by turn degrees clockwise against it; the picture (picturew x
// pictureh) is centred on the screen where the screen is larger. Points off the picture are
// held at its nearest edge.
place onpicture(int x, int y, range rx, range ry, int turn, unsigned screenw, unsigned screenh, unsigned picturew,
                unsigned pictureh);

}  // namespace touch

// The runtime's part, called from the mouse (mouse.cpp). The device is looked for at the first
// open of the mouse in a run and kept open from then on; true when one is open.
bool touchopen();
// Takes at most one frame from the device; when it moved the finger or touched or lifted it,
// the mouse's position and left button become the finger's.
void touchpoll();

}  // namespace nat
