// SPDX-License-Identifier: GPL-2.0-or-later
#include "server/tickets.hpp"

#include <openssl/evp.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace server {

namespace {

// Makes random tickets, reads those a client sends and hashes them. ReadTicket gives the
// lower-case form NewTicket writes, which matters because TicketHash works on the characters, not
// on the 16 bytes behind them: upper and lower case would otherwise hash differently.
constexpr char Hex[] = "0123456789abcdef";

std::string ToHex(const std::uint8_t* bytes, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += Hex[bytes[i] >> 4];
        out += Hex[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string NewTicket() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
        // getrandom may give fewer bytes than asked, so each turn asks for the rest.
        const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
        if (n < 0) throw std::runtime_error("no random bytes for a ticket");
        got += static_cast<std::size_t>(n);
    }
    return ToHex(bytes.data(), bytes.size());
}

std::string TicketHash(std::string_view ticket) {
    std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(ticket.data(), ticket.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return ToHex(digest.data(), length);
}

bool ReadTicket(std::string_view text, std::string& lower) {
    if (text.size() != 32) return false;
    lower.clear();
    for (const char c : text) {
        const char l = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
        if (!((l >= '0' && l <= '9') || (l >= 'a' && l <= 'f'))) return false;
        lower += l;
    }
    return true;
}

// In whole milliseconds: a play of 600000 ms gets 12000, and one of 50000 ms, whose share is 1000,
// gets the floor of 2000.
std::int64_t TicketTolerance(std::int64_t playMs) { return std::max<std::int64_t>(playMs / 50, 2000); }

}  // namespace server
