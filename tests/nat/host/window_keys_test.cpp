// The window's keys as the bytes the Linux console sends, and its modifiers as the console's
// shift state.
#include <gtest/gtest.h>

#if __has_include(<SDL.h>)
#include "nat/host/window/conout.h"
#include "nat/host/window/keys.h"

#include <string>

namespace {

// Feeds SDL key symbols, text and modifier masks to the window's translation functions and
// compares the results with the bytes and bit masks the Linux console would give. SDL can report
// one key press twice, as a key event and as text, so keybytes and textbytes have to divide the
// work: Alt+U is ESC u from keybytes and nothing from textbytes, while AltGr is the reverse.
// Output towards the console is tested too, by running strings byte by byte through an escfilter.
// The tests share no state beyond constant tables.
struct keycase {
    SDL_Keycode sym;
    std::uint16_t mod;
    // Ends at the first NUL, so a key that sends a zero byte cannot be listed here. Sequences need
    // not be unique: F12 and Shift+F2 both send ESC [ 24 ~.
    const char* bytes;
    const char* what;
};

// Every special key with the bytes the console's default keymap gives it.
const keycase keycases[] = {
    {SDLK_RETURN, 0, "\r", "Enter"},
    {SDLK_KP_ENTER, KMOD_NUM, "\r", "keypad Enter"},
    {SDLK_BACKSPACE, 0, "\x7f", "Backspace"},
    {SDLK_TAB, 0, "\t", "Tab"},
    {SDLK_ESCAPE, 0, "\x1b", "Escape"},
    {SDLK_UP, 0, "\x1b[A", "up"},
    {SDLK_DOWN, 0, "\x1b[B", "down"},
    {SDLK_RIGHT, 0, "\x1b[C", "right"},
    {SDLK_LEFT, 0, "\x1b[D", "left"},
    {SDLK_HOME, 0, "\x1b[1~", "Home"},
    {SDLK_INSERT, 0, "\x1b[2~", "Insert"},
    {SDLK_DELETE, 0, "\x1b[3~", "Delete"},
    {SDLK_END, 0, "\x1b[4~", "End"},
    {SDLK_PAGEUP, 0, "\x1b[5~", "Page Up"},
    {SDLK_PAGEDOWN, 0, "\x1b[6~", "Page Down"},
    {SDLK_PAUSE, 0, "\x1b[P", "Pause"},
    {SDLK_F1, 0, "\x1b[[A", "F1"},
    {SDLK_F2, 0, "\x1b[[B", "F2"},
    {SDLK_F3, 0, "\x1b[[C", "F3"},
    {SDLK_F4, 0, "\x1b[[D", "F4"},
    {SDLK_F5, 0, "\x1b[[E", "F5"},
    {SDLK_F6, 0, "\x1b[17~", "F6"},
    {SDLK_F7, 0, "\x1b[18~", "F7"},
    {SDLK_F8, 0, "\x1b[19~", "F8"},
    {SDLK_F9, 0, "\x1b[20~", "F9"},
    {SDLK_F10, 0, "\x1b[21~", "F10"},
    {SDLK_F12, 0, "\x1b[24~", "F12"},
    {SDLK_F1, KMOD_LSHIFT, "\x1b[23~", "Shift+F1"},
    {SDLK_F2, KMOD_RSHIFT, "\x1b[24~", "Shift+F2"},
    {SDLK_F3, KMOD_LSHIFT, "\x1b[25~", "Shift+F3"},
    {SDLK_F4, KMOD_LSHIFT, "\x1b[26~", "Shift+F4"},
    {SDLK_F5, KMOD_LSHIFT, "\x1b[28~", "Shift+F5"},
    {SDLK_F6, KMOD_LSHIFT, "\x1b[29~", "Shift+F6"},
    {SDLK_F7, KMOD_LSHIFT, "\x1b[31~", "Shift+F7"},
    {SDLK_F8, KMOD_LSHIFT, "\x1b[32~", "Shift+F8"},
    {SDLK_F9, KMOD_LSHIFT, "\x1b[33~", "Shift+F9"},
    {SDLK_F10, KMOD_LSHIFT, "\x1b[34~", "Shift+F10"},
    {SDLK_KP_5, 0, "\x1b[G", "keypad 5, Num Lock off"},
    {SDLK_KP_8, 0, "\x1b[A", "keypad 8, Num Lock off"},
    {SDLK_KP_3, 0, "\x1b[6~", "keypad 3, Num Lock off"},
    {SDLK_KP_PERIOD, 0, "\x1b[3~", "keypad point, Num Lock off"},
    {SDLK_KP_5, KMOD_NUM, "", "keypad 5, Num Lock on: comes as text"},
    {SDLK_F11, 0, "", "F11 is the window's fullscreen"},
    {SDLK_u, 0, "", "a plain letter comes as text"},
    {SDLK_a, KMOD_LCTRL, "\x01", "Ctrl+A"},
    {SDLK_c, KMOD_RCTRL, "\x03", "Ctrl+C"},
    {SDLK_z, KMOD_LCTRL, "\x1a", "Ctrl+Z"},
    {SDLK_u, KMOD_LALT, "\x1bu", "Alt+U"},
    {SDLK_x, KMOD_LALT, "\x1bx", "Alt+X"},
    {SDLK_q, KMOD_LALT | KMOD_LSHIFT, "\x1bQ", "Alt+Shift+Q"},
    {SDLK_q, KMOD_LALT | KMOD_CAPS, "\x1bQ", "Alt+Q with Caps Lock"},
    {SDLK_5, KMOD_LALT, "\x1b" "5", "Alt+5"},
    {SDLK_c, KMOD_LALT | KMOD_LCTRL, "\x1b\x03", "Ctrl+Alt+C"},
    {SDLK_u, KMOD_RALT, "", "AltGr types, it is no meta key"},
    {SDLK_LSHIFT, KMOD_LSHIFT, "", "a modifier alone"},
};

TEST(WindowKeys, SendTheConsolesBytes) {
    // SDL's key symbol stays lower case whatever Shift or Caps Lock do, so keybytes has to work
    // out the Q of Alt+Shift+Q from the modifiers.
    for (const keycase& k : keycases) EXPECT_EQ(nat::keybytes(k.sym, k.mod), k.bytes) << k.what;
}

// The whole keypad: with Num Lock off each key is the console's cursor or editing key, with
// it on each comes as text.
TEST(WindowKeys, EveryKeypadKeyWithNumLockOffAndOn) {
    const std::pair<SDL_Keycode, const char*> pad[] = {
        {SDLK_KP_8, "\x1b[A"},  {SDLK_KP_2, "\x1b[B"},  {SDLK_KP_6, "\x1b[C"},  {SDLK_KP_4, "\x1b[D"},
        {SDLK_KP_5, "\x1b[G"},  {SDLK_KP_7, "\x1b[1~"}, {SDLK_KP_0, "\x1b[2~"}, {SDLK_KP_PERIOD, "\x1b[3~"},
        {SDLK_KP_1, "\x1b[4~"}, {SDLK_KP_9, "\x1b[5~"}, {SDLK_KP_3, "\x1b[6~"},
    };
    for (auto [sym, bytes] : pad) {
        EXPECT_EQ(nat::keybytes(sym, 0), bytes) << SDL_GetKeyName(sym);
        // With Num Lock on the digit arrives as a text event; bytes from the key press as well
        // would type it twice.
        EXPECT_EQ(nat::keybytes(sym, KMOD_NUM), "") << SDL_GetKeyName(sym);
    }
}

// The modifiers decide, not the text: left Alt and Ctrl suppress it because keybytes has already
// sent ESC u or 0x03 for that press.
TEST(WindowKeys, TextComesThroughUnlessCtrlOrAltHeldIt) {
    EXPECT_EQ(nat::textbytes("u", 0), "u");
    EXPECT_EQ(nat::textbytes("U", KMOD_LSHIFT), "U");
    EXPECT_EQ(nat::textbytes("\xc3\xa9", 0), "\xc3\xa9");  // UTF-8, as the console sends it
    EXPECT_EQ(nat::textbytes("@", KMOD_RALT), "@");          // AltGr
    EXPECT_EQ(nat::textbytes("u", KMOD_LALT), "");           // the key press sent ESC u
    EXPECT_EQ(nat::textbytes("c", KMOD_LCTRL), "");
}

TEST(WindowKeys, ModifiersAsTheConsolesShiftStateAndLocks) {
    EXPECT_EQ(nat::shiftbits(0), 0);
    // Either Shift sets the common bit 0x01, and its side adds another: 0x10 for left, 0x20 for
    // right.
    EXPECT_EQ(nat::shiftbits(KMOD_LSHIFT), 0x11);
    EXPECT_EQ(nat::shiftbits(KMOD_RSHIFT), 0x21);
    // Ctrl is 0x04 and Alt 0x08, with 0x40 added for the left Ctrl: 0x4C.
    EXPECT_EQ(nat::shiftbits(KMOD_LCTRL | KMOD_LALT), 0x4C);
    // Right Alt is AltGr, a bit of its own (0x02) and not Alt's 0x08; with Ctrl 0x04 and right
    // Ctrl 0x80 that makes 0x86.
    EXPECT_EQ(nat::shiftbits(KMOD_RCTRL | KMOD_RALT), 0x86);
    EXPECT_EQ(nat::ledbits(KMOD_SCROLL), 1);
    // Num Lock is 2 and Caps Lock 4.
    EXPECT_EQ(nat::ledbits(KMOD_NUM | KMOD_CAPS), 6);
}

std::string filtered(const std::string& in) {
    // One filter serves the whole string, since it must remember between bytes that it is inside a
    // sequence; a new one for each call keeps an unfinished sequence from swallowing the next
    // case's text.
    nat::escfilter f;
    std::string out;
    for (char c : in)
        if (f.pass(static_cast<std::uint8_t>(c))) out += c;
    return out;
}

TEST(WindowConsoleOutput, EscapeSequencesAreDroppedAndTextKept) {
    struct {
        // The literal "a\x1b" "cb" is split because c and b are hex digits and would otherwise be
        // read as part of the escape.
        const char* in;
        const char* out;
    } cases[] = {
        {"\x1b[9;0]", ""},                            // blanking off at start
        {"\x1b[9;30]\r\n", "\r\n"},                   // and back on at the end
        {"\x1b[?25l\x1b[?25h", ""},                   // cursor visibility
        {"\x1b[2J\x1b[1;1Hnext", "next"},             // clear and home
        {"\a\r\nRUN-TIME ERROR 15: VIDEO MODE\r\n", "\a\r\nRUN-TIME ERROR 15: VIDEO MODE\r\n"},
        {"a\x1b" "cb", "ab"},                         // a two-byte sequence
        {" \r\n", " \r\n"},
    };
    for (auto& c : cases) EXPECT_EQ(filtered(c.in), c.out) << c.in;
}

}  // namespace

#else
TEST(WindowKeys, NeedsSdl) { GTEST_SKIP() << "SDL2 is not installed"; }
#endif
