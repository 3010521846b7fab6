// SPDX-License-Identifier: GPL-2.0-or-later
// tmbserve as a user starts it, hit by real clients over HTTP; and the store
// suite on a PostgreSQL cluster of the test's own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "store_suite.hpp"
#include "support/temp_folder.hpp"

namespace server_test {

// Runs the built tmbserve program as a child process and talks to it over loopback HTTP, through a
// client library for ordinary requests and a bare socket for malformed ones. Servers are started
// on port 0, and Tmbserve learns the real port from the server's log; its constructor waits for
// that, so a test checks Port() before connecting. The Served fixture supplies a scratch data
// folder and a small site. Tests on PostgreSQL take a fresh database from one shared cluster and
// skip when there is none. The store suite is instantiated here for that back end too.
INSTANTIATE_TEST_SUITE_P(Store, StoreSuite, ::testing::Values(PostgresKind()), KindName);

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// One tmbserve, its stderr kept; ended with SIGTERM.
class Tmbserve {
public:
    // `fileLimit`: the largest file it may write, in bytes (0: any), as on a
    // disk that is full.
    explicit Tmbserve(std::vector<std::string> args, rlim_t fileLimit = 0) {
        int pipeFds[2];
        // Here pid_ stays -1 and port_ 0, so the destructor has nothing to stop and the test's
        // check of Port() reports the failure.
        if (pipe(pipeFds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            if (fileLimit > 0) {
                // Set between fork and exec, the limit binds the server and not the test program.
                // Limits and ignored signals both survive execv.
                const rlimit limit{fileLimit, fileLimit};
                setrlimit(RLIMIT_FSIZE, &limit);
                signal(SIGXFSZ, SIG_IGN);  // a write past it fails instead
            }
            // Standard error alone goes into the pipe; standard output stays the test program's.
            dup2(pipeFds[1], 2);
            close(pipeFds[0]);
            close(pipeFds[1]);
            std::vector<char*> argv;
            static std::string program = TUMBAROK_BINARY_DIR "/server/tmbserve";
            argv.push_back(program.data());
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit skips the exit handlers and buffered output
            // copied from the test program; the pipe then closes, and the parent learns at once
            // that no port will come.
            _exit(127);
        }
        // The parent must give up its write end, or the reader would never see the end of the pipe
        // and joining it would hang.
        close(pipeFds[1]);
        std::promise<int> port;
        auto portFuture = port.get_future();
        // The thread goes on reading after the port is known: it keeps the log complete, and a
        // full pipe would block the server in its next log write.
        reader_ = std::thread([this, fd = pipeFds[0], port = std::move(port)]() mutable {
            bool told = false;
            char buffer[4096];
            for (;;) {
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0) break;
                std::lock_guard lock(mutex_);
                log_.append(buffer, static_cast<std::size_t>(n));
                // The whole log is searched each time, since a line may arrive in pieces. The
                // comma after the address proves that the port number is complete.
                const auto at = log_.find("listening on ");
                const auto eol = at == std::string::npos ? at : log_.find(',', at);
                if (!told && eol != std::string::npos) {
                    const std::string where = log_.substr(at + 13, eol - at - 13);
                    port.set_value(std::stoi(where.substr(where.rfind(':') + 1)));
                    told = true;
                }
            }
            // A server that ended before it listened gives port 0 at once instead of after the
            // full wait. The flag also keeps the promise from being set twice, which would throw.
            if (!told) port.set_value(0);
            close(fd);
        });
        // After 20 seconds without an address port_ remains 0, which the tests treat as a failed
        // start.
        if (portFuture.wait_for(20s) == std::future_status::ready) port_ = portFuture.get();
    }
    ~Tmbserve() {
        // A status of 0 or more means Stop has already collected the process; its number must not
        // be signalled or waited for again.
        if (pid_ > 0 && status_ < 0) Stop();
        // Destroying a thread that is still joinable would end the whole test program.
        if (reader_.joinable()) reader_.join();
    }
    int Port() const { return port_; }
    // SIGTERM and its exit status.
    int Stop(int signal = SIGTERM) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        // A server that exits by itself gives its own status; one killed by a signal gives 128
        // plus its number, so an unhandled SIGTERM (15) shows as 143.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        // The reader stops at the end of the pipe, so after this join Log() holds everything the
        // server wrote.
        if (reader_.joinable()) reader_.join();
        return status_;
    }
    std::string Log() {
        // The reader may be appending at this moment, so the caller gets a copy made under the
        // lock.
        std::lock_guard lock(mutex_);
        return log_;
    }
    // Each call builds a client of its own, so threads need not share one. The read timeout turns
    // a server that hangs into a failed request.
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(20, 0);
        return c;
    }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    // Negative until Stop has collected the process.
    int status_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string log_;
};

std::string Body(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// What a raw request gets back, up to the end of its status line.
std::string RawStatus(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // The text returned here matches no expected status, so a server that is down shows plainly in
    // the failure message.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return "no connection";
    }
    // The server may close before it has read everything; without the flag that could raise
    // SIGPIPE and end the test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n = 0;
    // Ends at the first line break or when the server closes. A connection closed without a word
    // gives an empty string.
    while (answer.find("\r\n") == std::string::npos && (n = recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return answer.substr(0, answer.find("\r\n"));
}

// The folder belongs to the fixture and each server is a local of the test body, so the server has
// ended before its folder goes.
struct Served : ::testing::Test {
    testing_support::ScratchFolder folder{"tmbserveproc"};
    std::string Data() const { return folder.Path().string() + "/data"; }
    std::string Site() {
        const std::string site = folder.Path().string() + "/site";
        // A page at the top and a file in a build folder, because the two are expected to carry
        // opposite cache rules.
        std::filesystem::create_directories(site + "/b0a1/");
        std::ofstream(site + "/index.html") << "<!doctype html><title>t</title>";
        std::ofstream(site + "/b0a1/game.wasm") << "wasm";
        return site;
    }
};

TEST_F(Served, AnswersTheApiAndThePageOnOneOrigin) {
    Tmbserve serve({"--listen", "127.0.0.1:0", "--data", Data(), "--site", Site(), "--workers", "2"});
    ASSERT_GT(serve.Port(), 0) << serve.Log();
    auto client = serve.Client();

    auto health = client.Get("/api/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(json::parse(health->body)["version"], "2.42");
    EXPECT_EQ(client.Get("/api/ready")->status, 200);

    auto page = client.Get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-cache");
    auto wasm = client.Get("/b0a1/game.wasm");
    ASSERT_TRUE(wasm);
    // 31,536,000 seconds are 365 days. A file in the build folder may be kept that long, while the
    // page itself must be checked again each time.
    EXPECT_EQ(wasm->get_header_value("Cache-Control"), "public, max-age=31536000, immutable");
    EXPECT_EQ(wasm->get_header_value("Content-Type"), "application/wasm");
    // A cache that asks with HEAD hears the same.
    for (const auto& [path, cache] : {std::pair{"/index.html", "no-cache"},
                                      std::pair{"/b0a1/game.wasm", "public, max-age=31536000, immutable"}}) {
        auto head = client.Head(path);
        ASSERT_TRUE(head);
        EXPECT_EQ(head->status, 200);
        // The count catches a header set twice, which reading its value alone would not show.
        EXPECT_EQ(head->get_header_value_count("Cache-Control"), 1u) << path;
        EXPECT_EQ(head->get_header_value("Cache-Control"), cache) << path;
    }

    // A ticket taken now is too young for a minute's game; without one the
    // result goes in unticketed.
    auto ticket = client.Post("/api/tickets");
    ASSERT_TRUE(ticket);
    ASSERT_EQ(ticket->status, 201);
    const std::string t = json::parse(ticket->body)["ticket"];
    // The game lasts about a minute and the ticket is moments old, so it cannot have been played
    // since the ticket was taken.
    const auto& game = RecordedGame(1, 3, 1);
    auto young = client.Post("/api/rooms/world/results", {{"X-Tumbarok-Ticket", t}}, Body(game),
                             "application/octet-stream");
    ASSERT_TRUE(young);
    EXPECT_EQ(young->status, 403);
    EXPECT_EQ(json::parse(young->body)["error"], "ticket_too_young");
    auto placed = client.Post("/api/rooms/world/results", Body(game), "application/octet-stream");
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->status, 201) << placed->body;
    EXPECT_NE(placed->get_header_value("Server-Timing").find("replay;dur="), std::string::npos);
    const json result = json::parse(placed->body);
    // First place also shows that the attempt refused above left nothing in the list.
    EXPECT_EQ(result["rank"], 1);
    EXPECT_EQ(result["ticketed"], false);

    const std::string id = std::to_string(result["id"].get<std::int64_t>());
    auto lists = client.Get("/api/rooms/world/lists");
    ASSERT_TRUE(lists);
    EXPECT_EQ(json::parse(lists->body)["lists"][0]["entries"][0]["id"], result["id"]);
    auto recording = client.Get("/api/results/" + id + "/recording");
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->body, Body(game));
    EXPECT_EQ(recording->get_header_value("Content-Type"), "application/octet-stream");

    // Removed by the admin's command, the list no longer has it.
    EXPECT_EQ(RunProgram({TUMBAROK_BINARY_DIR "/server/tmbserve", "remove", id, "--data", Data()}), 0);
    // The second removal finds no such result and exits with 2, which differs from the 64 of a bad
    // command line.
    EXPECT_EQ(RunProgram({TUMBAROK_BINARY_DIR "/server/tmbserve", "remove", id, "--data", Data()}), 2);
    // The removal came from another process, so the running server may answer from its cached
    // lists until their change mark has aged.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(json::parse(client.Get("/api/rooms/world/lists")->body)["lists"][0]["entries"].empty());
    EXPECT_EQ(client.Get("/api/results/" + id)->status, 404);

    // Zero means that the server handled SIGTERM and ended in its own way. Stop also completes the
    // log that is read next.
    EXPECT_EQ(serve.Stop(), 0);
    const std::string log = serve.Log();
    EXPECT_NE(log.find("\"POST /api/rooms/world/results\" 201"), std::string::npos) << log;
    EXPECT_NE(log.find("tmbserve: ended"), std::string::npos) << log;
}

TEST_F(Served, RefusesBadRequestsWithTheirStatus) {
    Tmbserve serve({"--listen", "127.0.0.1:0", "--data", Data(), "--site", Site()});
    ASSERT_GT(serve.Port(), 0) << serve.Log();
    const int port = serve.Port();
    struct Case {
        std::string Request;
        // Only the beginning is compared, so "HTTP/1.1 40" accepts 400 as well as 404.
        const char* Status;
    };
    // Bad room names must give 400 whether written plainly or escaped: %2e%2e decodes to two dots,
    // %2F to a slash, %00 to a NUL. The ticket request without a body or a length is the one that
    // must succeed. The last case announces 3,000,000 bytes and sends none, so the refusal has to
    // come from the header alone.
    const std::vector<Case> cases = {
        {"NONSENSE\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/rooms/a/b/lists HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/rooms/../lists HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/rooms/%2e%2e/lists HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/rooms/a%00b/lists HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/rooms/a%2Fb/lists HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/rooms/%3Cb%3E/lists HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 400"},
        {"GET /../../../etc/passwd HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 40"},
        {"GET /api/nothing HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 404"},
        {"POST /api/tickets HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", "HTTP/1.1 201"},
        {"POST /api/rooms/world/results HTTP/1.1\r\nHost: x\r\nContent-Length: 3000000\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(RawStatus(port, c.Request).substr(0, std::string(c.Status).size()), c.Status) << c.Request;
        // A server that waited for the body that never comes would run past this bound.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 8s) << c.Request;
    }
    auto client = serve.Client();
    auto garbage = client.Post("/api/rooms/world/results", "not a recording", "application/octet-stream");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 422);
    EXPECT_EQ(json::parse(garbage->body)["error"], "not_a_recording");
    auto missing = client.Get("/api/nothing");
    EXPECT_EQ(json::parse(missing->body)["error"], "not_found");
    // A client that stops halfway through its request is let go.
    const auto start = std::chrono::steady_clock::now();
    // The request breaks off inside a header while the connection stays open, so the server has to
    // give up by itself. It may close silently or answer with a 4xx.
    const std::string slow = RawStatus(port, "GET /api/health HTTP/1.1\r\nHost:");
    EXPECT_TRUE(slow.empty() || slow.starts_with("HTTP/1.1 4")) << slow;
    EXPECT_LT(std::chrono::steady_clock::now() - start, 15s);
    EXPECT_EQ(client.Get("/api/health")->status, 200) << "still serving";
}

TEST_F(Served, AFloodIsToldToWait) {
    // Twenty a minute allows a burst of five and then one request every three seconds, so of ten
    // sent in quick succession five are refused.
    Tmbserve serve({"--listen", "127.0.0.1:0", "--data", Data(), "--rate", "20"});
    ASSERT_GT(serve.Port(), 0) << serve.Log();
    auto client = serve.Client();
    int limited = 0;
    for (int i = 0; i < 10; ++i) {
        auto r = client.Post("/api/tickets");
        ASSERT_TRUE(r);
        if (r->status == 429) {
            ++limited;
            EXPECT_GT(std::stoi(r->get_header_value("Retry-After")), 0);
            EXPECT_EQ(json::parse(r->body)["error"], "rate_limited");
        }
    }
    EXPECT_EQ(limited, 5);
}

TEST_F(Served, AFullQueueIsToldToComeBack) {
    // The rate limit is off so that no 429 gets mixed in, and one worker without a queue leaves no
    // place for a second game to wait.
    Tmbserve serve({"--listen", "127.0.0.1:0", "--data", Data(), "--rate", "0", "--workers", "1", "--queue", "0"});
    ASSERT_GT(serve.Port(), 0) << serve.Log();
    // Ten minutes of play make the replay long enough for the uploads to overlap. It is recorded
    // before the threads start, so they all send at about the same time.
    const auto& game = RecordedGame(1, 20, 10);
    std::vector<std::future<std::pair<int, std::string>>> sent;
    for (int i = 0; i < 12; ++i) {
        // Without the async policy the calls might be deferred and run one by one inside get(),
        // and the server would never be busy. The captured references hold because these futures
        // wait for their threads before serve is destroyed.
        sent.push_back(std::async(std::launch::async, [&] {
            auto c = serve.Client();
            auto r = c.Post("/api/rooms/world/results", Body(game), "application/octet-stream");
            return r ? std::make_pair(r->status, r->get_header_value("Retry-After")) : std::make_pair(0, std::string());
        }));
    }
    int busy = 0, placed = 0;
    for (auto& f : sent) {
        const auto [status, retry] = f.get();
        if (status == 503) {
            ++busy;
            EXPECT_FALSE(retry.empty());
        }
        placed += status == 201;
    }
    // How many get through depends on timing, so only the outline is fixed: some of each, and
    // twelve together. A request without an answer counts as status 0 and would break the sum.
    EXPECT_GT(busy, 0);
    EXPECT_GT(placed, 0);
    EXPECT_EQ(busy + placed, 12);
}

// Every result answered as stored is there; the first that no longer fits
// is told so, and the lists still read.
TEST_F(Served, AFullDiskRefusesWithAClearErrorAndKeepsTheLists) {
    Tmbserve serve({"--listen", "127.0.0.1:0", "--data", Data(), "--rate", "0"}, 600'000);
    ASSERT_GT(serve.Port(), 0) << serve.Log();
    auto client = serve.Client();
    const auto& game = RecordedGame(1, 20, 10);  // some 57 KB
    std::vector<std::int64_t> stored;
    json refusal;
    // Forty games of 57 KB come to some 2.3 MB, far over the 600,000 bytes a file may reach, so
    // the refusal must come before the loop ends.
    for (int i = 0; i < 40 && refusal.is_null(); ++i) {
        auto r = client.Post("/api/rooms/world/results", Body(game), "application/octet-stream");
        ASSERT_TRUE(r);
        if (r->status == 201)
            stored.push_back(json::parse(r->body)["id"]);
        else
            refusal = {{"status", r->status}, {"body", json::parse(r->body)}};
    }
    ASSERT_FALSE(refusal.is_null()) << "the disk never filled";
    EXPECT_EQ(refusal["status"], 503);
    EXPECT_EQ(refusal["body"]["error"], "store_unavailable");
    EXPECT_FALSE(stored.empty());
    for (const std::int64_t id : stored) {
        auto r = client.Get("/api/results/" + std::to_string(id) + "/recording");
        ASSERT_TRUE(r);
        // A 201 is a promise: each result confirmed before the disk filled must still come back
        // byte for byte.
        EXPECT_EQ(r->status, 200) << "result " << id << " was answered as stored";
        EXPECT_EQ(r->body, Body(game));
    }
    auto lists = client.Get("/api/rooms/world/lists");
    ASSERT_TRUE(lists);
    EXPECT_EQ(lists->status, 200);
    // A list shows twelve entries at most, however many results were stored.
    EXPECT_EQ(json::parse(lists->body)["lists"][0]["entries"].size(), std::min<std::size_t>(stored.size(), 12));
    EXPECT_NE(serve.Log().find("tmbserve: store: "), std::string::npos) << "the log says what the store said";
}

TEST_F(Served, SeveralServersOnOneDatabaseShowEachOthersResults) {
    const std::string url = PostgresCluster::Shared().NewDatabase();
    if (url.empty()) GTEST_SKIP() << PostgresCluster::Shared().Reason();
    Tmbserve a({"--listen", "127.0.0.1:0", "--database", url});
    Tmbserve b({"--listen", "127.0.0.1:0", "--database", url});
    Tmbserve c({"--listen", "127.0.0.1:0", "--database", url});
    ASSERT_TRUE(a.Port() > 0 && b.Port() > 0 && c.Port() > 0) << a.Log() << b.Log() << c.Log();
    // Reading the empty room first lets each server cache it; otherwise the later reads would not
    // prove that b and c notice a change made through a.
    for (Tmbserve* s : {&a, &b, &c}) EXPECT_EQ(s->Client().Get("/api/rooms/class-4b/lists")->status, 200);
    auto placed = a.Client().Post("/api/rooms/class-4b/results", Body(RecordedGame(1, 3, 1)), "application/octet-stream");
    ASSERT_TRUE(placed);
    ASSERT_EQ(placed->status, 201) << placed->body;
    // Gives the cached lists of the other two servers time to age, so that they look at the
    // database again.
    std::this_thread::sleep_for(300ms);
    for (Tmbserve* s : {&a, &b, &c}) {
        const json lists = json::parse(s->Client().Get("/api/rooms/class-4b/lists")->body);
        ASSERT_EQ(lists["lists"][0]["entries"].size(), 1u);
        EXPECT_EQ(lists["lists"][0]["entries"][0]["id"], json::parse(placed->body)["id"]);
    }
}

// While the database is gone the server says so; once it is back the
// server goes on without a restart.
TEST_F(Served, OutlivesARestartOfItsDatabase) {
    PostgresCluster& cluster = PostgresCluster::Shared();
    const std::string url = cluster.NewDatabase();
    if (url.empty()) GTEST_SKIP() << cluster.Reason();
    Tmbserve serve({"--listen", "127.0.0.1:0", "--database", url});
    ASSERT_GT(serve.Port(), 0) << serve.Log();
    auto client = serve.Client();
    const std::string game = Body(RecordedGame(1, 3, 1));
    ASSERT_EQ(client.Post("/api/rooms/world/results", game, "application/octet-stream")->status, 201);

    // An immediate stop, as in a crash: the server's open connections are cut without notice.
    ASSERT_TRUE(cluster.Stop());
    std::this_thread::sleep_for(300ms);  // past the lists' change mark
    // Readiness, a list read before its cache has been renewed and a single result must all admit
    // the failure rather than answer with old or empty data.
    for (const char* path : {"/api/ready", "/api/rooms/world/lists", "/api/results/1"}) {
        auto r = client.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->status, 503) << path;
        EXPECT_EQ(json::parse(r->body)["error"], "store_unavailable") << path;
    }
    auto refused = client.Post("/api/rooms/world/results", game, "application/octet-stream");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_EQ(refused->get_header_value("Retry-After"), "5");

    ASSERT_TRUE(cluster.Start());
    // The first request after the restart must already succeed, so connections broken by the stop
    // may not surface as one more error.
    EXPECT_EQ(client.Get("/api/ready")->status, 200);
    EXPECT_EQ(client.Post("/api/rooms/world/results", game, "application/octet-stream")->status, 201);
    const json lists = json::parse(client.Get("/api/rooms/world/lists")->body);
    // One game from before the stop and one from after it; the upload refused in between must not
    // turn up.
    EXPECT_EQ(lists["lists"][0]["entries"].size(), 2u);
}

TEST(ServeProgram, AnswersHelpVersionAndABadCommandLine) {
    const std::string program = TUMBAROK_BINARY_DIR "/server/tmbserve";
    EXPECT_EQ(RunProgram({program, "--help"}), 0);
    EXPECT_EQ(RunProgram({program, "--version"}), 0);
    // 64 is the conventional exit status for wrong usage, EX_USAGE in sysexits.h.
    EXPECT_EQ(RunProgram({program, "--listen", "nowhere"}), 64);
}

}  // namespace

}  // namespace server_test
