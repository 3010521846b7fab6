// SPDX-License-Identifier: GPL-2.0-or-later
// Tickets against a slowed clock: a client takes one when a game starts and
// sends it with the recording; the game cannot have lasted longer than the
// ticket has been out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// 128 random bits as 32 lower-case hex digits.
std::string NewTicket();
// What the store keeps of a ticket: its SHA-256, so the table gives nobody
// a ticket to use.
std::string TicketHash(std::string_view ticket);
// 32 hex digits (either case); `lower` gets the ticket in lower case.
bool ReadTicket(std::string_view text, std::string& lower);

// The recorded play may exceed the real time since the ticket by 2 %, and
// by at least 2 s: the client asks for it a little after the game's clock
// starts, and clocks differ a little in pace.
std::int64_t TicketTolerance(std::int64_t playMs);
// A ticket lapses a day after it was issued.
inline constexpr std::int64_t TicketLifeMs = 24LL * 3600 * 1000;

}  // namespace server
