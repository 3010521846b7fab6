// SPDX-License-Identifier: GPL-2.0-or-later
// The process: the programs' command line and every way they end.
//
// The command line of the programs: what to do, and which front end to use.
//
// Without arguments a program runs as it always has. Parsing is pure: the
// caller prints and exits, so the table of cases can be tested directly.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

enum class Action { Run, Help, Version, UsageError };

// Automatic: the window where one can be opened, else the terminal (until
// the window front end exists, always the terminal).
enum class FrontEnd { Automatic, Terminal, Window };

// Exit status of a usage error: sysexits' EX_USAGE, apart from the runtime
// error numbers (2-5, 100, 101) and from 1 (no terminal to run in).
inline constexpr int UsageErrorStatus = 64;

struct CommandLine {
    Action action = Action::Run;
    FrontEnd frontEnd = FrontEnd::Automatic;
    std::string problem;  // for UsageError: what was wrong, e.g. "unknown option '--x'"
    std::string replay;   // --replay FILE: the recording to play
    bool check = false;   // --check: replay it without a screen and compare
};

// The game takes --replay FILE and --check (not with --terminal or --window);
// the tool does not.
enum class Replays { Refused, Taken };

// `args` without the program name.
CommandLine ParseCommandLine(std::span<const std::string_view> args, Replays replays = Replays::Refused);
CommandLine ParseCommandLine(int argc, const char* const* argv, Replays replays = Replays::Refused);

// The one line for stderr after a usage error, pointing to --help.
std::string UsageErrorLine(std::string_view program, const CommandLine& line);

// "2.42".
std::string_view ProgramVersion();
// "Tumbarok 2.42" and a line naming the build.
std::string VersionText(std::string_view program);

// --help: the program's own usage and files around the options and exit
// statuses that every program shares; `statuses`, lines of the program's own
// (65 to 68), join the table.
std::string HelpText(std::string_view intro, std::string_view files, std::string_view statuses = {});

// What --help, --version and a usage error ask for, printed, and the exit
// status; nothing when the program is to run.
std::optional<int> AnswerInsteadOfRunning(const CommandLine& line, std::string_view program, std::string_view intro,
                                          std::string_view files, std::string_view statuses = {});

}  // namespace platform
