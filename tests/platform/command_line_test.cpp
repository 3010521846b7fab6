// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/command_line.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

using platform::Action;
using platform::FrontEnd;

platform::CommandLine Parse(std::initializer_list<std::string_view> args) {
    const std::vector<std::string_view> list(args);
    return platform::ParseCommandLine(list);
}

TEST(CommandLine, ArgumentsGiveActionAndFrontEnd) {
    struct Case {
        std::initializer_list<std::string_view> args;
        Action action;
        FrontEnd frontEnd;
    };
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
        for (auto a : c.args) shown += "[" + std::string(a) + "]";
        const auto line = Parse(c.args);
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.frontEnd, c.frontEnd) << shown;
        EXPECT_EQ(line.problem.empty(), c.action != Action::UsageError) << shown;
    }
}

TEST(CommandLine, UsageErrorIsOneLineNamingTheFirstFaultAndPointingToHelp) {
    EXPECT_EQ(platform::UsageErrorLine("tumbgame", Parse({"--terminal", "--bogus", "stray"})),
              "tumbgame: unknown option '--bogus' (try 'tumbgame --help')\n");
    EXPECT_EQ(platform::UsageErrorLine("tmbclean", Parse({"stray"})),
              "tmbclean: unexpected argument 'stray' (try 'tmbclean --help')\n");
}

TEST(CommandLine, TheArgvFormSkipsTheProgramName) {
    const char* argv[] = {"--help", "--window"};
    EXPECT_EQ(platform::ParseCommandLine(1, argv).action, Action::Run);
    EXPECT_EQ(platform::ParseCommandLine(2, argv).frontEnd, FrontEnd::Window);
}

}  // namespace
