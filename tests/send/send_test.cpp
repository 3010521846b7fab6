// SPDX-License-Identifier: GPL-2.0-or-later
// The list server's client without the network: its command line, the
// addresses it builds, the ticket it keeps and how it reads each answer.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_folder.hpp"
#include "tools/send/send.hpp"

namespace fs = std::filesystem;
using namespace listclient;

namespace {

// Lets a test write its arguments as a braced list. The views point at string literals, so they
// stay valid after the vector is gone.
Request Parse(std::vector<std::string_view> args) { return ParseArgs(args); }

// Options may stand before or after the address, and a room may follow its option as the next
// argument or after an equals sign.
TEST(SendCommandLine, TakesWhatTheLauncherPassesOn) {
    Request r = Parse({"http://example.org:8015/", "--room", "class-4b", "game.rec"});
    EXPECT_EQ(r.what, Request::What::Send);
    EXPECT_EQ(r.server, "http://example.org:8015/");
    EXPECT_EQ(r.room, "class-4b");
    EXPECT_EQ(r.file, "game.rec");

    r = Parse({"https://lists.example.org"});
    EXPECT_EQ(r.what, Request::What::Send);
    // Without a room option the room is "world", and without a recording the file name stays
    // empty.
    EXPECT_EQ(r.room, "world");
    EXPECT_EQ(r.file, "");

    r = Parse({"--room=a", "http://h", "f"});
    EXPECT_EQ(r.room, "a");
    EXPECT_EQ(Parse({"--ticket", "http://h"}).what, Request::What::Ticket);
    // Help does not cut the reading short: an unknown option after it still makes the command line
    // bad. Help is the result only when the rest can be read.
    EXPECT_EQ(Parse({"--help", "--nonsense"}).what, Request::What::Bad);
    EXPECT_EQ(Parse({"http://h", "--help"}).what, Request::What::Help);
}

// The API path is appended to the address and the room becomes part of that path. An address with
// a query or fragment is therefore refused, as the path would end up inside it, and so is a room
// with a slash, dot or percent sign. Capitals are refused, not converted.
TEST(SendCommandLine, RefusesWhatCouldReachPastTheAddress) {
    const struct {
        std::vector<std::string_view> args;
        std::string_view problem;
    } cases[] = {
        {{}, "address is missing"},
        {{"--room", "world"}, "address is missing"},
        {{"ftp://h"}, "not an http"},
        {{"file:///etc/passwd"}, "not an http"},
        {{"http://"}, "not an http"},
        {{"http://h/?x=1"}, "not an http"},
        {{"http://h/#a"}, "not an http"},
        {{"http://h a"}, "not an http"},
        {{"http://h", "--room"}, "needs a room"},
        {{"http://h", "--room", "../admin"}, "bad room"},
        {{"http://h", "--room", "a/b"}, "bad room"},
        {{"http://h", "--room", "World"}, "bad room"},
        {{"http://h", "--room", "a%00"}, "bad room"},
        {{"http://h", "--room", ""}, "bad room"},
        {{"http://h", "--room", std::string_view("abcdefghijklmnopqrstuvwxyz0123456")}, "bad room"},
        {{"http://h", "--room", "a", "--room", "b"}, "twice"},
        {{"http://h", "a.rec", "b.rec"}, "unexpected argument 'b.rec'"},
        {{"--ticket", "http://h", "a.rec"}, "no recording"},
        {{"--ticket", "http://h", "--room", "a"}, "no --room"},
        {{"http://h", "--colour"}, "unknown option '--colour'"},
    };
    for (const auto& c : cases) {
        const Request r = ParseArgs(c.args);
        EXPECT_EQ(r.what, Request::What::Bad) << c.problem;
        // Looks only for the telling part of the message, so the wording around it may change.
        EXPECT_NE(r.problem.find(c.problem), std::string::npos) << r.problem;
    }
    // The longest room allowed has 32 characters; the one with 33 is among the refused cases
    // above.
    EXPECT_TRUE(ValidRoom("abcdefghijklmnopqrstuvwxyz012345"));
}

// Slashes where the two parts meet are reduced to one, however many either side brings. A path
// that belongs to the address, such as "lists", is kept.
TEST(SendAddresses, JoinWithOneSlash) {
    EXPECT_EQ(ApiUrl("http://h:8015", "api/tickets"), "http://h:8015/api/tickets");
    EXPECT_EQ(ApiUrl("http://h:8015//", "/api/tickets"), "http://h:8015/api/tickets");
    EXPECT_EQ(ApiUrl("https://h/lists/", "api/rooms/world/results"), "https://h/lists/api/rooms/world/results");
}

TEST(SendTicket, GoesOnlyWithALaterRecordingOfItsServer) {
    const Ticket ticket{"http://h:8015/", "0123456789abcdef0123456789abcdef", 1000};
    // Goes through the stored text and back, so writer and reader must agree on the format.
    const auto back = ParseTicket(TicketText(ticket));
    // Must stop the test on failure, since the result is dereferenced below.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->server, ticket.server);
    EXPECT_EQ(back->id, ticket.id);
    EXPECT_EQ(back->taken, 1000);

    // Servers match with or without the closing slash, and a recording from the very second the
    // ticket was taken still fits.
    EXPECT_TRUE(TicketFits(*back, "http://h:8015", 1000));
    EXPECT_TRUE(TicketFits(*back, "http://h:8015/", 1600));
    EXPECT_FALSE(TicketFits(*back, "http://h:8015", 999)) << "a game recorded before the ticket was taken";
    EXPECT_FALSE(TicketFits(*back, "http://other:8015", 1600));

    // In order: no text, an id that is too short, an id in capitals, a number with something after
    // it, and no server line. The id must be 32 lowercase hexadecimal digits.
    for (std::string_view broken : {"", "server http://h\nticket 0123\ntaken 5\n",
                                    "server http://h\nticket 0123456789ABCDEF0123456789ABCDEF\ntaken 5\n",
                                    "server http://h\nticket 0123456789abcdef0123456789abcdef\ntaken 5x\n",
                                    "ticket 0123456789abcdef0123456789abcdef\ntaken 5\n"})
        EXPECT_FALSE(ParseTicket(broken)) << broken;
}

// Picks by modification time among regular files whose name fits, ignoring case. An empty path
// means that there is none.
TEST(SendNewestLastGame, IsTheLastGamePlayedWhateverItsSpelling) {
    testing_support::TempFolder folder;
    EXPECT_TRUE(NewestLastGame(".").empty());
    // Taken once, so that the ages of the files differ by exactly the minutes given.
    const auto now = fs::file_time_type::clock::now();
    auto make = [&](const std::string& name, int minutesAgo) {
        std::ofstream(name) << "x";
        // Set explicitly, because files made right after each other could get the same or nearly
        // the same time.
        fs::last_write_time(name, now - std::chrono::minutes(minutesAgo));
    };
    make("tmbPbest.rec", 0);  // a best game is no last game
    // Newer than the file expected below, yet passed over: the letter after "tmb" counts too, not
    // only the ending.
    make("tmbXlast.rec", 0);
    make("tmbPlast.rec", 30);
    EXPECT_EQ(NewestLastGame(".").filename(), "tmbPlast.rec");
    // In capitals and 5 minutes old, it must win over the lowercase name that is 30 minutes old.
    make("TMBKLAST.REC", 5);
    EXPECT_EQ(NewestLastGame(".").filename(), "TMBKLAST.REC");
    // Newest of all and well named, but a folder is no recording.
    fs::create_directory("tmbDlast.rec");
    EXPECT_EQ(NewestLastGame(".").filename(), "TMBKLAST.REC");
}

// The HTTP status and the body decide together. A body that is not the list server's gives
// NotAServer with 404 but Unreachable with 502, and a 201 without the expected fields counts as no
// list server, so the ticket is kept.
TEST(SendAnswers, SayHowTheServerPlacedOrWhyNot) {
    const struct {
        long status;
        std::string body;
        // Ends up in the message only when the server cannot take the recording now, as "try again
        // in 3 s"; if empty, that part is left out.
        std::string retryAfter;
        int exit;
        std::string line;
        // Whether the ticket is used up: after a stored result, but also after the refusal
        // "ticket_used", since keeping it would only bring the same refusal again. Other refusals
        // and failures leave it usable.
        bool spent;
    } cases[] = {
        {201, R"({"id":7,"rank":2,"variant":3,"level":4,"score":81,"name":"Ann","ticketed":true})", "", Stored,
         "g.rec: x level 4, score 81 (Ann): rank 2 in room r", true},
        {201, R"({"id":7,"rank":null,"variant":2,"level":1,"score":3,"name":"","ticketed":false})", "", Stored,
         "g.rec: - level 1, score 3: stored in room r, not among its 12 best (unticketed)", true},
        {201, R"({"id":7})", "", NotAServer, "g.rec: the server's answer is not a list server's", false},
        {422, R"({"error":"diverged","message":"the replay left the game at input 12"})", "", Refused,
         "g.rec: refused by the list server: diverged: the replay left the game at input 12", false},
        {409, R"({"error":"ticket_used"})", "", Refused, "g.rec: refused by the list server: ticket_used", true},
        {503, R"({"error":"busy","message":"queue full"})", "3", Unreachable,
         "g.rec: the list server cannot take it now (busy: queue full); try again in 3 s", false},
        {429, R"({"error":"rate_limited","message":"slow down"})", "60", Unreachable,
         "g.rec: the list server cannot take it now (rate_limited: slow down); try again in 60 s", false},
        {503, R"({"error":"store_unavailable","message":"x"})", "", Unreachable,
         "g.rec: the list server cannot take it now (store_unavailable: x)", false},
        {404, "<html>Not Found</html>", "", NotAServer,
         "g.rec: the address did not answer as a list server (HTTP 404)", false},
        {200, R"({"ok":true})", "", NotAServer, "g.rec: the address did not answer as a list server (HTTP 200)", false},
        {502, "Bad Gateway", "", Unreachable, "g.rec: the list server is away (HTTP 502)", false},
        {0, "", "", Unreachable, "g.rec: no answer from the list server: Connection refused", false},
        // Text from the server reaches a terminal: no escapes through it.
        {422, "{\"error\":\"bad\\u001b[2J\",\"message\":\"a\\u0007b\\u009bc\\nd\"}", "1\x1b[H", Refused,
         "g.rec: refused by the list server: bad[2J: abcd", false},
    };
    for (const auto& c : cases) {
        // Status 0 stands for no HTTP answer at all; only then does the transport's own error text
        // matter.
        const Answer answer{c.status, c.body, c.retryAfter, c.status == 0 ? "Connection refused" : ""};
        const Outcome outcome = ReadSendAnswer("g.rec", "r", answer, true);
        EXPECT_EQ(outcome.status, c.exit) << c.body;
        EXPECT_EQ(outcome.line, c.line);
        EXPECT_EQ(outcome.ticketSpent, c.spent) << c.body;
        // The last argument says whether a ticket went along. Without one nothing can be spent,
        // whatever the server answered.
        EXPECT_FALSE(ReadSendAnswer("g.rec", "r", answer, false).ticketSpent);
    }
}

TEST(SendAnswers, TicketIsTakenOnlyWhenWellFormed) {
    // Filled in when no ticket comes back; it tells a wrong kind of answer from a server that
    // cannot be reached or is busy.
    Outcome failure;
    EXPECT_EQ(ReadTicketAnswer({201, R"({"ticket":"0123456789abcdef0123456789abcdef"})", "", ""}, failure),
              "0123456789abcdef0123456789abcdef");
    // The JSON escape becomes a real line break. The ticket is stored as lines of text, so such an
    // id would add a server line of its own.
    EXPECT_FALSE(ReadTicketAnswer({201, R"({"ticket":"0123\nserver http://evil"})", "", ""}, failure));
    EXPECT_EQ(failure.status, NotAServer);
    EXPECT_FALSE(ReadTicketAnswer({503, R"({"error":"store_unavailable"})", "", ""}, failure));
    EXPECT_EQ(failure.status, Unreachable);
    EXPECT_FALSE(ReadTicketAnswer({0, "", "", "timeout"}, failure));
    EXPECT_EQ(failure.status, Unreachable);
}

}  // namespace
