// SPDX-License-Identifier: GPL-2.0-or-later
// How often one address may ask for work (tickets, submissions): a bucket of
// tokens per address that fills at a steady pace.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimit {
public:
    // `perMinute` 0: no limit. The bucket holds a quarter minute's worth
    // (at least 5), so a client may go in bursts.
    explicit RateLimit(int perMinute);
    // 0 when the address may go on now, else the seconds until it may.
    int Take(const std::string& address, std::int64_t nowMs);

private:
    struct Bucket {
        double Tokens;
        std::int64_t AtMs;
    };
    const double perMs_;
    const double capacity_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
