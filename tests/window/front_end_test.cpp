// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/hosts/chooser/front_ends.hpp"
#include "support/temp_folder.hpp"

namespace {

using platform::FrontEnd;
using platform::ChooseFrontEnd;

// Checks which front end is picked, first by calling ChooseFrontEnd on a table of wishes and
// surroundings, then by running the built programs with no terminal and no working display. The
// second part goes through the shell, which leaves each program's output in two files that are
// read back and compared.
TEST(FrontEndChoice, TerminalInsideATerminalElseTheWindowWhereThereIsADisplay) {
    const struct {
        FrontEnd wish;
        bool terminal, display;
        // Empty when no front end can serve: a wish for the terminal without one gives nothing,
        // even where there is a display.
        std::optional<FrontEnd> chosen;
    } cases[] = {
        {FrontEnd::Automatic, true, true, FrontEnd::Terminal},
        {FrontEnd::Automatic, true, false, FrontEnd::Terminal},
        {FrontEnd::Automatic, false, true, FrontEnd::Window},
        {FrontEnd::Automatic, false, false, std::nullopt},
        {FrontEnd::Terminal, true, true, FrontEnd::Terminal},
        {FrontEnd::Terminal, false, true, std::nullopt},
        {FrontEnd::Window, true, true, FrontEnd::Window},
        {FrontEnd::Window, true, false, FrontEnd::Window},  // the window's own error says why
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFrontEnd(c.wish, c.terminal, c.display), c.chosen)
            << static_cast<int>(c.wish) << c.terminal << c.display;
}

// A file that cannot be opened reads as an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(FrontEndChoice, WithNeitherTheProgramsSayHowInOneLine) {
    testing_support::TempFolder folder;
    for (const auto& entry : std::filesystem::directory_iterator(TUMBAROK_BINARY_DIR "/data"))
        std::filesystem::copy_file(entry.path(), folder.Path() / entry.path().filename());
    // A display nobody serves: no socket of that number, no TCP port either.
    const char* const deadDisplay = "DISPLAY=:65000";
    const struct {
        const char* binary;
        const char* args;
        const char* env;
        const char* says;
    } cases[] = {
        {TUMBAROK_BINARY_DIR "/game/tumbgame", "", "", "--window"},
        {TUMBAROK_BINARY_DIR "/tools/clean/tmbclean", "", "", "--window"},
        {TUMBAROK_BINARY_DIR "/game/tumbgame", "--terminal", "", "terminal"},
        {TUMBAROK_BINARY_DIR "/game/tumbgame", "--window", "", "cannot open a window"},
        // Named but not answering: said so, once, not taken for no display.
        {TUMBAROK_BINARY_DIR "/game/tumbgame", "", deadDisplay, "DISPLAY=:65000 does not answer"},
        {TUMBAROK_BINARY_DIR "/tools/clean/tmbclean", "--window", deadDisplay, "DISPLAY=:65000 does not answer"},
    };
    // Sanitizer builds: libdbus's own buffer, left by SDL's video start, is no leak of ours.
    std::string lsan =
        "LSAN_OPTIONS=print_suppressions=0:suppressions=" TUMBAROK_SOURCE_DIR "/tests/window/lsan.supp";
    // Setting the variable for the child replaces the inherited value, so options already there
    // are joined on after a colon.
    if (const char* old = std::getenv("LSAN_OPTIONS"); old != nullptr && *old != '\0') lsan += std::string(":") + old;
    for (const auto& c : cases) {
        // The display variables are dropped first and `c.env` is set after them, so a DISPLAY
        // given in a row still counts. It stands unquoted because an empty one must vanish, not
        // become an empty argument.
        const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER '") + lsan +
                                    "' " + c.env + " '" + c.binary + "' " + c.args + " </dev/null >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        // std::system gives a wait status, whose exit code means something only after a normal
        // exit.
        ASSERT_TRUE(WIFEXITED(raw)) << command;
        EXPECT_EQ(WEXITSTATUS(raw), 1) << command;
        const std::string err = Slurp("err.txt");
        EXPECT_NE(err.find(c.says), std::string::npos) << command << ": " << err;
        // The first newline is also the last character, so there is exactly one line. For empty
        // output both sides would equal npos; the search for `says` rules that out.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_EQ(Slurp("out.txt"), "") << command;
    }
}

}  // namespace
