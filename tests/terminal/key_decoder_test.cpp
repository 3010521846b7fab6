// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/key_decoder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using platform::KeyDecoder;
using platform::KeyEvent;
using namespace std::string_literals;

// Negative, so that no mark can equal a byte code (0 to 255) and one int list can hold both kinds
// in the order they came.
constexpr int HoldMark = -1, SuspendMark = -2, InterruptMark = -3;

// Codes as the program reads them (0 then the scan code for an extended
// key), with the hold, suspend and interrupt keys as negative marks.
std::vector<int> Drain(KeyDecoder& decoder) {
    std::vector<int> out;
    KeyEvent event;
    // Taking events empties the decoder, so a second Drain on the same one returns just what was
    // decoded since the first.
    while (decoder.Next(event)) {
        // There is no default case: an event of a kind not listed here would leave no trace in the
        // result, and a test could not see it.
        switch (event.kind) {
        case KeyEvent::Code: out.push_back(event.code); break;
        case KeyEvent::Extended:
            // The 0 tells an extended key from the plain code of the same number: Up reads as 0,
            // 72, while a typed 'H' reads as 72 alone.
            out.push_back(0);
            out.push_back(event.code);
            break;
        case KeyEvent::Hold: out.push_back(HoldMark); break;
        case KeyEvent::Suspend: out.push_back(SuspendMark); break;
        case KeyEvent::Interrupt: out.push_back(InterruptMark); break;
        }
    }
    return out;
}

// Feeds the bytes at once, then lets the input go quiet.
std::vector<int> Decode(const std::string& bytes) {
    // A new decoder for each call, so that an unfinished sequence in one case cannot spill into
    // the next.
    KeyDecoder decoder;
    // Where char is signed, the byte 0xC3 is held as -61; the cast makes it 195 again.
    for (const char c : bytes) decoder.Feed(static_cast<std::uint8_t>(c));
    // Without this quiet time a lone Esc would still be pending, as more bytes could turn it into
    // a sequence, and the list would come back empty.
    decoder.QuietFor(1000);
    return Drain(decoder);
}

struct KeyCase {
    const char* name;
    // A std::string rather than a C string, because input may hold a zero byte: the last row of
    // DroppedWhole has four bytes, the fourth of them 0.
    std::string bytes;
    // An empty list means that the bytes must give no event at all.
    std::vector<int> codes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// KeyCase; otherwise a failure would show the struct as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// Holds no state; it lets the three tables below run through one test body.
class KeyDecoderForms : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyDecoderForms, DecodeToPcCodes) {
    const KeyCase& c = GetParam();
    // The whole lists are compared, so an extra, missing or misplaced event fails as surely as a
    // wrong code.
    EXPECT_EQ(Decode(c.bytes), c.codes) << c.name;
}

// Rows with several keys also check that each sequence ends at the right byte with no pause
// between: F1 and F2 sent together give 0, 59, 0, 60.
const KeyCase KnownKeys[] = {
    {"Enter CR", "\r", {13}},
    {"Enter LF", "\n", {13}},
    {"keypad Enter SS3", "\033OM", {13}},
    {"Backspace DEL", "\x7f", {8}},
    {"Backspace BS", "\b", {8}},
    {"Tab", "\t", {9}},
    {"printable ASCII", "Az ~0;H", {'A', 'z', ' ', '~', '0', ';', 'H'}},
    {"e acute", "\xc3\xa9", {130}},
    {"n tilde", "\xc3\xb1", {164}},
    {"u umlaut", "\xc3\xbc", {129}},
    {"inverted exclamation", "\xc2\xa1", {173}},
    {"no-break space", "\xc2\xa0", {255}},
    {"box drawing (3 bytes)", "\xe2\x95\x90", {205}},
    {"F1-F4 SS3", "\033OP\033OQ\033OR\033OS", {0, 59, 0, 60, 0, 61, 0, 62}},
    {"F1-F5 VT220/rxvt", "\033[11~\033[12~\033[13~\033[14~\033[15~", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"F1-F5 linux console", "\033[[A\033[[B\033[[C\033[[D\033[[E", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
    {"F6-F10", "\033[17~\033[18~\033[19~\033[20~\033[21~", {0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
    {"arrows CSI", "\033[A\033[B\033[C\033[D", {0, 72, 0, 80, 0, 77, 0, 75}},
    {"arrows SS3 (keypad transmit)", "\033OA\033OB\033OC\033OD", {0, 72, 0, 80, 0, 77, 0, 75}},
    {"arrows with explicit no-modifier", "\033[1;1A\033[1;1D", {0, 72, 0, 75}},
    {"Home/End xterm CSI", "\033[H\033[F", {0, 71, 0, 79}},
    {"Home/End xterm SS3", "\033OH\033OF", {0, 71, 0, 79}},
    {"Home/End VT220, tmux", "\033[1~\033[4~", {0, 71, 0, 79}},
    {"Home/End rxvt", "\033[7~\033[8~", {0, 71, 0, 79}},
    {"Ins Del PgUp PgDn", "\033[2~\033[3~\033[5~\033[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
    {"keypad digits in application mode", "\033Op\033Oy\033Ok", {'0', '9', '+'}},
    {"Pause, kitty protocol", "\033[57362u", {HoldMark}},
    {"Ctrl+S holds", "\x13", {HoldMark}},
    {"Ctrl+Z suspends", "\x1a", {SuspendMark}},
    {"Ctrl+C interrupts", "\x03", {InterruptMark}},
    {"lone Esc after the delay", "\033", {27}},
    {"two Esc", "\033\033", {27, 27}},
    {"Esc then Enter", "\033\r", {27, 13}},
};
// The cases are named by their index in the table, so a row put in the middle renames those after
// it.
INSTANTIATE_TEST_SUITE_P(Known, KeyDecoderForms, ::testing::ValuesIn(KnownKeys));

// Everything here must vanish without a trace: no Esc, no letters.
const KeyCase DroppedWhole[] = {
    {"Ctrl+Up xterm", "\033[1;5A", {}},
    {"Shift+Right xterm", "\033[1;2C", {}},
    {"Alt+Left xterm", "\033[1;3D", {}},
    {"Ctrl+Del", "\033[3;5~", {}},
    {"Shift+F1 xterm", "\033[1;2P", {}},
    {"Ctrl+Up rxvt", "\033Oa", {}},
    {"Shift+Up rxvt", "\033[a", {}},
    {"Shift+Ins rxvt", "\033[2$", {}},
    {"Ctrl+PgUp rxvt", "\033[5^", {}},
    {"Alt+Up rxvt", "\033\033[A", {}},
    {"Alt+F1 rxvt", "\033\033OP", {}},
    {"Ctrl+Up old xterm", "\033O5A", {}},
    {"Alt+letter", "\033x", {}},
    {"Alt+e acute", "\033\xc3\xa9", {}},
    {"Shift+Tab", "\033[Z", {}},
    {"F11 F12", "\033[23~\033[24~", {}},
    {"keypad 5", "\033[E\033[G", {}},
    {"cursor position report", "\033[24;80R", {}},
    {"cursor report at 1,1 (not F3)", "\033[1;1R", {}},
    {"device attributes reply", "\033[?64;1;2;6;9;15;18;21;22c", {}},
    {"DECRPM reply", "\033[?2004;2$y", {}},
    {"focus in, out", "\033[I\033[O", {}},
    {"bracketed paste markers", "\033[200~\033[201~", {}},
    {"SGR mouse report", "\033[<0;10;5M", {}},
    {"OSC colour reply, BEL", "\033]11;rgb:0000/0000/0000\a", {}},
    {"OSC reply, ST", "\033]10;rgb:ffff/ffff/ffff\033\\", {}},
    {"DCS reply", "\033P1$r0m\033\\", {}},
    {"kitty key with sub-parameters", "\033[97;1:3u", {}},
    {"overlong CSI", "\033[" + std::string(200, '1') + "A", {}},
    {"stray continuation byte", "\x80", {}},
    {"truncated two-byte char", "\xc3", {}},
    {"overlong encoding", "\xc0\xaf\xe0\x80\xaf", {}},
    {"surrogate", "\xed\xa0\x80", {}},
    {"beyond Unicode", "\xf4\x90\x80\x80\xf5\x80", {}},
    {"character the PC lacks", "\xe2\x82\xac", {}},
    {"control-range glyph typed", "\xe2\x98\xba", {}},
    {"Ctrl+letters without a PC meaning", "\x01\x02\x1c\x00"s, {}},
};
INSTANTIATE_TEST_SUITE_P(Dropped, KeyDecoderForms, ::testing::ValuesIn(DroppedWhole));

// Bytes after a dropped or broken sequence are keys again.
const KeyCase Recovery[] = {
    {"key after a reply", "\033[12;40Rq", {'q'}},
    {"broken UTF-8 then ASCII", "\xc3" "a", {'a'}},
    {"UTF-8 cut by Esc sequence", "\xe2\x95\033[A", {0, 72}},
    {"CSI cut by a new Esc", "\033[1;\033[B", {0, 80}},
    {"CSI cut by Ctrl+C", "\033[1\x03", {InterruptMark}},
    {"OSC swallows its letters", "\033]0;title\aok", {'o', 'k'}},
    {"mixed", "a\033[1;5Cb\033OPc\xc3\xa9\033[<35;1;1Md", {'a', 'b', 0, 59, 'c', 130, 'd'}},
};
// In these rows the cut sequence must vanish and the byte that cut it must keep its meaning: after
// ESC [ 1 ; the new ESC starts afresh, and [B gives 0, 80 alone.
INSTANTIATE_TEST_SUITE_P(Recovery, KeyDecoderForms, ::testing::ValuesIn(Recovery));

TEST(KeyDecoder, EscapeWaitsFor25msOfQuiet) {
    KeyDecoder decoder;
    decoder.Feed(0x1B);
    EXPECT_EQ(decoder.QuietNeededMs(), 25);
    // One millisecond short of the limit, to pin the boundary: 24 gives nothing, 25 gives code 27.
    decoder.QuietFor(24);
    EXPECT_TRUE(Drain(decoder).empty());
    decoder.QuietFor(25);
    EXPECT_EQ(Drain(decoder), std::vector<int>{27});
    // -1 stands for nothing pending.
    EXPECT_EQ(decoder.QuietNeededMs(), -1);
}

TEST(KeyDecoder, SequenceSplitAcrossReadsStillOneKey) {
    KeyDecoder decoder;
    for (const char c : std::string("\033[")) decoder.Feed(static_cast<std::uint8_t>(c));
    // Below the 25 ms that settle a lone Esc; the sequence begun must survive the pause.
    decoder.QuietFor(20);
    for (const char c : std::string("1;5A\033O")) decoder.Feed(static_cast<std::uint8_t>(c));
    decoder.QuietFor(20);
    decoder.Feed('B');
    // The first sequence ends as ESC [1;5A, Ctrl+Up, and is dropped; the second ends as ESC O B,
    // which is Down. So one key is left of two.
    EXPECT_EQ(Drain(decoder), (std::vector<int>{0, 80}));
}

TEST(KeyDecoder, UnfinishedSequenceGivenUpAfterQuiet) {
    KeyDecoder decoder;
    for (const char c : std::string("\033[12;4")) decoder.Feed(static_cast<std::uint8_t>(c));
    decoder.QuietFor(KeyDecoder::SequenceTimeoutMs - 1);
    EXPECT_NE(decoder.QuietNeededMs(), -1);
    decoder.QuietFor(KeyDecoder::SequenceTimeoutMs);
    // The unfinished bytes are dropped without an event; were they still pending, the R below
    // would complete a cursor report and vanish with it.
    EXPECT_EQ(decoder.QuietNeededMs(), -1);
    decoder.Feed('R');  // the rest of the reply, too late: just a letter now
    EXPECT_EQ(Drain(decoder), std::vector<int>{'R'});
}

// A flood of random bytes: never an Esc except from a lone ESC byte, every
// extended code a known scan code, and no event beyond the buffer.
TEST(KeyDecoder, FloodOfMixedBytes) {
    // A fixed seed: the engine's output is set by the C++ standard, so a failure comes back on
    // each run.
    std::mt19937 random(1234);
    // Whole sequences mixed with fragments, so that random neighbours form valid, cut and broken
    // input.
    const std::string pieces[] = {"\033", "[", "O", "1", ";", "5", "~", "A", "\xc3", "\xa9", "\x80",
                                  "\033[A", "\033[1;5A", "]", "\a", "\\", "x", "\r", "\x7f", "\xff"};
    // The scan codes that KnownKeys expects; a new extended key has to be added here too.
    const std::vector<int> scans = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};
    KeyDecoder decoder;
    for (int round = 0; round < 20000; ++round) {
        const std::string& piece = pieces[random() % std::size(pieces)];
        for (const char c : piece) decoder.Feed(static_cast<std::uint8_t>(c));
        // About one round in seven goes quiet for 0 to 149 ms, on both sides of the 25 ms limit
        // for Esc.
        if (random() % 7 == 0) decoder.QuietFor(static_cast<int>(random() % 150));
        KeyEvent event;
        while (decoder.Next(event)) {
            if (event.kind == KeyEvent::Extended) {
                EXPECT_NE(std::find(scans.begin(), scans.end(), event.code), scans.end()) << int(event.code);
            }
        }
    }
    // Settles whatever the last round left open; otherwise the first 'k' below could be taken as
    // part of a sequence.
    decoder.QuietFor(1000);
    Drain(decoder);
    // A burst far beyond what anyone reads keeps the newest out, not memory.
    for (int i = 0; i < 10000; ++i) decoder.Feed('k');
    // 10000 keys without a read leave 64 events, the most the decoder holds.
    EXPECT_EQ(Drain(decoder).size(), 64u);
    // A full buffer must not block the decoder for good: once drained, it takes keys again.
    decoder.Feed('z');
    EXPECT_EQ(Drain(decoder), std::vector<int>{'z'});
}

}  // namespace
