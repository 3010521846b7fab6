// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' command lines as a user types them, in a folder without any
// game data, so nothing but the command line can answer.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "process/caught_run.hpp"
#include "support/temp_folder.hpp"

namespace {

using process_test::Lines;
using process_test::Outcome;

// Runs each program with a given argument line and checks the exit status and the two output
// streams. RunProgram quotes the binary's path but passes the arguments bare, so the shell splits
// them into words as it would for a user. RunCaught leaves out.txt and err.txt in the working
// folder and overwrites them on every run, so each test makes its TempFolder before the first one.
Outcome RunProgram(const std::string& binary, const std::string& args) {
    return process_test::RunCaught("'" + binary + "' " + args);
}

// The name is also the text expected in the usage line and in error messages. The order matters,
// because the replay test picks the tool as Programs[1].
const struct Program {
    const char* name;
    const char* binary;
} Programs[] = {
    {"tumbgame", TUMBAROK_BINARY_DIR "/game/tumbgame"},
    {"tmbclean", TUMBAROK_BINARY_DIR "/tools/clean/tmbclean"},
};

TEST(CommandLineProcess, HelpAndVersionAnswerOnStdoutWithStatus0) {
    testing_support::TempFolder folder;
    for (const Program& p : Programs) {
        const Outcome help = RunProgram(p.binary, "--help");
        EXPECT_EQ(help.status, 0) << p.name;
        EXPECT_EQ(help.err, "") << p.name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.name, 0), 0u) << help.out;
        for (const char* part : {"--terminal", "--window", "--version", "tumblang.dat", "Exit status", "64"})
            EXPECT_NE(help.out.find(part), std::string::npos) << p.name << " --help lacks " << part;

        // The replay's options and statuses are the game's alone.
        const bool game = std::string(p.name) == "tumbgame";
        // One check serves both ways: each part must be present for the game and absent for the
        // tool. The line break and blanks before a status keep it from matching digits inside
        // other text.
        for (const char* part : {"--replay FILE", "--check", "\n  65 ", "\n  66 ", "\n  67 "})
            EXPECT_EQ(help.out.find(part) != std::string::npos, game) << p.name << " --help and " << part;

        const Outcome version = RunProgram(p.binary, "--version");
        EXPECT_EQ(version.status, 0) << p.name;
        EXPECT_EQ(version.out.rfind("Tumbarok 2.42\n", 0), 0u) << version.out;
        // Lines counts line breaks, so the second line must be ended as well.
        EXPECT_EQ(Lines(version.out), 2) << version.out;
    }
}

TEST(CommandLineProcess, ABadCommandLineIsOneLineOnStderrAndStatus64) {
    testing_support::TempFolder folder;
    for (const Program& p : Programs) {
        // An unknown option, a word too many after a valid one, and two options that exclude each
        // other.
        for (const char* args : {"--bogus", "--help extra", "--terminal --window"}) {
            const Outcome o = RunProgram(p.binary, args);
            EXPECT_EQ(o.status, 64) << p.name << " " << args;
            EXPECT_EQ(o.out, "") << p.name << " " << args;
            EXPECT_EQ(Lines(o.err), 1) << o.err;
            EXPECT_NE(o.err.find(std::string(p.name) + " --help"), std::string::npos) << o.err;
        }
    }
}

TEST(CommandLineProcess, TheToolRefusesAReplay) {
    testing_support::TempFolder folder;
    // The value may come as its own word or after an equals sign; the expected message stops
    // before that point, so it fits both.
    for (const char* args : {"--replay x.rec", "--replay=x.rec --check"}) {
        const Outcome o = RunProgram(Programs[1].binary, args);
        EXPECT_EQ(o.status, 64) << args;
        EXPECT_EQ(o.err.rfind("tmbclean: unknown option '--replay", 0), 0u) << o.err;
    }
}

TEST(CommandLineProcess, TheTerminalOptionStartsAsWithoutOptions) {
    // No language file: the usual runtime error, so the option reached the start-up.
    testing_support::TempFolder folder;
    for (const Program& p : Programs) {
        const Outcome plain = RunProgram(p.binary, "");
        const Outcome terminal = RunProgram(p.binary, "--terminal");
        EXPECT_EQ(plain.status, 2) << p.name;
        // Comparing with a plain run, rather than with fixed text, keeps this valid if the wording
        // of the runtime error changes.
        EXPECT_EQ(terminal.status, plain.status) << p.name;
        EXPECT_EQ(terminal.err, plain.err) << p.name;
    }
}

}  // namespace
