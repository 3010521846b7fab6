// SPDX-License-Identifier: GPL-2.0-or-later
#include "game/replay/recording_file.hpp"

#include "platform/replay/input_tape.hpp"

namespace game::replay {

namespace {

// Converts a Recording to its file bytes and back, and hashes a screen so that two can be compared
// by one number. Encoding appends fields through Out, and decoding reads them through In in the
// same order, so a change to one side needs the same change on the other and a new FormatVersion.
// Decoding fills the caller's object as it goes, so after an error that object may be partly
// overwritten.
constexpr std::string_view Magic = "TMBR";
constexpr std::size_t MaxMadeBy = 32;

class Out {
public:
    explicit Out(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    void U8(std::uint8_t v) { bytes_.push_back(v); }
    // Wider values are built from narrower ones, low half first: 0x1234 is stored as 34 12.
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }
    void U64(std::uint64_t v) {
        U32(static_cast<std::uint32_t>(v));
        U32(static_cast<std::uint32_t>(v >> 32));
    }
    void Bytes(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }

private:
    std::vector<std::uint8_t>& bytes_;
};

// Reads to the end or fails once; every read after a failure gives zeros.
class In {
public:
    explicit In(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool Ok() const { return ok_; }
    // Cannot wrap below zero, since no read moves at_ past the end.
    std::size_t Left() const { return bytes_.size() - at_; }
    std::uint8_t U8() {
        if (at_ >= bytes_.size()) {
            ok_ = false;
            return 0;
        }
        return bytes_[at_++];
    }
    std::uint16_t U16() {
        // The low byte gets its own statement because C++ does not fix which operand of | is
        // evaluated first; in one expression the two reads could swap.
        const std::uint16_t lo = U8();
        return static_cast<std::uint16_t>(lo | U8() << 8);
    }
    std::uint32_t U32() {
        const std::uint32_t lo = U16();
        // Widened before the shift, as a 16-bit value would promote to signed int and 0x8000 << 16
        // would reach its sign bit.
        return lo | static_cast<std::uint32_t>(U16()) << 16;
    }
    std::uint64_t U64() {
        const std::uint64_t lo = U32();
        return lo | static_cast<std::uint64_t>(U32()) << 32;
    }
    std::span<const std::uint8_t> Take(std::size_t n) {
        // Comparing with what is left avoids the overflow that at_ + n could have. A failure also
        // jumps to the end, so after asking for 5 bytes with 3 left, the next U8 gives 0 rather
        // than a stray byte.
        if (n > Left()) {
            ok_ = false;
            at_ = bytes_.size();
            return {};
        }
        const auto part = bytes_.subspan(at_, n);
        at_ += n;
        return part;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

}  // namespace

std::vector<std::uint8_t> EncodeRecording(const Recording& r) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(128 + r.Tape.size() + scores::ScoreListLength * 40);
    Out out(bytes);
    for (const char c : Magic) out.U8(static_cast<std::uint8_t>(c));
    out.U16(FormatVersion);
    // Cut to the length the decoder accepts: a 40-character version is stored as its first 32.
    const std::size_t madeBy = r.MadeBy.size() < MaxMadeBy ? r.MadeBy.size() : MaxMadeBy;
    out.U8(static_cast<std::uint8_t>(madeBy));
    out.Bytes({reinterpret_cast<const std::uint8_t*>(r.MadeBy.data()), madeBy});
    out.U64(r.RulesFingerprint);
    out.U8(static_cast<std::uint8_t>(r.Variant));
    out.U8(r.Language);
    out.U8(r.SoundOn);
    // Signed values travel as their 16-bit pattern, so -1 is written as 0xFFFF and the decoder's
    // cast restores it.
    out.U16(static_cast<std::uint16_t>(r.DelayCalibration));
    out.U8(r.ScreenReadBackFailed);
    out.U16(static_cast<std::uint16_t>(r.Level));
    out.U16(static_cast<std::uint16_t>(r.Score));
    out.U64(r.ScreenHash);
    // No entry count is written. The decoder loops over its own list, so the list's fixed length
    // is part of the format.
    for (const scores::ScoreEntry& entry : r.List) {
        out.U16(entry.Score);
        out.U16(static_cast<std::uint16_t>(entry.Level));
        out.U8(entry.Name.Length);
        out.Bytes({entry.Name.Chars.data(), entry.Name.Length});
    }
    out.U32(r.Inputs);
    out.U32(static_cast<std::uint32_t>(r.Tape.size()));
    out.Bytes(r.Tape);
    return bytes;
}

std::string DecodeRecording(std::span<const std::uint8_t> bytes, Recording& r) {
    if (bytes.size() > MaxRecordingBytes) return "larger than any recording";
    In in(bytes);
    const auto magic = in.Take(Magic.size());
    if (!in.Ok() || std::string_view(reinterpret_cast<const char*>(magic.data()), magic.size()) != Magic)
        return "not a Tumbarok recording";
    const std::uint16_t format = in.U16();
    if (!in.Ok()) return "cut short in its header";
    // Tested before any later field is read, because the layout that follows belongs to this
    // format alone.
    if (format != FormatVersion)
        return "a recording of another version of the game (format " + std::to_string(format) +
               "; this one plays format " + std::to_string(FormatVersion) + ")";
    const std::size_t madeBy = in.U8();
    const auto made = in.Take(madeBy);
    // A count of 40 with 10 bytes left is reported as cut short; only with all 40 present is it a
    // name too long.
    if (!in.Ok()) return "cut short in its header";
    if (madeBy > MaxMadeBy) return "a version name too long";
    r.MadeBy.clear();
    for (const std::uint8_t c : made) {
        if (c < 0x20 || c > 0x7E) return "a version name that is not plain text";
        r.MadeBy += static_cast<char>(c);
    }
    r.RulesFingerprint = in.U64();
    r.Variant = in.U8();
    r.Language = in.U8();
    r.SoundOn = in.U8();
    r.DelayCalibration = static_cast<std::int16_t>(in.U16());
    r.ScreenReadBackFailed = in.U8();
    r.Level = static_cast<std::int16_t>(in.U16());
    r.Score = static_cast<std::int16_t>(in.U16());
    r.ScreenHash = in.U64();
    // The fields above are read without a test each, since failed reads give zeros. This test must
    // precede the range checks, or a truncated file would be reported as having variant 0.
    if (!in.Ok()) return "cut short in its header";
    if (r.Variant < 1 || r.Variant > 4) return "no such variant (" + std::to_string(r.Variant) + ")";
    if (r.Language < 1 || r.Language > 5) return "no such language (" + std::to_string(r.Language) + ")";
    if (r.SoundOn > 1 || r.ScreenReadBackFailed > 1) return "a switch that is neither 0 nor 1";
    if (r.DelayCalibration < 0 || r.DelayCalibration > MaxDelayCalibration)
        return "a delay calibration out of range (" + std::to_string(r.DelayCalibration) + ")";
    if (r.Level < 1 || r.Level > MaxLevel) return "a level reached out of range (" + std::to_string(r.Level) + ")";
    if (r.Score < 0) return "a score below 0";
    for (scores::ScoreEntry& entry : r.List) {
        entry.Score = in.U16();
        entry.Level = static_cast<std::int16_t>(in.U16());
        const std::uint8_t length = in.U8();
        const auto name = in.Take(length);
        if (!in.Ok()) return "cut short in its score list";
        // Clears what the caller's object held, so no characters of an older name remain beyond
        // the new length.
        entry.Name = {};
        entry.Name.Length = length;
        for (std::size_t i = 0; i < name.size(); ++i) entry.Name.Chars[i] = name[i];
    }
    r.Inputs = in.U32();
    const std::uint32_t tapeBytes = in.U32();
    if (!in.Ok()) return "cut short before its inputs";
    // The tape must fill the rest exactly: a count of 100 is cut short with 90 bytes left and has
    // trailing bytes with 110.
    if (tapeBytes > MaxTapeBytes) return "more inputs than any game takes";
    if (tapeBytes > in.Left()) return "cut short in its inputs";
    if (tapeBytes < in.Left()) return "bytes after the end of the recording";
    const auto tape = in.Take(tapeBytes);
    if (const std::string problem = platform::replay::CheckTape(tape, r.Inputs); !problem.empty()) return problem;
    // Copied because the span only views the caller's bytes, which the recording may outlive.
    r.Tape.assign(tape.begin(), tape.end());
    return "";
}

std::uint64_t ScreenHash(const platform::TextScreen& screen) {
    // FNV-1a: each byte is XORed in before the multiplication, which wraps modulo 2^64. Recordings
    // store the result, so other constants or another order would make every stored hash mismatch.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (const std::uint8_t b : screen.Cells()) {
        h ^= b;
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::string_view VariantSign(std::uint16_t variant) {
    switch (variant) {
    case 2: return "-";
    case 3: return "x";
    case 4: return ":";
    // Takes variant 1 and any value outside 2 to 4.
    default: return "+";
    }
}

}  // namespace game::replay
