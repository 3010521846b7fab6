// SPDX-License-Identifier: GPL-2.0-or-later
// The core: the PC's behaviour written once for every host, behind a few host
// calls.
//
// The clocks the native hosts read: the monotonic one for every deadline,
// the real-time one only for the PC's time of day in the local time zone.
#pragma once

#include <cstdint>
#include <ctime>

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
    // Nanoseconds since local midnight at `realtimeNs` (CLOCK_REALTIME).
    std::int64_t DayNs(std::int64_t realtimeNs) {
        // The date part changes once a second; the library call is kept to that.
        const time_t seconds = static_cast<time_t>(realtimeNs / NsPerSecond);
        if (seconds != second_) {
            tm local{};
            localtime_r(&seconds, &local);
            second_ = seconds;
            secondOfDay_ = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
        }
        return secondOfDay_ * NsPerSecond + realtimeNs % NsPerSecond;
    }

private:
    static constexpr std::int64_t NsPerSecond = 1'000'000'000;
    time_t second_ = -1;
    std::int64_t secondOfDay_ = 0;
};

}  // namespace platform
