// The mouse device: PS/2 packets from "/dev/input/mice", polled without blocking, turned into
// a position held inside the screen and into raw movement counts.
#include "nat/internal.h"

namespace nat {

namespace {

// Packet flag bits: the low three are the buttons, bits 4 and 5 the ninth (sign) bits of the
// two movement bytes.
constexpr byte buttonbits = 0x07;
constexpr byte xsign = 0x10;
constexpr byte ysign = 0x20;

// A movement byte with its sign bit from the flags: -256 .. 255.
word movement(byte low, bool negative) { return negative ? word(low) - 256 : word(low); }

word limit(word v, word hi) { return v < 0 ? 0 : v > hi ? hi : v; }

}  // namespace

// A touchscreen is a pointing device too: with one and no mouse, the open succeeds.
word intr85() {
    int fd = hw().miceopen();
    ds.micefd = fd;
    bool touch = touchopen();
    if (fd < 0 && !touch) return no;
    ds.mickx = ds.micky = 0;
    ds.mickx0 = ds.micky0 = 0;
    ds.mice.micebut = 0;
    ds.mouseptron = 0;
    ds.mice.micex = ds.mousex = static_cast<word>(static_cast<uword>(ds.scr.scrwidth) / 2);
    ds.mice.micey = ds.mousey = static_cast<word>(static_cast<uword>(ds.scr.scrheight) / 2);
    return yes;
}

// A short read is no packet: the device hands out whole packets, so a partial one can only
// come from a failed or closed handle, and its bytes mean nothing.
void readmice() {
    byte b[3];
    idle();
    if (ds.micefd < 0 || hw().miceread(ds.micefd, b, 3) < 3) {
        ds.micedx = ds.micedy = 0;
        noted(foundnomouse);
        return;
    }
    found();
    ds.miceb[0] = b[0];
    ds.miceb[1] = b[1];
    ds.miceb[2] = b[2];
    ds.mice.micebut = b[0] & buttonbits;
    ds.micedx = movement(b[1], b[0] & xsign);
    ds.mickx = wadd(ds.mickx, ds.micedx);
    ds.micedy = movement(b[2], b[0] & ysign);
    ds.micky = wadd(ds.micky, ds.micedy);
}

// The limits are inclusive: the position may stand one past the last column and row.
const micerec* intr86() {
    readmice();
    ds.mice.micex = limit(wadd(ds.mice.micex, ds.micedx), ds.scr.scrwidth);
    ds.mice.micey = limit(wadd(ds.mice.micey, ds.micedy), ds.scr.scrheight);
    ds.mice.micey_ = wsub(ds.scr.scrheight, ds.mice.micey);
    touchpoll();
    return &ds.mice;
}

const mickrec* intr87() {
    readmice();
    ds.mick.mickdx = wsub(ds.mickx, ds.mickx0);
    ds.mickx0 = ds.mickx;
    ds.mick.mickdy = wsub(ds.micky, ds.micky0);
    ds.micky0 = ds.micky;
    return &ds.mick;
}

}  // namespace nat
