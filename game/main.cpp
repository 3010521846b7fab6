// SPDX-License-Identifier: GPL-2.0-or-later
// tumbgame: the game program.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console/enlarge_request.hpp"
#include "console/language_file.hpp"
#include "game/flow/program.hpp"
#include "game/replay/recorder.hpp"
#include "game/replay/watch.hpp"
#include "platform/process/command_line.hpp"
#include "platform/hosts/chooser/front_ends.hpp"
#include "platform/hosts/window/desktop.hpp"

namespace {

// Turns the command line into one of three outcomes: an answer such as this help text, a replay of
// a recorded game, or a game played now. Playing and watching both run as a callback that receives
// its Machine from the chosen front end, while a checked replay starts no front end. Callbacks and
// exit handler capture nothing, so what they share with the surrounding function is held in static
// variables. The replay branch leaves main before the language file is read and before a recorder
// exists, so it depends on neither.
constexpr const char* HelpIntro =
    "Usage: tumbgame [--terminal | --window]\n"
    "       tumbgame --replay FILE [--check | --terminal | --window]\n"
    "       tumbgame --help | --version\n"
    "Tumbarok, an arithmetic puzzle: land each falling numbered block on two others\n"
    "as their sum, difference, product or quotient.\n"
    "tumbgame plays in the current folder; the launcher 'tumbarok' prepares the\n"
    "player's game folder (~/.local/share/tumbarok) and plays there.\n\n"
    "Replays:\n"
    "  --replay FILE  plays the recorded game in FILE again, at its own speed and\n"
    "                 with its sound: Esc stops, Space pauses, Right doubles the\n"
    "                 speed, Left halves it; its last screen stays until a key.\n"
    "                 It needs no game folder and changes no file.\n"
    "  --check        with --replay: replays it without a screen, as fast as it\n"
    "                 can, and prints one line with its variant, level, score and\n"
    "                 inputs; status 0 when the game went as recorded\n\n";

constexpr const char* HelpFiles =
    "Files, in the current folder (names matched without regard to case):\n"
    "  tumblang.dat   the language, one byte: 1 Dutch, 2 Spanish, 3 English,\n"
    "                 4 German, 5 Frisian (needed to start, not to replay)\n"
    "  tmbPfile.dat tmbmfile.dat tmbKfile.dat tmbDfile.dat\n"
    "                 the score lists of +, -, x and :\n"
    "  tmbPlast.rec tmbmlast.rec tmbKlast.rec tmbDlast.rec\n"
    "                 the last game of each variant, recorded\n"
    "  tmbPbest.rec tmbmbest.rec tmbKbest.rec tmbDbest.rec\n"
    "                 the game of each list's best result (tmbclean removes a\n"
    "                 list's two when it resets the list)\n\n";

// The numbers are typed into the text, not taken from the status constants that Replay returns;
// change one and the other must follow.
constexpr const char* HelpStatuses =
    "  65   --replay: not a recording this program can play (damaged, cut\n"
    "       short, too large, or of another format)\n"
    "  66   --replay: the file cannot be read (missing, a folder, a pipe)\n"
    "  67   --replay: the game went otherwise than recorded\n"
    "  68   --replay: recorded under other rules (another version's tables,\n"
    "       timing or random generator): it would not replay as it was played\n"
    "       (65 to 68: one line 'tumbgame: FILE: ...' on stderr says what is\n"
    "       wrong; for 67, at which input; watched without a terminal, also\n"
    "       in a message box; a --check whose line cannot be written, to a\n"
    "       full or closed standard output, ends with 101)\n";

// Each line goes through %s, so a percent sign in it prints as it stands. An empty list prints
// nothing.
void PrintLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::fprintf(stderr, "tumbgame: %s\n", line.c_str());
}

// A closed standard stream gets /dev/null, read-only: what is written to it
// then fails, as it should, instead of going to whatever file the program
// opens next under its number.
void KeepStandardStreamsTaken() {
    // Upwards, because open hands out the lowest free number: with 0 settled, a closed 1 is filled
    // by open itself and needs no dup2.
    for (int fd = 0; fd <= 2; ++fd) {
        // errno counts only after fcntl has failed; EBADF is the one failure that means the number
        // is free.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // When open fails the stream stays closed and the loop goes on to the next.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

// Returns the exit status. Reading and rules are tested before anything is played, so a recording
// refused there never opens a screen.
int Replay(const platform::CommandLine& line) {
    using namespace game::replay;
    static Recording recording;
    static std::string shown;
    shown = OneLine(line.replay);
    // A check is for scripts and servers: its lines go to stderr only. One
    // watched may have been opened from a desktop, which shows no stderr.
    const auto tell = [&line](const std::string& what) {
        const std::string said = "tumbgame: " + shown + ": " + what;
        if (line.check)
            std::fprintf(stderr, "%s\n", said.c_str());
        else
            platform::window::TellPlayer(said);
    };
    std::string problem;
    // A status other than 0 comes with its explanation in problem, and is passed on unchanged as
    // the exit status.
    if (const int status = ReadRecording(line.replay, recording, problem); status != 0) {
        tell(problem);
        return status;
    }
    // An empty string means the rules match; otherwise the text is the reason shown to the player.
    if (const std::string other = OtherRules(recording); !other.empty()) {
        tell(other);
        return OtherRulesStatus;
    }
    if (line.check) {
        const ReplayResult result = CheckRecording(recording);
        if (!result.Diverged.empty()) {
            tell("diverged: " + result.Diverged);
            return DivergedStatus;
        }
        // The line is the answer: one that cannot be written is a failed check.
        const bool written = std::printf("%s: %s, %u inputs: as recorded\n", shown.c_str(),
                                         DescribeResult(recording.Variant, result.Level, result.Score).c_str(),
                                         result.Inputs) > 0;
        // printf may only fill a buffer, so a full disk can go unnoticed until fflush. Both are
        // tested before success is reported.
        if (!written || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "tumbgame: standard output: %s\n", std::strerror(errno));
            return UnwrittenStatus;
        }
        return 0;
    }
    // Stays empty unless the replay departs from the recording, so a replay stopped by the viewer
    // ends with status 0.
    static std::string diverged;
    const int status = platform::RunOnFrontEnd("tumbgame", "game", line.frontEnd, [](platform::Machine& pc) {
        console::AskToEnlargeIn(pc, recording.Language);
        try {
            // Divergence arrives in two ways: in the result, after which the last screen still
            // waits for a key, or as an exception, which skips that wait. Both exceptions are
            // caught here, so NoSound below runs after either.
            const ReplayResult result = PlayRecording(pc, recording, platform::replay::ReplayPace::AsRecorded);
            diverged = result.Diverged;
            // The last screen stays until the viewer has seen it.
            pc.Showing(platform::ScreenKind::AnyKey, recording.Language);
            // An extended key arrives as 0 followed by a second code; reading both takes the whole
            // key.
            if (pc.ReadKey() == 0) pc.ReadKey();
        } catch (const platform::replay::ReplayDiverged& e) {
            diverged = e.what();
        } catch (const platform::replay::ReplayStopped&) {
        }
        pc.NoSound();
    });
    // A front end's own failure takes precedence over a divergence.
    if (status != 0) return status;
    if (!diverged.empty()) {
        // Told only once the front end has returned, not while the game's screen is still up.
        tell("diverged: " + diverged);
        return DivergedStatus;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Needs its name: an unnamed object would be destroyed at the end of this statement instead of
    // lasting until main returns.
    const platform::FileHostScope files(platform::ProgramFileHost());
    KeepStandardStreamsTaken();
    const platform::CommandLine line = platform::ParseCommandLine(argc, argv, platform::Replays::Taken);
    // Tests whether there is a status, not its value, so an answer that succeeded with 0 also ends
    // the program here.
    if (const auto status = platform::AnswerInsteadOfRunning(line, "tumbgame", HelpIntro, HelpFiles, HelpStatuses)) return *status;
    // An empty replay name means that a game is to be played.
    if (!line.replay.empty()) return Replay(line);

    static game::ProgramState state;
    // Must be constructed before the atexit call below: exit work runs in reverse order, so the
    // handler still finds the recorder alive.
    static game::replay::Recorder recorder;
    // PlayGame records only when this pointer is set, so it has to be in place before RunProgram
    // starts.
    state.Recorder = &recorder;
    // At the exit, so that a runtime error, which ends the program at once,
    // does not swallow what a recording could not keep.
    std::atexit([] { PrintLines(recorder.Problems()); });
    // The language file comes first: a missing one ends the program before
    // anything is drawn, terminal, window or neither.
    console::ReadLanguageFile(state.Language);
    const int status = platform::RunOnFrontEnd("tumbgame", "game", line.frontEnd, [](platform::Machine& pc) {
        console::AskToEnlargeIn(pc, state.Language);
        game::RunProgram(pc, state);
    });
    return status;
}
