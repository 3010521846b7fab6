// SPDX-License-Identifier: GPL-2.0-or-later
// Records every game the program plays and keeps, in the game folder, the
// last game of each variant and the game of each list's best result.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/flow/program.hpp"
#include "game/replay/recording_file.hpp"
#include "platform/replay/input_tape.hpp"
#include "platform/replay/recording_machine.hpp"

namespace game::replay {

class Recorder final : public GameRecorder {
public:
    platform::Machine& Begin(platform::Machine& pc, const ProgramState& state) override;
    scores::ListAccess& Lists() override { return lists_; }
    void End(const ProgramState& state) override;

    // What could not be kept, one line each, for stderr once the screen is
    // given back: a recording never stops the game.
    const std::vector<std::string>& Problems() const { return problems_; }

private:
    // The files, noting what the game found there and where its result went.
    struct NotedLists final : scores::ListAccess {
        scores::ScoreList Load(std::uint16_t mode) override;
        int Save(std::uint16_t mode, const scores::ScoreList& shown, const scores::ScoreEntry& entry) override;
        scores::ScoreList found{};
        scores::ScoreEntry saved{};
        int rank = 0;
    };
    void Keep(const std::string& name, const std::vector<std::uint8_t>& bytes);

    std::unique_ptr<platform::replay::TapeWriter> tape_;  // taken at the first game
    std::optional<platform::replay::RecordingMachine> machine_;
    NotedLists lists_;
    Recording header_;  // what the game carried in, noted at its start
    std::vector<std::string> problems_;
};

}  // namespace game::replay
