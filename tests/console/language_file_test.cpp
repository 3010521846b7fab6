// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "console/io.hpp"
#include "console/language_file.hpp"
#include "support/temp_folder.hpp"

namespace {

// Checks that the language setting is stored as a single byte in a file found whatever the case of
// its name, and that looking up a text by language code copes with codes outside the known range.
struct LanguageFile : ::testing::Test {
    testing_support::TempFolder folder;
    // A missing file reads as an empty string, which is how a test sees that none was made.
    static std::string Get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(LanguageFile, OnlyTheFirstByteCountsAndAWriteLeavesExactlyOne) {
    std::ofstream("Tumblang.DAT", std::ios::binary) << std::string("\x04\x01\x02", 3);
    std::uint8_t language = 0;
    console::ReadLanguageFile(language);
    EXPECT_EQ(language, console::lang::German);

    console::WriteLanguageFile(console::lang::Frisian);
    EXPECT_EQ(Get("Tumblang.DAT"), "\x05");
    EXPECT_EQ(Get("tumblang.dat"), "");  // no second file under the program's spelling
    console::ReadLanguageFile(language);
    EXPECT_EQ(language, 5);
}

TEST(LanguageFileTexts, AnyLanguageCodeIsSafe) {
    using namespace platform::literals;
    // Code n picks the n-th text, so English, code 3, gives "No!"; an entry left empty stays empty
    // instead of falling back to another language.
    const console::Texts texts{"Nee"_pc, "No"_pc, "No!"_pc, {}, "Né"_pc};
    EXPECT_EQ(texts.For(console::lang::Dutch), "Nee"_pc);
    EXPECT_EQ(texts.For(console::lang::English), "No!"_pc);
    EXPECT_TRUE(texts.For(console::lang::German).empty());
    for (int code : {0, 6, 7, 255}) EXPECT_TRUE(texts.For(static_cast<std::uint8_t>(code)).empty()) << code;
}

}  // namespace
