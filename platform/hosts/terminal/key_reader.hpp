// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal host: the core on a real terminal.
//
// The keys between the terminal and the PC's key ring: the decoder, and how
// much terminal input may be read.
//
// While the program reads keys none is dropped: input the ring could not
// take stays unread, in the kernel, until there is room. Only when the ring
// has stood full for DrainAfterMs without a key taken (the program is busy
// and not reading, as when a PC's type-ahead buffer filled up) is input read
// anyway, so that Ctrl+C, Ctrl+Z and the hold still act; a key that finds
// the ring full then takes the place of the newest one, so the last key of
// a burst is always kept. Pure and allocation-free, for tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pc_core/key_ring.hpp"
#include "platform/hosts/terminal/key_decoder.hpp"

namespace platform {

class KeyReader {
public:
    static constexpr std::size_t Capacity = pc_core::KeyRing::Capacity;
    static constexpr std::size_t ReadMax = 256;  // bytes in one read
    static constexpr std::int64_t DrainAfterMs = 250;
    // One byte makes at most this many keys (Esc Esc, then a control key).
    static constexpr std::size_t KeysPerByte = 3;

    // Decoded keys go into `ring`.
    explicit KeyReader(pc_core::KeyRing& ring) : ring_(ring) {}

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

private:
    // Moves what the decoder has into the ring; the kind of a Ctrl+C or Ctrl+Z.
    KeyEvent::Kind Collect();

    pc_core::KeyRing& ring_;
    KeyDecoder decoder_;
    std::uint64_t takenSeen_ = 0;
    std::int64_t fullSinceMs_ = -1;  // first seen without room, since the last key taken
};

}  // namespace platform
