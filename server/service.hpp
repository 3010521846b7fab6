// SPDX-License-Identifier: GPL-2.0-or-later
// The list server's API without the HTTP around it: each call takes what a
// request carried and gives the status and JSON to answer, so the whole
// error table can be tried without a socket.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/rate_limit.hpp"
#include "server/replay_pool.hpp"
#include "server/store.hpp"

namespace server {

struct Reply {
    int Status = 200;
    std::string Body;
    std::string ContentType = "application/json; charset=utf-8";
    int RetryAfter = 0;      // seconds, for 429 and 503
    double ReplayCpuMs = -1;  // a submission's replay, for Server-Timing
};

struct ServiceOptions {
    int Workers = 1;
    std::size_t Queue = 8;
    int RatePerMinute = 60;  // tickets and submissions per address; 0: no limit
    // Milliseconds since 1970 (tests set their own clock).
    std::function<std::int64_t()> NowMs;
};

// A room's name: 1 to 32 of a-z, 0-9 and '-'.
bool IsRoomName(std::string_view room);
// "2027-01-03" for a moment in ms since 1970, in UTC.
std::string DateOf(std::int64_t ms);

class Service {
public:
    Service(Store& store, ServiceOptions options);

    Reply Health();
    Reply Ready();
    Reply NewTicket(const std::string& address);
    // `ticket`: the X-Tumbarok-Ticket header, when sent; `name` the
    // X-Tumbarok-Name header, for a game that asked for no name (one that
    // did keeps the name typed); `contentType` "" when none was sent.
    Reply Submit(const std::string& address, const std::string& room, const std::optional<std::string>& ticket,
                 std::string_view contentType, std::string_view body,
                 const std::optional<std::string>& name = std::nullopt);
    Reply Lists(const std::string& room);
    Reply Result(const std::string& id);
    Reply Recording(const std::string& id);

    static Reply Error(int status, std::string_view code, std::string_view message);

private:
    std::string BuildLists(const std::string& room);
    std::int64_t Now() const;

    Store& store_;
    ServiceOptions options_;
    RateLimit rate_;
    ReplayPool pool_;

    // List reads, by room, as the JSON they answer with. A local change drops
    // its room; another process's change is seen by the store's change mark,
    // read at most every MarkLifeMs.
    std::mutex cacheMutex_;
    std::unordered_map<std::string, std::string> cache_;
    std::uint64_t generation_ = 0;
    ChangeMark mark_;
    std::int64_t markReadMs_ = -1'000'000;
};

inline constexpr std::int64_t MarkLifeMs = 250;

}  // namespace server
