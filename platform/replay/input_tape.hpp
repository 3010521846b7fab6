// SPDX-License-Identifier: GPL-2.0-or-later
// The inputs a program takes from the PC, in the order it took them: key
// checks, key reads and clock readings, each with the milliseconds since the
// one before. Everything else a game does follows from these, so they replay
// it exactly.
//
// One input is one byte, and more only where needed:
//   bits 0-1  the kind: 0 a key check that found none, 1 a key check that
//             found one, 2 a key read, 3 a clock reading
//   bits 2-7  milliseconds since the input before, 0-62; 63: a varint with
//             the milliseconds less 63 follows (24 h at most)
//   then, for a key read, the code (one byte); for a clock reading, the
//   hundredths since the reading before (the first: since midnight) as a
//   zigzag varint, kept within a day.
// A varint is 7 bits a byte, low first, the top bit set on all but the last.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/seam/machine.hpp"

namespace platform::replay {

enum class Input : std::uint8_t { NoKey = 0, KeyWaiting = 1, KeyRead = 2, Reading = 3 };

struct TapeEvent {
    Input Kind = Input::NoKey;
    std::uint8_t Code = 0;         // a key read's code
    std::int32_t OfDay = 0;        // a reading, in hundredths since midnight
    std::int64_t AtMs = 0;         // since the first input's predecessor
};

inline constexpr std::int32_t HundredthsPerDay = 8'640'000;

TimeOfDay TimeOfDayOf(std::int32_t hundredthsOfDay);
// "a key check that found none", "a key read (27)", "a clock reading".
std::string Describe(const TapeEvent& event);
std::string DescribeKind(Input kind);

class TapeWriter {
public:
    // Room for `capacity` bytes, taken now, so that writing never allocates.
    explicit TapeWriter(std::size_t capacity);
    // Empties the tape; `startMs` is the moment the first input counts from.
    void Start(std::int64_t startMs);
    void KeyCheck(bool waiting, std::int64_t nowMs);
    void KeyRead(std::uint8_t code, std::int64_t nowMs);
    void Reading(const TimeOfDay& time, std::int64_t nowMs);
    // The tape ran out of room: inputs since were not kept.
    bool Overflowed() const { return overflowed_; }
    std::span<const std::uint8_t> Bytes() const { return {bytes_.get(), used_}; }
    std::uint32_t Count() const { return count_; }

private:
    bool Begin(Input kind, std::int64_t nowMs, std::size_t payloadMax);
    void Varint(std::uint64_t value);

    std::unique_ptr<std::uint8_t[]> bytes_;  // left uninitialised: untouched room costs nothing
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    std::uint32_t count_ = 0;
    std::int64_t lastMs_ = 0;
    std::int32_t lastOfDay_ = 0;
    bool overflowed_ = false;
};

class TapeReader {
public:
    explicit TapeReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // The next input; false at the end of the tape or at a fault (Problem).
    bool Next(TapeEvent& event);
    bool AtEnd() const { return at_ == bytes_.size(); }
    std::uint32_t Index() const { return index_; }  // inputs read so far
    const std::string& Problem() const { return problem_; }

private:
    // False, with Problem, at the tape's end or after ten bytes.
    bool Varint(std::uint64_t& value, const char* cutShort);
    bool Fail(const char* what);

    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    std::uint32_t index_ = 0;
    std::int64_t atMs_ = 0;
    std::int32_t ofDay_ = 0;
    std::string problem_;
};

// Reads the whole tape: "" when it holds exactly `count` well-formed inputs,
// else what is wrong.
std::string CheckTape(std::span<const std::uint8_t> bytes, std::uint32_t count);

}  // namespace platform::replay
