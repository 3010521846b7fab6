// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/hosts/terminal/glyph_encoding.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using platform::GlyphsFor;

// xterm's line-drawing capabilities.
constexpr const char* XtermAcsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr const char* Smacs = "\033(0";
constexpr const char* Rmacs = "\033(B";

std::string Bytes(const platform::GlyphTable& table, int code) {
    const auto& g = table[static_cast<std::size_t>(code)];
    return std::string(g.bytes, g.length);
}

std::string Lines(char dec) { return std::string(Smacs) + dec + Rmacs; }

TEST(GlyphEncoding, Utf8AndCAndPosixLocalesKeepUtf8) {
    for (const char* codeset : {"UTF-8", "ANSI_X3.4-1968", ""}) EXPECT_TRUE(platform::DrawsInUtf8(codeset)) << codeset;
    for (const char* codeset : {"ISO-8859-1", "ISO-8859-15", "KOI8-R"}) EXPECT_FALSE(platform::DrawsInUtf8(codeset));
    const auto table = GlyphsFor("UTF-8", XtermAcsc, Smacs, Rmacs);
    EXPECT_EQ(Bytes(table, 196), "\xE2\x94\x80");  // ─
    EXPECT_EQ(Bytes(table, 130), "\xC3\xA9");      // é
    EXPECT_EQ(Bytes(table, 15), "\xE2\x98\xBC");   // ☼
}

TEST(GlyphEncoding, Latin1TerminalGetsItsLettersLineDrawingAndStandIns) {
    const auto table = GlyphsFor("ISO-8859-1", XtermAcsc, Smacs, Rmacs);
    const struct {
        int code;
        std::string bytes;
    } cases[] = {
        {'A', "A"},        {0, " "},          {32, " "},
        {130, "\xE9"},     {129, "\xFC"},     {164, "\xF1"},     {168, "\xBF"},  // é ü ñ ¿
        {225, "\xDF"},     {21, "\xA7"},      {230, "\xB5"},                     // ß § µ
        {196, Lines('q')}, {179, Lines('x')}, {218, Lines('l')}, {217, Lines('j')},
        {205, Lines('q')}, {201, Lines('l')}, {188, Lines('j')}, {193, Lines('v')},  // double lines as single
        // xterm has no block: the checkerboard stands in, and for the shades.
        {219, Lines('a')}, {220, Lines('s')}, {223, Lines('o')}, {176, Lines('a')}, {177, Lines('a')},
        {15, "*"},         {127, "^"},        {159, "f"},        {24, "^"},         // ☼ ⌂ ƒ ↑
    };
    for (const auto& c : cases) EXPECT_EQ(Bytes(table, c.code), c.bytes) << "PC code " << c.code;
    // Nothing that a Latin-1 terminal would show as two or three letters.
    for (int code = 0; code < 256; ++code) {
        const std::string bytes = Bytes(table, code);
        ASSERT_FALSE(bytes.empty()) << code;
        if (bytes.size() == 1) {
            const auto b = static_cast<unsigned char>(bytes[0]);
            EXPECT_TRUE((b >= 0x20 && b < 0x7F) || b >= 0xA0) << "PC code " << code << " as " << int(b);
        } else {
            EXPECT_EQ(bytes.substr(0, 3), Smacs) << code;
        }
    }
}

TEST(GlyphEncoding, TheTerminalsOwnPiecesWinWhereItHasThem) {
    // tmux and the Linux console: a block and arrows of their own, entered with SO/SI.
    const auto table = GlyphsFor("ISO-8859-1", "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~",
                                 "\x0E", "\x0F");
    EXPECT_EQ(Bytes(table, 219), "\x0E" "0" "\x0F");
    EXPECT_EQ(Bytes(table, 176), "\x0E" "h" "\x0F");
    EXPECT_EQ(Bytes(table, 24), "\x0E" "-" "\x0F");
    EXPECT_EQ(Bytes(table, 196), "\x0E" "q" "\x0F");
}

TEST(GlyphEncoding, WithoutLineDrawingOrAKnownCharsetItFallsBackToAscii) {
    for (const char* codeset : {"ISO-8859-1", "NO-SUCH-CHARSET"}) {
        const auto table = GlyphsFor(codeset, nullptr, nullptr, nullptr);
        EXPECT_EQ(Bytes(table, 196), "-") << codeset;
        EXPECT_EQ(Bytes(table, 186), "|") << codeset;
        EXPECT_EQ(Bytes(table, 201), "+") << codeset;
        EXPECT_EQ(Bytes(table, 219), "#") << codeset;
        EXPECT_EQ(Bytes(table, 'x'), "x") << codeset;
    }
    // A letter the set has not: the bare letter.
    EXPECT_EQ(Bytes(GlyphsFor("NO-SUCH-CHARSET", nullptr, nullptr, nullptr), 130), "e");
    // A terminal that lacks one piece of its set gets the stand-in for that piece only.
    const auto partial = GlyphsFor("ISO-8859-1", "qqxx", Smacs, Rmacs);
    EXPECT_EQ(Bytes(partial, 196), Lines('q'));
    EXPECT_EQ(Bytes(partial, 218), "+");
}

TEST(GlyphEncoding, ACharsetWithBoxPiecesOfItsOwnUsesThem) {
    // KOI8-R has the line pieces at 0x80 and up; it needs no line-drawing set.
    const auto table = GlyphsFor("KOI8-R", XtermAcsc, Smacs, Rmacs);
    EXPECT_EQ(Bytes(table, 196), "\x80");
    EXPECT_EQ(Bytes(table, 179), "\x81");
    EXPECT_EQ(Bytes(table, 'k'), "k");
}

}  // namespace
