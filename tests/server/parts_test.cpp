// SPDX-License-Identifier: GPL-2.0-or-later
// The server's small parts: its command line, tickets, the rate limit and
// the replay queue.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>

#include "server/options.hpp"
#include "server/rate_limit.hpp"
#include "server/replay_pool.hpp"
#include "server/submission.hpp"
#include "server/tickets.hpp"

namespace {

using server::ServeOptions;

// Exercises the server's small building blocks directly, without a process, a socket or a store.
// Command lines go through Parse, and the tests read the action and fields that come back.
// Tickets, given names and the rate limit are called with fixed inputs, and the limiter takes its
// time as an argument, so nothing sleeps. The replay pool test does use a real worker thread, and
// there promises fix the order in which jobs start and finish.
ServeOptions Parse(std::vector<std::string_view> args) { return server::ParseServeOptions(args); }

TEST(ServeCommandLine, DefaultsAndChoices) {
    const ServeOptions d = Parse({});
    EXPECT_EQ(d.Action, ServeOptions::Task::Serve);
    EXPECT_EQ(d.Host, "127.0.0.1");
    EXPECT_EQ(d.Port, 8015);
    EXPECT_EQ(d.Data, "tmbserve-data");
    EXPECT_EQ(d.Site, "build-web/site");
    EXPECT_EQ(d.Database, "");

    // The brackets of an IPv6 host are dropped: [::1]:0 gives host ::1 and port 0. Zero is a legal
    // port, queue and rate, while zero workers is among the refusals below.
    const ServeOptions o = Parse({"--listen", "[::1]:0", "--database", "postgresql://u@h/db", "--workers", "3",
                                  "--queue", "0", "--rate", "0", "--site", "s", "--behind-proxy"});
    EXPECT_EQ(o.Action, ServeOptions::Task::Serve);
    EXPECT_EQ(o.Host, "::1");
    EXPECT_EQ(o.Port, 0);
    EXPECT_EQ(o.Database, "postgresql://u@h/db");
    EXPECT_EQ(o.Workers, 3);
    EXPECT_EQ(o.Queue, 0);
    EXPECT_EQ(o.Rate, 0);
    EXPECT_TRUE(o.BehindProxy);

    const ServeOptions r = Parse({"remove", "42", "--data", "d"});
    EXPECT_EQ(r.Action, ServeOptions::Task::Remove);
    EXPECT_EQ(r.RemoveId, 42);
    EXPECT_EQ(r.Data, "d");
    EXPECT_EQ(Parse({"--help"}).Action, ServeOptions::Task::Help);
    EXPECT_EQ(Parse({"--version"}).Action, ServeOptions::Task::Version);
}

TEST(ServeCommandLine, RefusesWhatItCannotUse) {
    // Each row breaks one rule. An IPv6 address needs its brackets, a data folder and a database
    // exclude each other, and remove takes neither --listen nor --behind-proxy.
    const std::vector<std::vector<std::string_view>> bad = {
        {"--frobnicate"},
        {"--listen"},
        {"--listen", "8015"},
        {"--listen", "127.0.0.1:65536"},
        {"--listen", "::1:8015"},
        {"--database", "mysql://x"},
        {"--data", "d", "--database", "postgresql://x"},
        {"--workers", "0"},
        {"--queue", "-1"},
        {"remove"},
        {"remove", "x1"},
        {"remove", "1", "--listen", "127.0.0.1:1"},
        {"remove", "1", "--behind-proxy"},
    };
    for (const auto& args : bad) {
        const ServeOptions o = Parse(args);
        EXPECT_EQ(o.Action, ServeOptions::Task::UsageError) << args[0];
        EXPECT_FALSE(o.Problem.empty());
    }
}

TEST(Tickets, AreRandomHexAndStoredOnlyAsAHash) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string t = server::NewTicket();
        std::string lower;
        ASSERT_TRUE(server::ReadTicket(t, lower)) << t;
        // A fresh ticket is in lower case already, so reading it changes nothing.
        EXPECT_EQ(lower, t);
        seen.insert(t);
        EXPECT_EQ(server::TicketHash(t).size(), 64u);
        // If the hash contained the ticket, whoever reads the stored value could use it.
        EXPECT_EQ(server::TicketHash(t).find(t), std::string::npos);
    }
    EXPECT_EQ(seen.size(), 100u);
    std::string lower;
    EXPECT_TRUE(server::ReadTicket("ABCDEF0123456789abcdef0123456789", lower));
    EXPECT_EQ(lower, "abcdef0123456789abcdef0123456789");
    for (const char* bad : {"", "abc", "g0000000000000000000000000000000", "abcdef0123456789abcdef01234567890"})
        EXPECT_FALSE(server::ReadTicket(bad, lower)) << bad;
}

TEST(Tickets, ToleranceIsTwoPercentAndAtLeastTwoSeconds) {
    EXPECT_EQ(server::TicketTolerance(0), 2000);
    // Two percent of a minute is 1200 ms, so the floor of 2000 holds; for ten minutes it is 12,000
    // ms, above the floor.
    EXPECT_EQ(server::TicketTolerance(60'000), 2000);
    EXPECT_EQ(server::TicketTolerance(600'000), 12'000);
}

TEST(GivenNames, AreWhatTheGamesNameEntryTakes) {
    const std::vector<std::pair<const char*, const char*>> taken = {
        {"Ann", "Ann"},
        {"Ann%20Lee", "Ann Lee"},
        {"%C3%A9l%C3%A8ve", "élève"},
        {"%3Cb%3E'--", "<b>'--"},
        {"sixteen_letters!", "sixteen_letters!"},
    };
    for (const auto& [sent, name] : taken) {
        std::string utf8;
        EXPECT_TRUE(server::ReadGivenName(sent, utf8)) << sent;
        EXPECT_EQ(utf8, name);
    }
    // The limit is sixteen characters. The euro sign (%E2%82%AC) and the smiley (%E2%98%BA) are
    // valid UTF-8 and refused all the same; the others are blank, a line feed, broken escapes or a
    // lone lead byte.
    for (const char* refused : {"", "%20%20", "seventeen_letters", "%E2%82%AC", "%0A", "%G1", "%4", "\xC3",
                                "%E2%98%BA"}) {
        std::string utf8;
        EXPECT_FALSE(server::ReadGivenName(refused, utf8)) << refused;
    }
}

TEST(RateLimit, GivesABurstThenAPaceAndCountsAddressesApart) {
    server::RateLimit limit(60);  // a burst of 15, then one a second
    int allowed = 0;
    // Take answers with the seconds to wait, 0 meaning go ahead. The time stays at 0, so nothing
    // is refilled: 15 calls pass and 5 do not.
    for (int i = 0; i < 20; ++i) allowed += limit.Take("10.0.0.1", 0) == 0;
    EXPECT_EQ(allowed, 15);
    EXPECT_EQ(limit.Take("10.0.0.1", 0), 1) << "seconds to wait";
    EXPECT_EQ(limit.Take("10.0.0.2", 0), 0) << "another address has its own bucket";
    // One second at 60 a minute brings back one call, which this line spends.
    EXPECT_EQ(limit.Take("10.0.0.1", 1000), 0);
    EXPECT_GT(limit.Take("10.0.0.1", 1000), 0);
    server::RateLimit none(0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(none.Take("10.0.0.1", 0), 0);
}

TEST(ReplayPool, RefusesBeyondItsQueueAndRunsWhatItTook) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> ran = 0;
    {
        server::ReplayPool pool(1, 2);
        std::promise<void> started;
        ASSERT_TRUE(pool.Offer([&] {
            started.set_value();
            released.wait();
            ++ran;
        }));
        // Without this wait the first job might still hold one of the two queue places, and the
        // third offer would fail.
        started.get_future().wait();  // the worker is busy
        EXPECT_TRUE(pool.Offer([&] { ++ran; }));
        EXPECT_TRUE(pool.Offer([&] { ++ran; }));
        EXPECT_FALSE(pool.Offer([&] { ++ran; })) << "the queue holds two";
        // The release must come before the pool goes out of scope, as the worker is blocked until
        // then. The count of 3 shows that destroying the pool still runs the jobs it took.
        release.set_value();
    }
    EXPECT_EQ(ran, 3);
}

}  // namespace
