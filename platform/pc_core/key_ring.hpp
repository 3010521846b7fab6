// SPDX-License-Identifier: GPL-2.0-or-later
// The core: the PC's behaviour written once for every host, behind a few host
// calls.
//
// The PC's type-ahead buffer and its hold: the keys every host hands in,
// waiting to be read one code at a time. Pure and allocation-free.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/pc_core/key_event.hpp"

namespace platform::pc_core {

class KeyRing {
public:
    static constexpr std::size_t Capacity = 256;  // keys; an extended key is one

    // A key from the host. The hold key holds the machine (a second one is
    // the key that ends it); any key while held ends the hold and is
    // swallowed. A key that finds the ring full takes the place of the
    // newest one, so the last key of a burst is kept. Suspend and interrupt
    // are the host's business and ignored here.
    void Put(const KeyEvent& key);

    bool Held() const { return held_; }
    bool HasKey() const { return count_ > 0 || pendingScan_ != 0; }
    // Keys in the ring (an extended key is one; its second code once taken is not).
    std::size_t KeysWaiting() const { return count_; }
    // Counts of keys put in and taken out, to tell that one came or went.
    std::uint64_t Arrivals() const { return arrivals_; }
    std::uint64_t Taken() const { return taken_; }
    // The next code (0 then the scan code for an extended key); 0 when empty.
    std::uint8_t Take();

private:
    std::array<KeyEvent, Capacity> ring_{};
    std::size_t head_ = 0;
    std::size_t count_ = 0;
    std::uint8_t pendingScan_ = 0;
    bool held_ = false;
    std::uint64_t arrivals_ = 0;
    std::uint64_t taken_ = 0;
};

}  // namespace platform::pc_core
