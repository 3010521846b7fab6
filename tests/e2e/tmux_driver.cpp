// SPDX-License-Identifier: GPL-2.0-or-later
#include "e2e/tmux_driver.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace e2e {

using testing_support::Quote;

GameFolder::GameFolder(std::uint8_t language) {
    // A constructor cannot return a failure, so it is recorded here and the folder object stays
    // unseeded.
    if (Path().empty()) {
        ADD_FAILURE() << "mkdtemp failed";
        return;
    }
    // system() gives a wait status, not an exit code, so a seed program killed by a signal has to
    // be told apart before its code is read.
    const int status = std::system((Quote(SeedBinary) + " " + Quote(Path().string())).c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "tmbseed failed";
    // Comes after seeding so that the requested language stands, whatever the seed program wrote.
    SetLanguage(language);
}

void GameFolder::SetLanguage(std::uint8_t language) const {
    std::ofstream(Path() / "tumblang.dat", std::ios::binary).put(static_cast<char>(language));
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<std::uint8_t> GameFolder::Bytes(const std::string& name) const {
    std::ifstream in(Path() / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The script runs the program, then prints its exit status and the terminal modes it left behind.
// The last sleep keeps the pane open so that these lines can still be captured.
void TmuxPane::Start(const fs::path& folder, const std::string& binary, const std::string& term,
                     const std::string& terminfo) {
    const fs::path script = folder / "e2e-run.sh";
    // The server ends itself after ten minutes, should the test process die
    // before its destructor runs.
    std::ofstream(script) << "(sleep 600; tmux kill-server) >/dev/null 2>&1 &\n"
                          << "cd " << Quote(folder.string()) << " || exit 1\n"
                          << "export TERM=" << Quote(term) << " LANG=C.UTF-8\n"
                          << (terminfo.empty() ? "" : "export TERMINFO=" + Quote(terminfo) + "\n")
                          << Quote(binary) << "\n"
                          << "status=$?\n"
                          << "echo \"E2E-EXIT=$status\"\n"
                          << "echo \"E2E-MODES=$(stty -a | tr -s ' ;' '\\n' | "
                             "grep -E '^-?(icanon|echo|isig|icrnl|opost)$' | tr '\\n' ' ')\"\n"
                          << "exec sleep 600\n";
    pane_.Open("sh " + Quote(script.string()), 80, 25,
               "start-server \\; set -g default-terminal tmux-256color \\; set -g status off \\; ");
}

void TmuxPane::Keys(std::initializer_list<const char*> keys) {
    for (const char* key : keys) pane_.Keys(key);
}

void TmuxPane::Type(const std::string& text) { pane_.Literal(text); }

void TmuxPane::Resize(int columns, int rows) { pane_.Resize(columns, rows); }

ScreenGrid TmuxPane::Capture() {
    // -e keeps the colour escapes the parser needs, and -N keeps trailing blanks, whose background
    // may be under test. The grid is stored so that later messages can show the screen that was
    // judged.
    last_ = ScreenGrid::Parse(pane_.Capture("-e -N"));
    return last_;
}

// Without escapes, marks such as "E2E-EXIT=" can be found by a plain search. last_ is left alone.
std::string TmuxPane::CapturePlain() { return pane_.Capture(); }

void TmuxPane::Keep(const std::string& name) {
    const char* folder = std::getenv("E2E_KEEP_CAPTURES");
    if (folder == nullptr || *folder == '\0') return;
    std::filesystem::create_directories(folder);
    std::ofstream(std::filesystem::path(folder) / (name + ".txt")) << pane_.Capture("-e");
}

bool TmuxPane::WaitFor(const std::string& what, const std::function<bool(const ScreenGrid&)>& ready,
                       std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so even a zero timeout gets one look. The predicate runs again
        // on each fresh capture and may gather state across them, as the blinking title's check
        // does.
        if (ready(Capture())) return true;
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    // This does not stop the test; a caller that cannot go on must assert on the result.
    ADD_FAILURE() << "timed out waiting for " << what << "; the screen:\n" << last_.Dump();
    return false;
}

bool TmuxPane::WaitForText(int column, int row, const std::string& text, std::chrono::milliseconds timeout) {
    return WaitFor("\"" + text + "\" at (" + std::to_string(column) + ", " + std::to_string(row) + ")",
                   [&](const ScreenGrid& g) { return g.Shows(column, row, text); }, timeout);
}

int TmuxPane::WaitForExit(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::string text = CapturePlain();
        const auto at = text.find("E2E-EXIT=");
        // The status is printed before stty has run, so both marks are awaited; otherwise the
        // modes could be missing from the next capture. The 9 skips "E2E-EXIT=", and atoi stops at
        // the line's end.
        if (at != std::string::npos && text.find("E2E-MODES=", at) != std::string::npos)
            return std::atoi(text.c_str() + at + 9);
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the program did not end; the screen:\n" << CapturePlain();
    // No shell status is negative, so -1 cannot be mistaken for the program's own.
    return -1;
}

}  // namespace e2e
