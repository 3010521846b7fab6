// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/key_reader.hpp"

namespace platform {

// Limits how much terminal input is read to what the key ring can take. Budget gives the number of
// bytes, then Feed decodes them one by one and Collect empties the decoder into the ring after
// each. Budget alone updates takenSeen_ and fullSinceMs_, so MsUntilDrain is meaningful only after
// it.
std::size_t KeyReader::Budget(std::int64_t nowMs) {
    if (ring_.Taken() != takenSeen_) {
        takenSeen_ = ring_.Taken();
        fullSinceMs_ = -1;
    }
    const std::size_t count = ring_.KeysWaiting();
    const std::size_t reserve = 2;  // the Esc keys a quiet input can still bring
    if (count + reserve + KeysPerByte <= Capacity) {
        // Assumes the worst case for every byte: with 10 free places, (10 - 2) / 3 allows 2 bytes.
        const std::size_t room = (Capacity - count - reserve) / KeysPerByte;
        return room < ReadMax ? room : ReadMax;
    }
    if (ring_.Held()) return 1;  // the key that ends the hold must get in
    if (fullSinceMs_ < 0) fullSinceMs_ = nowMs;
    return nowMs - fullSinceMs_ >= DrainAfterMs ? ReadMax : 0;
}

std::int64_t KeyReader::MsUntilDrain(std::int64_t nowMs) const {
    // A key taken since the last Budget call makes the old start time stale.
    if (fullSinceMs_ < 0 || ring_.Taken() != takenSeen_) return -1;
    const std::int64_t left = fullSinceMs_ + DrainAfterMs - nowMs;
    return left > 0 ? left : 0;
}

KeyEvent::Kind KeyReader::Collect() {
    KeyEvent::Kind control = KeyEvent::Code;
    KeyEvent event;
    while (decoder_.Next(event)) {
        if (event.kind == KeyEvent::Interrupt || event.kind == KeyEvent::Suspend) {
            if (control == KeyEvent::Code) control = event.kind;
        } else {
            ring_.Put(event);
        }
    }
    return control;
}

std::size_t KeyReader::Feed(const std::uint8_t* bytes, std::size_t count, KeyEvent::Kind& control) {
    control = KeyEvent::Code;
    for (std::size_t i = 0; i < count; ++i) {
        decoder_.Feed(bytes[i]);
        control = Collect();
        // The bytes after this one are left to the caller, which learns from the return value
        // where to resume.
        if (control != KeyEvent::Code) return i + 1;
    }
    return count;
}

void KeyReader::QuietFor(int ms) {
    decoder_.QuietFor(ms);
    Collect();  // only Esc keys come of a quiet input
}

}  // namespace platform
