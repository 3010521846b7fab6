// SPDX-License-Identifier: GPL-2.0-or-later
// Sending a recorded game to a list server, without the network: what the
// command line asks for, the server's addresses, the ticket kept in the game
// folder, and what an answer means for the player (one line and a status).
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace listclient {

// Exit statuses, beside 0 (stored) and 64 (bad command line).
inline constexpr int Stored = 0;
inline constexpr int NotARecording = 65; // larger than any recording
inline constexpr int NoRecording = 66;   // the file cannot be read, or there is no last game
inline constexpr int Refused = 73;       // the server refused the recording or its ticket
inline constexpr int Unreachable = 75;   // no answer, or busy for now: worth another try later
inline constexpr int NotAServer = 76;    // the address answers, but not as a list server
inline constexpr int UsageError = 64;

struct Request {
    enum class What { Send, Ticket, Help, Version, Bad } what = What::Send;
    std::string server;  // as given, http:// or https://
    std::string room = "world";
    std::string file;  // empty: the newest last game in the folder
    std::string problem;
};

// `args` without the program's name:
//   URL [--room NAME] [FILE]  |  --ticket URL  |  --help  |  --version
Request ParseArgs(std::span<const std::string_view> args);

// [a-z0-9-]{1,32}: nothing that could change the address it goes into.
bool ValidRoom(std::string_view room);
bool ValidServer(std::string_view url);

// The API's address below the server's, whatever slashes it was given with.
std::string ApiUrl(std::string_view server, std::string_view path);

// The last game played: the newest tmbPlast.rec ... tmbDlast.rec in
// `folder`, whatever their spelling; empty when there is none.
std::filesystem::path NewestLastGame(const std::filesystem::path& folder);

// The ticket the launcher took at a game's start, kept in the game folder
// beside the recordings.
inline constexpr std::string_view TicketFileName = "tmbticket.txt";
struct Ticket {
    std::string server;  // the address it was taken from, as ApiUrl gets it
    std::string id;      // 32 hex digits
    std::int64_t taken = 0;  // seconds since the epoch
};
std::string TicketText(const Ticket& ticket);
std::optional<Ticket> ParseTicket(std::string_view text);
// A ticket goes with a recording of the same server made after it.
bool TicketFits(const Ticket& ticket, std::string_view server, std::int64_t recordingMade);

// What came back over HTTP; `status` 0 when nothing did (`transportError`
// says why).
struct Answer {
    long status = 0;
    std::string body;
    std::string retryAfter;
    std::string transportError;
};

struct Outcome {
    int status = Stored;
    std::string line;           // for stdout (stored) or stderr
    bool ticketSpent = false;   // the server has seen the ticket: do not send it again
};
// `file` names the recording in the line.
Outcome ReadSendAnswer(std::string_view file, std::string_view room, const Answer& answer, bool withTicket);
// A ticket, or the line and status of why there is none.
std::optional<std::string> ReadTicketAnswer(const Answer& answer, Outcome& failure);

// Server text for a terminal: control characters dropped, so an answer
// cannot steer the player's terminal.
std::string Printable(std::string_view text);

}  // namespace listclient
