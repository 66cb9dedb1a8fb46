#include "nat/host/window/keys.h"

#include <iterator>

namespace nat {

namespace {

enum class needs { any, shift, numoff };

struct keyrow {
    SDL_Keycode sym;
    needs need;
    const char* bytes;
};

// The Linux console's default keymap for every key the runtime's scan-code table knows, and
// the few neighbours it sends something for. The first row that matches wins, so a Shift row
// comes before the plain row of the same key. F11 is the window's own (fullscreen).
constexpr keyrow keytable[] = {
    {SDLK_RETURN,    needs::any,    "\r"},
    {SDLK_KP_ENTER,  needs::any,    "\r"},
    {SDLK_BACKSPACE, needs::any,    "\x7f"},
    {SDLK_TAB,       needs::any,    "\t"},
    {SDLK_ESCAPE,    needs::any,    "\x1b"},
    {SDLK_UP,        needs::any,    "\x1b[A"},
    {SDLK_DOWN,      needs::any,    "\x1b[B"},
    {SDLK_RIGHT,     needs::any,    "\x1b[C"},
    {SDLK_LEFT,      needs::any,    "\x1b[D"},
    {SDLK_HOME,      needs::any,    "\x1b[1~"},
    {SDLK_INSERT,    needs::any,    "\x1b[2~"},
    {SDLK_DELETE,    needs::any,    "\x1b[3~"},
    {SDLK_END,       needs::any,    "\x1b[4~"},
    {SDLK_PAGEUP,    needs::any,    "\x1b[5~"},
    {SDLK_PAGEDOWN,  needs::any,    "\x1b[6~"},
    {SDLK_PAUSE,     needs::any,    "\x1b[P"},
    // Shift with F1 to F10 gives the console's F11 to F20.
    {SDLK_F1,        needs::shift,  "\x1b[23~"},
    {SDLK_F2,        needs::shift,  "\x1b[24~"},
    {SDLK_F3,        needs::shift,  "\x1b[25~"},
    {SDLK_F4,        needs::shift,  "\x1b[26~"},
    {SDLK_F5,        needs::shift,  "\x1b[28~"},
    {SDLK_F6,        needs::shift,  "\x1b[29~"},
    {SDLK_F7,        needs::shift,  "\x1b[31~"},
    {SDLK_F8,        needs::shift,  "\x1b[32~"},
    {SDLK_F9,        needs::shift,  "\x1b[33~"},
    {SDLK_F10,       needs::shift,  "\x1b[34~"},
    {SDLK_F1,        needs::any,    "\x1b[[A"},
    {SDLK_F2,        needs::any,    "\x1b[[B"},
    {SDLK_F3,        needs::any,    "\x1b[[C"},
    {SDLK_F4,        needs::any,    "\x1b[[D"},
    {SDLK_F5,        needs::any,    "\x1b[[E"},
    {SDLK_F6,        needs::any,    "\x1b[17~"},
    {SDLK_F7,        needs::any,    "\x1b[18~"},
    {SDLK_F8,        needs::any,    "\x1b[19~"},
    {SDLK_F9,        needs::any,    "\x1b[20~"},
    {SDLK_F10,       needs::any,    "\x1b[21~"},
    {SDLK_F12,       needs::any,    "\x1b[24~"},
    // The keypad with Num Lock off is the cursor block; with it on, its digits come as text.
    {SDLK_KP_8,      needs::numoff, "\x1b[A"},
    {SDLK_KP_2,      needs::numoff, "\x1b[B"},
    {SDLK_KP_6,      needs::numoff, "\x1b[C"},
    {SDLK_KP_4,      needs::numoff, "\x1b[D"},
    {SDLK_KP_5,      needs::numoff, "\x1b[G"},
    {SDLK_KP_7,      needs::numoff, "\x1b[1~"},
    {SDLK_KP_0,      needs::numoff, "\x1b[2~"},
    {SDLK_KP_PERIOD, needs::numoff, "\x1b[3~"},
    {SDLK_KP_1,      needs::numoff, "\x1b[4~"},
    {SDLK_KP_9,      needs::numoff, "\x1b[5~"},
    {SDLK_KP_3,      needs::numoff, "\x1b[6~"},
};

// Right Alt is AltGr on many layouts and types characters, so only left Alt is the console's
// meta key.
bool alt(std::uint16_t mod) { return mod & KMOD_LALT; }
bool ctrl(std::uint16_t mod) { return mod & KMOD_CTRL; }

bool holds(needs n, std::uint16_t mod) {
    switch (n) {
    case needs::shift: return mod & KMOD_SHIFT;
    case needs::numoff: return !(mod & KMOD_NUM);
    case needs::any: break;
    }
    return true;
}

const keyrow* lookup(SDL_Keycode sym, std::uint16_t mod) {
    for (const keyrow& r : keytable)
        if (r.sym == sym && holds(r.need, mod)) return &r;
    return nullptr;
}

bool letter(SDL_Keycode sym) { return sym >= 'a' && sym <= 'z'; }

}  // namespace

std::string keybytes(SDL_Keycode sym, std::uint16_t mod) {
    if (const keyrow* r = lookup(sym, mod)) return r->bytes;
    std::string meta = alt(mod) ? "\x1b" : "";
    if (ctrl(mod) && letter(sym)) return meta + static_cast<char>(sym - 'a' + 1);
    if (alt(mod) && sym >= ' ' && sym < 127) {
        bool upper = letter(sym) && (!(mod & KMOD_SHIFT) != !(mod & KMOD_CAPS));
        return meta + static_cast<char>(upper ? sym - 'a' + 'A' : sym);
    }
    return "";
}

std::string textbytes(const char* utf8, std::uint16_t mod) {
    if (ctrl(mod) || alt(mod)) return "";
    return utf8;
}

std::uint8_t shiftbits(std::uint16_t mod) {
    struct bit {
        std::uint16_t mod;
        std::uint8_t value;
    };
    // The console's shift state: 0 Shift, 1 AltGr, 2 Control, 3 Alt, then the sides of Shift and
    // Control.
    static constexpr bit bits[] = {
        {KMOD_SHIFT, 0x01}, {KMOD_RALT, 0x02},   {KMOD_CTRL, 0x04},   {KMOD_LALT, 0x08},
        {KMOD_LSHIFT, 0x10}, {KMOD_RSHIFT, 0x20}, {KMOD_LCTRL, 0x40}, {KMOD_RCTRL, 0x80},
    };
    std::uint8_t s = 0;
    for (const bit& b : bits)
        if (mod & b.mod) s |= b.value;
    return s;
}

std::uint8_t ledbits(std::uint16_t mod) {
    return static_cast<std::uint8_t>(((mod & KMOD_SCROLL) ? 1 : 0) | ((mod & KMOD_NUM) ? 2 : 0) |
                                     ((mod & KMOD_CAPS) ? 4 : 0));
}

}  // namespace nat
