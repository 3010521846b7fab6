// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/http.hpp"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "server/submission.hpp"

namespace server {

namespace {

// A request's path as one safe log field: no control characters, bounded.
std::string LogField(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 200)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '"' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%%%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

void Answer(httplib::Response& res, const Reply& reply) {
    res.status = reply.Status;
    res.set_content(reply.Body, reply.ContentType.c_str());
    res.set_header("Cache-Control", "no-cache");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (reply.RetryAfter > 0) res.set_header("Retry-After", std::to_string(reply.RetryAfter));
    if (reply.ReplayCpuMs >= 0) {
        char timing[48];
        std::snprintf(timing, sizeof timing, "replay;dur=%.2f", reply.ReplayCpuMs);
        res.set_header("Server-Timing", timing);
    }
}

bool IsLoopback(const std::string& address) {
    return address.rfind("127.", 0) == 0 || address == "::1" || address.rfind("::ffff:127.", 0) == 0;
}

// The address a request counts for: behind a reverse proxy on this machine,
// the one the proxy appended last (those before it are the client's word).
std::string ClientOf(const httplib::Request& req, bool behindProxy) {
    if (!behindProxy || !IsLoopback(req.remote_addr) || !req.has_header("X-Forwarded-For")) return req.remote_addr;
    std::string chain = req.get_header_value("X-Forwarded-For");
    const auto comma = chain.rfind(',');
    std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
    last.erase(0, last.find_first_not_of(' '));
    last.erase(last.find_last_not_of(' ') + 1);
    return last.empty() || last.size() > 64 ? req.remote_addr : last;
}

// A build's own folder: /b<hex>/...
bool IsVersioned(const std::string& path) {
    if (path.size() < 4 || path[0] != '/' || path[1] != 'b') return false;
    std::size_t i = 2;
    while (i < path.size() && ((path[i] >= '0' && path[i] <= '9') || (path[i] >= 'a' && path[i] <= 'f'))) ++i;
    return i > 2 && i < path.size() && path[i] == '/';
}

bool IsApi(const std::string& path) { return path == "/api" || path.rfind("/api/", 0) == 0; }

}  // namespace

void Route(httplib::Server& http, Service& service, const HttpOptions& options) {
    http.set_payload_max_length(MaxSubmissionBytes);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    // Headers and body go out in two writes: without this, Nagle and the
    // peer's delayed ACK hold every answer on a kept-alive connection.
    http.set_tcp_nodelay(true);
    http.set_keep_alive_max_count(1000);
    http.set_keep_alive_timeout(5);
    const int threads = options.Threads;
    const bool proxy = options.BehindProxy;
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };

    http.Get("/api/health", [&](const httplib::Request&, httplib::Response& res) { Answer(res, service.Health()); });
    http.Get("/api/ready", [&](const httplib::Request&, httplib::Response& res) { Answer(res, service.Ready()); });
    http.Post("/api/tickets", [&, proxy](const httplib::Request& req, httplib::Response& res) {
        Answer(res, service.NewTicket(ClientOf(req, proxy)));
    });
    // A POST without a length is refused by the library before routing; a
    // ticket's has no body to wait for, so it is answered here first.
    http.set_pre_routing_handler([&, proxy](const httplib::Request& req, httplib::Response& res) {
        if (req.method != "POST" || req.path != "/api/tickets" || req.has_header("Content-Length") ||
            req.has_header("Transfer-Encoding"))
            return httplib::Server::HandlerResponse::Unhandled;
        Answer(res, service.NewTicket(ClientOf(req, proxy)));
        return httplib::Server::HandlerResponse::Handled;
    });
    // Any room name reaches the handler, to be refused there as bad_room.
    http.Post(R"(/api/rooms/([^\n]*)/results)", [&, proxy](const httplib::Request& req, httplib::Response& res) {
        std::optional<std::string> ticket;
        if (req.has_header("X-Tumbarok-Ticket")) ticket = req.get_header_value("X-Tumbarok-Ticket");
        std::optional<std::string> name;
        if (req.has_header("X-Tumbarok-Name")) name = req.get_header_value("X-Tumbarok-Name");
        std::string type = req.get_header_value("Content-Type");
        if (const auto semi = type.find(';'); semi != std::string::npos) type.resize(semi);
        Answer(res, service.Submit(ClientOf(req, proxy), req.matches[1], ticket, type, req.body, name));
    });
    http.Get(R"(/api/rooms/([^\n]*)/lists)", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, service.Lists(req.matches[1]));
    });
    http.Get(R"(/api/results/([^/\n]*))", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, service.Result(req.matches[1]));
    });
    http.Get(R"(/api/results/([^/\n]*)/recording)", [&](const httplib::Request& req, httplib::Response& res) {
        Answer(res, service.Recording(req.matches[1]));
    });

    // Whatever the library itself refuses (no route, too large, malformed)
    // is answered as JSON too, under /api/.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Reply reply;
        switch (res.status) {
        case 404: reply = Service::Error(404, "not_found", IsApi(req.path) ? "no such API call" : "no such page"); break;
        case 413: reply = Service::Error(413, "too_large", "larger than any recording this server takes"); break;
        case 408: reply = Service::Error(408, "timeout", "the request came too slowly"); break;
        case 400: reply = Service::Error(400, "bad_request", "a malformed request"); break;
        default: reply = Service::Error(res.status, "bad_request", "the request cannot be served"); break;
        }
        Answer(res, reply);
        return httplib::Server::HandlerResponse::Handled;
    }));
    http.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Answer(res, Service::Error(500, "internal", "the server failed on this request"));
    });

    if (!options.Site.empty() && std::filesystem::is_directory(options.Site)) {
        http.set_mount_point("/", options.Site);
        http.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
        http.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");
        http.set_file_extension_and_mimetype_mapping("mjs", "text/javascript");
        http.set_file_extension_and_mimetype_mapping("rec", "application/octet-stream");
        // A build's own folder never changes; everything else is asked again.
        http.set_file_request_handler([](const httplib::Request& req, httplib::Response& res) {
            res.set_header("Cache-Control", IsVersioned(req.path) ? "public, max-age=31536000, immutable" : "no-cache");
        });
        // A HEAD of a file never reaches that handler; a proxy's cache asks
        // with HEAD all the same.
        http.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
            if (req.method == "HEAD" && res.status == 200 && !res.has_header("Cache-Control"))
                res.set_header("Cache-Control", IsVersioned(req.path) ? "public, max-age=31536000, immutable" : "no-cache");
        });
    } else if (!options.Site.empty()) {
        std::fprintf(stderr, "tmbserve: %s: no such folder; serving the API only\n", options.Site.c_str());
    }

    http.set_logger([proxy](const httplib::Request& req, const httplib::Response& res) {
        std::fprintf(stderr, "%s \"%s %s\" %d %zu\n", LogField(ClientOf(req, proxy)).c_str(), LogField(req.method).c_str(),
                     LogField(req.path).c_str(), res.status, res.body.size());
    });
}

}  // namespace server
