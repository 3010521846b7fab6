// SPDX-License-Identifier: GPL-2.0-or-later
// Where the list server keeps tickets and results: a thin interface with one
// back end per database, each with its own numbered migrations.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace server {

// The store cannot answer (gone, full, locked too long): the request gets a
// 503 and may be tried again.
struct StoreUnavailable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct NewResult {
    std::string Room;
    std::uint16_t Variant = 1;
    std::int16_t Level = 1;
    std::int16_t Score = 0;
    std::string Name;  // UTF-8
    std::string Date;  // YYYY-MM-DD
    std::vector<std::uint8_t> Recording;
};

struct StoredResult {
    std::int64_t Id = 0;
    std::string Room;
    std::uint16_t Variant = 1;
    std::int16_t Level = 1;
    std::int16_t Score = 0;
    std::string Name;
    std::string Date;
    bool Ticketed = false;
};

// A submission's ticket, by its hash (the ticket itself is never stored).
struct TicketUse {
    std::string Hash;
    std::int64_t NowMs = 0;
    // Issued at or before this moment (the recorded play less the tolerance).
    std::int64_t IssuedBy = 0;
    // Issued after this moment, or the ticket has lapsed.
    std::int64_t IssuedAfter = 0;
};

enum class Stored { Yes, TicketUnknown, TicketUsed, TicketTooYoung };

// Changes the list reads must see: a new result raises the first, a removal
// the second.
struct ChangeMark {
    std::int64_t MaxId = 0;
    std::int64_t Removals = 0;
    bool operator==(const ChangeMark&) const = default;
};

class Store {
public:
    virtual ~Store() = default;
    // Brings the schema to this build's version.
    virtual void Migrate() = 0;
    virtual int SchemaVersion() = 0;
    // True when the store answers now.
    virtual bool Ready() = 0;
    virtual void AddTicket(const std::string& hash, std::int64_t issuedMs) = 0;
    // Takes the ticket (when given) and stores the result in one
    // transaction: of two submissions of one ticket exactly one is stored.
    virtual Stored AddResult(const NewResult& result, const std::optional<TicketUse>& ticket, std::int64_t& id) = 0;
    // The room's results of a variant that can stand in its list: the best
    // `limit` by score, earlier first among equals; scores above 0 only.
    virtual std::vector<StoredResult> Best(const std::string& room, std::uint16_t variant, int limit) = 0;
    virtual std::optional<StoredResult> Result(std::int64_t id) = 0;
    virtual std::optional<std::vector<std::uint8_t>> Recording(std::int64_t id) = 0;
    virtual bool Remove(std::int64_t id) = 0;
    virtual ChangeMark Mark() = 0;
};

// SQLite in `folder` (created), one file, WAL.
std::unique_ptr<Store> OpenSqliteStore(const std::string& folder);
// PostgreSQL at a postgresql:// address; `connections` at most at once.
std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections);

}  // namespace server
