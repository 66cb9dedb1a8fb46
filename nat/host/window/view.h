// Where the picture sits in the window: scaled to fit at its own aspect, by a whole number
// where one comes close to filling the window so that pixels stay square and sharp, and
// centred between black bars.
#pragma once

namespace nat {

struct rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const rect&) const = default;
};

// The picture's place in a window of ww x wh for a frame of pw x ph.
rect letterbox(int ww, int wh, int pw, int ph);

// Window pixel (wx, wy) as the frame pixel shown there, of a pw x ph frame shown at r, held
// inside the frame.
struct point {
    int x = 0, y = 0;
    bool operator==(const point&) const = default;
};
point toframe(const rect& r, int pw, int ph, int wx, int wy);

bool inside(const rect& r, int wx, int wy);

}  // namespace nat
