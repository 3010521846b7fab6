// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/pc_core/key_ring.hpp"

namespace platform::pc_core {

// Queues the host's keys in a ring that Take empties one code at a time, an extended key needing
// two calls. The key that ends a hold is dropped before it is counted as an arrival.
void KeyRing::Put(const KeyEvent& key) {
    switch (key.kind) {
    case KeyEvent::Hold: held_ = !held_; return;
    case KeyEvent::Suspend:
    case KeyEvent::Interrupt: return;
    case KeyEvent::Code:
    case KeyEvent::Extended: break;
    }
    if (held_) {
        held_ = false;
        return;
    }
    ++arrivals_;
    if (count_ == Capacity) {
        // With head_ at 10 and 256 keys, slot (10 + 255) % 256 = 9 holds the newest.
        ring_[(head_ + count_ - 1) % Capacity] = key;
        return;
    }
    ring_[(head_ + count_) % Capacity] = key;
    ++count_;
}

std::uint8_t KeyRing::Take() {
    if (pendingScan_ != 0) {
        const std::uint8_t scan = pendingScan_;
        pendingScan_ = 0;
        return scan;
    }
    if (count_ == 0) return 0;
    const KeyEvent key = ring_[head_];
    head_ = (head_ + 1) % Capacity;
    --count_;
    ++taken_;
    if (key.kind == KeyEvent::Extended) {
        // Kept for the next call, which returns it before touching the ring.
        pendingScan_ = key.code;
        return 0;
    }
    return key.code;
}

}  // namespace platform::pc_core
