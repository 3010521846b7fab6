// SPDX-License-Identifier: GPL-2.0-or-later
// The API and the page on one origin, through cpp-httplib.
#pragma once

#include <memory>
#include <string>

#include "server/service.hpp"

namespace httplib {
class Server;
}

namespace server {

struct HttpOptions {
    std::string Site;  // the page's folder; "" or missing: the API only
    int Threads = 64;  // connections served at once
    bool BehindProxy = false;
};

// Sets up `http` to answer with `service`; logs one line per request to
// stderr.
void Route(httplib::Server& http, Service& service, const HttpOptions& options);

}  // namespace server
