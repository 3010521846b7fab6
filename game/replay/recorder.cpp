// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/replay/recorder.hpp"

#include "game/replay/recording_file.hpp"
#include "platform/process/command_line.hpp"
#include "platform/files/whole_file.hpp"

namespace game::replay {

// Turns each played game into recording bytes and hands them to the file layer. Begin notes the
// settings the game starts with and returns a machine that wraps the real one and is built on the
// tape; the game plays on that machine and reaches its scores through the noted lists, and End
// adds the outcome, encodes it and writes the files. The header, tape and lists outlive a single
// game, so each Begin and End must refresh what they use.
scores::ScoreList Recorder::NotedLists::Load(std::uint16_t mode) {
    found = scores::LoadScoreList(mode);
    rank = 0;
    return found;
}

int Recorder::NotedLists::Save(std::uint16_t mode, const scores::ScoreList& shown, const scores::ScoreEntry& entry) {
    rank = scores::SaveResult(mode, shown, entry);
    saved = entry;
    return rank;
}

platform::Machine& Recorder::Begin(platform::Machine& pc, const ProgramState& state) {
    if (!tape_) tape_ = std::make_unique<platform::replay::TapeWriter>(MaxTapeBytes);
    header_.MadeBy = std::string(platform::ProgramVersion());
    header_.Variant = state.GameMode;
    header_.Language = state.Language;
    header_.SoundOn = state.SoundOn;
    header_.DelayCalibration = state.DelayCalibration;
    header_.ScreenReadBackFailed = state.ScreenReadBackFailed;
    // A rank of 1 left by the previous game would let one that saves no result replace the best
    // game.
    lists_.rank = 0;
    machine_.emplace(pc, *tape_);
    return *machine_;
}

void Recorder::Keep(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string problem;
    if (!platform::SaveWholeFile(name, bytes, problem)) problems_.push_back(name + ": " + problem);
}

void Recorder::End(const ProgramState& state) {
    // Without a Begin, or on a second End, there is nothing to keep.
    if (!machine_) return;
    const std::string last = LastGameName(header_.Variant);
    if (tape_->Overflowed()) {
        problems_.push_back(last + ": the game was too long to record");
    } else {
        Recording& r = header_;
        // Worked out at the first game's end, where a moment's work is not felt.
        r.RulesFingerprint = OwnRulesFingerprint();
        r.Level = state.Level;
        r.Score = state.GameScore;
        r.ScreenHash = ScreenHash(machine_->Screen());
        r.List = lists_.found;
        r.Inputs = tape_->Count();
        const auto tape = tape_->Bytes();
        r.Tape.assign(tape.begin(), tape.end());
        const std::vector<std::uint8_t> bytes = EncodeRecording(r);
        // Another game may have ended meanwhile: the best game is the one
        // whose result leads the list as it stands, decided under its lock.
        scores::WithListLocked(header_.Variant, [&](const scores::ScoreList* now) {
            Keep(last, bytes);
            // If this game saved at rank 1 but another has since taken the top, the first entry
            // differs and the best game's file stays.
            if (lists_.rank == 1 && now != nullptr && scores::SameEntry((*now)[0], lists_.saved))
                Keep(BestGameName(header_.Variant), bytes);
        });
    }
    machine_.reset();
}

}  // namespace game::replay
