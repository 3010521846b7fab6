// SPDX-License-Identifier: GPL-2.0-or-later
// The clocks the front ends read: the monotonic one for waits, the real-time
// one for the PC's time of day in the local time zone.
#pragma once

#include <cstdint>
#include <ctime>

#include "platform/machine.hpp"

namespace platform {

inline std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000 + ts.tv_nsec;
}

inline std::int64_t RealtimeNs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return ts.tv_sec * 1'000'000'000 + ts.tv_nsec;
}

class LocalClock {
public:
    // `realtimeNs`: CLOCK_REALTIME in nanoseconds.
    TimeOfDay At(std::int64_t realtimeNs) {
        // The date part changes once a second; the library call is kept to that.
        const time_t seconds = static_cast<time_t>(realtimeNs / NsPerSecond);
        if (seconds != second_) {
            tm local{};
            localtime_r(&seconds, &local);
            second_ = seconds;
            time_ = {static_cast<std::uint16_t>(local.tm_hour), static_cast<std::uint16_t>(local.tm_min),
                     static_cast<std::uint16_t>(local.tm_sec), 0};
        }
        TimeOfDay t = time_;
        t.Hundredths = static_cast<std::uint16_t>(realtimeNs % NsPerSecond / NsPerHundredth);
        return t;
    }

private:
    static constexpr std::int64_t NsPerSecond = 1'000'000'000;
    static constexpr std::int64_t NsPerHundredth = 10'000'000;
    time_t second_ = -1;
    TimeOfDay time_{};
};

}  // namespace platform
