// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/key_reader.hpp"

namespace platform {

std::size_t KeyReader::Budget(std::int64_t nowMs) {
    const std::size_t reserve = 2;  // the Esc keys a quiet input can still bring
    if (count_ + reserve + KeysPerByte <= Capacity) {
        const std::size_t room = (Capacity - count_ - reserve) / KeysPerByte;
        return room < ReadMax ? room : ReadMax;
    }
    if (held_) return 1;  // the key that ends the hold must get in
    if (fullSinceMs_ < 0) fullSinceMs_ = nowMs;
    return nowMs - fullSinceMs_ >= DrainAfterMs ? ReadMax : 0;
}

std::int64_t KeyReader::MsUntilDrain(std::int64_t nowMs) const {
    if (fullSinceMs_ < 0) return -1;
    const std::int64_t left = fullSinceMs_ + DrainAfterMs - nowMs;
    return left > 0 ? left : 0;
}

void KeyReader::Push(const KeyEvent& key) {
    if (held_) {
        held_ = false;  // the key that ends a hold is swallowed
        return;
    }
    ++arrivals_;
    if (count_ == Capacity) {
        ring_[(head_ + count_ - 1) % Capacity] = key;
        return;
    }
    ring_[(head_ + count_) % Capacity] = key;
    ++count_;
}

KeyEvent::Kind KeyReader::Collect() {
    KeyEvent::Kind control = KeyEvent::Code;
    KeyEvent event;
    while (decoder_.Next(event)) {
        switch (event.kind) {
        case KeyEvent::Interrupt:
        case KeyEvent::Suspend:
            if (control == KeyEvent::Code) control = event.kind;
            break;
        case KeyEvent::Hold:
            held_ = !held_;  // a second Pause is the key that ends the hold
            break;
        case KeyEvent::Code:
        case KeyEvent::Extended: Push(event); break;
        }
    }
    return control;
}

std::size_t KeyReader::Feed(const std::uint8_t* bytes, std::size_t count, KeyEvent::Kind& control) {
    control = KeyEvent::Code;
    for (std::size_t i = 0; i < count; ++i) {
        decoder_.Feed(bytes[i]);
        // Emptying the decoder after each byte keeps its 64-event queue from filling up, and lets
        // the loop stop at the very byte that brought the control event.
        control = Collect();
        if (control != KeyEvent::Code) return i + 1;
    }
    return count;
}

void KeyReader::QuietFor(int ms) {
    decoder_.QuietFor(ms);
    Collect();  // only Esc keys come of a quiet input
}

std::uint8_t KeyReader::Take() {
    if (pendingScan_ != 0) {
        const std::uint8_t scan = pendingScan_;
        pendingScan_ = 0;
        return scan;
    }
    if (count_ == 0) return 0;
    const KeyEvent key = ring_[head_];
    head_ = (head_ + 1) % Capacity;
    --count_;
    fullSinceMs_ = -1;
    if (key.kind == KeyEvent::Extended) {
        pendingScan_ = key.code;
        return 0;
    }
    return key.code;
}

}  // namespace platform
