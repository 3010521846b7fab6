// SPDX-License-Identifier: GPL-2.0-or-later
// The window host: the core in a window of its own (SDL2).
//
// SDL key events to PC key codes, with the terminal front end's key table:
// keys without a character come from key presses, characters from text input
// (so the keyboard layout decides them), and each key arrives once.
#pragma once

#include <SDL_keycode.h>

#include <cstdint>

#include "platform/pc_core/key_event.hpp"

namespace platform::window {

enum class KeyAction : std::uint8_t {
    None,              // nothing for the game (or its character comes as text)
    Key,               // `event` is a code, an extended key, a hold or Ctrl+C
    ToggleFullScreen,  // Alt+Enter, F11
};

struct KeyMeaning {
    KeyAction action = KeyAction::None;
    KeyEvent event{};
};

// What a key press means. `repeat` is an auto-repeated press.
KeyMeaning MeaningOfKey(SDL_Keycode key, std::uint16_t mod, bool repeat);

// Whether text typed while these modifiers were held is taken (Alt+key and
// Ctrl+key are dropped, as in the terminal).
bool TakesTextWith(std::uint16_t mod);

// The PC code of a typed character, or -1: printable ASCII, and the letters
// and signs of the PC set's upper half.
int TypedCode(char32_t ch);

// Calls emit(code) for each character of UTF-8 text that has a PC code.
template <class Emit>
void ForEachTypedCode(const char* text, Emit emit) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        char32_t ch = *p;
        int extra = 0;
        if (ch >= 0xF0) ch &= 0x07, extra = 3;
        else if (ch >= 0xE0) ch &= 0x0F, extra = 2;
        else if (ch >= 0xC0) ch &= 0x1F, extra = 1;
        else if (ch >= 0x80) ch = 0xFFFD;  // a stray continuation byte
        ++p;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra, ++p) ch = (ch << 6) | (*p & 0x3Fu);
        if (extra > 0) continue;  // cut short
        if (const int code = TypedCode(ch); code >= 0) emit(static_cast<std::uint8_t>(code));
    }
}

}  // namespace platform::window
