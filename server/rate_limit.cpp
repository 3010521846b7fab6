// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/rate_limit.hpp"

#include <algorithm>
#include <cmath>

namespace server {

namespace {
// Beyond this many addresses, full buckets are forgotten.
constexpr std::size_t MostAddresses = 100'000;
}

// At 60 a minute the bucket holds 15 tokens; at 10 a minute, 2.5 is raised to 5.
RateLimit::RateLimit(int perMinute)
    : perMs_(perMinute / 60000.0), capacity_(perMinute <= 0 ? 0 : std::max(5.0, perMinute / 4.0)) {}

int RateLimit::Take(const std::string& address, std::int64_t nowMs) {
    if (capacity_ == 0) return 0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() >= MostAddresses) {
        // A full bucket equals a new one, so forgetting it changes no answer.
        std::erase_if(buckets_, [&](const auto& item) {
            return item.second.Tokens + static_cast<double>(nowMs - item.second.AtMs) * perMs_ >= capacity_;
        });
    }
    auto [it, fresh] = buckets_.try_emplace(address, Bucket{capacity_, nowMs});
    Bucket& b = it->second;
    // A clock that steps back adds nothing.
    b.Tokens = std::min(capacity_, b.Tokens + static_cast<double>(std::max<std::int64_t>(0, nowMs - b.AtMs)) * perMs_);
    b.AtMs = nowMs;
    if (b.Tokens >= 1) {
        b.Tokens -= 1;
        return 0;
    }
    // A refusal costs no token. At 6 a minute an empty bucket needs 10 seconds.
    return std::max(1, static_cast<int>(std::ceil((1 - b.Tokens) / perMs_ / 1000)));
}

}  // namespace server
