// SPDX-License-Identifier: GPL-2.0-or-later
// tmbserve's command line, parsed without side effects.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace server {

struct ServeOptions {
    enum class Task { Serve, Remove, Help, Version, UsageError };
    Task Action = Task::Serve;
    std::string Problem;  // for UsageError
    std::string Host = "127.0.0.1";
    int Port = 8015;  // 0: any free port (it is logged)
    std::string Data = "tmbserve-data";
    std::string Database;  // postgresql://...; "" for SQLite in Data
    std::string Site = "build-web/site";
    int Workers = 0;  // 0: one per core
    int Queue = -1;   // -1: four per worker
    int Rate = 60;    // tickets and submissions per minute per address
    bool BehindProxy = false;  // a loopback peer names its client in X-Forwarded-For
    std::int64_t RemoveId = 0;
};

ServeOptions ParseServeOptions(std::span<const std::string_view> args);

extern const char* const ServeHelp;

}  // namespace server
