// SPDX-License-Identifier: GPL-2.0-or-later
// The store in one SQLite file (WAL), one connection shared under a lock:
// list reads are cached above it, so the lock is held briefly.
#include <sqlite3.h>

#include <filesystem>
#include <mutex>
#include <system_error>

#include "server/migrations.hpp"
#include "server/store.hpp"

namespace server {

namespace {

// Keeps tickets, results and the schema version in one SQLite file. A store method takes mutex_,
// prepares a Statement, binds parameters counted from 1, steps it and reads columns counted from
// 0. Work that must stand or fall as a whole runs in a Transaction, which rolls back unless Commit
// succeeded. A failing prepare, bind or step throws StoreUnavailable, which Ready turns into
// false. The change count and last row id belong to the connection, so mutex_ has to be held from
// the statement until they are read.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // SQLite leaves stmt_ null when preparing fails, so nothing is leaked although the
        // destructor does not run after a throwing constructor.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int at, std::int64_t v) {
        Check(sqlite3_bind_int64(stmt_, at, v));
        return *this;
    }
    Statement& Bind(int at, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the caller's string may be gone
        // before Step.
        Check(sqlite3_bind_text(stmt_, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int at, const std::vector<std::uint8_t>& v) {
        Check(sqlite3_bind_blob(stmt_, at, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while there is a row.
    bool Step() {
        // An INSERT, UPDATE or DELETE without returned rows runs whole in this one call and gives
        // false; that is no sign of failure.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail();
    }
    std::int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
    bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::string Text(int col) const {
        // The pointer belongs to the statement and lasts only until the next step or the finalize,
        // so the bytes are copied. The text is asked for before its length, since a conversion can
        // change the length. NULL becomes an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
        return p == nullptr ? std::string() : std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
    }
    std::vector<std::uint8_t> Blob(int col) const {
        const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
        return p == nullptr ? std::vector<std::uint8_t>()
                            : std::vector<std::uint8_t>(p, p + sqlite3_column_bytes(stmt_, col));
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK) Fail();
    }
    // sqlite3_errmsg speaks of the connection's latest call, so no other call on db_ may come
    // between the failure and this.
    [[noreturn]] void Fail() { throw StoreUnavailable(std::string("SQLite: ") + sqlite3_errmsg(db_)); }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied first, because sqlite3_free releases the buffer the message lies in.
        const std::string what = error != nullptr ? error : sqlite3_errmsg(db);
        sqlite3_free(error);
        throw StoreUnavailable("SQLite: " + what);
    }
}

// BEGIN IMMEDIATE takes the write lock at once, so a transaction that reads
// and then writes never loses it halfway (the one-use ticket relies on it).
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) { Exec(db_, "BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Uses sqlite3_exec and not Exec, which throws: an exception leaving a destructor would
        // end the process.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        // When COMMIT throws, done_ stays false and the destructor rolls back, so the connection
        // is not left inside a transaction.
        Exec(db_, "COMMIT");
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

// Reads by position, so the indexes must match the order in ResultColumns: a column moved there
// has to move here too.
StoredResult ReadResult(const Statement& s) {
    StoredResult r;
    r.Id = s.Int(0);
    r.Room = s.Text(1);
    r.Variant = static_cast<std::uint16_t>(s.Int(2));
    r.Level = static_cast<std::int16_t>(s.Int(3));
    r.Score = static_cast<std::int16_t>(s.Int(4));
    r.Name = s.Text(5);
    r.Date = s.Text(6);
    r.Ticketed = s.Int(7) != 0;
    return r;
}

constexpr const char* ResultColumns = "id, room, variant, level, score, name, date, ticketed";

class SqliteStore final : public Store {
public:
    explicit SqliteStore(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                            nullptr) != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails, to carry the message,
            // and that handle still has to be closed. It is null only when there was no memory for
            // it.
            const std::string what = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
            throw StoreUnavailable("SQLite: " + path + ": " + what);
        }
        // Another process on the same file waits for its lock, briefly.
        sqlite3_busy_timeout(db_, 5000);
        // In WAL mode readers in another process can go on while a writer is at work.
        Exec(db_, "PRAGMA journal_mode=WAL");
        // A result answered as stored survives a crash of the machine too.
        Exec(db_, "PRAGMA synchronous=FULL");
        // Off by default in SQLite and set per connection, so it has to be asked for at each
        // opening.
        Exec(db_, "PRAGMA foreign_keys=ON");
    }
    ~SqliteStore() override { sqlite3_close(db_); }

    void Migrate() override {
        std::lock_guard lock(mutex_);
        // The write lock is held from before the version is read until the commit: of two
        // processes starting at once, the second waits and then finds the steps done.
        Transaction tx(db_);
        Exec(db_, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        int version = CurrentVersion();
        for (const Migration& step : SqliteMigrations()) {
            // At version 2 with steps 1, 2 and 3, only 3 runs. version rises with each step, so a
            // step listed after a higher one would be skipped: the list has to be in rising order.
            if (step.Version <= version) continue;
            Exec(db_, step.Sql);
            version = step.Version;
        }
        // Leaves a single row with the version reached, instead of one more row at each start.
        Exec(db_, "DELETE FROM schema_version");
        Statement(db_, "INSERT INTO schema_version (version) VALUES (?)").Bind(1, version).Step();
        tx.Commit();
    }

    int SchemaVersion() override {
        std::lock_guard lock(mutex_);
        return CurrentVersion();
    }

    bool Ready() override {
        std::lock_guard lock(mutex_);
        try {
            // A file that was opened but never migrated has no such table: the prepare throws and
            // the answer is false.
            Statement s(db_, "SELECT version FROM schema_version");
            return s.Step();
        } catch (const StoreUnavailable&) {
            return false;
        }
    }

    void AddTicket(const std::string& hash, std::int64_t issuedMs) override {
        std::lock_guard lock(mutex_);
        Statement(db_, "INSERT INTO tickets (hash, issued_ms) VALUES (?, ?)").Bind(1, hash).Bind(2, issuedMs).Step();
    }

    Stored AddResult(const NewResult& result, const std::optional<TicketUse>& ticket, std::int64_t& id) override {
        std::lock_guard lock(mutex_);
        Transaction tx(db_);
        if (ticket) {
            // The conditions stand in the UPDATE itself, so checking and taking the ticket are one
            // step. A row changes only when the ticket is unused, old enough for the game and not
            // lapsed.
            Statement take(db_,
                           "UPDATE tickets SET used_ms = ? WHERE hash = ? AND used_ms IS NULL"
                           " AND issued_ms <= ? AND issued_ms > ?");
            take.Bind(1, ticket->NowMs).Bind(2, ticket->Hash).Bind(3, ticket->IssuedBy).Bind(4, ticket->IssuedAfter).Step();
            if (sqlite3_changes(db_) != 1) {
                Statement why(db_, "SELECT used_ms, issued_ms FROM tickets WHERE hash = ?");
                why.Bind(1, ticket->Hash);
                // Lapsed is asked before used, so a used ticket past its life is told as unknown.
                // One that is neither lapsed nor used can only have failed the age bound.
                // Returning here rolls the transaction back.
                if (!why.Step() || why.Int(1) <= ticket->IssuedAfter) return Stored::TicketUnknown;
                return why.IsNull(0) ? Stored::TicketTooYoung : Stored::TicketUsed;
            }
        }
        Statement insert(db_,
                         "INSERT INTO results (room, variant, level, score, name, date, ticketed, recording)"
                         " VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        insert.Bind(1, result.Room).Bind(2, result.Variant).Bind(3, result.Level).Bind(4, result.Score);
        insert.Bind(5, result.Name).Bind(6, result.Date).Bind(7, ticket ? 1 : 0).Bind(8, result.Recording);
        insert.Step();
        const std::int64_t inserted = sqlite3_last_insert_rowid(db_);
        tx.Commit();  // throws when it cannot: then there is no id to give
        id = inserted;
        return Stored::Yes;
    }

    std::vector<StoredResult> Best(const std::string& room, std::uint16_t variant, int limit) override {
        std::lock_guard lock(mutex_);
        Statement s(db_, (std::string("SELECT ") + ResultColumns +
                          " FROM results WHERE room = ? AND variant = ? AND score > 0"
                          " ORDER BY score DESC, id LIMIT ?")
                             .c_str());
        s.Bind(1, room).Bind(2, variant).Bind(3, limit);
        std::vector<StoredResult> rows;
        while (s.Step()) rows.push_back(ReadResult(s));
        return rows;
    }

    std::optional<StoredResult> Result(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        Statement s(db_, (std::string("SELECT ") + ResultColumns + " FROM results WHERE id = ?").c_str());
        s.Bind(1, id);
        if (!s.Step()) return std::nullopt;
        return ReadResult(s);
    }

    std::optional<std::vector<std::uint8_t>> Recording(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        Statement s(db_, "SELECT recording FROM results WHERE id = ?");
        s.Bind(1, id);
        if (!s.Step()) return std::nullopt;
        return s.Blob(0);
    }

    bool Remove(std::int64_t id) override {
        std::lock_guard lock(mutex_);
        Transaction tx(db_);
        Statement(db_, "DELETE FROM results WHERE id = ?").Bind(1, id).Step();
        // Returning before Commit rolls back, so an id that does not exist raises no count.
        if (sqlite3_changes(db_) != 1) return false;
        // In one transaction with the DELETE, so no other connection sees the result gone while
        // the count is still the old one.
        Exec(db_, "UPDATE store_state SET removals = removals + 1");
        tx.Commit();
        return true;
    }

    ChangeMark Mark() override {
        std::lock_guard lock(mutex_);
        // Removing id 3 of 1 to 5 leaves the highest id at 5, so only the removals show it. With
        // no results the first number is 0.
        Statement s(db_, "SELECT (SELECT coalesce(max(id), 0) FROM results), (SELECT removals FROM store_state)");
        ChangeMark mark;
        if (s.Step()) {
            mark.MaxId = s.Int(0);
            mark.Removals = s.Int(1);
        }
        return mark;
    }

private:
    int CurrentVersion() {
        // max() over an empty table gives one row holding NULL, which Int reads as 0, so a new
        // file starts at version 0. The table itself must exist, which is why Migrate creates it
        // first. Callers already hold mutex_, which cannot be locked twice.
        Statement s(db_, "SELECT max(version) FROM schema_version");
        return s.Step() ? static_cast<int>(s.Int(0)) : 0;
    }

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& folder) {
    std::error_code error;
    // A folder that is already there is no error, and with the error argument a failure is
    // reported here instead of thrown as a filesystem exception.
    std::filesystem::create_directories(folder, error);
    if (error) throw StoreUnavailable(folder + ": " + error.message());
    return std::make_unique<SqliteStore>(folder + "/tmbserve.sqlite3");
}

}  // namespace server
