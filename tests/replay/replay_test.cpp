// SPDX-License-Identifier: GPL-2.0-or-later
// Recorded games: what the recorder keeps, and that a replay is the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "tools/auto_player/auto_player.hpp"
#include "game/flow/program.hpp"
#include "game/replay/recorder.hpp"
#include "game/replay/recording_file.hpp"
#include "game/replay/watch.hpp"
#include "platform/hosts/headless/headless_machine.hpp"
#include "platform/replay/input_tape.hpp"
#include "scores/score_file.hpp"
#include "support/tape_edit.hpp"
#include "support/temp_folder.hpp"

namespace {

using game::replay::Recording;
using platform::replay::Input;
using platform::replay::TapeEvent;
using testing_support::TempFolder;

Recording Load(const std::string& name) {
    Recording r;
    const std::string problem = game::replay::DecodeRecording(TempFolder::ReadBytes(name), r);
    EXPECT_EQ(problem, "") << name;
    return r;
}

// The automatic player steers `plans` blocks, then presses Esc while the
// next one falls and types "Ann" for the list.
struct Quitter : playtest::AutoPlayer {
    Quitter(platform::HeadlessMachine& pc, std::uint16_t variant, int plans)
        : AutoPlayer(pc, variant, 1), pc_(pc), plans_(plans) {}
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
    platform::HeadlessMachine& pc_;
    int plans_;
    bool quit_ = false;
};

// Games on the headless machine in a folder with the four default lists.
struct RecordedGame : ::testing::Test {
    TempFolder folder;
    platform::HeadlessMachine pc;
    game::ProgramState state;
    game::replay::Recorder recorder;

    void SetUp() override {
        for (std::uint16_t mode = 1; mode <= 4; ++mode) scores::SaveScoreList(mode, scores::DefaultScoreList());
        state.Language = console::lang::English;
        state.SoundOn = 1;
        state.Recorder = &recorder;
        pc.SetClockLimitMs(3.0 * 3600 * 1000);
    }
    void Play(std::uint16_t mode, int plans) {
        state.GameMode = mode;
        Quitter player(pc, mode, plans);
        pc.SetRandomSource(&player);
        pc.PushText("1\r");
        console::Io io(pc, state);
        game::PlayGame(io, state);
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
    platform::HeadlessMachine other;
    const auto result = game::replay::PlayRecording(other, last, platform::replay::ReplayPace::AsFastAsItCan);
    EXPECT_EQ(result.Diverged, "");
    EXPECT_EQ(other.ScreenText(), finalScreen);
    EXPECT_EQ(scores::LoadScoreList(1)[0].Score, scores::DefaultScoreList()[0].Score);
}

TEST_F(RecordedGame, ACheckFindsAKeyMovedOneReadingLater) {
    Play(1, 12);
    Recording r = Load("tmbPlast.rec");
    std::vector<TapeEvent> events = testing_support::ReadTape(r.Tape);
    ASSERT_NE(testing_support::MoveAKeyOneReadingLater(events), 0u);
    r.Tape = testing_support::WriteTape(events);
    r.Inputs = static_cast<std::uint32_t>(events.size());
    const auto checked = game::replay::CheckRecording(r);
    EXPECT_NE(checked.Diverged, "");
}

}  // namespace
