// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/send/send.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

namespace listclient {

namespace {

using Json = nlohmann::json;

// Makes the client's decisions without doing any network work itself: it checks the command line,
// finds the newest recording, writes and parses the ticket's text, and turns an HTTP answer into a
// line and an exit status. Server and room are tested by ValidServer and ValidRoom, and ApiUrl
// joins addresses for requests and for comparing tickets. Answers go through ParseObject and then
// Text or Number, which treat a missing field and one of the wrong type alike. Text from the
// server passes through Printable before it becomes part of a line.
bool StartsWith(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Parses without exceptions: broken JSON gives a discarded value, which is no object, so it ends
// as null just as an array does. Looking up a key in null finds nothing, so callers need no check
// of their own.
Json ParseObject(std::string_view body) {
    Json json = Json::parse(body.begin(), body.end(), nullptr, false);
    return json.is_object() ? json : Json();
}

std::string Text(const Json& json, const char* key) {
    const auto it = json.find(key);
    return it != json.end() && it->is_string() ? Printable(it->get<std::string>()) : std::string();
}

// Takes JSON integers only: 3 is accepted, while 3.0 and "3" give nullopt.
std::optional<std::int64_t> Number(const Json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_number_integer()) return std::nullopt;
    return it->get<std::int64_t>();
}

std::string_view Sign(std::int64_t variant) {
    static constexpr std::string_view signs[] = {"+", "-", "x", ":"};
    // Variants count from 1, so 1 gives "+" and 4 gives ":"; the range test has to come before the
    // array is indexed.
    return variant >= 1 && variant <= 4 ? signs[variant - 1] : "?";
}

// "busy: the replay queue is full" from an error answer; the HTTP status
// where the answer says nothing.
std::string ErrorText(const Json& json, long status) {
    std::string code = Text(json, "error"), message = Text(json, "message");
    // An `error` that is not a string also comes back empty from Text, so with status 503 the
    // result is "HTTP 503".
    if (code.empty()) return "HTTP " + std::to_string(status);
    return message.empty() ? code : code + ": " + message;
}

}  // namespace

// Goes through all arguments first and decides afterwards, so options may stand before or after
// the address and the file.
Request ParseArgs(std::span<const std::string_view> args) {
    Request request;
    auto bad = [&request](std::string problem) {
        // Keeps the first problem found among the options: "--foo --bar" reports '--foo'.
        if (request.what != Request::What::Bad) request.problem = std::move(problem);
        request.what = Request::What::Bad;
    };
    bool ticket = false, help = false, version = false, room = false;
    std::vector<std::string_view> plain;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--ticket") {
            ticket = true;
        } else if (arg == "--room" || StartsWith(arg, "--room=")) {
            if (room) bad("--room given twice");
            room = true;
            if (arg == "--room") {
                if (i + 1 == args.size()) {
                    bad("--room needs a room's name");
                    // Skips the rest of this round, which would read past the last argument.
                    continue;
                }
                // The increment steps over the name, so the loop does not count it as an address
                // or a file.
                request.room = args[++i];
            } else {
                // 7 is the length of "--room="; with nothing after it the name is empty, which
                // ValidRoom refuses.
                request.room = arg.substr(7);
            }
            if (!ValidRoom(request.room))
                bad("bad room '" + request.room + "': 1 to 32 small letters, digits and '-'");
        } else if (arg.size() > 1 && arg[0] == '-') {
            bad("unknown option '" + std::string(arg) + "'");
        } else {
            // A lone "-" lands here too, since the option test above wants at least two
            // characters.
            plain.push_back(arg);
        }
    }
    if (help || version) {
        // A bad option outranks --help, and --help outranks --version. Neither needs an address,
        // so this is settled before the plain arguments are looked at.
        if (request.what != Request::What::Bad) request.what = help ? Request::What::Help : Request::What::Version;
        return request;
    }
    if (request.what == Request::What::Bad) return request;
    if (plain.empty()) {
        bad("the list server's address is missing");
        return request;
    }
    request.server = plain[0];
    if (!ValidServer(request.server)) bad("'" + request.server + "' is not an http:// or https:// address");
    if (ticket) {
        request.what = Request::What::Ticket;
        if (room) bad("--ticket takes no --room");
        if (plain.size() > 1) bad("--ticket takes no recording");
        return request;
    }
    if (plain.size() > 2) bad("unexpected argument '" + std::string(plain[2]) + "'");
    // With no second plain argument the file stays empty, which tells Send to look for the newest
    // last game.
    if (plain.size() == 2) request.file = plain[1];
    return request;
}

bool ValidRoom(std::string_view room) {
    return !room.empty() && room.size() <= 32 && std::all_of(room.begin(), room.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

bool ValidServer(std::string_view url) {
    for (std::string_view scheme : {"http://", "https://"}) {
        if (!StartsWith(url, scheme)) continue;
        const std::string_view rest = url.substr(scheme.size());
        // A host, and nothing that would reach past the address: no query,
        // fragment, spaces or control characters.
        return !rest.empty() && rest[0] != '/' && std::none_of(rest.begin(), rest.end(), [](char c) {
            // Where char is signed, a byte of a UTF-8 letter would be negative and count as below
            // a space without this cast.
            const auto u = static_cast<unsigned char>(c);
            return u <= ' ' || u == 0x7f || c == '?' || c == '#';
        });
    }
    return false;
}

std::string ApiUrl(std::string_view server, std::string_view path) {
    while (!server.empty() && server.back() == '/') server.remove_suffix(1);
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    std::string url(server);
    url += '/';
    url += path;
    return url;
}

std::filesystem::path NewestLastGame(const std::filesystem::path& folder) {
    std::filesystem::path newest;
    // This start value may be later than a file's real time, which is why the first match is taken
    // on newest.empty() and not on its time.
    std::filesystem::file_time_type newestTime{};
    std::error_code error;
    // Uses the error code forms, which do not throw for file system errors: a folder that cannot
    // be opened gives an empty path, and an error midway ends the search with the best found so
    // far.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // The lambda takes an unsigned char because tolower is undefined for negative values other
        // than EOF.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        // 12 is "tmb", one letter and "last.rec" (3 + 1 + 8). The length is tested first, which
        // keeps substr(4) and name[3] within the name.
        if (name.size() != 12 || !StartsWith(name, "tmb") || name.substr(4) != "last.rec" ||
            std::string_view("pmkd").find(name[3]) == std::string_view::npos)
            continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored)) continue;
        const auto time = it->last_write_time(ignored);
        // A file can vanish between the listing and this query; it then has no time to compare and
        // is passed over.
        if (ignored) continue;
        // Ties go to the first name in byte order, as the game's own lookup.
        if (newest.empty() || time > newestTime ||
            (time == newestTime && it->path().filename() < newest.filename())) {
            newest = it->path();
            newestTime = time;
        }
    }
    return newest;
}

// One "key value" pair to a line, the form ParseTicket reads back; a change to one needs the same
// change in the other.
std::string TicketText(const Ticket& ticket) {
    return "server " + ticket.server + "\nticket " + ticket.id + "\ntaken " + std::to_string(ticket.taken) + "\n";
}

// Lines may come in any order and unknown ones are skipped. When a key is repeated the last one
// counts, for the value and for whether it is valid.
std::optional<Ticket> ParseTicket(std::string_view text) {
    Ticket ticket;
    bool server = false, id = false, taken = false;
    while (!text.empty()) {
        // find gives npos on a last line without a newline; min turns that into the rest of the
        // text, and the next min keeps the removal within bounds.
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, space), value = line.substr(space + 1);
        if (key == "server") {
            ticket.server = value;
            server = ValidServer(value);
        } else if (key == "ticket") {
            ticket.id = value;
            id = value.size() == 32 && std::all_of(value.begin(), value.end(), [](char c) {
                     return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                 });
        } else if (key == "taken") {
            const auto [at, error] = std::from_chars(value.data(), value.data() + value.size(), ticket.taken);
            // The whole value must be used up, so "12x" is refused, as is a number too large for
            // 64 bits.
            taken = error == std::errc() && at == value.data() + value.size();
        }
    }
    if (!server || !id || !taken) return std::nullopt;
    return ticket;
}

bool TicketFits(const Ticket& ticket, std::string_view server, std::int64_t recordingMade) {
    // Equal times fit, because both are whole seconds and a recording may be made in the second
    // the ticket was asked for.
    return ApiUrl(ticket.server, "") == ApiUrl(server, "") && recordingMade >= ticket.taken;
}

// The order of the tests matters: no answer, then stored, then answers without an `error` field,
// and only then the server's own errors. ticketSpent stays false unless a branch sets it, so a
// failed connection or a busy server leaves the ticket for another try.
Outcome ReadSendAnswer(std::string_view file, std::string_view room, const Answer& answer, bool withTicket) {
    Outcome outcome;
    std::string head = std::string(file) + ": ";
    if (answer.status == 0) {
        outcome.status = Unreachable;
        outcome.line = head + "no answer from the list server: " + Printable(answer.transportError);
        return outcome;
    }
    const Json json = ParseObject(answer.body);
    if (answer.status == 201) {
        const auto variant = Number(json, "variant"), level = Number(json, "level"), score = Number(json, "score");
        if (!variant || !level || !score) {
            outcome.status = NotAServer;
            outcome.line = head + "the server's answer is not a list server's";
            return outcome;
        }
        // Set only after the three numbers were found, so a 201 from something else does not cost
        // the ticket.
        outcome.ticketSpent = withTicket;
        outcome.line = head + std::string(Sign(*variant)) + " level " + std::to_string(*level) + ", score " +
                       std::to_string(*score);
        if (const std::string name = Text(json, "name"); !name.empty()) outcome.line += " (" + name + ")";
        if (const auto rank = Number(json, "rank"))
            outcome.line += ": rank " + std::to_string(*rank) + " in room " + std::string(room);
        else
            outcome.line += ": stored in room " + std::string(room) + ", not among its 12 best";
        const auto ticketed = json.find("ticketed");
        // Only an explicit false adds the mark; a missing field or another type leaves the line as
        // it is.
        if (ticketed != json.end() && ticketed->is_boolean() && !ticketed->get<bool>()) outcome.line += " (unticketed)";
        return outcome;
    }
    // A proxy in front of a server that is away.
    if (!json.contains("error") && answer.status >= 502 && answer.status <= 504) {
        outcome.status = Unreachable;
        outcome.line = head + "the list server is away (HTTP " + std::to_string(answer.status) + ")";
        return outcome;
    }
    if (!json.contains("error")) {
        outcome.status = NotAServer;
        outcome.line = head + "the address did not answer as a list server (HTTP " + std::to_string(answer.status) + ")";
        return outcome;
    }
    const std::string why = ErrorText(json, answer.status);
    if (answer.status == 429 || answer.status >= 500) {
        outcome.status = Unreachable;
        outcome.line = head + "the list server cannot take it now (" + why + ")";
        if (const std::string wait = Printable(answer.retryAfter); !wait.empty())
            outcome.line += "; try again in " + wait + " s";
        return outcome;
    }
    // A refused game leaves its ticket unused, for the next game; a refused
    // ticket is dropped, so that the game goes again without it.
    outcome.ticketSpent = withTicket && Text(json, "error").rfind("ticket_", 0) == 0;
    // Left here are answers with an `error` field and a status other than 201, 429 or 500 and
    // above.
    outcome.status = Refused;
    outcome.line = head + "refused by the list server: " + why;
    return outcome;
}

std::optional<std::string> ReadTicketAnswer(const Answer& answer, Outcome& failure) {
    const std::string head = "ticket: ";
    if (answer.status == 0) {
        failure = {Unreachable, head + "no answer from the list server: " + Printable(answer.transportError), false};
        return std::nullopt;
    }
    const Json json = ParseObject(answer.body);
    if (answer.status == 201) {
        const std::string id = Text(json, "ticket");
        // Writes the id as a ticket and parses it again, so an id is accepted by the same rule
        // that ReadTicket will apply later. The address only has to pass ValidServer.
        Ticket probe{"http://x", id, 0};
        if (ParseTicket(TicketText(probe))) return id;
    }
    // A 201 whose id failed the test above also ends here, since 201 is below 500. Only an `error`
    // together with 429 or 5xx goes on to the try-again case.
    if (!json.contains("error") || (answer.status != 429 && answer.status < 500)) {
        failure = {NotAServer,
                   head + "the address did not answer as a list server (HTTP " + std::to_string(answer.status) + ")",
                   false};
        return std::nullopt;
    }
    failure = {Unreachable, head + "the list server cannot give one now (" + ErrorText(json, answer.status) + ")",
               false};
    return std::nullopt;
}

std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        // Newlines and tabs go as well, so server text cannot break the one-line result.
        if (u < ' ' || u == 0x7f) continue;
        // C1 controls in UTF-8 (U+0080-U+009F), which some terminals obey.
        if (u == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            // Skips the second byte too: U+009B is c2 9b, and both go, while c2 a0 (a no-break
            // space) is kept.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace listclient
