// SPDX-License-Identifier: GPL-2.0-or-later
// The one seeding rule, and the player's language it writes into a new
// language file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_folder.hpp"
#include "tools/seed/seed.hpp"

namespace {

using testing_support::TempFolder;

TEST(SeedLanguage, LocalesAndTagsTheGameSpeaks) {
    struct Case {
        const char* locale;
        std::uint8_t language;  // 0: not one the game speaks in full
    };
    for (const Case& c : {Case{"nl_NL.UTF-8", 1}, Case{"nl_BE", 1}, Case{"NL-nl", 1}, Case{"nl", 1},
                          Case{"es_AR.UTF-8@euro", 2}, Case{"es-419", 2}, Case{"fy_NL", 5}, Case{"fy", 5},
                          Case{"en_GB.UTF-8", 3}, Case{"en-US", 3}, Case{"de_DE.UTF-8", 0}, Case{"de", 0},
                          Case{"fr_FR", 0}, Case{"C", 0}, Case{"C.UTF-8", 0}, Case{"POSIX", 0}, Case{"", 0},
                          Case{"nld_NL", 0}, Case{"fil_PH", 0}}) {
        EXPECT_EQ(seed::LanguageOf(c.locale), c.language) << c.locale;
    }
    // The first the game speaks, past German; English where none is.
    EXPECT_EQ(seed::LanguageOfPreferences({"de-DE", "fr", "es-ES", "nl"}), 2);
    EXPECT_EQ(seed::LanguageOfPreferences({"de-DE", "fr"}), 3);
    EXPECT_EQ(seed::LanguageOfPreferences({}), 3);
}

// LC_ALL, then LC_MESSAGES, then LANG: the first one set decides, even
// where it names a language the game does not speak.
TEST(SeedLanguage, TheFirstLocaleVariableSetDecides) {
    struct Case {
        const char *all, *messages, *lang;
        std::uint8_t language;
    };
    for (const Case& c : {Case{nullptr, nullptr, "nl_NL.UTF-8", 1}, Case{nullptr, "es_ES", "nl_NL", 2},
                          Case{"fy_NL", "es_ES", "nl_NL", 5}, Case{"C", "es_ES", "nl_NL", 3},
                          Case{"", "", "es_ES", 2}, Case{nullptr, "de_DE", "nl_NL", 3},
                          Case{nullptr, nullptr, nullptr, 3}}) {
        const auto set = [](const char* name, const char* value) {
            if (value != nullptr) ::setenv(name, value, 1);
            else ::unsetenv(name);
        };
        set("LC_ALL", c.all);
        set("LC_MESSAGES", c.messages);
        set("LANG", c.lang);
        EXPECT_EQ(seed::LanguageOfEnvironment(), c.language)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " " << (c.lang ? c.lang : "-");
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
}

// Missing or empty gets the default (an empty file under its own spelling);
// a file with something in it, a link and a folder are kept; a name with a
// line break in it is another file.
TEST(SeedFolder, MissingOrEmptyGetsTheDefaultEverythingElseIsKept) {
    TempFolder folder;
    TempFolder::WriteBytes("TUMBLANG.DAT", {});
    TempFolder::WriteBytes("tmbmfile.dat", {7});
    TempFolder::WriteBytes("junk\ntmbPfile.dat", {1});
    ASSERT_EQ(::symlink("elsewhere.dat", "tmbKfile.dat"), 0);
    std::filesystem::create_directory("TMBDFILE.DAT");

    seed::SeedWorkingFolder(1);
    EXPECT_EQ(TempFolder::ReadBytes("TUMBLANG.DAT"), std::vector<std::uint8_t>{1});
    EXPECT_EQ(TempFolder::ReadBytes("tmbPfile.dat").size(), 3120u);
    EXPECT_EQ(TempFolder::ReadBytes("tmbmfile.dat"), std::vector<std::uint8_t>{7});
    EXPECT_TRUE(std::filesystem::is_symlink("tmbKfile.dat"));
    EXPECT_FALSE(std::filesystem::exists("elsewhere.dat"));
    EXPECT_TRUE(std::filesystem::is_directory("TMBDFILE.DAT"));
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"TMBDFILE.DAT", "TUMBLANG.DAT", "junk\ntmbPfile.dat",
                                                        "tmbKfile.dat", "tmbPfile.dat", "tmbmfile.dat"}));

    // A second start changes nothing, whatever language it would write.
    seed::SeedWorkingFolder(5);
    EXPECT_EQ(TempFolder::ReadBytes("TUMBLANG.DAT"), std::vector<std::uint8_t>{1});
}

}  // namespace
