// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/raster/gunzip.hpp"
#include "platform/raster/psf_font.hpp"
#include "support/temp_folder.hpp"

namespace {

using platform::raster::DefaultFontPath;
using platform::raster::Gunzip;
using platform::raster::LoadPsf;
using platform::raster::LoadPsfFile;
using platform::raster::ParsePsf;
using testing_support::TempFolder;

// Checks the gzip unpacker and the PSF font reader, on data packed by the gzip program, on a small
// hand-made font and on the console font installed at DefaultFontPath. Tests that need the
// installed font begin with NEED_FONT, which skips them when FontFileBytes comes back empty.
// Broken inputs are good bytes cut short or altered, or bytes that were never a font, and they
// must give no result.
std::vector<std::uint8_t> FontFileBytes() { return TempFolder::ReadBytes(DefaultFontPath); }

// A macro, not a function, because GTEST_SKIP returns from the function it stands in. It must come
// before the bytes are indexed or cut.
#define NEED_FONT()                                                                         \
    if (FontFileBytes().empty()) GTEST_SKIP() << DefaultFontPath << " missing (console-data)"

TEST(FontGunzip, UnpacksWhatGzipPacked) {
    TempFolder folder;
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // Noise makes stored blocks, text makes Huffman-coded ones with long
    // back-references; fast and best settings choose different codes.
    std::vector<std::uint8_t> data;
    // 70000 bytes are more than the 65535 one stored block can hold, so stored noise has to span
    // blocks.
    for (int i = 0; i < 70000; ++i) data.push_back(static_cast<std::uint8_t>(random()));
    for (int i = 0; i < 3000; ++i)
        for (const char c : std::string("the wall is red on black ") + std::to_string(i % 17))
            data.push_back(static_cast<std::uint8_t>(c));
    data.push_back(0);
    TempFolder::WriteBytes("data", data);
    for (const char* level : {"-1", "-9"}) {
        SCOPED_TRACE(level);
        // -c leaves data in place for the second level, and -n keeps the file's name and time out
        // of the header.
        ASSERT_EQ(std::system((std::string("gzip -c -n ") + level + " data > data.gz").c_str()), 0);
        std::string error;
        const auto out = Gunzip(TempFolder::ReadBytes("data.gz"), &error);
        ASSERT_TRUE(out) << error;
        // Compared inside EXPECT_TRUE so that a failure does not print some 150000 bytes.
        EXPECT_TRUE(*out == data);
    }
}

TEST(FontGunzip, RejectsBrokenData) {
    NEED_FONT();
    const auto good = FontFileBytes();
    auto badCrc = good;
    // A gzip file ends with a four-byte CRC and a four-byte length, so the sixth byte from the end
    // lies in the CRC and the packed body stays intact.
    badCrc[badCrc.size() - 6] ^= 0x01;
    auto badBody = good;
    badBody[good.size() / 2] ^= 0xFF;
    // Taking off the last four bytes removes just the length field; the two-byte case is the gzip
    // magic number and nothing more.
    const std::vector<std::vector<std::uint8_t>> cases = {
        {good.begin(), good.begin() + static_cast<long>(good.size() / 2)},
        {good.begin(), good.end() - 4},
        badCrc,
        badBody,
        {0x1F, 0x8B},
    };
    for (const auto& bytes : cases) {
        std::string error;
        EXPECT_FALSE(Gunzip(bytes, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
    }
}

TEST(FontPsf, LoadsTheConsoleFont) {
    NEED_FONT();
    std::string error;
    const auto font = LoadPsfFile(DefaultFontPath, &error);
    ASSERT_TRUE(font) << error;
    // The same glyphs from the file and from already unpacked bytes.
    const auto unpacked = Gunzip(FontFileBytes(), &error);
    ASSERT_TRUE(unpacked) << error;
    const auto fromBytes = ParsePsf(*unpacked, &error);
    ASSERT_TRUE(fromBytes) << error;
    EXPECT_TRUE(fromBytes->rows == font->rows);
    // PC order: the full block is solid, the space empty.
    for (int row = 0; row < 16; ++row) {
        EXPECT_EQ(font->Row(219, row), 0xFF) << row;
        EXPECT_EQ(font->Row(32, row), 0x00) << row;
    }
}

TEST(FontPsf, ReadsPsf2) {
    std::vector<std::uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0, 0,
                                       0x00, 1,    0,    0,    16, 0, 0, 0, 16, 0, 0, 0, 8, 0, 0, 0};
    // Each glyph is filled with its own number: row 7 of glyph 0xC4 is byte 196 * 16 + 7 = 3143
    // after the header, and 3143 / 16 is 196 again.
    for (int i = 0; i < 256 * 16; ++i) bytes.push_back(static_cast<std::uint8_t>(i / 16));
    std::string error;
    const auto font = LoadPsf(bytes, &error);
    ASSERT_TRUE(font) << error;
    EXPECT_EQ(font->Row(0xC4, 7), 0xC4);
}

TEST(FontPsf, RejectsWhatItCannotUse) {
    NEED_FONT();
    std::string error;
    const auto psf = *Gunzip(FontFileBytes(), &error);
    auto tall = psf;
    // Byte 3 of the four-byte PSF1 header is the glyph height.
    tall[3] = 14;
    // The first case keeps the header and 255 glyphs of 16 bytes, one glyph short of the 256
    // needed.
    const std::vector<std::vector<std::uint8_t>> cases = {
        {psf.begin(), psf.begin() + 4 + 255 * 16},  // cut short
        tall,                                       // an 8 x 14 font
        {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'},
        {},
    };
    for (const auto& bytes : cases) {
        // The string is shared by the cases, so a text left from the last one would satisfy the
        // check below.
        error.clear();
        EXPECT_FALSE(LoadPsf(bytes, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
    }
}

TEST(FontPsf, MissingOrTruncatedFileGivesOneLineNamingFileAndPackage) {
    NEED_FONT();
    TempFolder folder;
    const auto good = FontFileBytes();
    // The lost 100 bytes take the eight-byte gzip trailer and the end of the packed body with
    // them.
    TempFolder::WriteBytes("cut.psf.gz", {good.begin(), good.begin() + static_cast<long>(good.size() - 100)});
    for (const std::string path : {"missing.psf.gz", "cut.psf.gz"}) {
        std::string error;
        EXPECT_FALSE(LoadPsfFile(path, &error)) << path;
        const std::string line = platform::raster::FontErrorLine(path, error);
        EXPECT_NE(line.find(path), std::string::npos) << line;
        EXPECT_NE(line.find("console-data"), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
}

}  // namespace
