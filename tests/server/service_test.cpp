// SPDX-License-Identifier: GPL-2.0-or-later
// The API on a SQLite store, without HTTP: every refusal of the error
// table, tickets against the clock, and what reaches a room's lists.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/replay/input_tape.hpp"
#include "server/service.hpp"
#include "server/submission.hpp"
#include "server/tickets.hpp"
#include "server_support.hpp"
#include "support/temp_folder.hpp"

namespace server_test {

namespace {

using nlohmann::json;

// Calls server::Service directly on a SQLite store in a scratch folder and checks the status, the
// JSON body and what ends up in the lists. The Api fixture owns the clock: the service reads `now`
// through a callback, so tests move time by adding to it instead of sleeping. Faulty submissions
// are mostly made from a real recorded game that is decoded, changed in one respect and encoded
// again. SetUp migrates the store before the service exists, and a test that needs a rate limit
// calls Start again.
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Encoding again keeps the result readable as a recording, so a refusal comes from the changed
// field and not from damaged bytes.
std::vector<std::uint8_t> Edited(const std::vector<std::uint8_t>& bytes,
                                 const std::function<void(game::replay::Recording&)>& edit) {
    game::replay::Recording r = Decoded(bytes);
    edit(r);
    return game::replay::EncodeRecording(r);
}

// The order of the members matters: they are destroyed from last to first, so the service goes
// before the store it refers to, and the store before its folder.
struct Api : ::testing::Test {
    testing_support::ScratchFolder folder{"tmbserviceapi"};
    std::unique_ptr<server::Store> store = server::OpenSqliteStore(folder.Path().string());
    std::int64_t now = 1'798'934'400'000;  // 2027-01-03 00:00 UTC
    std::unique_ptr<server::Service> service;

    void SetUp() override {
        // The tables have to exist before the service reads or writes the store.
        store->Migrate();
        Start(0);
    }
    void Start(int rate) {
        // The old service ends before the new one starts on the same store. Rate counts begin
        // afresh with it, while stored results remain.
        service.reset();
        server::ServiceOptions o;
        o.Workers = 2;
        o.Queue = 4;
        // Zero switches the limit off, which lets most tests send from one address as often as
        // they like.
        o.RatePerMinute = rate;
        // Captures the fixture and not a value, so a later change to now is seen by the running
        // service.
        o.NowMs = [this] { return now; };
        service = std::make_unique<server::Service>(*store, o);
    }
    server::Reply Send(const std::vector<std::uint8_t>& bytes, const std::string& room = "world",
                       std::optional<std::string> ticket = std::nullopt,
                       std::string_view type = "application/octet-stream") {
        return service->Submit("10.0.0.1", room, ticket, type, Text(bytes));
    }
    std::string Ticket() { return json::parse(service->NewTicket("10.0.0.1").Body)["ticket"]; }
    json Lists(const std::string& room = "world") {
        const server::Reply r = service->Lists(room);
        EXPECT_EQ(r.Status, 200) << r.Body;
        return json::parse(r.Body);
    }
};

// A one-minute game of + from level 3, which enters the default list: the
// automatic player names its result Robot.
const std::vector<std::uint8_t>& Game() { return RecordedGame(1, 3, 1); }

// Takes the length from the server's own reader instead of assuming a full minute, so that the
// ticket test can work to the second.
std::int64_t PlayMs(const std::vector<std::uint8_t>& bytes) {
    server::Submission s;
    std::string problem;
    EXPECT_EQ(server::ReadSubmission(bytes, s, problem), server::Verdict::Verified) << problem;
    return s.PlayMs;
}

TEST_F(Api, RefusesWhatItCannotPlaceAndSaysWhy) {
    const auto& game = Game();
    std::vector<std::uint8_t> cut(game.begin(), game.end() - 10);
    std::vector<std::uint8_t> otherFormat = game;
    // The byte at offset 4 decides the format version. Raising it must be told apart from garbage:
    // other_version, not not_a_recording.
    otherFormat[4] = static_cast<std::uint8_t>(game::replay::FormatVersion + 1);
    // A tape of a million and more key checks, well within the size limit.
    const auto endless = Edited(game, [](game::replay::Recording& r) {
        // Tape and count are changed together and exceed the limit by one, so the limit itself is
        // what refuses them.
        r.Tape.assign(server::MaxReplayInputs + 1, 0);
        r.Inputs = server::MaxReplayInputs + 1;
    });
    // One key check six hours after the start.
    const auto hours = Edited(game, [](game::replay::Recording& r) {
        platform::replay::TapeWriter tape(64);
        tape.Start(0);
        // Six hours are 21,600,000 ms. With a single input on the tape it is the playing time that
        // exceeds the budget, not the number of inputs.
        tape.KeyCheck(false, 6LL * 3600 * 1000);
        r.Tape.assign(tape.Bytes().begin(), tape.Bytes().end());
        r.Inputs = 1;
    });
    // The defaults describe an acceptable submission, so each row below names just what is wrong
    // with it.
    struct Case {
        const char* What;
        std::vector<std::uint8_t> Body;
        std::string Room = "world";
        std::optional<std::string> Ticket = std::nullopt;
        std::string Type = "application/octet-stream";
        int Status;
        const char* Code;
    };
    // The room with a NUL is given its length of 3, since a plain literal would end at the NUL and
    // leave the valid name "a". Flipping one bit of the fingerprint makes it differ whatever its
    // value. The unknown ticket is well formed but was never handed out by this service, hence 403
    // and not 400.
    const std::vector<Case> cases = {
        {.What = "room with capitals", .Body = game, .Room = "World", .Status = 400, .Code = "bad_room"},
        {.What = "room with a slash", .Body = game, .Room = "a/b", .Status = 400, .Code = "bad_room"},
        {.What = "room ..", .Body = game, .Room = "..", .Status = 400, .Code = "bad_room"},
        {.What = "room with NUL", .Body = game, .Room = std::string("a\0b", 3), .Status = 400, .Code = "bad_room"},
        {.What = "room of 33", .Body = game, .Room = std::string(33, 'a'), .Status = 400, .Code = "bad_room"},
        {.What = "empty room", .Body = game, .Room = "", .Status = 400, .Code = "bad_room"},
        {.What = "room with SQL", .Body = game, .Room = "w' OR '1'='1", .Status = 400, .Code = "bad_room"},
        {.What = "JSON sent", .Body = game, .Type = "application/json", .Status = 400, .Code = "bad_request"},
        {.What = "malformed ticket", .Body = game, .Ticket = "12345", .Status = 400, .Code = "bad_request"},
        {.What = "too large", .Body = std::vector<std::uint8_t>(server::MaxSubmissionBytes + 1), .Status = 413,
         .Code = "too_large"},
        {.What = "empty body", .Body = {}, .Status = 422, .Code = "not_a_recording"},
        {.What = "not a recording", .Body = {'h', 'e', 'l', 'l', 'o'}, .Status = 422, .Code = "not_a_recording"},
        {.What = "cut short", .Body = cut, .Status = 422, .Code = "not_a_recording"},
        {.What = "another format", .Body = otherFormat, .Status = 422, .Code = "other_version"},
        {.What = "other rules",
         .Body = Edited(game, [](auto& r) { r.RulesFingerprint ^= 1; }),
         .Status = 422,
         .Code = "other_rules"},
        {.What = "a million inputs", .Body = endless, .Status = 422, .Code = "over_budget"},
        {.What = "hours of play", .Body = hours, .Status = 422, .Code = "over_budget"},
        {.What = "a score raised",
         .Body = Edited(game, [](auto& r) { r.Score = static_cast<std::int16_t>(r.Score + 1); }),
         .Status = 422,
         .Code = "diverged"},
        {.What = "unknown ticket", .Body = game, .Ticket = server::NewTicket(), .Status = 403, .Code = "ticket_unknown"},
    };
    for (const Case& c : cases) {
        const server::Reply r = service->Submit("10.0.0.1", c.Room, c.Ticket, c.Type, Text(c.Body));
        EXPECT_EQ(r.Status, c.Status) << c.What << ": " << r.Body;
        const json body = json::parse(r.Body);
        // The code is for programs and is compared exactly; the message is for people and merely
        // has to be there.
        EXPECT_EQ(body["error"], c.Code) << c.What;
        EXPECT_FALSE(body["message"].get<std::string>().empty()) << c.What;
    }
    // The mark of a store without changes equals a default one, so a single stored result would
    // show here.
    EXPECT_EQ(store->Mark(), server::ChangeMark{}) << "nothing refused is stored";

    // Another version under the same rules replays as it was played.
    const server::Reply other = Send(Edited(game, [](auto& r) { r.MadeBy = "2.41"; }));
    // The version that made a recording is no ground for refusal as long as the rules' fingerprint
    // agrees.
    EXPECT_EQ(other.Status, 201) << other.Body;
}

TEST_F(Api, TicketsAreUsedOnceAndNotBeforeTheGameCouldHaveBeenPlayed) {
    const auto& game = Game();
    const std::string ticket = Ticket();
    // Just within the tolerance of its ticket, not a second before.
    const std::int64_t least = PlayMs(game) - server::TicketTolerance(PlayMs(game));
    // Makes sure that the game is long enough for the two steps below to mean something.
    ASSERT_GT(least, 30'000);
    // One second short of the least age. The refusal must not use up the ticket, because the same
    // one is accepted a second later.
    now += least - 1000;
    server::Reply r = Send(game, "world", ticket);
    EXPECT_EQ(r.Status, 403);
    EXPECT_EQ(json::parse(r.Body)["error"], "ticket_too_young");
    now += 1000;
    r = Send(game, "world", ticket);
    ASSERT_EQ(r.Status, 201) << r.Body;
    EXPECT_EQ(json::parse(r.Body)["ticketed"], true);
    r = Send(game, "world", ticket);
    // 409 sets a spent ticket apart from one that is too young or unknown, which give 403.
    EXPECT_EQ(r.Status, 409);
    EXPECT_EQ(json::parse(r.Body)["error"], "ticket_used");

    const std::string old = Ticket();
    // One millisecond past its life; a lapsed ticket is reported like one that never existed.
    now += server::TicketLifeMs + 1;
    r = Send(game, "world", old);
    EXPECT_EQ(r.Status, 403);
    EXPECT_EQ(json::parse(r.Body)["error"], "ticket_unknown") << "a ticket lapses";
}

TEST_F(Api, AVerifiedGameIsPlacedWithTheNameTypedInIt) {
    const json empty = Lists("class-4b");
    // A room nobody has used is not an error: it has its four lists, all empty.
    ASSERT_EQ(empty["lists"].size(), 4u);
    for (const json& list : empty["lists"]) EXPECT_TRUE(list["entries"].empty());

    // Markup, quotes and an SQL comment sign in one name: it must come back character for
    // character, neither escaped nor cut.
    const std::string name = "<b>x</b>'--\"";
    const auto& game = RecordedGame(1, 3, 1, name);
    const game::replay::Recording recording = Decoded(game);
    const server::Reply first = Send(game, "class-4b");
    ASSERT_EQ(first.Status, 201) << first.Body;
    EXPECT_GE(first.ReplayCpuMs, 0);
    const json placed = json::parse(first.Body);
    EXPECT_EQ(placed["rank"], 1);
    EXPECT_EQ(placed["name"], name);
    // Score and level are compared with the recording itself, so the test does not depend on how
    // well the automatic player did.
    EXPECT_EQ(placed["score"], recording.Score);
    EXPECT_EQ(placed["level"], recording.Level);
    EXPECT_EQ(placed["variant"], 1);
    EXPECT_EQ(placed["ticketed"], false);
    // The same game again ties, and goes below the first.
    const json second = json::parse(Send(game, "class-4b").Body);
    // Sending a game twice is allowed; an equal score does not displace the earlier entry.
    EXPECT_EQ(second["rank"], 2);

    const json lists = Lists("class-4b");
    EXPECT_EQ(lists["room"], "class-4b");
    const json& entries = lists["lists"][0]["entries"];
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["id"], placed["id"]);
    EXPECT_EQ(entries[0]["name"], name);
    // The date comes from the fixture's clock, not from the day on which the test runs.
    EXPECT_EQ(entries[0]["date"], "2027-01-03");
    EXPECT_EQ(entries[1]["id"], second["id"]);
    EXPECT_TRUE(Lists("world")["lists"][0]["entries"].empty()) << "rooms are apart";

    const server::Reply one = service->Result(std::to_string(placed["id"].get<std::int64_t>()));
    ASSERT_EQ(one.Status, 200);
    EXPECT_EQ(json::parse(one.Body)["room"], "class-4b");
    EXPECT_EQ(json::parse(one.Body)["rank"], 1);
    const server::Reply rec = service->Recording(std::to_string(placed["id"].get<std::int64_t>()));
    EXPECT_EQ(rec.ContentType, "application/octet-stream");
    EXPECT_EQ(rec.Body, Text(game));
    // The last number is larger than a signed 64-bit integer can hold (9223372036854775807). Like
    // zero, an unused number and plain nonsense, it must give 404 and not an error of another
    // kind.
    for (const char* id : {"0", "999", "x", "", "12345678901234567890"}) {
        EXPECT_EQ(service->Result(id).Status, 404) << id;
        EXPECT_EQ(service->Recording(id).Status, 404) << id;
    }
}

// A game that entered no list at home asked for no name: the client may
// give one; a name typed in the game is never replaced.
TEST_F(Api, AGivenNameStandsOnlyWhereTheGameAskedForNone) {
    const auto& unnamed = RecordedGame(1, 1, 1);  // six points: below the default list
    const auto send = [&](const std::vector<std::uint8_t>& bytes, std::optional<std::string> name) {
        return service->Submit("10.0.0.1", "world", std::nullopt, "application/octet-stream", Text(bytes), name);
    };
    EXPECT_EQ(json::parse(send(unnamed, std::nullopt).Body)["name"], "");
    // The given name arrives percent-encoded: %C3%89 are the two UTF-8 bytes of É.
    EXPECT_EQ(json::parse(send(unnamed, "%C3%89va").Body)["name"], "Éva");
    // The name offered here is dropped without an error, and the submission still counts.
    EXPECT_EQ(json::parse(send(Game(), "Eve").Body)["name"], "Robot");
    // %0A is a line feed, with which a name could start a line of its own in a log.
    const server::Reply bad = send(unnamed, "%0Aforged log line");
    EXPECT_EQ(bad.Status, 400);
    EXPECT_EQ(json::parse(bad.Body)["error"], "bad_request");
}

// A list file edited by hand, copied into the recording's header, or a
// score claimed there: neither reaches a shared list.
TEST_F(Api, AResultTypedIntoAListNeverReachesASharedList) {
    const auto& game = Game();
    const auto typedIn = Edited(game, [](game::replay::Recording& r) {
        r.List[0].Score = 30000;
        r.List[0].Name.Assign("Cheat");
    });
    const auto claimed = Edited(game, [](game::replay::Recording& r) { r.Score = 30000; });
    for (const auto& bytes : {typedIn, claimed}) {
        const server::Reply r = Send(bytes);
        // Both outcomes are acceptable: a refusal, or a place with the score that the replay
        // yields. What must not happen is that the claimed 30000 is taken over.
        if (r.Status == 201) {
            EXPECT_NE(json::parse(r.Body)["score"], 30000);
        }
    }
    const json lists = Lists();
    // Looks through all the lists of the room, since a false entry might land in another than the
    // first.
    for (const json& list : lists["lists"]) {
        for (const json& e : list["entries"]) {
            EXPECT_NE(e["score"], 30000);
            EXPECT_NE(e["name"], "Cheat");
        }
    }
}

TEST_F(Api, AFloodFromOneAddressIsToldToWait) {
    // The clock stands still during the loop, so nothing is refilled: of eight requests five pass
    // and three are limited.
    Start(20);  // a burst of 5
    int limited = 0;
    for (int i = 0; i < 8; ++i) {
        const server::Reply r = service->NewTicket("10.0.0.9");
        if (r.Status == 429) {
            ++limited;
            EXPECT_GT(r.RetryAfter, 0);
            EXPECT_EQ(json::parse(r.Body)["error"], "rate_limited");
        }
    }
    EXPECT_EQ(limited, 3);
    EXPECT_EQ(service->NewTicket("10.0.0.8").Status, 201);
    // The missing type and the one-byte body would be refused as well, so a 429 shows that the
    // rate is checked before them.
    EXPECT_EQ(service->Submit("10.0.0.9", "world", std::nullopt, "", "x").Status, 429) << "submissions count too";
    // Twenty a minute is one every 3000 ms, just enough for the single request that follows.
    now += 3'000;
    EXPECT_EQ(service->NewTicket("10.0.0.9").Status, 201);
}

TEST_F(Api, ListReadsSeeAnotherProcesssChangeWithinTheMarksLife) {
    const json placed = json::parse(Send(Game()).Body);
    // This read also fills the cache on which the next steps depend.
    ASSERT_EQ(Lists()["lists"][0]["entries"].size(), 1u);
    // Another server on the same store removes it.
    auto other = server::OpenSqliteStore(folder.Path().string());
    ASSERT_TRUE(other->Remove(placed["id"].get<std::int64_t>()));
    // The clock has not moved, so the service still trusts its last look at the store and shows
    // the removed entry.
    EXPECT_EQ(Lists()["lists"][0]["entries"].size(), 1u) << "cached";
    // Exactly the mark's life is enough; from then on the service asks the store again and finds
    // the change.
    now += server::MarkLifeMs;
    EXPECT_TRUE(Lists()["lists"][0]["entries"].empty());
}

TEST_F(Api, HealthAndReadiness) {
    const json health = json::parse(service->Health().Body);
    EXPECT_EQ(health["ok"], true);
    EXPECT_EQ(health["version"], "2.42");
    // Sixteen hex digits are 64 bits, leading zeros included.
    EXPECT_EQ(health["rules"].get<std::string>().size(), 16u) << "the rules' fingerprint in hex";
    EXPECT_EQ(service->Ready().Status, 200);
}

}  // namespace

}  // namespace server_test
