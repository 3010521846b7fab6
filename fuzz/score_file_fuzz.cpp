// SPDX-License-Identifier: GPL-2.0-or-later
// The score-list file reader and the score-list screen on arbitrary file
// contents.
//
// The input is the file. Bytes past the twelfth record are never read by the
// program, so they carry the finished game (total, level) and the variant.
//
// Checked: a file shorter than twelve records is the fatal "read past end"
// (100) and nothing else; a longer one always loads, field by field as
// stored; the screen shows any list (255-byte names, 65535 scores, negative
// levels) without a fault; a result that enters is saved as exactly twelve
// records with the rest of the list kept, one that does not leaves the file
// untouched; no temporary file stays behind.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/files.hpp"
#include "support/scripted_pc.hpp"
#include "scores/score_file.hpp"
#include "scores/score_screen.hpp"

namespace {

struct Fatal {
    int code;
};

[[noreturn]] void Fail(const char* what, long value) {
    std::fprintf(stderr, "score file fuzz: %s (%ld)\n", what, value);
    std::abort();
}

std::vector<std::uint8_t> ReadAll(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const char* name, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

int FolderEntries() {
    int n = 0;
    DIR* dir = opendir(".");
    while (const dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) ++n;
    closedir(dir);
    return n;
}

void RemoveAll() {
    DIR* dir = opendir(".");
    while (const dirent* e = readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) unlink(e->d_name);
    closedir(dir);
}

void CheckEntry(const scores::ScoreEntry& entry, const std::uint8_t* record, std::size_t rank) {
    if (entry.Score != (record[0] | record[1] << 8)) Fail("score not as stored, rank", static_cast<long>(rank));
    if (entry.Name.Length != record[2]) Fail("name length not as stored, rank", static_cast<long>(rank));
    if (std::memcmp(entry.Name.Chars.data(), record + 3, record[2]) != 0)
        Fail("name not as stored, rank", static_cast<long>(rank));
    const auto level = static_cast<std::int16_t>(static_cast<std::uint16_t>(record[258] | record[259] << 8));
    if (entry.Level != level) Fail("level not as stored, rank", static_cast<long>(rank));
}

std::string folder;

// Each input runs in a folder of its own; the fuzzer's own paths are relative
// to where it was started.
struct InFolder {
    int back = open(".", O_RDONLY | O_DIRECTORY);
    InFolder() {
        if (back < 0 || chdir(folder.c_str()) != 0) std::abort();
    }
    ~InFolder() {
        if (fchdir(back) != 0) std::abort();
        close(back);
    }
};

int Run(const std::uint8_t* data, std::size_t size);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/tmb-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    folder = pattern;
    std::atexit([] {
        if (chdir(folder.c_str()) != 0) return;
        RemoveAll();
        if (chdir("/") == 0) rmdir(folder.c_str());
    });
    // A fatal file error comes back here instead of ending the fuzzer.
    static struct Throwing final : platform::FileHost {
        void BeforeFatalLine() override { throw Fatal{0}; }
    } host;
    static const platform::FileHostScope handedOver(host);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const InFolder in;
    return Run(data, size);
}

namespace {

int Run(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t FileSize = scores::ScoreEntrySize * scores::ScoreListLength;
    auto extra = [&](std::size_t i, std::uint8_t otherwise) { return FileSize + i < size ? data[FileSize + i] : otherwise; };
    const auto mode = static_cast<std::uint16_t>(1 + extra(0, 0) % 4);
    const auto total = static_cast<std::int16_t>(static_cast<std::uint16_t>(extra(1, 50) | extra(2, 0) << 8));
    const auto level = static_cast<std::int16_t>(static_cast<std::uint16_t>(extra(3, 1) | extra(4, 0) << 8));
    const std::string name(scores::ScoreFileName(mode));

    RemoveAll();
    WriteAll(name.c_str(), data, size);

    // The reader alone.
    scores::ScoreList list;
    bool fatal = false;
    try {
        list = scores::LoadScoreListFrom(name);
    } catch (const Fatal&) {
        fatal = true;
    }
    if (size < FileSize) {
        if (!fatal) Fail("a short file loaded, size", static_cast<long>(size));
        return 0;  // the screen would end the same way before drawing
    }
    if (fatal) Fail("a whole file did not load, size", static_cast<long>(size));
    for (std::size_t i = 0; i < list.size(); ++i) CheckEntry(list[i], data + i * scores::ScoreEntrySize, i + 1);

    // The screen: a name is typed if the result enters.
    scores::ScoreList expected = list;
    const int rank = scores::PlaceResult(expected, level, total);
    testing_support::ScriptedPc pc;
    console::ToolkitState state;
    state.SoundOn = 1;
    console::Io io(pc, state);
    console::ScreenSnapshot snapshot;
    pc.PushText("Zq");
    pc.PushKeys({13});
    try {
        platform::RunUntilScriptEnded(
            [&] { scores::ShowScoreList(io, console::lang::English, snapshot, mode, 0, level, total); });
    } catch (const Fatal&) {
        Fail("the screen ended with a file error, rank", rank);
    }

    const std::vector<std::uint8_t> after = ReadAll(name.c_str());
    if (FolderEntries() != 1) Fail("files left in the folder", FolderEntries());
    if (rank == 0) {
        if (after.size() != size || std::memcmp(after.data(), data, size) != 0) Fail("file changed without a place", 0);
        return 0;
    }
    if (after.size() != FileSize) Fail("saved file has the wrong size", static_cast<long>(after.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (static_cast<int>(i) + 1 == rank) continue;
        CheckEntry(expected[i], after.data() + i * scores::ScoreEntrySize, i + 1);
    }
    return 0;
}

}  // namespace
