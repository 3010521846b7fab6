// SPDX-License-Identifier: GPL-2.0-or-later
// One HTTP request through libcurl, with timeouts, for the list server.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/send/send.hpp"

namespace listclient {

// `headers` are whole lines ("X-Tumbarok-Ticket: ..."). Only http and
// https, no redirects: an answer comes from the address the player gave.
Answer Post(const std::string& url, std::span<const unsigned char> body, const std::vector<std::string>& headers);
Answer Get(const std::string& url);

}  // namespace listclient
