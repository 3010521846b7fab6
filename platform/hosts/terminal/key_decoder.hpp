// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host: the core on a real terminal.
//
// Terminal input bytes to PC key codes.
//
// Pure and allocation-free: feed it the bytes read from the terminal, tell it
// how long the input has been quiet, and take the events out. Escape sequences
// the PC has no key for (modified cursor keys, terminal replies, focus and
// paste markers, strings) and broken UTF-8 are dropped whole, so they can never
// reach the program as an Esc followed by letters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc_core/key_event.hpp"

namespace platform {

class KeyDecoder {
public:
    // A lone Esc is a key once the input has been quiet this long.
    static constexpr int EscapeDelayMs = 25;
    // An unfinished sequence is given up (dropped) after this much quiet.
    static constexpr int SequenceTimeoutMs = 100;

    void Feed(std::uint8_t byte);
    // The input has now been quiet for `ms` since the last byte fed.
    void QuietFor(int ms);
    // How much quiet (since the last byte) the decoder still waits for before
    // it acts on its own; -1 when it holds nothing unfinished.
    int QuietNeededMs() const;

    bool Next(KeyEvent& event);

private:
    enum class State : std::uint8_t {
        Ground,
        Escape,        // after ESC
        EscapeEscape,  // after ESC ESC
        Csi,           // ESC [ ...
        LinuxFKey,     // ESC [ [
        Ss3,           // ESC O ...
        String,        // OSC, DCS, APC, PM, SOS: up to BEL or ESC backslash
        StringEscape,  // ESC inside a string
        Utf8,          // inside a multi-byte character
    };

    void Ground(std::uint8_t byte);
    void AfterEscape(std::uint8_t byte, bool modified);
    void SequenceByte(std::uint8_t byte);
    void FinishCsi(std::uint8_t final);
    void FinishSs3(std::uint8_t final);
    void Utf8Byte(std::uint8_t byte);
    void StartUtf8(std::uint8_t lead);
    void Reset();
    void Emit(KeyEvent::Kind kind, std::uint8_t code);
    // The numeric parameters of the sequence so far; false when they are not
    // plain digits and semicolons, or too many.
    bool Params(int* out, int& count) const;
    // No parameters, or a key number with the "no modifier" value 1.
    bool Unmodified(int first) const;

    State state_ = State::Ground;
    bool modified_ = false;  // Alt (ESC ESC ...): the key is dropped
    bool broken_ = false;    // the sequence cannot be a key we know
    bool stringSequence_ = false;
    std::array<std::uint8_t, 24> params_{};
    std::size_t paramLength_ = 0;
    std::uint8_t intermediate_ = 0;

    char32_t utf8Value_ = 0;
    int utf8Remaining_ = 0;
    char32_t utf8Min_ = 0;
    bool utf8Dropped_ = false;  // the character belongs to an Alt+key

    std::array<KeyEvent, 64> events_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace platform
