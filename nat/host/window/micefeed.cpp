#include "nat/host/window/micefeed.h"

#include <algorithm>

namespace nat {

void micefeed::open(int width, int height) {
    w = width;
    h = height;
    // intr85 halves unsigned, rounding down
    mx = static_cast<int>(static_cast<unsigned>(width) / 2);
    my = static_cast<int>(static_cast<unsigned>(height) / 2);
    sent = 0;
    changes.clear();
    target = {mx, my, 0};  // until the player points somewhere, the runtime's centre
}

micefeed::goal micefeed::aim(int x, int y, int buttons) const {
    // The last visible column and row, not the one past it that the runtime also allows, so
    // that what the player points at is a pixel the game can see.
    int cx = std::clamp(x, 0, std::max(w - 1, 0));
    int cy = std::clamp(y, 0, std::max(h - 1, 0));
    return {cx, h - cy, buttons};
}

void micefeed::point(int x, int y) { target = aim(x, y, target.buttons); }

void micefeed::press(int x, int y, int buttons) {
    target = aim(x, y, buttons & 7);
    changes.push_back(target);
}

packet micefeed::step(int dx, int dy, int buttons) {
    mx = std::clamp(mx + dx, 0, w);
    my = std::clamp(my + dy, 0, h);
    sent = buttons;
    auto flags = static_cast<std::uint8_t>(0x08 | buttons | (dx < 0 ? 0x10 : 0) | (dy < 0 ? 0x20 : 0));
    return {flags, static_cast<std::uint8_t>(dx & 0xFF), static_cast<std::uint8_t>(dy & 0xFF)};
}

bool micefeed::owed() const {
    return !changes.empty() || target.x != mx || target.y != my || target.buttons != sent;
}

bool micefeed::next(packet& p) {
    for (;;) {
        const goal& g = changes.empty() ? target : changes.front();
        // a packet moves each axis by -256 .. 255
        int dx = std::clamp(g.x - mx, -256, 255);
        int dy = std::clamp(g.y - my, -256, 255);
        if (dx != 0 || dy != 0) {
            p = step(dx, dy, sent);
            return true;
        }
        if (g.buttons != sent) {
            p = step(0, 0, g.buttons);
            if (!changes.empty()) changes.pop_front();
            return true;
        }
        if (changes.empty()) return false;
        changes.pop_front();
    }
}

}  // namespace nat
