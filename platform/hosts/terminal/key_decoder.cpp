// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/key_decoder.hpp"

#include "platform/seam/pc_keys.hpp"
#include "platform/seam/pc_text.hpp"

namespace platform {

namespace {

using namespace ScanCode;
using ControlCode::Esc;

// CSI n ~ (VT220, rxvt, linux console, tmux): n to scan code, 0 = none.
constexpr std::array<std::uint8_t, 22> TildeKeys = {
    0,     Home,  Ins,   Del,   End,   PgUp, PgDn,  Home,  End,   0,     0,
    Fn(1), Fn(2), Fn(3), Fn(4), Fn(5), 0,    Fn(6), Fn(7), Fn(8), Fn(9), Fn(10),
};

// The final byte of a cursor key (CSI or SS3) to its scan code, 0 = none.
constexpr std::uint8_t CursorKey(std::uint8_t final) {
    switch (final) {
    case 'A': return Up;
    case 'B': return Down;
    case 'C': return Right;
    case 'D': return Left;
    case 'H': return Home;
    case 'F': return End;
    default: return 0;
    }
}

// The kitty keyboard protocol's number for Pause.
constexpr int KittyPause = 57362;

}  // namespace

// events_ is a circular queue: head_ is the oldest event, and the first free slot lies count_
// places after it, wrapping at 64. With head_ at 60 and count_ at 10, the new event goes to slot
// 6.
void KeyDecoder::Emit(KeyEvent::Kind kind, std::uint8_t code) {
    if (count_ == events_.size()) return;  // nobody is reading: drop, as a full type-ahead buffer did
    events_[(head_ + count_) % events_.size()] = {kind, code};
    ++count_;
}

// Takes the oldest event. On an empty queue it returns false and leaves `event` as it was.
bool KeyDecoder::Next(KeyEvent& event) {
    if (count_ == 0) return false;
    event = events_[head_];
    head_ = (head_ + 1) % events_.size();
    --count_;
    return true;
}

// Forgets the unfinished sequence but not the events already queued. The bytes in params_ may
// stay, since only the first paramLength_ are read, and StartUtf8 sets the UTF-8 value and minimum
// anew. A caller that still needs a cleared field must copy it first.
void KeyDecoder::Reset() {
    state_ = State::Ground;
    modified_ = false;
    broken_ = false;
    stringSequence_ = false;
    paramLength_ = 0;
    intermediate_ = 0;
    utf8Remaining_ = 0;
    utf8Dropped_ = false;
}

void KeyDecoder::Feed(std::uint8_t byte) {
    switch (state_) {
    case State::Ground: Ground(byte); break;
    case State::Escape: AfterEscape(byte, false); break;
    case State::EscapeEscape:
        // ESC ESC [ and ESC ESC O open a sequence sent with Alt. Before any other byte the first
        // ESC was a key of its own, and the second starts afresh with this byte.
        if (byte == '[' || byte == 'O') {
            AfterEscape(byte, true);
        } else {
            // With a control key next, one byte can yield three events: ESC ESC CR gives Esc, Esc,
            // Enter. KeyReader::KeysPerByte counts on this maximum.
            Emit(KeyEvent::Code, Esc);
            state_ = State::Escape;
            AfterEscape(byte, false);
        }
        break;
    case State::Csi:
    case State::Ss3: SequenceByte(byte); break;
    case State::LinuxFKey:
        // Reset comes before Ground, because Ground may open a new sequence that a later Reset
        // would wipe out. A printable byte outside A to E is swallowed.
        Reset();
        if (byte >= 'A' && byte <= 'E') {
            Emit(KeyEvent::Extended, Fn(1 + (byte - 'A')));
        } else if (byte < 0x20 || byte >= 0x7F) {
            Ground(byte);
        }
        break;
    case State::String:
        // The contents of a string bring no events; they are read only to find its end.
        if (byte == 0x07) Reset();
        else if (byte == Esc) state_ = State::StringEscape;
        break;
    case State::StringEscape:
        if (byte == '\\') Reset();
        else if (byte != Esc) state_ = State::String;
        break;
    case State::Utf8: Utf8Byte(byte); break;
    }
}

void KeyDecoder::Ground(std::uint8_t byte) {
    switch (byte) {
    case Esc: state_ = State::Escape; return;
    case 0x0D:
    case 0x0A: Emit(KeyEvent::Code, ControlCode::Enter); return;
    case 0x08:
    case 0x7F: Emit(KeyEvent::Code, ControlCode::Backspace); return;
    case 0x09: Emit(KeyEvent::Code, ControlCode::Tab); return;
    // These three become events of their own kind with code 0, so a reader must look at the kind
    // before the code.
    case 0x03: Emit(KeyEvent::Interrupt, 0); return;
    case 0x13: Emit(KeyEvent::Hold, 0); return;
    case 0x1A: Emit(KeyEvent::Suspend, 0); return;
    default: break;
    }
    if (byte >= 0x20 && byte < 0x7F) {
        Emit(KeyEvent::Code, byte);
    } else if (byte >= 0x80) {
        StartUtf8(byte);
    }
    // other control codes have no PC key here: dropped
}

void KeyDecoder::AfterEscape(std::uint8_t byte, bool modified) {
    // Reset also clears modified_ and returns to Ground, so the flag and the new state are set
    // after it. A byte that opens nothing simply leaves the decoder in Ground.
    Reset();
    modified_ = modified;
    switch (byte) {
    case Esc: state_ = State::EscapeEscape; return;
    case '[': state_ = State::Csi; return;
    case 'O': state_ = State::Ss3; return;
    case 'P':
    case ']':
    case '_':
    case '^':
    case 'X': state_ = State::String; return;
    default: break;
    }
    if (byte < 0x20) {
        // a control key right after Esc: both are keys of their own
        Emit(KeyEvent::Code, Esc);
        Ground(byte);
    } else if (byte >= 0x80) {
        // Alt with a non-ASCII character: swallow the whole character
        StartUtf8(byte);
        // The flag is set after StartUtf8, which clears it, and only if a character really began;
        // a stray byte leaves the state at Ground.
        if (state_ == State::Utf8) utf8Dropped_ = true;
    }
    // Alt+printable or Alt+Backspace: dropped
}

void KeyDecoder::SequenceByte(std::uint8_t byte) {
    if (byte >= 0x30 && byte <= 0x3F) {
        // A parameter after an intermediate byte, or a 25th one, spoils the sequence but does not
        // end it. Reading on to the final byte keeps the tail from being taken for typed keys.
        if (intermediate_ != 0 || paramLength_ == params_.size()) broken_ = true;
        else params_[paramLength_++] = byte;
        return;
    }
    if (byte >= 0x20 && byte <= 0x2F) {
        // Only the last intermediate byte is kept, which is enough: any nonzero value rules out a
        // key.
        intermediate_ = byte;
        return;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
        // '[' is itself in the range of final bytes, so ESC [ [ must be caught here, before the
        // sequence is treated as finished.
        if (state_ == State::Csi && byte == '[' && paramLength_ == 0 && intermediate_ == 0) {
            const bool modified = modified_;
            Reset();
            modified_ = modified;
            state_ = State::LinuxFKey;
            return;
        }
        const State state = state_;
        // FinishCsi and FinishSs3 read params_, so Reset has to wait until they are done.
        if (!broken_ && !modified_ && intermediate_ == 0) {
            if (state == State::Csi) FinishCsi(byte);
            else FinishSs3(byte);
        }
        Reset();
        return;
    }
    // Anything else cuts the sequence short; the byte stands on its own.
    Reset();
    Ground(byte);
}

// Splits the parameters at semicolons into `out`, which must have room for four. An empty
// parameter counts as 0, so ";5" gives 0 and 5; no parameters at all gives a count of 0 and true.
bool KeyDecoder::Params(int* out, int& count) const {
    count = 0;
    if (paramLength_ == 0) return true;
    int value = 0;
    // The loop runs one step past the last byte, so that the end closes the final number as a
    // semicolon would.
    for (std::size_t i = 0; i <= paramLength_; ++i) {
        if (i == paramLength_ || params_[i] == ';') {
            if (count == 4) return false;
            out[count++] = value;
            value = 0;
        } else if (params_[i] >= '0' && params_[i] <= '9') {
            // Further digits are ignored once the value reaches 100000, so it cannot exceed 999999
            // and a long run of digits cannot overflow.
            if (value < 100000) value = value * 10 + (params_[i] - '0');
        } else {
            return false;  // a private marker or sub-parameters: not a key
        }
    }
    return true;
}

bool KeyDecoder::Unmodified(int first) const {
    int p[4];
    int n = 0;
    if (!Params(p, n)) return false;
    if (n == 0) return true;
    // An omitted or zero first parameter means 1 here. So "1;1" passes, while "1;5", a key with a
    // modifier, does not.
    if (p[0] != first && !(first == 1 && p[0] == 0)) return false;
    return n == 1 || (n == 2 && p[1] == 1);
}

void KeyDecoder::FinishCsi(std::uint8_t final) {
    if (const std::uint8_t scan = CursorKey(final); scan != 0) {
        if (Unmodified(1)) Emit(KeyEvent::Extended, scan);
        return;
    }
    int p[4];
    int n = 0;
    if (!Params(p, n) || n == 0) return;
    // "3~" and "3;1~" are both plain Del; "3;5~" carries a modifier and is dropped.
    const bool plain = n == 1 || (n == 2 && p[1] == 1);
    if (!plain) return;
    if (final == '~') {
        // The number comes from the input and can be far larger than the table, so it is checked
        // before it is used as an index.
        if (p[0] >= 0 && p[0] < static_cast<int>(TildeKeys.size()) && TildeKeys[static_cast<std::size_t>(p[0])] != 0)
            Emit(KeyEvent::Extended, TildeKeys[static_cast<std::size_t>(p[0])]);
    } else if (final == 'u' && p[0] == KittyPause) {
        Emit(KeyEvent::Hold, 0);
    }
}

// Maps the byte after ESC O by its distance from the start of a range: 'Q' is one past 'P' and
// gives F2, and on the keypad 'p' is six past 'j' and gives '0', six past '*'. Other final bytes
// bring no event.
void KeyDecoder::FinishSs3(std::uint8_t final) {
    int p[4];
    int n = 0;
    // Some terminals put a modifier between ESC O and the key; only "none" passes.
    if (!Params(p, n) || n > 1 || (n == 1 && p[0] != 1)) return;
    if (const std::uint8_t scan = CursorKey(final); scan != 0) {
        Emit(KeyEvent::Extended, scan);
    } else if (final >= 'P' && final <= 'S') {
        Emit(KeyEvent::Extended, Fn(1 + (final - 'P')));
    } else if (final == 'M') {
        Emit(KeyEvent::Code, ControlCode::Enter);  // keypad Enter
    } else if (final >= 'j' && final <= 'y') {
        // the keypad in application mode: * + , - . / 0-9
        Emit(KeyEvent::Code, static_cast<std::uint8_t>(final - 'j' + '*'));
    } else if (final == 'X') {
        Emit(KeyEvent::Code, '=');
    }
}

// Keeps the lead byte's payload bits, the number of bytes to follow, and the smallest value that
// needs this length. Utf8Byte uses that minimum to reject overlong forms.
void KeyDecoder::StartUtf8(std::uint8_t lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        utf8Value_ = lead & 0x1Fu;
        utf8Remaining_ = 1;
        utf8Min_ = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        utf8Value_ = lead & 0x0Fu;
        utf8Remaining_ = 2;
        utf8Min_ = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        utf8Value_ = lead & 0x07u;
        utf8Remaining_ = 3;
        utf8Min_ = 0x10000;
    } else {
        return;  // a stray continuation byte or no lead at all: dropped
    }
    utf8Dropped_ = false;
    state_ = State::Utf8;
}

void KeyDecoder::Utf8Byte(std::uint8_t byte) {
    if ((byte & 0xC0) != 0x80) {
        // the character broke off: drop what came of it, start afresh
        Reset();
        Ground(byte);
        return;
    }
    // Each byte adds six bits: after C3 the value is 3, and A9 makes it 0xE9.
    utf8Value_ = (utf8Value_ << 6) | (byte & 0x3Fu);
    if (--utf8Remaining_ > 0) return;
    const char32_t ch = utf8Value_;
    const bool dropped = utf8Dropped_;
    Reset();
    // Overlong forms, surrogates and values past the Unicode range bring no key. E0 80 AF, for
    // example, decodes to 0x2F, below the minimum of 0x800 for three bytes.
    if (dropped || ch < utf8Min_ || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return;
    const int code = PcCodeOf(ch);
    // Only the upper half: a glyph of the control range would arrive as a
    // control code (☺ as Ctrl+A).
    if (code >= 128) Emit(KeyEvent::Code, static_cast<std::uint8_t>(code));
}

// `ms` is the whole quiet time since the last byte, not the time since the last call. Acting on it
// returns the decoder to Ground, so a repeated call does not bring the same Esc again.
void KeyDecoder::QuietFor(int ms) {
    switch (state_) {
    case State::Ground: return;
    case State::Escape:
        if (ms >= EscapeDelayMs) {
            Reset();
            Emit(KeyEvent::Code, Esc);
        }
        return;
    case State::EscapeEscape:
        if (ms >= EscapeDelayMs) {
            Reset();
            Emit(KeyEvent::Code, Esc);
            Emit(KeyEvent::Code, Esc);
        }
        return;
    default:
        if (ms >= SequenceTimeoutMs) Reset();
        return;
    }
}

// Must name the same delays that QuietFor tests, or a caller that sleeps by this value would wake
// too early or too late.
int KeyDecoder::QuietNeededMs() const {
    switch (state_) {
    case State::Ground: return -1;
    case State::Escape:
    case State::EscapeEscape: return EscapeDelayMs;
    default: return SequenceTimeoutMs;
    }
}

}  // namespace platform
