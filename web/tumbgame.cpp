// SPDX-License-Identifier: GPL-2.0-or-later
// tumbgame on the page: the game, or with "--replay FILE" (web/page.js
// passes it) a recorded game watched.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/language_file.hpp"
#include "game/flow/program.hpp"
#include "game/replay/recorder.hpp"
#include "game/replay/watch.hpp"
#include "platform/files/files.hpp"
#include "platform/hosts/browser/browser_machine.hpp"
#include "platform/hosts/browser/stored_files.hpp"
#include "web/seed.hpp"

namespace {

namespace replay = game::replay;

// The name the viewer knows the file by: the page puts an opened or shared
// recording into a folder of its own.
std::string ShownName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

std::string watched;

// The page's build catches no exceptions: the replay's early ends come here
// and leave through the exit, which the page answers (0: back to the game).
[[noreturn]] void ReplayEnded(platform::replay::ReplayEnd end, std::uint32_t, const std::string& what) {
    if (end == platform::replay::ReplayEnd::Stopped) std::exit(0);
    std::fprintf(stderr, "%s: diverged: %s\n", watched.c_str(), what.c_str());
    std::exit(replay::DivergedStatus);
}

// Watches a recording and saves nothing: no file of the folder is written,
// and none would reach the browser's storage, whose hooks stay unset.
[[noreturn]] void Watch(std::string path) {
    watched = ShownName(path.c_str());
    // A stored one is in the working folder, under its own spelling.
    if (path.find('/') == std::string::npos) path = platform::ResolveFileName(path);
    static replay::Recording recording;
    std::string problem;
    if (const int status = replay::ReadRecording(path, recording, problem); status != 0) {
        std::fprintf(stderr, "%s: %s\n", watched.c_str(), problem.c_str());
        std::exit(status);
    }
    {
        platform::BrowserMachine pc;
        const replay::ReplayResult result =
            replay::PlayRecording(pc, recording, platform::replay::ReplayPace::AsRecorded, ReplayEnded);
        pc.NoSound();
        if (!result.Diverged.empty()) {
            std::fprintf(stderr, "%s: diverged: %s\n", watched.c_str(), result.Diverged.c_str());
            std::exit(replay::DivergedStatus);
        }
        // The page shows this line; the last screen stays until a key, any
        // of the viewer's.
        std::printf("%s: %s, %u inputs: as recorded\n", watched.c_str(),
                    replay::DescribeResult(recording.Variant, result.Level, result.Score).c_str(), result.Inputs);
        std::fflush(stdout);
        pc.Showing(platform::ScreenKind::Replay, recording.Language);
        if (pc.ReadKey() == 0) pc.ReadKey();
    }
    std::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--replay") == 0) Watch(argv[2]);
    {
        platform::BrowserMachine pc;
        platform::browser::KeepFilesInBrowserStorage();
        web::SeedWorkingFolder();
        static game::ProgramState state;
        static replay::Recorder recorder;
        state.Recorder = &recorder;
        console::ReadLanguageFile(state.Language);
        game::RunProgram(pc, state);
        for (const std::string& line : recorder.Problems()) std::fprintf(stderr, "%s\n", line.c_str());
    }
    // The page learns of the end through the exit (a rewound main's return
    // value goes nowhere).
    std::exit(0);
}
