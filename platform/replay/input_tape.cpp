// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/replay/input_tape.hpp"

namespace platform::replay {

namespace {

// Packs a program's inputs into a byte tape and unpacks them again. On the writing side, Begin
// checks the room and stores kind and gap before the caller adds a payload; on the reading side,
// Next takes the parts in the same order. The tape holds differences, so both sides keep a running
// time and a running time of day, and reading has to begin at the first input. An overflow stops
// the writer until Start, and a fault stops the reader for good.
constexpr std::uint8_t LongGap = 63;
// No game waits a day between two inputs (its longest wait is for a key, and
// a player who holds the machine that long has left it): a longer gap is a
// damaged tape, and one kept would stall a viewer. The recorder keeps at most
// this much of a longer pause, which only the pace of a replay reads.
constexpr std::uint64_t MaxGapMs = 24ull * 3600 * 1000;

// Folds the sign into bit 0, so small steps either way stay short as varints: 0, -1, 1, -2 become
// 0, 1, 2, 3. For a negative v, v >> 63 is all ones and flips the shifted bits.
std::uint64_t ZigZag(std::int64_t v) {
    return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
std::int64_t UnZigZag(std::uint64_t u) { return static_cast<std::int64_t>(u >> 1) ^ -static_cast<std::int64_t>(u & 1); }

}  // namespace

// Expects 0 to HundredthsPerDay - 1, as the hour is not wrapped: 4529678 gives 12:34:56.78, but
// 8640000 would give hour 24.
TimeOfDay TimeOfDayOf(std::int32_t h) {
    TimeOfDay t;
    t.Hundredths = static_cast<std::uint16_t>(h % 100);
    t.Second = static_cast<std::uint16_t>(h / 100 % 60);
    t.Minute = static_cast<std::uint16_t>(h / 6000 % 60);
    t.Hour = static_cast<std::uint16_t>(h / 360000);
    return t;
}

std::string DescribeKind(Input kind) {
    switch (kind) {
    case Input::NoKey: return "a key check that found none";
    case Input::KeyWaiting: return "a key check that found a key";
    case Input::KeyRead: return "a key read";
    case Input::Reading: return "a clock reading";
    }
    return "?";
}

std::string Describe(const TapeEvent& event) {
    std::string text = DescribeKind(event.Kind);
    if (event.Kind == Input::KeyRead) text += " (" + std::to_string(event.Code) + ")";
    return text;
}

TapeWriter::TapeWriter(std::size_t capacity) : bytes_(new std::uint8_t[capacity]), capacity_(capacity) {}

void TapeWriter::Start(std::int64_t startMs) {
    used_ = 0;
    count_ = 0;
    lastMs_ = startMs;
    lastOfDay_ = 0;
    overflowed_ = false;
}

// Checks no room itself, so Begin must have reserved it. 300 is written as 0xAC 0x02.
void TapeWriter::Varint(std::uint64_t value) {
    while (value >= 0x80) {
        bytes_[used_++] = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    bytes_[used_++] = static_cast<std::uint8_t>(value);
}

// Room is checked for the longest form, so an input is kept whole or not at all.
bool TapeWriter::Begin(Input kind, std::int64_t nowMs, std::size_t payloadMax) {
    if (overflowed_) return false;
    if (capacity_ - used_ < 1 + 10 + payloadMax) {
        overflowed_ = true;
        return false;
    }
    std::uint64_t gap = nowMs > lastMs_ ? static_cast<std::uint64_t>(nowMs - lastMs_) : 0;
    if (gap > MaxGapMs) gap = MaxGapMs;
    // Advances by the gap kept, not to nowMs, so it matches the sum a reader builds up; a clock
    // that steps back adds 0.
    lastMs_ += static_cast<std::int64_t>(gap);
    // 63 is the marker, so a gap of exactly 63 still needs a varint, holding 0. A found key after
    // 200 ms gives 0xFD, then 137 as 0x89 0x01.
    const std::uint8_t small = gap < LongGap ? static_cast<std::uint8_t>(gap) : LongGap;
    bytes_[used_++] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) | small << 2);
    if (small == LongGap) Varint(gap - LongGap);
    ++count_;
    return true;
}

void TapeWriter::KeyCheck(bool waiting, std::int64_t nowMs) {
    Begin(waiting ? Input::KeyWaiting : Input::NoKey, nowMs, 0);
}

void TapeWriter::KeyRead(std::uint8_t code, std::int64_t nowMs) {
    if (Begin(Input::KeyRead, nowMs, 1)) bytes_[used_++] = code;
}

void TapeWriter::Reading(const TimeOfDay& time, std::int64_t nowMs) {
    if (!Begin(Input::Reading, nowMs, 10)) return;
    const std::int32_t ofDay = HundredthsOfDay(time) % HundredthsPerDay;
    std::int32_t delta = ofDay - lastOfDay_;
    // The shorter way round midnight.
    if (delta > HundredthsPerDay / 2) delta -= HundredthsPerDay;
    // From 23:59:59.00 to 00:00:01.00 the delta is 100 - 8639900 = -8639800, which becomes 200
    // here.
    if (delta <= -HundredthsPerDay / 2) delta += HundredthsPerDay;
    Varint(ZigZag(delta));
    // Reached only when the reading was kept, so the next delta starts from a value the reader
    // also has.
    lastOfDay_ = ofDay;
}

bool TapeReader::Fail(const char* what) {
    problem_ = "input " + std::to_string(index_ + 1) + ": " + what;
    // Jumping to the end makes AtEnd true as well, so callers must look at Problem to tell a fault
    // from a finished tape.
    at_ = bytes_.size();
    return false;
}

bool TapeReader::Varint(std::uint64_t& value, const char* cutShort) {
    value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        if (at_ == bytes_.size()) return Fail(cutShort);
        const std::uint8_t b = bytes_[at_++];
        value |= static_cast<std::uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return true;
    }
    return Fail("a number that never ends");
}

bool TapeReader::Next(TapeEvent& event) {
    if (!problem_.empty() || at_ == bytes_.size()) return false;
    const std::uint8_t head = bytes_[at_++];
    event.Kind = static_cast<Input>(head & 3);
    std::uint64_t gap = head >> 2;
    if (gap == LongGap) {
        std::uint64_t more = 0;
        if (!Varint(more, "cut short in its time")) return false;
        if (more + LongGap > MaxGapMs) return Fail("a gap between two inputs longer than a day");
        gap += more;
    }
    atMs_ += static_cast<std::int64_t>(gap);
    event.AtMs = atMs_;
    event.Code = 0;
    if (event.Kind == Input::KeyRead) {
        if (at_ == bytes_.size()) return Fail("a key read without its code");
        event.Code = bytes_[at_++];
    } else if (event.Kind == Input::Reading) {
        std::uint64_t raw = 0;
        if (!Varint(raw, "a clock reading cut short")) return false;
        const std::int64_t delta = UnZigZag(raw);
        if (delta <= -HundredthsPerDay || delta >= HundredthsPerDay) return Fail("a clock reading out of range");
        std::int64_t ofDay = ofDay_ + delta;
        // delta is less than a day either way, so one correction is enough to get back into the
        // day.
        if (ofDay < 0) ofDay += HundredthsPerDay;
        if (ofDay >= HundredthsPerDay) ofDay -= HundredthsPerDay;
        ofDay_ = static_cast<std::int32_t>(ofDay);
    }
    // Key events carry the last reading's time of day too, 0 before the first.
    event.OfDay = ofDay_;
    ++index_;
    return true;
}

std::string CheckTape(std::span<const std::uint8_t> bytes, std::uint32_t count) {
    TapeReader reader(bytes);
    TapeEvent event;
    while (reader.Next(event)) {
        if (reader.Index() > count) return "more inputs than the header says";
    }
    // A fault also ends the loop early, so it is reported before the count is compared.
    if (!reader.Problem().empty()) return reader.Problem();
    if (reader.Index() != count) return "fewer inputs than the header says";
    return "";
}

}  // namespace platform::replay
