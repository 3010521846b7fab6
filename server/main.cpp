// SPDX-License-Identifier: GPL-2.0-or-later
// tmbserve: the list server.
#include <httplib.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/command_line.hpp"
#include "server/http.hpp"
#include "server/options.hpp"
#include "server/service.hpp"
#include "server/store.hpp"
#include "server/submission.hpp"

namespace {

// The connection count matters only for PostgreSQL; the SQLite store is opened from its folder
// alone. A non-empty Database decides the choice.
std::unique_ptr<server::Store> OpenStore(const server::ServeOptions& o, int connections) {
    if (!o.Database.empty()) return server::OpenPostgresStore(o.Database, connections);
    return server::OpenSqliteStore(o.Data);
}

// The address without its password, for the log.
std::string StoreName(const server::ServeOptions& o) {
    if (o.Database.empty()) return o.Data + "/tmbserve.sqlite3";
    std::string url = o.Database;
    const auto scheme = url.find("://");
    const auto at = url.find('@');
    if (scheme != std::string::npos && at != std::string::npos && at > scheme) {
        const auto colon = url.find(':', scheme + 3);
        if (colon != std::string::npos && colon < at) url.replace(colon, at - colon, ":***");
    }
    return url;
}

int Remove(const server::ServeOptions& o) {
    const std::unique_ptr<server::Store> store = OpenStore(o, 1);
    // The schema is brought up to date first, so the command also works on a store that no server
    // has opened yet.
    store->Migrate();
    if (!store->Remove(o.RemoveId)) {
        std::fprintf(stderr, "tmbserve: remove %lld: no such result in %s\n", static_cast<long long>(o.RemoveId),
                     StoreName(o).c_str());
        return 2;
    }
    std::fprintf(stderr, "tmbserve: removed result %lld from %s\n", static_cast<long long>(o.RemoveId),
                 StoreName(o).c_str());
    return 0;
}

int Serve(const server::ServeOptions& o) {
    // The ending signals are taken by one thread that waits for them; every
    // other thread, started below, inherits the block.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    // Writing to a connection the client has closed would otherwise end the whole process;
    // ignored, the write just fails with an error.
    signal(SIGPIPE, SIG_IGN);

    const unsigned cores = std::thread::hardware_concurrency();
    // hardware_concurrency() may return 0 when the number is unknown, hence the floor of one
    // worker.
    const int workers = o.Workers > 0 ? o.Workers : static_cast<int>(cores > 0 ? cores : 1);
    // Only the default of -1 is replaced; a queue of 0 is a valid choice and is kept.
    const int queue = o.Queue >= 0 ? o.Queue : 4 * workers;
    server::HttpOptions http;
    // Submissions wait for their replay on a connection's thread: enough
    // threads that a full queue still leaves room for list reads.
    http.Threads = std::max(64, workers + queue + 32);
    http.Site = o.Site;
    http.BehindProxy = o.BehindProxy;
    // Sized from the thread count, with four to spare. With 8 workers the queue is 32, the threads
    // max(64, 72) = 72 and the pool 76 connections.
    const std::unique_ptr<server::Store> store = OpenStore(o, http.Threads + 4);
    store->Migrate();

    server::ServiceOptions options;
    options.Workers = workers;
    options.Queue = static_cast<std::size_t>(queue);
    options.RatePerMinute = o.Rate;
    server::Service service(*store, options);

    httplib::Server server;
    server::Route(server, service, http);
    int port = o.Port;
    // From here on, port 0 stands for a failed bind, so both ways of binding meet in the one check
    // below. The number the system picked replaces the requested 0 and is what the log names.
    if (port == 0) {
        port = server.bind_to_any_port(o.Host);
        if (port < 0) port = 0;
    } else if (!server.bind_to_port(o.Host, port)) {
        port = 0;
    }
    if (port == 0) {
        std::fprintf(stderr, "tmbserve: cannot listen on %s:%d\n", o.Host.c_str(), o.Port);
        return 1;
    }
    // The rules' fingerprint is worked out once, before the first request.
    std::fprintf(stderr, "tmbserve %s: listening on %s:%d, store %s (schema %d), %d replay workers, rules %s\n",
                 std::string(platform::ProgramVersion()).c_str(), o.Host.c_str(), port, StoreName(o).c_str(),
                 store->SchemaVersion(), workers, server::ServerRules().c_str());

    std::atomic<bool> signalled = false;
    std::thread ender([&] {
        int signal = 0;
        sigwait(&ending, &signal);
        // Set before stop(), so that once listening ends because of it, the main thread sees the
        // flag and sends no second signal.
        signalled = true;
        std::fprintf(stderr, "tmbserve: %s, ending\n", signal == SIGTERM ? "SIGTERM" : "SIGINT");
        server.stop();
    });
    server.listen_after_bind();
    // It returns once stop() ran, or when listening failed: then the waiter
    // is woken by a signal of our own.
    if (!signalled) pthread_kill(ender.native_handle(), SIGTERM);
    ender.join();
    std::fprintf(stderr, "tmbserve: ended\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The views point into argv, which lasts as long as the process.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const server::ServeOptions o = server::ParseServeOptions(args);
    switch (o.Action) {
    case server::ServeOptions::Task::Help: std::fputs(server::ServeHelp, stdout); return 0;
    case server::ServeOptions::Task::Version: std::fputs(platform::VersionText("tmbserve").c_str(), stdout); return 0;
    case server::ServeOptions::Task::UsageError:
        std::fprintf(stderr, "tmbserve: %s (see tmbserve --help)\n", o.Problem.c_str());
        return 64;
    default: break;
    }
    // Both tasks open and migrate the store, so an unavailable one ends either of them here with
    // status 1. Remove's own status 2 is kept for an ID that isn't there.
    try {
        return o.Action == server::ServeOptions::Task::Remove ? Remove(o) : Serve(o);
    } catch (const server::StoreUnavailable& e) {
        std::fprintf(stderr, "tmbserve: %s\n", e.what());
        return 1;
    }
}
