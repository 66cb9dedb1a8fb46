// The window's mouse as the device's three-byte packets. The runtime keeps a clamped position of
// its own that moves by the packets alone; this keeps a mirror of that position and makes the
// packets that carry it to the frame pixel the player points at, so the game's pointer sits
// exactly under the window's.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

namespace nat {

using packet = std::array<std::uint8_t, 3>;

class micefeed {
public:
    // The runtime has opened the mouse: it re-centres on a width x height screen and forgets
    // the buttons. Packets not yet read would now land elsewhere, so none are owed any more.
    void open(int width, int height);
    // The player points at frame pixel (x, y), y from the top; outside the frame means its edge.
    void point(int x, int y);
    // The buttons (bit 0 left, 1 right, 2 middle) changed while pointing at (x, y). Each change
    // is delivered in order, at its own place, however soon the next one follows.
    void press(int x, int y, int buttons);
    // The next packet to read; false when the runtime's position and buttons are the player's.
    bool next(packet& p);
    // True when next may have a packet: the runtime's position or buttons are not yet the
    // player's, or a button change waits to be delivered.
    bool owed() const;

    // The runtime's position once it has read every packet made so far, y from the top.
    int x() const { return mx; }
    int y() const { return h - my; }

private:
    struct goal {
        int x, y;     // the runtime's coordinates: y upward
        int buttons;
    };
    goal aim(int x, int y, int buttons) const;
    packet step(int dx, int dy, int buttons);

    int w = 0, h = 0;
    int mx = 0, my = 0;        // the mirror: 0..w, 0..h, y upward
    int sent = 0;              // buttons of the last packet made
    goal target{0, 0, 0};      // where the player points now
    std::deque<goal> changes;  // button changes not yet delivered
};

}  // namespace nat
