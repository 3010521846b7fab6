// SPDX-License-Identifier: GPL-2.0-or-later
// The real-time clock set back or forward while a level plays (libfaketime
// moves only it, as a clock change does): the block falls on at its pace.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "robust/pane.hpp"

namespace {

namespace fs = std::filesystem;
using robust::Folder;
using robust::Pane;

const char* const FakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The fall space's rows of the screen.
std::string FallSpace(Pane& pane) {
    std::istringstream lines(pane.Capture());
    std::string line, out;
    for (int row = 1; std::getline(lines, line); ++row)
        if (row >= 3 && row <= 22) out += line.substr(0, std::min<std::size_t>(line.size(), 52)) + "\n";
    return out;
}

// How often the fall space changed in `seconds` (the block falls a row a
// second at level 1).
int Changes(Pane& pane, int seconds) {
    int changes = 0;
    std::string last = FallSpace(pane);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
        Pane::Sleep(40);
        const std::string now = FallSpace(pane);
        if (now != last) ++changes;
        last = now;
    }
    return changes;
}

TEST(ClockChange, TheBlockFallsOnWhenTheClockIsSetBackOrForward) {
    if (!fs::exists(FakeTimeLibrary)) GTEST_SKIP() << "no libfaketime (Debian's faketime)";
    for (const char* offset : {"-60", "+3600"}) {
        Folder folder;
        const fs::path setting = folder.Root() / "faketime";
        std::ofstream(setting) << "+0\n";
        Pane pane;
        pane.Start(folder, robust::GameBinary, 80, 25,
                   std::string("export LD_PRELOAD=") + FakeTimeLibrary + " FAKETIME_TIMESTAMP_FILE=" + setting.string() +
                       " FAKETIME_CACHE_DURATION=1 FAKETIME_DONT_FAKE_MONOTONIC=1"
                       // A sanitizer build wants its runtime first; the preload goes before it.
                       " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0;");
        ASSERT_TRUE(robust::ToPlay(pane)) << offset;
        const int before = Changes(pane, 4);
        std::ofstream(setting) << offset << "\n";
        const int after = Changes(pane, 4);
        EXPECT_GE(before, 3) << offset;
        EXPECT_GE(after, before - 2) << "clock set " << offset << " s: the block stopped falling";
        EXPECT_TRUE(pane.Running()) << pane.Stderr();
    }
}

}  // namespace
