// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded games: what the recorder keeps, and that a replay is the game.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "tools/auto_player/auto_player.hpp"
#include "game/flow/program.hpp"
#include "game/replay/recorder.hpp"
#include "game/replay/recording_file.hpp"
#include "game/replay/watch.hpp"
#include "support/scripted_pc.hpp"
#include "platform/replay/input_tape.hpp"
#include "platform/replay/replay_machine.hpp"
#include "scores/score_file.hpp"
#include "support/tape_edit.hpp"
#include "support/temp_folder.hpp"

namespace {

using game::replay::Recording;
using platform::replay::Input;
using platform::replay::TapeEvent;
using testing_support::TempFolder;

// A decode problem is reported with EXPECT because ASSERT cannot be used in a function that
// returns a value. The test then goes on with whatever was decoded.
Recording Load(const std::string& name) {
    Recording r;
    const std::string problem = game::replay::DecodeRecording(TempFolder::ReadBytes(name), r);
    EXPECT_EQ(problem, "") << name;
    return r;
}

// The automatic player steers `plans` blocks, then presses Esc while the
// next one falls and types "Ann" for the list.
struct Quitter : playtest::AutoPlayer {
    Quitter(testing_support::ScriptedPc& pc, std::uint16_t variant, int plans)
        : AutoPlayer(pc.Host(), variant, 1), pc_(pc), plans_(plans) {}
    int Next(int n) override {
        const int v = AutoPlayer::Next(n);
        if (Plans() >= plans_ && !quit_) {
            quit_ = true;
            pc_.ClearKeys();
            pc_.PushKeysAt(pc_.NowMs() + 1500, {27, 'A', 'n', 'n', '\r'});
        }
        return v;
    }

private:
    testing_support::ScriptedPc& pc_;
    int plans_;
    bool quit_ = false;
};

// Games on the headless machine in a folder with the four default lists.
struct RecordedGame : ::testing::Test {
    TempFolder folder;
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    game::replay::Recorder recorder;

    void SetUp() override {
        for (std::uint16_t mode = 1; mode <= 4; ++mode) scores::SaveScoreList(mode, scores::DefaultScoreList());
        state.Language = console::lang::English;
        state.SoundOn = 1;
        // The recorder belongs to the fixture, so a test can still ask it for problems after Play
        // returns.
        state.Recorder = &recorder;
        pc.SetClockLimitMs(3.0 * 3600 * 1000);
    }
    void Play(std::uint16_t mode, int plans) {
        state.GameMode = mode;
        Quitter player(pc, mode, plans);
        pc.SetRandomSource(&player);
        // Queued beforehand because PlayGame does not return until the game is over: level 1 and
        // Enter.
        pc.PushText("1\r");
        console::Io io(pc, state);
        game::PlayGame(io, state);
        // The player is a local of this function, so the machine must let go of it before it is
        // destroyed.
        pc.SetRandomSource(nullptr);
    }
};

TEST_F(RecordedGame, KeepsTheLastAndTheBestGameAndReplaysThem) {
    scores::ScoreList low = scores::DefaultScoreList();
    for (scores::ScoreEntry& entry : low) entry.Score = 1;
    scores::SaveScoreList(1, low);
    const auto listBefore = TempFolder::ReadBytes("tmbPfile.dat");
    Play(1, 40);
    ASSERT_GT(state.GameScore, 0);
    EXPECT_TRUE(recorder.Problems().empty());
    const std::string finalScreen = pc.ScreenText();

    const Recording last = Load("tmbPlast.rec");
    EXPECT_EQ(TempFolder::ReadBytes("tmbPbest.rec"), TempFolder::ReadBytes("tmbPlast.rec"));
    EXPECT_EQ(last.Variant, 1);
    EXPECT_EQ(last.Level, state.Level);
    EXPECT_EQ(last.Score, state.GameScore);
    EXPECT_EQ(last.List[0].Score, 1);

    const game::replay::ReplayResult checked = game::replay::CheckRecording(last);
    EXPECT_EQ(checked.Diverged, "");
    EXPECT_EQ(checked.Level, state.Level);
    EXPECT_EQ(checked.Score, state.GameScore);
    EXPECT_EQ(checked.Inputs, last.Inputs);

    // On another machine, in a folder whose list has changed since: the same
    // last screen, and nothing written.
    const auto listAfter = TempFolder::ReadBytes("tmbPfile.dat");
    EXPECT_NE(listAfter, listBefore);
    scores::SaveScoreList(1, scores::DefaultScoreList());
    testing_support::ScriptedPc other;
    const auto result = game::replay::PlayRecording(other, last, platform::replay::ReplayPace::AsFastAsItCan);
    EXPECT_EQ(result.Diverged, "");
    EXPECT_EQ(other.ScreenText(), finalScreen);
    EXPECT_EQ(scores::LoadScoreList(1)[0].Score, scores::DefaultScoreList()[0].Score);
}

TEST_F(RecordedGame, ACheckFindsAKeyMovedOneReadingLater) {
    Play(1, 12);
    Recording r = Load("tmbPlast.rec");
    std::vector<TapeEvent> events = testing_support::ReadTape(r.Tape);
    // A 0 stops the test, since an unchanged tape could not show that the check notices anything.
    ASSERT_NE(testing_support::MoveAKeyOneReadingLater(events), 0u);
    r.Tape = testing_support::WriteTape(events);
    // The count follows the edited tape, so that it agrees with the events.
    r.Inputs = static_cast<std::uint32_t>(events.size());
    const auto checked = game::replay::CheckRecording(r);
    EXPECT_NE(checked.Diverged, "");
}

// A game's recorder taken through its ends by hand, so that two games of one
// folder can end in any order: what a game does between them is its own.
struct EndingGame {
    testing_support::ScriptedPc pc;
    game::ProgramState state;
    game::replay::Recorder recorder;

    explicit EndingGame(std::int16_t score) {
        state.Language = console::lang::English;
        state.SoundOn = 1;
        state.GameMode = 1;
        state.Level = 2;
        state.GameScore = score;
        recorder.Begin(pc, state);
        // A tone of its own, so that each game's recording is told apart.
        pc.Sound(static_cast<std::uint16_t>(score));
    }
    int Save() {
        scores::ScoreList shown = recorder.Lists().Load(1);
        scores::ScoreEntry entry;
        entry.Score = static_cast<std::uint16_t>(state.GameScore);
        entry.Level = state.Level;
        entry.Name.Assign("Ann");
        const int rank = scores::InsertEntry(shown, entry);
        return recorder.Lists().Save(1, shown, shown[static_cast<std::size_t>(rank > 0 ? rank - 1 : 0)]);
    }
    void End() { recorder.End(state); }
};

// Two games end together, both first in the list when they save: the best
// game kept is the one whose result leads the list, whichever ends last.
TEST(RecorderBest, TwoGamesEndingTogetherKeepTheLeadersGame) {
    for (const bool leaderEndsFirst : {true, false}) {
        TempFolder folder;
        scores::SaveScoreList(1, scores::DefaultScoreList());
        EndingGame first(150), leader(200);
        ASSERT_EQ(first.Save(), 1);
        ASSERT_EQ(leader.Save(), 1);
        if (leaderEndsFirst) {
            leader.End();
            first.End();
        } else {
            first.End();
            leader.End();
        }
        EXPECT_TRUE(first.recorder.Problems().empty() && leader.recorder.Problems().empty());
        EXPECT_EQ(Load("tmbPbest.rec").Score, 200) << leaderEndsFirst;
        EXPECT_EQ(Load("tmbPlast.rec").Score, leaderEndsFirst ? 150 : 200);
        EXPECT_EQ(scores::LoadScoreList(1)[0].Score, 200);
    }
}

// A recording that stands as a link is replaced by a file of the folder's
// own: the link's target, and its mode, stay as they were.
TEST(RecorderFiles, ALinkedRecordingBecomesAFileWithTheFoldersMode) {
    TempFolder folder;
    scores::SaveScoreList(1, scores::DefaultScoreList());
    std::filesystem::create_directory("elsewhere");
    TempFolder::WriteBytes("elsewhere/target", {1, 2, 3});
    ASSERT_EQ(::chmod("elsewhere/target", 04755), 0);
    ASSERT_EQ(::symlink("elsewhere/target", "tmbPlast.rec"), 0);
    const mode_t mask = ::umask(027);
    EndingGame game(5);
    game.End();
    ::umask(mask);
    EXPECT_TRUE(game.recorder.Problems().empty());
    struct stat st {};
    ASSERT_EQ(::lstat("tmbPlast.rec", &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Load("tmbPlast.rec").Score, 5);
    EXPECT_EQ(TempFolder::ReadBytes("elsewhere/target"), (std::vector<std::uint8_t>{1, 2, 3}));
    ASSERT_EQ(::stat("elsewhere/target", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 04755u);
}

// A machine in front of the headless one that notes the last row each time
// the replay sleeps, so a test sees what the viewer saw during a wait.
class RowWatcher final : public platform::Machine {
public:
    explicit RowWatcher(testing_support::ScriptedPc& pc) : Machine(&pc), pc_(pc) {}
    bool KeyPressed() override { return pc_.KeyPressed(); }
    std::uint8_t ReadKey() override { return pc_.ReadKey(); }
    void Sound(std::uint16_t hz) override { pc_.Sound(hz); }
    void NoSound() override { pc_.NoSound(); }
    platform::TimeOfDay GetTime() override { return pc_.GetTime(); }
    void Delay(std::uint16_t ms) override { pc_.Delay(ms); }
    void DelayOrKey(std::uint16_t ms) override {
        rows.push_back(pc_.RowText(25));
        pc_.DelayOrKey(ms);
    }
    std::int64_t ElapsedMs() override { return pc_.ElapsedMs(); }
    std::vector<std::string> rows;

private:
    testing_support::ScriptedPc& pc_;
};

// Key checks at the given recorded times.
std::vector<std::uint8_t> ChecksAt(std::initializer_list<std::int64_t> times) {
    platform::replay::TapeWriter tape(1024);
    tape.Start(0);
    for (const std::int64_t at : times) tape.KeyCheck(false, at);
    return {tape.Bytes().begin(), tape.Bytes().end()};
}

// A minute's wait plays as two seconds, said on the last row while it lasts
// and gone before the game goes on; short waits play as they were.
TEST(ReplayPace, ALongWaitIsShownShortenedAndSaidSo) {
    testing_support::ScriptedPc pc;
    pc.Screen().SetCell(1, 25, 'G', 0x1F);
    RowWatcher watcher(pc);
    const auto tape = ChecksAt({100, 60100, 61100});
    platform::replay::ReplayMachine replay(watcher, tape, platform::replay::ReplayPace::AsRecorded);
    replay.KeyPressed();
    EXPECT_EQ(pc.ElapsedMs(), 100);
    replay.KeyPressed();
    EXPECT_EQ(pc.ElapsedMs(), 2100);
    ASSERT_FALSE(watcher.rows.empty());
    EXPECT_NE(watcher.rows.back().find("The game waited 60 s here for a key: shown as 2 s"), std::string::npos)
        << watcher.rows.back();
    EXPECT_EQ(pc.Char(1, 25), 'G');
    EXPECT_EQ(pc.Attr(1, 25), 0x1F);
    replay.KeyPressed();
    EXPECT_EQ(pc.ElapsedMs(), 3100);
    EXPECT_EQ(watcher.rows.back().find("waited"), std::string::npos);
    EXPECT_EQ(replay.ShortenedWaits(), 1u);
}

// Held by the viewer (Pause, Ctrl+S: the host holds), the replay pauses:
// after the hold the inputs come as far apart as they were recorded, not all
// at once to catch up.
TEST(ReplayPace, AHoldPausesTheReplay) {
    testing_support::ScriptedPc pc;
    pc.HoldAt(2000, 5000);
    std::vector<std::int64_t> times;
    const auto tape = ChecksAt({500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000});
    platform::replay::ReplayMachine replay(pc, tape, platform::replay::ReplayPace::AsRecorded);
    for (int i = 0; i < 10; ++i) {
        replay.KeyPressed();
        times.push_back(pc.ElapsedMs());
    }
    EXPECT_EQ(times.back(), 10000);
    for (std::size_t i = 5; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 500) << i;
}

// A game left waiting in its list for a minute replays as recorded, only
// sooner.
TEST_F(RecordedGame, AShortenedWaitLeavesTheGameAsItWent) {
    state.GameMode = 1;
    pc.PushText("1\r");
    pc.PushKeysAt(4000, {27});
    pc.PushKeysAt(70000, {13});
    console::Io io(pc, state);
    game::PlayGame(io, state);
    const Recording last = Load("tmbPlast.rec");
    testing_support::ScriptedPc other;
    const auto result = game::replay::PlayRecording(other, last, platform::replay::ReplayPace::AsRecorded);
    EXPECT_EQ(result.Diverged, "");
    EXPECT_EQ(other.ScreenText(), pc.ScreenText());
    EXPECT_LT(other.ElapsedMs(), 20000);
}

}  // namespace
