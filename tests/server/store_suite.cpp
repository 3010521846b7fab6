// SPDX-License-Identifier: GPL-2.0-or-later
// The store on each back end: migrations, one-use tickets under concurrent
// submissions, the lists' order, names and recordings kept exactly.
#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

#include "scores/score_file.hpp"
#include "server/migrations.hpp"
#include "server/ranking.hpp"
#include "store_suite.hpp"

namespace server_test {

namespace {

using server::Stored;
using server::TicketUse;

// Checks a store through its public calls, once for each back end that a test program
// instantiates. A test starts from the handle the fixture opened, adds results built by Result,
// and uses the id that AddResult writes back to read, list or remove them. A ticket has to be
// added before a submission can use it; std::nullopt submits without one. Further handles from
// Open reach the same storage, which shows that state lives there and not in a handle.
server::NewResult Result(const std::string& room, std::uint16_t variant, std::int16_t score, std::string name = "Ann") {
    server::NewResult r;
    r.Room = room;
    r.Variant = variant;
    r.Level = 3;
    r.Score = score;
    r.Name = std::move(name);
    r.Date = "2027-01-03";
    r.Recording = {'T', 'M', 'B', 'R', 0, 1, 2};
    return r;
}

TEST_P(StoreSuite, MigratesOnceWhateverTheNumberOfStarts) {
    // The expected version is the length of the SQLite list whatever the back end, so another back
    // end needs as many migrations to pass.
    EXPECT_EQ(store->SchemaVersion(), static_cast<int>(server::SqliteMigrations().size()));
    auto again = Open();  // a second start migrates nothing more
    EXPECT_EQ(again->SchemaVersion(), store->SchemaVersion());
    EXPECT_TRUE(again->Ready());
}

TEST_P(StoreSuite, TicketRules) {
    const std::int64_t issued = 1'000'000;
    store->AddTicket("h1", issued);
    std::int64_t id = 0;
    // A ticket passes when issuedAfter < issue time <= issuedBy. Issued at 1'000'000, it is too
    // young for issuedBy 999'999, and for issuedAfter 1'000'000 it gets the same answer as a hash
    // never added.
    const auto submit = [&](const std::string& hash, std::int64_t issuedBy, std::int64_t issuedAfter) {
        return store->AddResult(Result("world", 1, 10), TicketUse{hash, issued + 100'000, issuedBy, issuedAfter}, id);
    };
    EXPECT_EQ(submit("nope", issued, 0), Stored::TicketUnknown);
    EXPECT_EQ(submit("h1", issued - 1, 0), Stored::TicketTooYoung);
    EXPECT_EQ(submit("h1", issued, issued), Stored::TicketUnknown);  // lapsed
    EXPECT_EQ(store->Mark(), server::ChangeMark{}) << "a refused ticket stores nothing";
    EXPECT_EQ(submit("h1", issued, 0), Stored::Yes) << "a refusal does not use the ticket";
    EXPECT_EQ(submit("h1", issued, 0), Stored::TicketUsed);
    // The refused submission was also handed id, so this relies on a refusal not replacing it with
    // another value.
    ASSERT_TRUE(store->Result(id));
    EXPECT_TRUE(store->Result(id)->Ticketed);
}

TEST_P(StoreSuite, OfConcurrentSubmissionsOfOneTicketExactlyOneIsStored) {
    store->AddTicket("shared", 0);
    constexpr int Submitters = 8;
    std::vector<std::unique_ptr<server::Store>> handles;
    // Handles are opened, and so migrated, before a thread starts; the threads then compete
    // through separate handles with no migration running.
    for (int i = 0; i < Submitters; ++i) handles.push_back(Open());
    std::atomic<int> stored = 0, used = 0, ready = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < Submitters; ++i) {
        threads.emplace_back([&, i] {
            // Start gate: each thread counts itself in and spins until all eight have arrived, so
            // that the submissions overlap as far as scheduling allows.
            ++ready;
            while (ready < Submitters) std::this_thread::yield();
            std::int64_t id = 0;
            const Stored s = handles[i]->AddResult(Result("world", 1, 50), TicketUse{"shared", 10, 0, -1}, id);
            (s == Stored::Yes ? stored : used) += 1;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(used, Submitters - 1);
    // Read through the fixture's handle, which submitted nothing itself.
    EXPECT_EQ(store->Best("world", 1, 12).size(), 1u);
}

// The lists read from the store are what the game's own insertion makes of
// every result in the order they came.
TEST_P(StoreSuite, ListsAreTheGamesOrderOfEveryResult) {
    // The fixed seed, used with plain % and no library distribution, gives the same results on
    // every run and platform.
    std::mt19937 random(7);
    struct Sent {
        std::int64_t Id;
        std::string Room;
        std::uint16_t Variant;
        std::int16_t Score;
    };
    std::vector<Sent> sent;
    for (int i = 0; i < 150; ++i) {
        // Of the 150 results, 50 go to class-4b and 100 to world, interleaved so that each list
        // must be filtered out of the other's rows.
        const std::string room = i % 3 == 0 ? "class-4b" : "world";
        const auto variant = static_cast<std::uint16_t>(1 + random() % 2);
        // Few distinct scores, so that ties are many; 0 now and then.
        const auto score = static_cast<std::int16_t>(random() % 8 * 10);
        std::int64_t id = 0;
        ASSERT_EQ(store->AddResult(Result(room, variant, score), std::nullopt, id), Stored::Yes);
        sent.push_back({id, room, variant, score});
    }
    for (const std::string room : {"world", "class-4b"}) {
        for (std::uint16_t variant = 1; variant <= 2; ++variant) {
            scores::ScoreList expected{};
            std::vector<std::int64_t> ids;
            for (const Sent& s : sent) {
                if (s.Room != room || s.Variant != variant) continue;
                scores::ScoreEntry e;
                e.Score = static_cast<std::uint16_t>(s.Score);
                e.Name.Length = 1;
                // The one-byte name carries the result's index in ids, so it can be traced after
                // sorting: the third match gets 2, and ids[2] is its id. This must be read before
                // the push_back below. At most 100 results share a room, so a byte is enough.
                e.Name.Chars[0] = static_cast<std::uint8_t>(ids.size());
                ids.push_back(s.Id);
                scores::InsertEntry(expected, e);
            }
            const auto ranked = server::RankList(store->Best(room, variant, server::ListLength));
            std::vector<std::int64_t> want, got;
            for (const auto& e : expected)
                if (e.Name.Length > 0) want.push_back(ids[e.Name.Chars[0]]);
            for (const auto& r : ranked) got.push_back(r.Id);
            EXPECT_EQ(got, want) << room << " variant " << variant;
            // A full list is required, so two short or empty lists cannot pass as equal.
            EXPECT_EQ(got.size(), 12u);
        }
    }
    EXPECT_TRUE(store->Best("nobody-here", 1, 12).empty());
}

TEST_P(StoreSuite, NamesAndRecordingsComeBackExactly) {
    const std::vector<std::string> names = {"'; DROP TABLE results; --", "<script>alert(1)</script>",
                                            "Ünïcødé ☺ ¡", "\"quoted\" \\ back", ""};
    for (const std::string& name : names) {
        server::NewResult r = Result("world", 3, 20, name);
        // Zeros at the start, middle and end would cut the recording short if it were handled as a
        // C string.
        r.Recording = {0, 255, 0, 39, 92, 0};
        std::int64_t id = 0;
        ASSERT_EQ(store->AddResult(r, std::nullopt, id), Stored::Yes);
        ASSERT_TRUE(store->Result(id));
        EXPECT_EQ(store->Result(id)->Name, name);
        EXPECT_EQ(store->Recording(id), r.Recording);
    }
    // All five tie on score and fit within the limit of 12, so each must be listed, the empty name
    // included.
    EXPECT_EQ(store->Best("world", 3, 12).size(), names.size()) << "the table is still there";
}

TEST_P(StoreSuite, RemovalIsSeenByEveryHandle) {
    std::int64_t id = 0;
    ASSERT_EQ(store->AddResult(Result("world", 1, 30), std::nullopt, id), Stored::Yes);
    auto other = Open();
    // Taken before both removals: the final + 1 shows that the failed one is not counted.
    const server::ChangeMark before = other->Mark();
    EXPECT_EQ(before.MaxId, id);
    EXPECT_FALSE(store->Remove(id + 1));
    EXPECT_TRUE(store->Remove(id));
    EXPECT_FALSE(store->Result(id));
    EXPECT_FALSE(store->Recording(id));
    EXPECT_EQ(other->Mark().Removals, before.Removals + 1);
}

}  // namespace

}  // namespace server_test
