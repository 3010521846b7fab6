// SPDX-License-Identifier: GPL-2.0-or-later
// The store in PostgreSQL, shared by every tmbserve process that names the
// same database. A small pool of connections; one that breaks is dropped and
// made again at the next request, so the server outlives a database restart.
#include <pqxx/pqxx>

#include <condition_variable>
#include <mutex>
#include <vector>

#include "server/migrations.hpp"
#include "server/store.hpp"

namespace server {

namespace {

// Any key; it only has to be the same in every process.
constexpr long long MigrationLock = 0x746d6273;

// The order is fixed: ReadResult picks the columns by position, so the two must change together.
constexpr const char* ResultColumns = "id, room, variant, level, score, name, date, ticketed";

StoredResult ReadResult(const pqxx::row& row) {
    StoredResult r;
    r.Id = row[0].as<std::int64_t>();
    r.Room = row[1].as<std::string>();
    // The number is read as an int and then narrowed to the field's type; AddResult widens it to
    // int in the same way when storing.
    r.Variant = static_cast<std::uint16_t>(row[2].as<int>());
    r.Level = static_cast<std::int16_t>(row[3].as<int>());
    r.Score = static_cast<std::int16_t>(row[4].as<int>());
    r.Name = row[5].as<std::string>();
    r.Date = row[6].as<std::string>();
    r.Ticketed = row[7].as<bool>();
    return r;
}

class PostgresStore final : public Store {
    // Before its callers, which deduce its type.
    // Runs `work` on a pooled connection; a database error is the store being
    // unavailable, and a broken connection is not given back.
    template <class Work>
    auto Run(Work&& work) {
        // Take either hands over a connection or throws with its slot already released, so it
        // stands outside the try block.
        std::unique_ptr<pqxx::connection> c = Take();
        try {
            auto answer = work(*c);
            // By now `work` has returned and its transaction object is gone, so the connection
            // goes back to the pool with nothing open on it.
            Give(std::move(c));
            return answer;
        } catch (const pqxx::broken_connection& e) {
            Lost();
            DropIdle();  // the others went with the same server
            throw StoreUnavailable(std::string("PostgreSQL: ") + e.what());
        } catch (const pqxx::failure& e) {
            // A failed statement leaves the connection usable, and it returns to the pool. If it
            // has closed, only its slot is freed, so that a later Take can open another.
            if (c->is_open()) Give(std::move(c)); else Lost();
            throw StoreUnavailable(std::string("PostgreSQL: ") + e.what());
        }
    }

    // Prefers an idle connection, opens a new one while fewer than most_ exist, and otherwise
    // waits without a time limit until Give, Lost or DropIdle signals a change.
    std::unique_ptr<pqxx::connection> Take() {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty() || open_ < most_; });
        if (!idle_.empty()) {
            std::unique_ptr<pqxx::connection> c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        // The slot is claimed before the lock is released, so threads connecting at the same time
        // can't go beyond most_. Connecting happens without the lock and so doesn't hold up
        // threads that give connections back.
        ++open_;
        lock.unlock();
        try {
            return std::make_unique<pqxx::connection>(url_);
        } catch (const std::exception& e) {
            // Gives back the slot claimed above; otherwise each failed attempt would shrink the
            // pool for good, until Take waited for ever.
            Lost();
            throw StoreUnavailable(std::string("PostgreSQL: ") + e.what());
        }
    }

    void Give(std::unique_ptr<pqxx::connection> c) {
        {
            std::lock_guard lock(mutex_);
            idle_.push_back(std::move(c));
        }
        freed_.notify_one();
    }

    void DropIdle() {
        // Declared outside the locked block, so the connections are closed when the method ends
        // and not while the mutex is held.
        std::vector<std::unique_ptr<pqxx::connection>> gone;
        {
            std::lock_guard lock(mutex_);
            gone.swap(idle_);
            open_ -= static_cast<int>(gone.size());
        }
        // Several slots may have come free at once, so all waiting threads are woken, not just
        // one.
        freed_.notify_all();
    }

    // Frees the slot of a connection that is gone or was never made. The caller must not hold
    // mutex_.
    void Lost() {
        {
            std::lock_guard lock(mutex_);
            --open_;
        }
        freed_.notify_one();
    }


public:
    // No connection is made here; the first Run opens one. The limit is at least 1, since with 0
    // the first Take would never return.
    PostgresStore(std::string url, int connections) : url_(std::move(url)), most_(connections < 1 ? 1 : connections) {}

    void Migrate() override {
        Run([](pqxx::connection& c) {
            pqxx::work w(c);
            // Processes that start together take turns here. The lock lasts until the transaction
            // ends, so the next one reads the version that the first has committed.
            w.exec_params("SELECT pg_advisory_xact_lock($1)", MigrationLock);
            w.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
            int version = w.exec1("SELECT coalesce(max(version), 0) FROM schema_version")[0].as<int>();
            for (const Migration& step : PostgresMigrations()) {
                // The steps have to come in rising order, as one numbered below its predecessor
                // would be skipped. With version 2 stored and steps 1 to 4, steps 3 and 4 run and
                // 4 is recorded.
                if (step.Version <= version) continue;
                w.exec(step.Sql);
                version = step.Version;
            }
            // Leaves exactly one row in the table. Steps and version are committed together, so a
            // failing step leaves the schema and its number as they were.
            w.exec("DELETE FROM schema_version");
            w.exec_params("INSERT INTO schema_version (version) VALUES ($1)", version);
            w.commit();
            // Run keeps the answer in a variable, so `work` must return something; the value
            // itself is not used.
            return 0;
        });
    }

    int SchemaVersion() override {
        return Run([](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            return w.exec1("SELECT coalesce(max(version), 0) FROM schema_version")[0].as<int>();
        });
    }

    // Asks the database each time, so the answer follows its present state. An unreachable server
    // or a missing schema_version table both give false.
    bool Ready() override {
        try {
            return SchemaVersion() > 0;
        } catch (const StoreUnavailable&) {
            return false;
        }
    }

    void AddTicket(const std::string& hash, std::int64_t issuedMs) override {
        Run([&](pqxx::connection& c) {
            pqxx::work w(c);
            w.exec_params("INSERT INTO tickets (hash, issued_ms) VALUES ($1, $2)", hash, issuedMs);
            w.commit();
            return 0;
        });
    }

    Stored AddResult(const NewResult& result, const std::optional<TicketUse>& ticket, std::int64_t& id) override {
        return Run([&](pqxx::connection& c) {
            pqxx::work w(c);
            // Using up the ticket and storing the result share one transaction: if the insert
            // fails, the ticket is unused again.
            if (ticket) {
                // The row lock makes a second submission wait for the first
                // and then find the ticket used.
                const pqxx::result taken = w.exec_params(
                    "UPDATE tickets SET used_ms = $1 WHERE hash = $2 AND used_ms IS NULL"
                    " AND issued_ms <= $3 AND issued_ms > $4",
                    ticket->NowMs, ticket->Hash, ticket->IssuedBy, ticket->IssuedAfter);
                // The update doesn't say why it matched nothing, so the row is looked up. With
                // IssuedAfter 1000 and IssuedBy 5000, a ticket issued at 1000 is unknown, used or
                // not; one from 3000 must have been used, and an unused one from 6000 is too
                // young. Returning without a commit rolls back.
                if (taken.affected_rows() != 1) {
                    const pqxx::result why =
                        w.exec_params("SELECT used_ms IS NULL, issued_ms FROM tickets WHERE hash = $1", ticket->Hash);
                    if (why.empty() || why[0][1].as<std::int64_t>() <= ticket->IssuedAfter) return Stored::TicketUnknown;
                    return why[0][0].as<bool>() ? Stored::TicketTooYoung : Stored::TicketUsed;
                }
            }
            const pqxx::binarystring recording(result.Recording.data(), result.Recording.size());
            const std::int64_t inserted = w.exec_params1(
                      "INSERT INTO results (room, variant, level, score, name, date, ticketed, recording)"
                      " VALUES ($1, $2, $3, $4, $5, $6, $7, $8) RETURNING id",
                      result.Room, static_cast<int>(result.Variant), static_cast<int>(result.Level),
                      static_cast<int>(result.Score), result.Name, result.Date, ticket.has_value(), recording)[0]
                     .as<std::int64_t>();
            w.commit();
            // Set only after the commit, so the caller's `id` stays untouched when storing fails.
            id = inserted;
            return Stored::Yes;
        });
    }

    std::vector<StoredResult> Best(const std::string& room, std::uint16_t variant, int limit) override {
        // Equal scores come in order of ID, the earlier first, so the limit cuts off the later
        // ones. This is the tie rule RankList follows, and it too leaves out scores of 0.
        return Run([&](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            const pqxx::result rows = w.exec_params(std::string("SELECT ") + ResultColumns +
                                                        " FROM results WHERE room = $1 AND variant = $2 AND score > 0"
                                                        " ORDER BY score DESC, id LIMIT $3",
                                                    room, static_cast<int>(variant), limit);
            std::vector<StoredResult> out;
            for (const pqxx::row& row : rows) out.push_back(ReadResult(row));
            return out;
        });
    }

    std::optional<StoredResult> Result(std::int64_t id) override {
        return Run([&](pqxx::connection& c) -> std::optional<StoredResult> {
            pqxx::read_transaction w(c);
            const pqxx::result rows =
                w.exec_params(std::string("SELECT ") + ResultColumns + " FROM results WHERE id = $1", id);
            if (rows.empty()) return std::nullopt;
            return ReadResult(rows[0]);
        });
    }

    std::optional<std::vector<std::uint8_t>> Recording(std::int64_t id) override {
        return Run([&](pqxx::connection& c) -> std::optional<std::vector<std::uint8_t>> {
            pqxx::read_transaction w(c);
            const pqxx::result rows = w.exec_params("SELECT recording FROM results WHERE id = $1", id);
            if (rows.empty()) return std::nullopt;
            const pqxx::binarystring bytes(rows[0][0]);
            // Copied into a vector because the binarystring ends with this call, while the answer
            // has to outlive it.
            return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        });
    }

    bool Remove(std::int64_t id) override {
        return Run([&](pqxx::connection& c) {
            pqxx::work w(c);
            if (w.exec_params("DELETE FROM results WHERE id = $1", id).affected_rows() != 1) return false;
            // Counted in the same transaction as the deletion, so Mark shows both or neither. When
            // the ID doesn't exist, the return above leaves the count alone.
            w.exec("UPDATE store_state SET removals = removals + 1");
            w.commit();
            return true;
        });
    }

    // The highest ID shows additions, the count shows removals. With results 1 to 7, removing 3
    // leaves the highest at 7, and only the count, going from 0 to 1, gives the change away.
    ChangeMark Mark() override {
        return Run([](pqxx::connection& c) {
            pqxx::read_transaction w(c);
            const pqxx::row row =
                w.exec1("SELECT (SELECT coalesce(max(id), 0) FROM results), (SELECT removals FROM store_state)");
            return ChangeMark{row[0].as<std::int64_t>(), row[1].as<std::int64_t>()};
        });
    }

private:
    const std::string url_;
    const int most_;
    // Guards idle_ and open_.
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    // Connections idle, lent out or just being made; Take keeps it from exceeding most_.
    int open_ = 0;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& url, int connections) {
    return std::make_unique<PostgresStore>(url, connections);
}

}  // namespace server
