// Keys of the window turned into the bytes the Linux console sends for them, so the runtime's
// keyboard code reads a window exactly as it reads the console.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

namespace nat {

// What a key press sends by itself: special keys, Ctrl or Alt with a key. Empty when the key
// sends nothing or when its character comes as text input instead.
std::string keybytes(SDL_Keycode sym, std::uint16_t mod);

// What a text-input event sends: its characters, unless Ctrl or Alt is held (the key press
// has said all there is to say then).
std::string textbytes(const char* utf8, std::uint16_t mod);

// The console's shift-state byte and lock-key flags as the window's modifiers give them.
std::uint8_t shiftbits(std::uint16_t mod);
std::uint8_t ledbits(std::uint16_t mod);

}  // namespace nat
