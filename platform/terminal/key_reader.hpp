// SPDX-License-Identifier: GPL-2.0-or-later
// The keys between the terminal and the program: the decoder, the ring of
// keys not taken yet, the hold, and how much terminal input may be read.
//
// While the program reads keys none is dropped: input the ring could not
// take stays unread, in the kernel, until there is room. Only when the ring
// has stood full for DrainAfterMs without a key taken (the program is busy
// and not reading, as when a PC's type-ahead buffer filled up) is input read
// anyway, so that Ctrl+C, Ctrl+Z and the hold still act; a key that finds
// the ring full then takes the place of the newest one, so the last key of
// a burst is always kept. Pure and allocation-free, for tests and fuzzing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/terminal/key_decoder.hpp"

namespace platform {

class KeyReader {
public:
    static constexpr std::size_t Capacity = 256;  // keys; an extended key is one
    static constexpr std::size_t ReadMax = 256;   // bytes in one read
    static constexpr std::int64_t DrainAfterMs = 250;
    // One byte makes at most this many keys (Esc Esc, then a control key).
    static constexpr std::size_t KeysPerByte = 3;

    // How many bytes may be read now; 0: leave the input where it is.
    std::size_t Budget(std::int64_t nowMs);
    // While the budget is 0: how long until input is read anyway (-1: never
    // without a key taken).
    std::int64_t MsUntilDrain(std::int64_t nowMs) const;

    // Feeds bytes read from the terminal. Stops after a byte that brought
    // Ctrl+C or Ctrl+Z, setting `control` to that event's kind (else Code),
    // and returns how many bytes were used.
    std::size_t Feed(const std::uint8_t* bytes, std::size_t count, KeyEvent::Kind& control);
    // The input has been quiet for `ms` since the last byte fed.
    void QuietFor(int ms);
    int QuietNeededMs() const { return decoder_.QuietNeededMs(); }

    // Pause or Ctrl+S came: nothing goes on until the next key, which is swallowed.
    bool Held() const { return held_; }
    bool HasKey() const { return count_ > 0 || pendingScan_ != 0; }
    // Keys in the ring (an extended key is one; its second code once taken is not).
    std::size_t KeysWaiting() const { return count_; }
    // Counts the keys put into the ring, to tell that one came.
    std::uint64_t Arrivals() const { return arrivals_; }
    // The next code (0 then the scan code for an extended key). Only when HasKey.
    std::uint8_t Take();

private:
    // Moves what the decoder has into the ring; the kind of a Ctrl+C or Ctrl+Z.
    KeyEvent::Kind Collect();
    void Push(const KeyEvent& key);

    KeyDecoder decoder_;
    std::array<KeyEvent, Capacity> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::uint8_t pendingScan_ = 0;
    bool held_ = false;
    std::uint64_t arrivals_ = 0;
    std::int64_t fullSinceMs_ = -1;  // first seen without room, since the last key taken
};

}  // namespace platform
