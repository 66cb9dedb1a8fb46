#include "fuzz/check.h"

#include "game/game.h"
#include "nat/dseg.h"
#include "nat/screen/depth.h"

#include <cstdio>
#include <cstdlib>

namespace fuzz {

using nat::ds;
using nat::word;

namespace {

constexpr nat::uword arenasize = 64u << 20;

bool flag(word v) { return v == 0 || v == -1; }
bool within(long long v, long long lo, long long hi) { return v >= lo && v <= hi; }

const char* heapfault() {
    if (!ds.heaplo) return nullptr;  // before the runtime's set-up
    nat::uword lo = static_cast<nat::uword>(nat::addr(ds.heaplo));
    if (ds.heaphi != lo + arenasize) return "heaphi is not heaplo + 64 MiB";
    if (ds.heaptop < lo || ds.heaptop >= ds.heaphi) return "heaptop outside heaplo .. heaphi";
    return nullptr;
}

const char* devicefault() {
    if (!within(ds.pswrite, 0, 255) || !within(ds.psstart, 0, 255) || !within(ds.psread, 0, 255))
        return "a string-device index outside pbuf";
    if (!flag(ds.backfl)) return "backfl is not a boolean";
    return nullptr;
}

const char* keyboardfault() {
    if (ds.scancode != 0 && !within(ds.scancode, 16, 91)) return "scancode is no key code";
    if (!within(ds.kbbufsiz, 0, 127)) return "kbbufsiz beyond the 127 counted bytes of kbbuf";
    if (!within(ds.kbinx, 0, ds.kbbufsiz)) return "kbinx outside the line in kbbuf";
    if (!flag(ds.ctcflag) || !flag(ds.cinflag)) return "ctcflag or cinflag is not a boolean";
    return nullptr;
}

const char* filefault() {
    constexpr word size = sizeof ds.inbuf;
    if (!within(ds.inbufsiz, 0, size)) return "inbufsiz beyond inbuf";
    if (!within(ds.ininx, 0, ds.inbufsiz)) return "ininx outside the bytes in inbuf";
    if (!within(ds.outbufsiz, 1, size)) return "outbufsiz beyond outbuf";
    if (!within(ds.outinx, 0, ds.outbufsiz - 1)) return "outinx outside outbuf";
    return nullptr;
}

// Drawing addresses scrwidth x scrheight2 pixels; when framebuf is the device mapping they all
// have to lie inside it (a frame of the runtime's own is sized by the runtime itself).
const char* screenfault() {
    const nat::scrfields& s = ds.scr;
    word d = s.scrdepth;
    // the console's own depth at start-up may be any bits per pixel
    if (d != 0 && d != 8 && d != 16 && d != 24 && d != 32 && d != s.scrdepth0) return "scrdepth is no depth code";
    if (!ds.pfont8 || !ds.pfont14 || !ds.pfont16) return "a font pointer is null";
    // the point routines take both sizes unsigned, so a negative one reaches far
    if (ds.fbp && s.framebuf == nat::addr(ds.fbp)) {
        unsigned __int128 need = static_cast<unsigned __int128>(static_cast<nat::uword>(s.scrwidth)) *
                                 static_cast<nat::uword>(s.scrheight2) * nat::pixbytes(d);
        if (need > ds.fblen) return "drawing reaches past the end of the device mapping";
    }
    return nullptr;
}

// The position is held inside the screen once an open has centred it there (a screen of a
// negative size has no inside: the limits put the position at the size itself).
const char* mousefault() {
    if (ds.micefd < 0) return nullptr;
    const nat::micerec& m = ds.mice;
    bool sized = ds.scr.scrwidth >= 0 && ds.scr.scrheight >= 0;
    if (sized && (!within(m.micex, 0, ds.scr.scrwidth) || !within(m.micey, 0, ds.scr.scrheight)))
        return "the mouse position is outside 0 .. scrwidth, 0 .. scrheight";
    if (!within(m.micebut, 0, 7)) return "micebut has bits besides the three buttons";
    if (!within(ds.micedx, -256, 255) || !within(ds.micedy, -256, 255)) return "a packet movement beyond 9 bits";
    if (sized && ds.mouseptron != 0 && (!within(ds.mousex, 0, ds.scr.scrwidth) || !within(ds.mousey, 0, ds.scr.scrheight)))
        return "the runtime pointer stands outside the screen";
    return nullptr;
}

}  // namespace

const char* dsfault() {
    for (auto f : {heapfault, devicefault, keyboardfault, filefault, screenfault, mousefault})
        if (const char* why = f()) return why;
    return nullptr;
}

void fail(const char* where, const char* what) {
    std::fprintf(stderr, "\n%s: %s\n", where, what);
    std::fflush(stderr);
    std::abort();
}

void checkds(const char* where) {
    if (const char* why = dsfault()) fail(where, why);
}

namespace {

// The cards of one copy of the layout (the live one or the undo copy).
template <class Col, class Home> const char* cardsfault(Col col, Home homeat, word left) {
    bool seen[53] = {};
    word placed = 0;
    for (word c = 0; c < 8; c++) {
        bool gap = false;
        for (word s = 0; s < 52; s++) {
            word v = col(c, s);
            if (v == 0) {
                gap = true;
                continue;
            }
            if (gap) return "a card below an empty slot";
            if (v < -52 || v > 52) return "a slot holds no card";
            word k = v < 0 ? -v : v;
            if (seen[k]) return "a card lies twice";
            seen[k] = true;
            placed++;
        }
    }
    word home = 0;
    for (word h = 0; h < 4; h++) {
        word top = homeat(h);
        if (top == 0) continue;
        if (top < 1 || top > 52) return "a home holds no card";
        word suit = (top - 1) / 13, rank = (top - 1) % 13 + 1;
        for (word r = 1; r <= rank; r++) {
            word k = 13 * suit + r;
            if (seen[k]) return "a card lies in a column and at home";
            seen[k] = true;
        }
        home += rank;
    }
    if (placed + home != 52) return "cards are missing from the layout";
    if (left != 52 - home) return "cardsleft is not 52 less the cards at home";
    return nullptr;
}

}  // namespace

const char* layoutfault() {
    using namespace game;
    if (g.column == 0) return nullptr;
    if (!within(g.cardsleft, 0, 52)) return "cardsleft outside 0 .. 52";
    if (const char* why = cardsfault(col, homeof, g.cardsleft)) return why;
    if (const char* why = cardsfault(ucol, uhomeof, g.undocardsleft)) return why;  // the undo copy too
    return nullptr;
}

void checklayout(const char* where) {
    if (const char* why = layoutfault()) fail(where, why);
}

}  // namespace fuzz
