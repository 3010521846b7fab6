// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/options.hpp"

#include <charconv>

namespace server {

// The defaults named here are set elsewhere: most in ServeOptions, the worker count and the queue
// of four per worker in Serve. A change there has to be repeated in this text.
const char* const ServeHelp =
    "Usage: tmbserve [--listen ADDR:PORT] [--data DIR | --database URL] [--site DIR]\n"
    "                [--workers N] [--queue N] [--rate N] [--behind-proxy]\n"
    "       tmbserve remove ID [--data DIR | --database URL]\n"
    "       tmbserve --help | --version\n"
    "The Tumbarok list server: takes recorded games, replays each with the game's\n"
    "own code and places only those that end as recorded in a room's shared lists;\n"
    "serves the page and its JSON API (/api/) on one origin.\n\n"
    "Options:\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8015; [::1]:8015 for\n"
    "                      IPv6; port 0 takes a free one, named in the log)\n"
    "  --data DIR          SQLite store in DIR/tmbserve.sqlite3 (default\n"
    "                      ./tmbserve-data, created when missing)\n"
    "  --database URL      PostgreSQL instead (postgresql://user@host/db), shared by\n"
    "                      every tmbserve that names it\n"
    "  --site DIR          the page to serve (default build-web/site; when missing,\n"
    "                      the API only)\n"
    "  --workers N         replay workers (default: one per core)\n"
    "  --queue N           replays that may wait for a worker (default 4 a worker);\n"
    "                      beyond them a submission is answered 503 busy\n"
    "  --rate N            tickets and submissions a minute from one address\n"
    "                      (default 60; 0: no limit); beyond, 429\n"
    "  --behind-proxy      a request from a loopback address (the reverse proxy)\n"
    "                      counts for the last address of its X-Forwarded-For\n"
    "  --help, -h          this text\n"
    "  --version           the version\n\n"
    "  remove ID           removes result ID from the store and its lists (logged)\n\n"
    "One line per request goes to stderr. SIGTERM or SIGINT ends the server once\n"
    "the requests under way are answered.\n"
    "Exit statuses: 0 done, 1 cannot start (address taken, store unavailable),\n"
    "2 remove: no such result, 64 bad command line.\n";

namespace {

// Accepts the text only if the whole of it is one decimal number within lo..hi: "80x", "", "+5"
// and a number too large for long long all fail. A number that parses but lies out of range is
// still written to `value`, so callers must not use it after false.
bool ReadInt(std::string_view text, long long lo, long long hi, long long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && value >= lo && value <= hi;
}

bool ReadListen(std::string_view text, ServeOptions& o) {
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8015"
    // splits into "[::1]" and "8015". A colon at position 0 means an empty host and is refused,
    // which also makes host.front() below valid.
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    std::string_view host = text.substr(0, colon);
    if (host.front() == '[') {
        // Fewer than three characters would be "[" or "[]", with no address inside. The brackets
        // are then cut off, so Host holds "::1".
        if (host.size() < 3 || host.back() != ']') return false;
        host = host.substr(1, host.size() - 2);
    } else if (host.find(':') != std::string_view::npos) {
        // An IPv6 address without brackets is refused, because in "::1:8015" the port can't be
        // told from the address.
        return false;
    }
    long long port = 0;
    if (!ReadInt(text.substr(colon + 1), 0, 65535, port)) return false;
    // Host and Port are written only after both parts have passed, so a refused address leaves the
    // options unchanged.
    o.Host = std::string(host);
    o.Port = static_cast<int>(port);
    return true;
}

// Starts from fresh options, so whatever was parsed before --help or --version is dropped.
ServeOptions Only(ServeOptions::Task action) {
    ServeOptions o;
    o.Action = action;
    return o;
}

ServeOptions Bad(std::string problem) {
    ServeOptions o;
    o.Action = ServeOptions::Task::UsageError;
    o.Problem = std::move(problem);
    return o;
}

}  // namespace

// Reads from left to right and returns at the first problem, or at the first --help or --version.
// So "--help --foo" gives the help, while "--foo --help" is a usage error. An option given twice
// keeps its last value.
ServeOptions ParseServeOptions(std::span<const std::string_view> args) {
    ServeOptions o;
    std::size_t i = 0;
    // "remove" counts only as the first word, and its ID must come right after it; options start
    // at index 2. Anywhere else the word is reported as an unknown option.
    if (!args.empty() && args[0] == "remove") {
        long long id = 0;
        if (args.size() < 2 || !ReadInt(args[1], 1, (1LL << 62), id)) return Bad("remove takes a result's ID");
        o.Action = ServeOptions::Task::Remove;
        o.RemoveId = id;
        i = 2;
    }
    // Data has a default, so its content can't tell whether --data was given; this flag does, for
    // the check after the loop.
    bool data = false;
    for (; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (a == "--help" || a == "-h") return Only(ServeOptions::Task::Help);
        if (a == "--version") return Only(ServeOptions::Task::Version);
        // After "remove" this test fails and the option falls through to the unknown option error.
        if (a == "--behind-proxy" && o.Action == ServeOptions::Task::Serve) {
            o.BehindProxy = true;
            continue;
        }
        const bool takesValue = a == "--listen" || a == "--data" || a == "--database" || a == "--site" ||
                                a == "--workers" || a == "--queue" || a == "--rate";
        if (!takesValue) return Bad("unknown option '" + std::string(a) + "'");
        if (i + 1 >= args.size()) return Bad(std::string(a) + " needs a value");
        // The next word is taken as the value whatever it looks like, so in "--site --help" the
        // folder is "--help".
        const std::string_view v = args[++i];
        const bool serving = o.Action == ServeOptions::Task::Serve;
        long long n = 0;
        if (a == "--data") {
            if (v.empty()) return Bad("--data needs a folder");
            o.Data = std::string(v);
            data = true;
        } else if (a == "--database") {
            // rfind with position 0 is a prefix test. It also refuses an empty value, so a
            // non-empty Database means that the option was given.
            if (v.rfind("postgresql://", 0) != 0 && v.rfind("postgres://", 0) != 0)
                return Bad("--database takes a postgresql:// address");
            o.Database = std::string(v);
        } else if (!serving) {
            // The two store options are handled above because both tasks take them; the branches
            // from here on are for serving only, so this test has to stay between the two groups.
            return Bad("remove takes only --data or --database");
        } else if (a == "--listen") {
            if (!ReadListen(v, o)) return Bad("--listen takes ADDR:PORT, e.g. 127.0.0.1:8015");
        } else if (a == "--site") {
            // An empty value is accepted and means the API only.
            o.Site = std::string(v);
        } else if (a == "--workers") {
            if (!ReadInt(v, 1, 256, n)) return Bad("--workers takes 1 to 256");
            o.Workers = static_cast<int>(n);
        } else if (a == "--queue") {
            // The lower bound of 0 keeps -1, the mark for "four per worker", out of reach of the
            // command line.
            if (!ReadInt(v, 0, 100000, n)) return Bad("--queue takes 0 to 100000");
            o.Queue = static_cast<int>(n);
        } else if (a == "--rate") {
            if (!ReadInt(v, 0, 1000000, n)) return Bad("--rate takes 0 to 1000000");
            o.Rate = static_cast<int>(n);
        }
    }
    // Checked after the loop, so the order of the two options makes no difference.
    if (data && !o.Database.empty()) return Bad("--data and --database choose one store each");
    return o;
}

}  // namespace server
