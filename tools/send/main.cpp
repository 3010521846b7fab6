// SPDX-License-Identifier: GPL-2.0-or-later
// tmbsend: sends a recorded game to a list server and says how it was
// placed; run by the launcher in the game folder (tumbarok --send), which
// also has it take a ticket when a game starts (tumbarok --server).
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/process/command_line.hpp"
#include "tools/send/http.hpp"
#include "tools/send/send.hpp"

namespace fs = std::filesystem;

namespace {

// Carries out one request per run: main turns the arguments into a Request and its switch hands it
// to a single action. Taking a ticket asks the server and writes the ticket file; a later send
// finds the recording, reads that file back and sends the ticket along if it fits. The two runs
// share nothing but that file in the current folder, so both have to be started in the same one.
// What an answer means is decided by the functions of send.hpp; the code here does the file work,
// picks stdout or stderr and returns the exit status.
constexpr const char* Help =
    "Usage: tmbsend URL [--room NAME] [FILE]\n"
    "       tmbsend --ticket URL\n"
    "Sends a recorded game (FILE, or the newest tmbPlast.rec ... tmbDlast.rec of\n"
    "the current folder) to the list server at URL, into the room NAME (default\n"
    "world), and prints how the server placed it, in one line. The server replays\n"
    "the game itself and places only what went as recorded.\n"
    "With --ticket, takes a ticket from the server as a game starts and keeps it\n"
    "in tmbticket.txt; the next recording made after it is sent with it, so the\n"
    "server can tell it was played in real time (else it is marked unticketed).\n"
    "\n"
    "Exit status:\n"
    "  0    stored (the line says its rank, or that it is not among the 12 best)\n"
    "  64   bad command line\n"
    "  65   the file is larger than any recording\n"
    "  66   the file cannot be read, or there is no last game to send\n"
    "  73   the server refused the recording or its ticket (the line says why)\n"
    "  75   no answer from the server, or it cannot take it now: try again later\n"
    "  76   the address does not answer as a list server\n";

// Over the largest recording a reader takes (8 MB of inputs and the header).
constexpr std::uintmax_t MaxBytes = (8u << 20) + 8192;

// Whole seconds since the epoch, the same unit as the st_mtime that TicketFits later compares with
// it.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Returns the outcome's status so that a caller can report and leave in one statement; stdout
// stays free for the line of a stored game.
int Fail(const listclient::Outcome& outcome) {
    std::fprintf(stderr, "tmbsend: %s\n", outcome.line.c_str());
    return outcome.status;
}

// Whole or not at all, as the game writes its files.
bool WriteTicket(const listclient::Ticket& ticket) {
    // The process id keeps two runs at once from writing into the same temporary file, and the
    // current folder keeps the rename within one file system.
    const std::string temporary = "." + std::string(listclient::TicketFileName) + "-" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << listclient::TicketText(ticket);
        // Pushes buffered bytes out before the check; otherwise a full disk might show only as the
        // stream closes, when nobody looks any more.
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    // The block above has closed the stream by now, so what gets the final name is a finished
    // file, taking the place of an older ticket.
    std::error_code error;
    fs::rename(temporary, std::string(listclient::TicketFileName), error);
    if (error) fs::remove(temporary, error);
    return !error;
}

// Reads at most the first 512 bytes. A missing file and a text that ParseTicket turns down both
// give nullopt, and Send then goes on without a ticket.
std::optional<listclient::Ticket> ReadTicket() {
    std::ifstream in(std::string(listclient::TicketFileName), std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    text.resize(512);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return listclient::ParseTicket(text);
}

int TakeTicket(const listclient::Request& request) {
    const std::int64_t asked = Now();
    const listclient::Answer answer = listclient::Post(listclient::ApiUrl(request.server, "api/tickets"), {}, {});
    listclient::Outcome failure;
    const auto id = listclient::ReadTicketAnswer(answer, failure);
    // The failure is filled in only when there is no id, so it must not be read after this line.
    if (!id) return Fail(failure);
    // The time asked, not answered: the server counts from before its answer.
    if (!WriteTicket({request.server, *id, asked}))
        return Fail({listclient::NoRecording, std::string(listclient::TicketFileName) + ": cannot be written", false});
    return 0;
}

int Send(const listclient::Request& request) {
    fs::path file = request.file;
    if (file.empty()) {
        file = listclient::NewestLastGame(".");
        if (file.empty())
            return Fail({listclient::NoRecording, "no last game to send (tmbPlast.rec ... tmbDlast.rec) in " +
                                                fs::current_path().string(), false});
        // Turns "./tmbPlast.rec" into "tmbPlast.rec" for the messages; it still opens, because the
        // search was in the current folder.
        file = file.filename();
    }
    const std::string shown = file.string();
    // Zeroed because the message below looks at st_mode even after stat has failed.
    struct stat info{};
    if (::stat(shown.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Fail({listclient::NoRecording, shown + ": " + (errno == 0 || S_ISDIR(info.st_mode) ? "not a file" : "cannot be read"), false});
    // Checked before the buffer is made, so a huge file costs no memory.
    if (static_cast<std::uintmax_t>(info.st_size) > MaxBytes)
        return Fail({listclient::NotARecording, shown + ": larger than any recording", false});
    // One byte more than the size said: a file that grew is read to its end
    // or found too large.
    std::ifstream in(shown, std::ios::binary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(info.st_size) + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Reaching the end is the good case: for 100 bytes the read asks for 101, gets 100 and sets
    // eof. A file that did not open leaves eof unset and ends here too.
    if (in.bad() || !in.eof()) return Fail({listclient::NoRecording, shown + ": cannot be read", false});
    bytes.resize(static_cast<std::size_t>(in.gcount()));

    std::vector<std::string> headers;
    const auto ticket = ReadTicket();
    const bool withTicket = ticket && listclient::TicketFits(*ticket, request.server, info.st_mtime);
    if (withTicket) headers.push_back("X-Tumbarok-Ticket: " + ticket->id);
    const listclient::Answer answer =
        listclient::Post(listclient::ApiUrl(request.server, "api/rooms/" + request.room + "/results"), bytes, headers);
    const listclient::Outcome outcome = listclient::ReadSendAnswer(shown, request.room, answer, withTicket);
    // Comes before the status check, since a refusal can use up the ticket as well as a stored
    // game.
    if (outcome.ticketSpent) {
        std::error_code ignored;
        fs::remove(std::string(listclient::TicketFileName), ignored);
    }
    if (outcome.status != listclient::Stored) return Fail(outcome);
    std::printf("%s\n", outcome.line.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The views point into argv, which lasts as long as the program.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const listclient::Request request = listclient::ParseArgs(args);
    switch (request.what) {
    case listclient::Request::What::Help: std::fputs(Help, stdout); return 0;
    case listclient::Request::What::Version: std::fputs(platform::VersionText("tmbsend").c_str(), stdout); return 0;
    case listclient::Request::What::Bad:
        std::fprintf(stderr, "tmbsend: %s (try 'tmbsend --help')\n", request.problem.c_str());
        return listclient::UsageError;
    case listclient::Request::What::Ticket: return TakeTicket(request);
    case listclient::Request::What::Send: return Send(request);
    }
    // Each value of What has returned above; this covers only a number outside the enum.
    return listclient::UsageError;
}
