// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/process/command_line.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using platform::Action;
using platform::FrontEnd;

// The result comes back after the local vector is gone. The views point at string literals, which
// live as long as the program, so the argument text outlasts the call.
platform::CommandLine Parse(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    // Without a second argument the parser refuses the replay options, as the tool does; the
    // replay table below passes Replays::Taken itself.
    return platform::ParseCommandLine(list);
}

TEST(CommandLine, ArgumentsGiveActionAndFrontEnd) {
    struct Case {
        // Each braced list has a backing array that lives as long as the table it initializes, so
        // the loop can still walk args. Assigning a list to such a member later would not extend
        // its array that way.
        std::initializer_list<std::string_view> args;
        Action action;
        FrontEnd frontEnd;
    };
    // Repeating a front end is accepted, but naming two different ones is a fault, and the front
    // end then falls back to Automatic. Options match whole and by case, so --Help and --help=yes
    // are both faults.
    const Case cases[] = {
        {{}, Action::Run, FrontEnd::Automatic},
        {{"--terminal"}, Action::Run, FrontEnd::Terminal},
        {{"--window"}, Action::Run, FrontEnd::Window},
        {{"--terminal", "--terminal"}, Action::Run, FrontEnd::Terminal},
        {{"--help"}, Action::Help, FrontEnd::Automatic},
        {{"-h"}, Action::Help, FrontEnd::Automatic},
        {{"--version"}, Action::Version, FrontEnd::Automatic},
        // Help wins over version, wherever each stands.
        {{"--version", "--help"}, Action::Help, FrontEnd::Automatic},
        {{"--window", "--version"}, Action::Version, FrontEnd::Window},
        // Any fault wins over everything, so a mistyped line never starts the game.
        {{"--help", "--bogus"}, Action::UsageError, FrontEnd::Automatic},
        {{"--terminal", "--window"}, Action::UsageError, FrontEnd::Automatic},
        {{"-x"}, Action::UsageError, FrontEnd::Automatic},
        {{"--Help"}, Action::UsageError, FrontEnd::Automatic},
        {{"--help=yes"}, Action::UsageError, FrontEnd::Automatic},
        {{"game"}, Action::UsageError, FrontEnd::Automatic},
        {{"-"}, Action::UsageError, FrontEnd::Automatic},
        {{""}, Action::UsageError, FrontEnd::Automatic},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets keep an empty argument visible in a failure message: one empty argument
        // shows as [], no arguments as nothing.
        for (auto a : c.args) shown += "[" + std::string(a) + "]";
        const auto line = Parse(c.args);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.frontEnd, c.frontEnd) << shown;
        // A problem text must be present exactly when the action is UsageError, so Help and
        // Version carry none.
        EXPECT_EQ(line.problem.empty(), c.action != Action::UsageError) << shown;
    }
}

TEST(CommandLine, TheGameTakesAReplayTheToolRefusesIt) {
    struct Case {
        std::initializer_list<std::string_view> args;
        const char* replay;  // "" for no replay
        bool check;
        FrontEnd frontEnd;
        // Use an empty string here, not a null pointer, since the loop reads the first character
        // to tell whether a fault is expected.
        const char* problem;  // "" for none
    };
    // As a separate word, the file may be a lone dash but not an option such as --check, which
    // leaves --replay without its file. The form with the equals sign takes --odd.rec, so a name
    // starting with dashes has to be given that way.
    const Case cases[] = {
        {{"--replay", "a.rec"}, "a.rec", false, FrontEnd::Automatic, ""},
        {{"--replay=a.rec"}, "a.rec", false, FrontEnd::Automatic, ""},
        {{"--replay=--odd.rec"}, "--odd.rec", false, FrontEnd::Automatic, ""},
        {{"--check", "--replay", "/x/a b.rec"}, "/x/a b.rec", true, FrontEnd::Automatic, ""},
        {{"--replay", "a.rec", "--window"}, "a.rec", false, FrontEnd::Window, ""},
        {{"--replay", "-"}, "-", false, FrontEnd::Automatic, ""},
        {{"--check"}, "", true, FrontEnd::Automatic, "--check needs --replay FILE"},
        {{"--replay"}, "", false, FrontEnd::Automatic, "--replay needs the recording's file"},
        {{"--replay="}, "", false, FrontEnd::Automatic, "--replay needs the recording's file"},
        {{"--replay", ""}, "", false, FrontEnd::Automatic, "--replay needs the recording's file"},
        {{"--replay", "--check"}, "", true, FrontEnd::Automatic, "--replay needs the recording's file"},
        {{"--replay", "a.rec", "--replay=b.rec"}, "b.rec", false, FrontEnd::Automatic, "--replay given twice"},
        {{"--replay", "a.rec", "--check", "--window"}, "a.rec", true, FrontEnd::Automatic,
         "--check replays without a screen: no --terminal or --window"},
        {{"--terminal", "--check", "--replay=a.rec"}, "a.rec", true, FrontEnd::Automatic,
         "--check replays without a screen: no --terminal or --window"},
        {{"--replay", "a.rec", "b.rec"}, "a.rec", false, FrontEnd::Automatic, "unexpected argument 'b.rec'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (auto a : c.args) shown += "[" + std::string(a) + "]";
        const std::vector<std::string_view> args(c.args);
        const auto line = platform::ParseCommandLine(args, platform::Replays::Taken);
        EXPECT_EQ(line.problem, c.problem) << shown;
        // An empty problem starts with the terminating zero, which counts as false and expects
        // Run; any other text expects UsageError.
        EXPECT_EQ(line.action, *c.problem ? Action::UsageError : Action::Run) << shown;
        // In rows with a problem only the text and the action are compared; their replay, check
        // and frontEnd columns are not.
        if (*c.problem) continue;
        EXPECT_EQ(line.replay, c.replay) << shown;
        EXPECT_EQ(line.check, c.check) << shown;
        EXPECT_EQ(line.frontEnd, c.frontEnd) << shown;
    }
    // The tool knows none of it.
    for (const auto& args : {std::initializer_list<std::string_view>{"--replay", "a.rec"},
                             std::initializer_list<std::string_view>{"--replay=a.rec"},
                             std::initializer_list<std::string_view>{"--check"}}) {
        const auto line = Parse(args);
        EXPECT_EQ(line.action, Action::UsageError) << *args.begin();
        // The message quotes the whole argument, so --replay=a.rec is not cut at the equals sign.
        // With --replay a.rec it names the option, the first fault, and not the file name after
        // it.
        EXPECT_EQ(line.problem, "unknown option '" + std::string(*args.begin()) + "'");
        EXPECT_EQ(line.replay, "");
    }
}

TEST(CommandLine, OnlyTheProgramThatHasThemListsItsOwnStatuses) {
    const std::string own = platform::HelpText("", "", "  65   mine\n");
    // The program's own rows go between 64 and 69, which keeps the statuses in rising order. The
    // passed text ends with a newline because the 69 row follows it directly.
    EXPECT_NE(own.find("  64   bad command line\n  65   mine\n  69 "), std::string::npos) << own;
    const std::string shared = platform::HelpText("", "");
    // The leading newline ties the match to the start of a row, so a 65 elsewhere in the help does
    // not count.
    EXPECT_EQ(shared.find("\n  65 "), std::string::npos) << shared;
    EXPECT_EQ(shared.find("\n  67 "), std::string::npos) << shared;
}

TEST(CommandLine, UsageErrorIsOneLineNamingTheFirstFaultAndPointingToHelp) {
    // Both --bogus and stray are faults here, but only the earlier one is reported.
    EXPECT_EQ(platform::UsageErrorLine("tumbgame", Parse({"--terminal", "--bogus", "stray"})),
              "tumbgame: unknown option '--bogus' (try 'tumbgame --help')\n");
    EXPECT_EQ(platform::UsageErrorLine("tmbclean", Parse({"stray"})),
              "tmbclean: unexpected argument 'stray' (try 'tmbclean --help')\n");
}

TEST(CommandLine, TheArgvFormSkipsTheProgramName) {
    // The program name slot holds a real option on purpose: with a count of 1, reading it by
    // mistake would give Help instead of Run.
    const char* argv[] = {"--help", "--window"};
    EXPECT_EQ(platform::ParseCommandLine(1, argv).action, Action::Run);
    EXPECT_EQ(platform::ParseCommandLine(2, argv).frontEnd, FrontEnd::Window);
}

}  // namespace
