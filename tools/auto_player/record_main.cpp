// SPDX-License-Identifier: GPL-2.0-or-later
// tmbautorec: one game played by the automatic player on the headless
// host and recorded as the game records it, for the replay tests and the
// replay benchmark. The recording goes where the game keeps it; the last
// screen, as text, goes to final.txt beside it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "game/flow/program.hpp"
#include "game/replay/recorder.hpp"
#include "platform/hosts/headless/headless_machine.hpp"
#include "scores/score_file.hpp"
#include "tests/support/screen_text.hpp"
#include "tools/auto_player/auto_player.hpp"

namespace {

// Plays one unattended game and leaves its recording and last screen in a folder. After the
// arguments are read and the folder prepared, main joins two helpers around one HeadlessMachine:
// TimedPlayer, as the random source, queues steering keys and the closing Esc, while Typist stands
// between the game and the machine and types answers when a key read finds nothing queued. Both
// put keys into the same machine, so they share its clock and queue. The recorder hangs on the
// program state and is asked for its problems once PlayGame returns.
constexpr const char* Usage =
    "Usage: tmbautorec DIR [--variant 1-4] [--level 1-20] [--minutes M] [--name NAME]\n"
    "Plays one game in DIR on the headless machine: the automatic player steers\n"
    "from the level given (default 1) and presses Esc after M minutes of play\n"
    "(default 2; 0: plays until the game is over); a result that enters the\n"
    "list is named NAME (default Robot). DIR gets the default lists where it has\n"
    "none, the game's recording (tmbPlast.rec ...) and final.txt, its last screen.\n";

// Answers a key read that would wait for ever: the level, then the name,
// then Enter.
class Typist final : public platform::Machine {
public:
    // Each answer must end in a carriage return, since ReadKey cuts the string there.
    Typist(platform::HeadlessMachine& pc, std::string answers) : Machine(&pc), pc_(pc), answers_(std::move(answers)) {}
    bool KeyPressed() override { return pc_.KeyPressed(); }
    std::uint8_t ReadKey() override {
        // Keys already queued, such as the player's steering, go first; an answer is typed only
        // when the queue is empty.
        if (pc_.KeysLeft() == 0) {
            if (at_ < answers_.size()) {
                // One answer is queued per empty read: from "3\rRobot\r" the first takes "3\r" and
                // moves at_ to 2, the second takes the name and moves it to 8.
                const std::size_t end = answers_.find('\r', at_);
                for (std::size_t i = at_; i <= end; ++i)
                    pc_.KeyAt(pc_.NowMs(), {platform::KeyEvent::Code, static_cast<std::uint8_t>(answers_[i])});
                at_ = end + 1;
            } else {
                // With the answers used up, Enter answers each further read that finds the queue
                // empty.
                pc_.KeyAt(pc_.NowMs(), {platform::KeyEvent::Code, 13});
            }
        }
        return pc_.ReadKey();
    }
    // The calls from here on pass straight through, so the game and the player see one clock.
    void Sound(std::uint16_t hz) override { pc_.Sound(hz); }
    void NoSound() override { pc_.NoSound(); }
    platform::TimeOfDay GetTime() override { return pc_.GetTime(); }
    void Delay(std::uint16_t ms) override { pc_.Delay(ms); }
    void DelayOrKey(std::uint16_t ms) override { pc_.DelayOrKey(ms); }
    void Idle(std::uint32_t ms, bool endOnKey) override { pc_.Idle(ms, endOnKey); }
    std::int64_t ElapsedMs() override { return pc_.ElapsedMs(); }

private:
    platform::HeadlessMachine& pc_;
    std::string answers_;
    std::size_t at_ = 0;
};

// The automatic player, who presses Esc once the time is up.
class TimedPlayer final : public playtest::AutoPlayer {
public:
    TimedPlayer(platform::HeadlessMachine& pc, std::uint16_t variant, std::int16_t level, double quitAtMs)
        : AutoPlayer(pc, variant, level), pc_(pc), quitAtMs_(quitAtMs) {}
    int Next(int n) override {
        // The base goes first because its plan clears the queue and would wipe an Esc queued
        // before it.
        const int v = AutoPlayer::Next(n);
        // The time is checked only at a draw, so the Esc comes late rather than early: with a
        // limit of 120000 ms and a draw at 121300, it is due at 122000. A limit of 0 turns this
        // off.
        if (quitAtMs_ > 0 && !quit_ && pc_.NowMs() >= quitAtMs_) {
            quit_ = true;
            // Drops the steering keys just planned, so that they don't reach the game ahead of the
            // Esc.
            pc_.ClearKeys();
            pc_.KeyAt(pc_.NowMs() + 700, {platform::KeyEvent::Code, 27});
        }
        return v;
    }

private:
    platform::HeadlessMachine& pc_;
    double quitAtMs_;
    bool quit_ = false;
};

bool Number(std::string_view text, int low, int high, int& value) {
    char* end = nullptr;
    const std::string s(text);
    const long v = std::strtol(s.c_str(), &end, 10);
    // An empty text needs its own test, because strtol stops at its end just as after a good
    // number. "3x" fails at the x, and a number too big for long comes back as the largest long
    // and fails the range. On failure value is left as it was.
    if (s.empty() || *end != '\0' || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int variant = 1, level = 1, minutes = 2;
    std::string name = "Robot", folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // An option in last place has no value; it then falls through to the bad argument branch.
        const bool more = i + 1 < argc;
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "--variant" && more) {
            // Stepping i here also makes the error message name the bad value instead of the
            // option.
            ok = Number(argv[++i], 1, 4, variant);
        } else if (arg == "--level" && more) {
            ok = Number(argv[++i], 1, 20, level);
        } else if (arg == "--minutes" && more) {
            ok = Number(argv[++i], 0, 600, minutes);
        } else if (arg == "--name" && more) {
            name = argv[++i];
            ok = !name.empty() && name.size() <= 16;
        } else if (folder.empty() && !arg.empty() && arg[0] != '-') {
            folder = arg;
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "tmbautorec: bad argument '%s'\n%s", argv[i], Usage);
            return 64;
        }
    }
    if (folder.empty()) {
        std::fputs(Usage, stderr);
        return 64;
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // An existing folder is no error. From here on relative names, final.txt among them, refer to
    // DIR.
    if (made || ::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "tmbautorec: %s: cannot use the folder\n", folder.c_str());
        return 1;
    }
    // A list that opens is kept, so repeated runs in one folder go on with the same lists.
    for (std::uint16_t mode = 1; mode <= 4; ++mode) {
        std::ifstream list(platform::ResolveFileName(scores::ScoreFileName(mode)));
        if (!list) scores::SaveScoreList(mode, scores::DefaultScoreList());
    }

    static platform::HeadlessMachine pc;
    // 24 hours, well above the 600 minutes that --minutes allows.
    pc.SetClockLimitMs(24.0 * 3600 * 1000);
    TimedPlayer player(pc, static_cast<std::uint16_t>(variant), static_cast<std::int16_t>(level),
                       minutes * 60000.0);
    pc.SetRandomSource(&player);
    Typist typist(pc, std::to_string(level) + "\r" + name + "\r");
    static game::ProgramState state;
    static game::replay::Recorder recorder;
    state.Language = 3;  // English
    state.SoundOn = 1;
    // The same variant went to the player, which would otherwise aim for sums the game doesn't
    // count.
    state.GameMode = static_cast<std::uint16_t>(variant);
    state.MenuKey = 13;
    state.Recorder = &recorder;
    // The game gets the Typist, not pc, or its reads for the level and name would find no answers.
    console::Io io(typist, state);
    game::PlayGame(io, state);
    for (const std::string& problem : recorder.Problems()) std::fprintf(stderr, "tmbautorec: %s\n", problem.c_str());
    std::ofstream("final.txt") << testing_support::ScreenText(pc.Screen()) << "\n";
    std::printf("variant %d, level %d, score %d, %.0f s of play\n", variant, state.Level, state.GameScore,
                pc.NowMs() / 1000);
    // Recorder problems turn the exit status to 1, though final.txt and the summary are still
    // written.
    return recorder.Problems().empty() ? 0 : 1;
}
