// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/headless/headless_machine.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

// Virtual time is the counter nowNs_, which moves only in PassNs. HostWait takes the earlier of
// the core's deadline and the front of keys_, moves the clock there in one step, then hands the
// keys now due to the ring. This relies on KeyAt keeping keys_ sorted by time, so that the front
// is the next to arrive.
HeadlessMachine::HeadlessMachine() { StartClock(); }

void HeadlessMachine::KeyAt(double atMs, const KeyEvent& key) {
    const auto atNs = static_cast<std::int64_t>(std::llround(atMs * pc_core::NsPerMs));
    // After every key of the same moment or before.
    const auto later = std::upper_bound(keys_.begin(), keys_.end(), atNs,
                                        [](std::int64_t at, const TimedKey& k) { return at < k.AtNs; });
    keys_.insert(later, {atNs, key});
}

void HeadlessMachine::ClearKeys() {
    keys_.clear();
    while (Keys().HasKey()) Keys().Take();
}

std::size_t HeadlessMachine::KeysLeft() const {
    const auto keys = static_cast<std::size_t>(
        std::count_if(keys_.begin(), keys_.end(), [](const TimedKey& k) { return k.Key.kind != KeyEvent::Hold; }));
    return keys + KeysWaiting();
}

void HeadlessMachine::PassNs(std::int64_t ns) {
    nowNs_ += ns;
    // The clock has already moved when this throws. Landing exactly on the limit still passes.
    if (nowNs_ > limitNs_) throw ScriptEnded("the virtual clock ran past its limit");
}

void HeadlessMachine::HostWait(std::int64_t deadlineNs, bool /*wakeOnKey*/) {
    // Any key wakes the wait, as a real host's input does.
    std::int64_t end = deadlineNs < 0 ? -1 : std::max(deadlineNs, nowNs_);
    // A key whose time has already passed is lifted to nowNs_, so the step given to PassNs is
    // never negative.
    if (!keys_.empty() && (end < 0 || keys_.front().AtNs < end)) end = std::max(keys_.front().AtNs, nowNs_);
    if (end < 0) throw ScriptEnded("the program waits for a key and none is left to come");
    if (end > nowNs_) {
        ++sleeps_;
        // Several changes between two sleeps count as one frame, and a sleep without any change
        // adds none.
        if (Screen().Generation() != shownGeneration_ || soundChanges_ != soundChangesShown_) {
            shownGeneration_ = Screen().Generation();
            soundChangesShown_ = soundChanges_;
            ++frames_;
        }
        PassNs(end - nowNs_);
    }
    // Keys beyond what the ring holds wait for a later look.
    while (!keys_.empty() && keys_.front().AtNs <= nowNs_ && KeysWaiting() < pc_core::KeyRing::Capacity) {
        PutKey(keys_.front().Key);
        keys_.pop_front();
    }
}

}  // namespace platform
