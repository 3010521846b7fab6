// SPDX-License-Identifier: GPL-2.0-or-later
// The rules' fingerprint is worked out from the game's own code rather than
// kept by hand: the tables are asked for every value they give, and a few
// games are played on a machine of our own that notes every tone, wait and
// input the game asks for. A build whose fall delays, ranges, bonuses,
// random generator, tones or level set-up differ gets another number; one
// whose texts alone differ does not (the replay compares the last screen).
#include <array>
#include <cstdint>

#include "game/flow/program.hpp"
#include "game/play/landing.hpp"
#include "game/play/level_end.hpp"
#include "game/play/level_setup.hpp"
#include "game/play/next_number.hpp"
#include "game/replay/recording_file.hpp"
#include "console/timing.hpp"
#include "platform/replay/input_tape.hpp"
#include "platform/seam/pc_keys.hpp"
#include "scores/score_file.hpp"

namespace game::replay {

namespace {

class Fnv {
public:
    void Add(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            hash_ ^= static_cast<std::uint8_t>(v >> (8 * i));
            hash_ *= 0x100000001b3ULL;
        }
    }
    void Add(std::int64_t v) { Add(static_cast<std::uint64_t>(v)); }
    void Add(int v) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// Answers the game as a restless player would, from a fixed sequence, and
// notes everything it is asked. Its clock moves only by the waits asked for
// and a millisecond a reading, so the same build always gives the same run.
class ProbeMachine final : public platform::Machine {
public:
    ProbeMachine(Fnv& fnv, std::int16_t level) : fnv_(fnv), level_(level) {}

    bool KeyPressed() override {
        const bool waiting = ended_ || pending_ != 0 || Draw(5) == 0;
        Note(1, waiting);
        return waiting;
    }
    std::uint8_t ReadKey() override {
        const std::uint8_t code = NextKey();
        Note(2, code);
        return code;
    }
    void Sound(std::uint16_t hz) override { Note(3, hz); }
    void NoSound() override { Note(4, 0); }
    platform::TimeOfDay GetTime() override {
        // Now and then the machine was held, as a player holds it.
        nowMs_ += ++readings_ % 300 == 0 ? 1 + Draw(400) : 1;
        Note(5, 0);
        const std::int64_t h = (nowMs_ / 10) % platform::replay::HundredthsPerDay;
        return platform::replay::TimeOfDayOf(static_cast<std::int32_t>(h));
    }
    void Delay(std::uint16_t ms) override {
        nowMs_ += ms;
        Note(6, ms);
    }
    void DelayOrKey(std::uint16_t ms) override {
        nowMs_ += ms;
        Note(7, ms);
    }
    void Idle(std::uint32_t ms, bool endOnKey) override { Note(8, static_cast<std::int64_t>(ms) * 2 + endOnKey); }
    void Showing(platform::ScreenKind screen, std::uint8_t) override {
        screen_ = screen;
        Note(9, static_cast<int>(screen));
    }
    std::int64_t ElapsedMs() override { return nowMs_; }

private:
    // Enough for several levels; then Esc ends the game.
    static constexpr std::uint32_t MaxInputs = 60000;

    void Note(int kind, std::int64_t value) {
        fnv_.Add(kind);
        fnv_.Add(value);
        if (kind <= 2 && ++inputs_ >= MaxInputs) ended_ = true;
    }
    int Draw(int n) {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((seed_ >> 33) % static_cast<std::uint64_t>(n));
    }
    std::uint8_t NextKey() {
        using namespace platform;
        if (pending_ != 0) {
            const std::uint8_t scan = pending_;
            pending_ = 0;
            return scan;
        }
        if (ended_) return screen_ == ScreenKind::Play ? ControlCode::Esc : ControlCode::Enter;
        switch (screen_) {
        case ScreenKind::LevelChoice:
            // The level's digits, then Enter.
            if (typed_ == 0 && level_ >= 10) return Typed('0' + level_ / 10);
            if (typed_ <= 1) return Typed('0' + level_ % 10, 2);
            return ControlCode::Enter;
        case ScreenKind::NameEntry:
            return typed_++ % 2 == 0 ? 'P' : ControlCode::Enter;
        case ScreenKind::Play: {
            static constexpr std::uint8_t Scans[] = {ScanCode::Left, ScanCode::Right, ScanCode::Down, ScanCode::Left,
                                                     ScanCode::Right};
            const int pick = Draw(6);
            if (pick == 5) return ControlCode::Enter;
            pending_ = Scans[pick];
            return 0;
        }
        default: return ControlCode::Enter;
        }
    }
    std::uint8_t Typed(int code, int next = 1) {
        typed_ = next;
        return static_cast<std::uint8_t>(code);
    }

    Fnv& fnv_;
    const std::int16_t level_;
    std::uint64_t seed_ = 0x7475'6d62'6172'6f6bULL;
    std::int64_t nowMs_ = 10LL * 3600 * 1000;
    std::uint32_t inputs_ = 0;
    std::uint32_t readings_ = 0;
    platform::ScreenKind screen_ = platform::ScreenKind::AnyKey;
    std::uint8_t pending_ = 0;
    int typed_ = 0;
    bool ended_ = false;
};

struct ProbeLists final : scores::ListAccess {
    scores::ScoreList Load(std::uint16_t) override { return scores::DefaultScoreList(); }
    int Save(std::uint16_t, const scores::ScoreList&, const scores::ScoreEntry&) override { return 0; }
};

void AddTables(Fnv& fnv) {
    for (std::int16_t level = 0; level <= 60; ++level) fnv.Add(FallDelay(level));
    for (std::int16_t level = 1; level <= 60; ++level) {
        for (int seconds = 0; seconds <= 400; ++seconds) fnv.Add(LevelBonus(level, static_cast<std::uint16_t>(seconds)));
        for (const int seconds : {1000, 7000, 7001, 65535}) fnv.Add(LevelBonus(level, static_cast<std::uint16_t>(seconds)));
    }
    for (std::uint16_t variant = 1; variant <= 4; ++variant) {
        const VariantRules& rules = RulesOf(variant);
        for (const std::uint16_t hz : rules.RisingTones) fnv.Add(hz);
        fnv.Add(rules.FinalTone);
        fnv.Add(rules.PausedLandingOnBottom);
        fnv.Add(rules.RedrawEqualNext);
        fnv.Add(rules.LoneMiddleBroken != nullptr);
        for (int t = -2; t <= 30; ++t) {
            for (int m = -2; m <= 30; ++m) {
                if (rules.LoneMiddleBroken != nullptr && m != 0) fnv.Add(rules.LoneMiddleBroken(t, m));
                for (int b = -2; b <= 30; ++b) fnv.Add(rules.SumCorrect(t, m, b));
            }
        }
    }
    for (int number = -20; number <= 1100; ++number) {
        fnv.Add(BlockColour(static_cast<std::int16_t>(number), 0));
        fnv.Add(BlockColour(static_cast<std::int16_t>(number), 1));
    }
    fnv.Add(console::LongWaitThreshold);

    ProgramState state;
    StartFloorRelief(state);
    for (const std::int16_t relief : state.FloorRelief) fnv.Add(relief);
    for (std::int16_t start = 1; start <= 50; ++start) {
        ProgramState trimmed = state;
        TrimFloorRelief(trimmed, start);
        for (const std::int16_t relief : trimmed.FloorRelief) fnv.Add(relief);
    }
    for (std::uint16_t seconds = 40; seconds <= 400; seconds += 20) {
        UpdateFloorRelief(state, seconds);
        fnv.Add(state.SlowLevelCount);
        for (const std::int16_t relief : state.FloorRelief) fnv.Add(relief);
    }

    platform::RandomSource random;
    for (std::uint64_t seed = 0; seed < 64; ++seed) {
        random.Seed(seed * 977);
        for (int n = 1; n <= 64; ++n) fnv.Add(random.Next(n * n));
    }

    Fnv unused;
    ProbeMachine pc(unused, 1);
    ProgramState floors;
    StartFloorRelief(floors);
    console::Io io(pc, floors);
    for (std::int16_t level = 17; level <= 50; ++level) {
        Playfield field;
        pc.Randomize();
        PlaceStartingBlocks(io, floors, level, field);
        for (int column = 1; column <= FallColumns; ++column) {
            for (int row = 1; row <= FallRows; ++row) {
                fnv.Add(field(column, row).Value);
                fnv.Add(field(column, row).Colour);
            }
        }
    }
    // Every range, on fall spaces that take each way of choosing: empty,
    // lone blocks on the floor, columns topped by used squares, stacks.
    std::array<Playfield, 4> fields{};
    for (Playfield& field : fields) {
        for (int column = 1; column <= FallColumns; ++column) field(column, FallRows) = Cell{0, FloorColour};
    }
    static constexpr std::int16_t Lone[] = {2, 3, 4, 6, 12, 5, 9, 8, 7};
    for (int column = 1; column <= FallColumns; ++column) {
        fields[1](column, FallRows - 1) = Cell{Lone[column - 1], BlockColour(Lone[column - 1], 0)};
        fields[2](column, FallRows - 1) =
            column <= 3 ? Cell{0, UsedColour} : Cell{Lone[column - 1], BlockColour(Lone[column - 1], 0)};
        fields[3](column, FallRows - 1) = Cell{Lone[column - 1], BlockColour(Lone[column - 1], 0)};
        const std::int16_t top = static_cast<std::int16_t>(Lone[column - 1] * (column % 3 + 1));
        fields[3](column, FallRows - 2) = Cell{top, BlockColour(top, 0)};
    }
    // Up to level 8 the range goes by the levels played up to 8, above it
    // by up to 80 of them, whatever the level.
    struct Levels {
        std::int16_t Level;
        std::uint16_t MostPlayed;
    };
    static constexpr Levels RangeLevels[] = {{1, 2}, {2, 3}, {3, 9}, {8, 9}, {9, 85}, {20, 3}, {25, 3}};
    for (std::uint16_t variant = 1; variant <= 4; ++variant) {
        for (const auto [level, mostPlayed] : RangeLevels) {
            for (std::uint16_t played = 1; played <= mostPlayed; ++played) {
                for (const Playfield& field : fields) {
                    pc.Randomize();
                    for (int i = 0; i < 8; ++i) fnv.Add(ChooseNextNumber(pc, variant, level, played, field));
                }
            }
        }
    }
    // Which standing sum is taken, by how many there are.
    for (std::uint16_t variant = 1; variant <= 4; ++variant) {
        Playfield field = fields[0];
        for (int column = 1; column <= FallColumns; ++column) {
            field(column, FallRows - 1) = fields[3](column, FallRows - 1);
            field(column, FallRows - 2) = fields[3](column, FallRows - 2);
            pc.Randomize();
            for (int i = 0; i < 30; ++i) fnv.Add(ChooseNextNumber(pc, variant, 5, 1, field));
        }
    }
}

// The level end, which the restless player rarely reaches: its rows, bonus
// and count-up for levels played fast and slow.
void AddLevelEnds(Fnv& fnv) {
    static constexpr std::int16_t Levels[] = {1, 6, 12, 19, 20, 21, 33, 50};
    static constexpr int Seconds[] = {5, 59, 61, 100, 101, 150, 151, 7100};
    for (const std::int16_t level : Levels) {
        for (const int seconds : Seconds) {
            ProbeMachine pc(fnv, level);
            ProgramState state;
            state.Language = 3;
            state.SoundOn = 1;
            StartFloorRelief(state);
            console::Io io(pc, state);
            Playfield field;
            for (int column = 1; column <= FallColumns; ++column) field(column, FallRows) = Cell{0, FloorColour};
            for (int row = FallRows - 1; row > FallRows - 1 - level % 7; --row) field(1 + row % FallColumns, row) = Cell{4, 2};
            state.LevelStartTime = pc.GetTime();
            for (int left = seconds * 1000; left > 0; left -= 60000) pc.Delay(static_cast<std::uint16_t>(left < 60000 ? left : 60000));
            std::int16_t bonus = 0;
            for (std::uint16_t sums = 0; sums < 15; ++sums) fnv.Add(CheckLevelEnd(io, state, field, sums, level, 100, 20, bonus));
            fnv.Add(CheckLevelEnd(io, state, field, 15, level, 100, 20, bonus));
            fnv.Add(bonus);
            fnv.Add(state.SlowLevelCount);
            for (const std::int16_t relief : state.FloorRelief) fnv.Add(relief);
        }
    }
}

void AddGames(Fnv& fnv) {
    static constexpr std::int16_t Levels[] = {1, 9, 18, 20};
    for (std::uint16_t variant = 1; variant <= 4; ++variant) {
        for (const std::int16_t level : Levels) {
            ProbeMachine pc(fnv, level);
            ProgramState state;
            state.Language = 3;
            state.SoundOn = 1;
            state.DelayCalibration = 100;
            state.GameMode = variant;
            state.MenuKey = Key::Enter;
            console::Io io(pc, state);
            ProbeLists lists;
            PlayGame(io, state, ProgramScreens{}, lists);
            fnv.Add(state.Level);
            fnv.Add(state.GameScore);
            fnv.Add(state.LevelsPlayed);
        }
    }
}

}  // namespace

std::uint64_t OwnRulesFingerprint() {
    static const std::uint64_t fingerprint = [] {
        Fnv fnv;
        AddTables(fnv);
        AddLevelEnds(fnv);
        AddGames(fnv);
        return fnv.Value();
    }();
    return fingerprint;
}

}  // namespace game::replay
