// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/process/command_line.hpp"

#include <cstdio>
#include <vector>

#ifndef TUMBAROK_VERSION
// The fallback for a build that sets no version. It has to be a string literal, because
// VersionText joins it to the literals beside it at compile time.
#define TUMBAROK_VERSION "2.42"
#endif
#ifndef TUMBAROK_BUILD
#define TUMBAROK_BUILD "local build"
#endif

namespace platform {

// One pass only collects flags; conflicts are judged after the loop, so the order of the options
// does not matter. A fault does not stop the pass, but it decides the result at the end.
CommandLine ParseCommandLine(std::span<const std::string_view> args, Replays replays) {
    CommandLine line;
    bool help = false, version = false, terminal = false, window = false, replay = false;
    // Keeps the first problem and drops later ones, so the user reads about the leftmost mistake
    // in the arguments.
    const auto fault = [&](std::string problem) {
        if (line.problem.empty()) line.problem = std::move(problem);
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // When replays are refused, both spellings and --check fall through to the last branch and
        // are reported as unknown options.
        if (replays == Replays::Taken && (arg == "--replay" || arg.starts_with("--replay="))) {
            if (replay) fault("--replay given twice");
            replay = true;
            if (arg == "--replay") {
                // The size test must come first, since args[i + 1] would lie past the end. A
                // following word that starts with "--" counts as a missing file: "--replay
                // --check" is a fault, not a recording named "--check". A name with a single dash
                // is accepted.
                if (i + 1 == args.size() || args[i + 1].empty() || args[i + 1].starts_with("--")) {
                    fault("--replay needs the recording's file");
                    // The next argument is not consumed, so the loop still reads it as an option
                    // of its own.
                    continue;
                }
                // The increment steps over the file name, which would otherwise be parsed as an
                // unexpected argument.
                line.replay = std::string(args[++i]);
            } else {
                // Nine is the length of "--replay=". This form takes any non-empty rest, so
                // "--replay=--x" names the file "--x".
                line.replay = std::string(arg.substr(9));
                if (line.replay.empty()) fault("--replay needs the recording's file");
            }
        } else if (replays == Replays::Taken && arg == "--check") {
            line.check = true;
        } else if (arg == "--help" || arg == "-h") {
            help = true;
        } else if (arg == "--version") {
            version = true;
        } else if (arg == "--terminal") {
            terminal = true;
        } else if (arg == "--window") {
            window = true;
        } else {
            // The first fault is the one reported; nothing runs after a fault.
            if (line.problem.empty()) {
                // A lone "-" is called an unexpected argument, not an option. The size test also
                // keeps arg[0] from being read on an empty argument.
                const bool option = arg.size() > 1 && arg[0] == '-';
                line.problem = std::string(option ? "unknown option '" : "unexpected argument '") +
                               std::string(arg) + "'";
            }
        }
    }
    if (terminal && window) fault("--terminal and --window exclude each other");
    if (line.check && !replay) fault("--check needs --replay FILE");
    if (line.check && (terminal || window)) fault("--check replays without a screen: no --terminal or --window");
    // A usage error outranks everything else: "--help --x" reports the unknown option and shows no
    // help. The action must be set here, as it still holds its default, Run.
    if (!line.problem.empty()) {
        line.action = Action::UsageError;
        return line;
    }
    // Help wins over version when both are given.
    line.action = help ? Action::Help : version ? Action::Version : Action::Run;
    line.frontEnd = terminal ? FrontEnd::Terminal : window ? FrontEnd::Window : FrontEnd::Automatic;
    return line;
}

// Skips the program name and hands views of argv's strings to the overload above. The result owns
// copies of what it keeps, so it does not depend on the vector.
CommandLine ParseCommandLine(int argc, const char* const* argv, Replays replays) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args, replays);
}

std::string UsageErrorLine(std::string_view program, const CommandLine& line) {
    std::string text(program);
    text += ": ";
    text += line.problem;
    text += " (try '";
    text += program;
    text += " --help')\n";
    return text;
}

std::string_view ProgramVersion() { return TUMBAROK_VERSION; }

std::string VersionText(std::string_view program) {
    // The literals before the first plus sign merge at compile time; only the program name needs a
    // std::string.
    return "Tumbarok " TUMBAROK_VERSION "\n" + std::string(program) + ", " TUMBAROK_BUILD "\n";
}

namespace {

constexpr std::string_view OptionsHelp =
           "Options:\n"
           "  --terminal   run in this terminal (at least 80 x 25 characters)\n"
           "  --window     run in a window of its own (needs a desktop)\n"
           "  -h, --help   show this help and exit\n"
           "  --version    show the version and the build and exit\n"
           "Without an option: in the terminal when started in one, else in a window.\n"
           "Alt+Enter or F11 switches the window to full screen and back.\n";

// The program's own statuses go between 64 and 69, in number order.
constexpr std::string_view ExitStatusHead =
           "Exit status:\n"
           "  0    normal end (also after --help and --version)\n"
           "  1    cannot start: no terminal or window\n"
           "  2    file not found (a line 'Runtime error N: ...' goes to stderr)\n"
           "  3    path not found\n"
           "  4    too many open files\n"
           "  5    access denied\n"
           "  64   bad command line\n";
constexpr std::string_view ExitStatusTail =
           "  69   the display went away while the window was open\n"
           "  100  read past the end of a file\n"
           "  101  write failed\n"
           "  130  Ctrl+C (in the terminal or the window) or an interrupt\n";

}  // namespace

// The pieces are joined as they stand, so intro, files and statuses must bring their own line
// ends, and files also any blank line wanted before the exit statuses. The program's statuses land
// between the lines for 64 and 69.
std::string HelpText(std::string_view intro, std::string_view files, std::string_view statuses) {
    std::string text(intro);
    text += OptionsHelp;
    text += "\n";
    text += files;
    text += ExitStatusHead;
    text += statuses;
    text += ExitStatusTail;
    return text;
}

// A returned value is the exit status for the caller to end with: 0 after help or version, 64
// after a usage error. Only the error goes to stderr.
std::optional<int> AnswerInsteadOfRunning(const CommandLine& line, std::string_view program, std::string_view intro,
                                          std::string_view files, std::string_view statuses) {
    switch (line.action) {
    case Action::Help: std::fputs(HelpText(intro, files, statuses).c_str(), stdout); return 0;
    case Action::Version: std::fputs(VersionText(program).c_str(), stdout); return 0;
    case Action::UsageError: std::fputs(UsageErrorLine(program, line).c_str(), stderr); return UsageErrorStatus;
    case Action::Run: break;
    }
    return std::nullopt;
}

}  // namespace platform
