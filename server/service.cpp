// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/service.hpp"

#include <time.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <nlohmann/json.hpp>

#include "platform/process/command_line.hpp"
#include "server/ranking.hpp"
#include "server/submission.hpp"
#include "server/tickets.hpp"

namespace server {

namespace {

using nlohmann::json;

// Rooms kept in the list cache before it starts afresh.
constexpr std::size_t MostCachedRooms = 4096;

// Bytes that are not valid UTF-8 become the replacement character; the default handler would throw
// from dump() and lose the answer.
std::string Dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

Reply Json(int status, const json& value) {
    Reply r;
    r.Status = status;
    r.Body = Dump(value);
    return r;
}

json Entry(const StoredResult& r, int rank) {
    json e = {{"rank", rank},  {"id", r.Id},       {"name", r.Name},        {"score", r.Score},
              {"level", r.Level}, {"date", r.Date}, {"ticketed", r.Ticketed}};
    return e;
}

// What the store said goes to the log, not to the client.
Reply Unavailable(const StoreUnavailable& e) {
    std::fprintf(stderr, "tmbserve: store: %s\n", e.what());
    Reply r = Service::Error(503, "store_unavailable", "the store does not answer; try again shortly");
    r.RetryAfter = 5;
    return r;
}

// CPU time of the calling thread, so two readings may be subtracted only when both come from one
// thread, as in the job Submit queues. 2 s and 500,000,000 ns give 2500.0.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool ReadId(const std::string& text, std::int64_t& id) {
    // Eighteen digits reach 999,999,999,999,999,999, which fits a signed 64-bit number; a longer
    // run could overflow the sum below. Leading zeros pass, so "0042" reads as 42.
    if (text.empty() || text.size() > 18) return false;
    id = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        id = id * 10 + (c - '0');
    }
    return true;
}

std::int64_t WallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

bool IsRoomName(std::string_view room) {
    if (room.empty() || room.size() > 32) return false;
    // The ranges are spelt out, so the locale has no say and capitals are refused.
    for (const char c : room)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

std::string DateOf(std::int64_t ms) {
    const time_t seconds = static_cast<time_t>(ms / 1000);
    tm utc{};
    // gmtime_r fills the tm given here, where gmtime would share one buffer between request
    // threads. 86,400,000 ms is 86,400 s and comes out as "1970-01-02".
    gmtime_r(&seconds, &utc);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

// Members are built in the order the class declares them: options_ takes over the argument before
// rate_ and pool_ read from it, so it must stay declared ahead of both.
Service::Service(Store& store, ServiceOptions options)
    : store_(store), options_(std::move(options)), rate_(options_.RatePerMinute), pool_(options_.Workers, options_.Queue) {
    if (!options_.NowMs) options_.NowMs = WallMs;
}

std::int64_t Service::Now() const { return options_.NowMs(); }

Reply Service::Error(int status, std::string_view code, std::string_view message) {
    return Json(status, {{"error", code}, {"message", message}});
}

// Leaves the store alone, so it answers 200 even while Ready gives 503.
Reply Service::Health() {
    return Json(200, {{"ok", true}, {"version", platform::ProgramVersion()}, {"rules", ServerRules()}});
}

Reply Service::Ready() {
    if (!store_.Ready()) return Error(503, "store_unavailable", "the store does not answer");
    return Json(200, {{"ok", true}});
}

Reply Service::NewTicket(const std::string& address) {
    // Submit draws on the same rate_, so a game that takes a ticket and then submits is counted at
    // both calls.
    if (const int wait = rate_.Take(address, Now()); wait > 0) {
        Reply r = Error(429, "rate_limited", "too many requests from this address; try again later");
        r.RetryAfter = wait;
        return r;
    }
    // Qualified because the member of the same name hides the free function.
    const std::string ticket = server::NewTicket();
    try {
        // The ticket is handed out only after its hash is stored, so a client whose request ended
        // in a 503 holds no ticket that would later be unknown.
        store_.AddTicket(TicketHash(ticket), Now());
    } catch (const StoreUnavailable& e) {
        return Unavailable(e);
    }
    return Json(201, {{"ticket", ticket}});
}

Reply Service::Submit(const std::string& address, const std::string& room, const std::optional<std::string>& ticket,
                      std::string_view contentType, std::string_view body, const std::optional<std::string>& name) {
    // Taken before the other checks, so a request refused further down has counted too. Those
    // checks then go from header and size tests to decoding, and the replay comes last.
    if (const int wait = rate_.Take(address, Now()); wait > 0) {
        Reply r = Error(429, "rate_limited", "too many requests from this address; try again later");
        r.RetryAfter = wait;
        return r;
    }
    if (!IsRoomName(room)) return Error(400, "bad_room", "a room is 1 to 32 of a-z, 0-9 and '-'");
    if (!contentType.empty() && contentType != "application/octet-stream")
        return Error(400, "bad_request", "a recording is sent as application/octet-stream");
    std::string ticketText;
    if (ticket && !ReadTicket(*ticket, ticketText))
        return Error(400, "bad_request", "X-Tumbarok-Ticket is not a ticket (32 hex digits)");
    std::string givenName;
    if (name && !ReadGivenName(*name, givenName))
        return Error(400, "bad_request", "X-Tumbarok-Name is not a name the game takes (1 to 16 of its characters)");
    if (body.size() > MaxSubmissionBytes) return Error(413, "too_large", "larger than any recording this server takes");

    auto submission = std::make_shared<Submission>();
    std::string problem;
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
    if (const Verdict v = ReadSubmission(bytes, *submission, problem); v != Verdict::Verified)
        return Error(422, VerdictCode(v), problem);

    // The replay on a worker; this thread sleeps until it is done.
    struct Outcome {
        Verdict Said = Verdict::Diverged;
        Replayed Game;
        std::string Problem;
        double CpuMs = 0;
    };
    // std::function needs a copyable callable and a promise can only be moved, hence the
    // shared_ptr. The submission is shared with the job in the same way.
    auto done = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> answer = done->get_future();
    const bool queued = pool_.Offer([submission, done] {
        Outcome o;
        const double start = ThreadCpuMs();
        // A std::exception that left the job would leave Work too and end the process, so it is
        // turned into a Diverged verdict, which the client gets as a 422.
        try {
            o.Said = ReplaySubmission(*submission, o.Game, o.Problem);
        } catch (const std::exception& e) {
            o.Said = Verdict::Diverged;
            o.Problem = std::string("the replay failed: ") + e.what();
        }
        o.CpuMs = ThreadCpuMs() - start;
        // Comes last because it wakes the request thread: verdict, problem and CPU time are
        // complete by then.
        done->set_value(std::move(o));
    });
    // A refused job never runs, so its promise is never kept and answer.get() would block for
    // good; the return has to come before it.
    if (!queued) {
        Reply r = Error(503, "busy", "every replay worker is busy; try again shortly");
        r.RetryAfter = 2;
        return r;
    }
    const Outcome outcome = answer.get();
    if (outcome.Said != Verdict::Verified) {
        Reply r = Error(422, VerdictCode(outcome.Said), outcome.Problem);
        r.ReplayCpuMs = outcome.CpuMs;
        return r;
    }

    const game::replay::Recording& rec = submission->Recording;
    NewResult result;
    result.Room = room;
    result.Variant = rec.Variant;
    // Level and score are those the replay reached, not figures sent along with the request.
    result.Level = outcome.Game.Level;
    result.Score = outcome.Game.Score;
    // The name typed in the game stands; a game that asked for none takes
    // the one given.
    result.Name = outcome.Game.Name.empty() ? givenName : outcome.Game.Name;
    const std::int64_t now = Now();
    result.Date = DateOf(now);
    // The bytes are stored as they were sent, not encoded anew, so Recording hands back the same
    // file.
    result.Recording.assign(bytes.begin(), bytes.end());
    std::optional<TicketUse> use;
    if (ticket) {
        // A game of 600,000 ms with a tolerance of, say, 5,000 needs a ticket at least 595,000 ms
        // old: at now = 2,000,000 it must have been issued by 1,405,000. The last bound is the
        // ticket's lifetime. Both use the same now as the date, so the three agree.
        use = TicketUse{TicketHash(ticketText), now, now - (submission->PlayMs - TicketTolerance(submission->PlayMs)),
                        now - TicketLifeMs};
    }
    std::int64_t id = 0;
    try {
        switch (store_.AddResult(result, use, id)) {
        case Stored::Yes: break;
        case Stored::TicketUnknown: return Error(403, "ticket_unknown", "no such ticket, or it has lapsed");
        case Stored::TicketUsed: return Error(409, "ticket_used", "this ticket has been used");
        case Stored::TicketTooYoung:
            return Error(403, "ticket_too_young", "the recorded game is longer than the time since its ticket");
        }
    } catch (const StoreUnavailable& e) {
        return Unavailable(e);  // nothing was stored
    }
    {
        std::lock_guard lock(cacheMutex_);
        // Must follow the store call: dropped earlier, the room could be cached again without the
        // new result. Raising generation_ also keeps a Lists call that is reading at this moment
        // from caching what it read.
        cache_.erase(room);
        ++generation_;
    }
    // Stored: a rank that cannot be read now is told as none.
    int rank = 0;
    try {
        const std::vector<StoredResult> list = RankList(store_.Best(room, result.Variant, ListLength));
        // Best gives at most ListLength rows, so a result that does not make the list is not found
        // here: rank stays 0 and the answer carries null.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].Id == id) rank = static_cast<int>(i) + 1;
    } catch (const StoreUnavailable& e) {
        std::fprintf(stderr, "tmbserve: store: %s\n", e.what());
    }
    json answerBody = {{"id", id},          {"rank", nullptr},          {"variant", result.Variant},
                       {"level", result.Level}, {"score", result.Score}, {"name", result.Name},
                       {"ticketed", use.has_value()}};
    if (rank > 0) answerBody["rank"] = rank;
    Reply r = Json(201, answerBody);
    r.ReplayCpuMs = outcome.CpuMs;
    return r;
}

std::string Service::BuildLists(const std::string& room) {
    json lists = json::array();
    // Variants count from 1, and each gets its object in the answer even when its entries are
    // empty.
    for (std::uint16_t variant = 1; variant <= Variants; ++variant) {
        json entries = json::array();
        const std::vector<StoredResult> list = RankList(store_.Best(room, variant, ListLength));
        for (std::size_t i = 0; i < list.size(); ++i) entries.push_back(Entry(list[i], static_cast<int>(i) + 1));
        lists.push_back({{"variant", variant}, {"entries", entries}});
    }
    return Dump({{"room", room}, {"lists", lists}});
}

Reply Service::Lists(const std::string& room) {
    if (!IsRoomName(room)) return Error(400, "bad_room", "a room is 1 to 32 of a-z, 0-9 and '-'");
    try {
        const std::int64_t now = Now();
        // The lock is let go around each store read, so requests answered from the cache need not
        // wait for the database. With MarkLifeMs at 250, a mark read at 10,000 serves until 10,249
        // and is read again from 10,250 on.
        std::unique_lock lock(cacheMutex_);
        // A clock set back reads the mark again too.
        if (now - markReadMs_ >= MarkLifeMs || now < markReadMs_) {
            markReadMs_ = now;  // the others read the cache meanwhile
            lock.unlock();
            const ChangeMark mark = store_.Mark();
            lock.lock();
            // The mark tells that something changed but not in which room, so the whole cache
            // goes. A result stored through this process raises MaxId as well, so the next reading
            // of the mark clears the cache once more.
            if (!(mark == mark_)) {
                mark_ = mark;
                cache_.clear();
                ++generation_;
            }
        }
        if (const auto it = cache_.find(room); it != cache_.end()) {
            Reply r;
            r.Body = it->second;
            return r;
        }
        // Noted under the lock before the slow read begins, for the comparison after it.
        const std::uint64_t generation = generation_;
        lock.unlock();
        Reply r;
        r.Body = BuildLists(room);
        lock.lock();
        // Kept only when nothing changed while it was read.
        if (generation == generation_) {
            // A room without results is cached like any other, so the number of names asked for
            // sets the size of the map; this keeps it bounded.
            if (cache_.size() >= MostCachedRooms) cache_.clear();
            // Does nothing when another thread has cached the room meanwhile.
            cache_.emplace(room, r.Body);
        }
        return r;
    } catch (const StoreUnavailable& e) {
        std::lock_guard lock(cacheMutex_);
        // Makes the mark look long out of date, so the next call asks the store again instead of
        // trusting a reading that may have failed.
        markReadMs_ = -1'000'000;
        return Unavailable(e);
    }
}

Reply Service::Result(const std::string& idText) {
    std::int64_t id = 0;
    // Text that is no id gets the same 404 as an id the store does not have.
    if (!ReadId(idText, id)) return Error(404, "not_found", "no such result");
    try {
        const std::optional<StoredResult> r = store_.Result(id);
        if (!r) return Error(404, "not_found", "no such result");
        int rank = 0;
        const std::vector<StoredResult> list = RankList(store_.Best(r->Room, r->Variant, ListLength));
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].Id == id) rank = static_cast<int>(i) + 1;
        json body = Entry(*r, rank);
        // Entry wrote 0 for a result that is not in its list now; ranks start at 1, so the client
        // is given null instead.
        if (rank == 0) body["rank"] = nullptr;
        body["room"] = r->Room;
        body["variant"] = r->Variant;
        return Json(200, body);
    } catch (const StoreUnavailable& e) {
        return Unavailable(e);
    }
}

Reply Service::Recording(const std::string& idText) {
    std::int64_t id = 0;
    if (!ReadId(idText, id)) return Error(404, "not_found", "no such result");
    try {
        const std::optional<std::vector<std::uint8_t>> bytes = store_.Recording(id);
        if (!bytes) return Error(404, "not_found", "no such result");
        Reply r;
        r.ContentType = "application/octet-stream";
        // std::string keeps zero bytes, so the binary recording passes whole.
        r.Body.assign(bytes->begin(), bytes->end());
        return r;
    } catch (const StoreUnavailable& e) {
        return Unavailable(e);
    }
}

}  // namespace server
