// SPDX-License-Identifier: GPL-2.0-or-later
// The audio: the speaker on the computer's sound output.
//
// Tone changes from the game thread to the audio thread: a fixed ring with
// one writer and one reader, neither of which ever waits for the other.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace platform::audio {

// A change packed in one word: a set top bit, microseconds in bits 16 to 62,
// hertz (0 = off) in the low 16 bits. Zero means "no change".
inline constexpr std::uint64_t PackChange(std::uint64_t micros, std::uint16_t hz) {
    return (std::uint64_t{1} << 63) | ((micros & ((std::uint64_t{1} << 47) - 1)) << 16) | hz;
}
inline constexpr std::uint64_t ChangeMicros(std::uint64_t change) {
    return (change >> 16) & ((std::uint64_t{1} << 47) - 1);
}
inline constexpr std::uint16_t ChangeHz(std::uint64_t change) {
    return static_cast<std::uint16_t>(change & 0xFFFF);
}

class EventRing {
public:
    static constexpr std::size_t Capacity = 256;

    // Writer side. When the ring is full the change waits in a single spare
    // slot, where a newer change replaces it: the in-between tones are lost
    // but the speaker always ends in the state the game last asked for.
    void Push(std::uint64_t change) {
        if (spare_.load(std::memory_order_acquire) == 0) {
            const std::size_t tail = tail_.load(std::memory_order_relaxed);
            if (tail - head_.load(std::memory_order_acquire) < Capacity) {
                slots_[tail % Capacity] = change;
                tail_.store(tail + 1, std::memory_order_release);
                return;
            }
        }
        if (spare_.exchange(change, std::memory_order_acq_rel) != 0)
            dropped_.fetch_add(1, std::memory_order_relaxed);
    }
    std::uint64_t Dropped() const { return dropped_.load(std::memory_order_relaxed); }

    // Reader side: the oldest change, 0 when none.
    std::uint64_t Front() const {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) return 0;
        return slots_[head % Capacity];
    }
    void PopFront() { head_.store(head_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }
    std::uint64_t TakeSpare() { return spare_.exchange(0, std::memory_order_acq_rel); }

private:
    std::array<std::uint64_t, Capacity> slots_{};
    alignas(64) std::atomic<std::size_t> head_{0};
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::atomic<std::uint64_t> spare_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace platform::audio
