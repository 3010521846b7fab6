// SPDX-License-Identifier: GPL-2.0-or-later
#include "scores/score_file.hpp"

using namespace platform::literals;

namespace scores {

namespace {

// Keeps one score list per mode in a file of fixed-size records, and turns entries into bytes and
// back. A list to be shown is loaded with RecordFile's Read; the code that works under the lock
// uses TryLoadScoreList instead, which reports a failure to its caller. Every write takes the
// file's lock first and then goes through WriteScoreList, which takes none itself. SaveResult and
// WithListLocked read the list again under that lock, so they act on what stands there now.
constexpr std::string_view FileNames[4] = {"tmbPfile.dat", "tmbmfile.dat", "tmbKfile.dat", "tmbDfile.dat"};

struct DefaultEntry {
    std::uint16_t Score;
    platform::PcText Name;  // padded to the stored length
};

// The padding makes every score of the reset tool's listing end in one column.
constexpr DefaultEntry Defaults[ScoreListLength] = {
    {100, "Einstein    "_pc}, {90, "Newton       "_pc}, {80, "Gauss        "_pc}, {70, "Euler        "_pc},
    {60, "Curie        "_pc}, {50, "Kepler       "_pc}, {40, "Huygens      "_pc}, {30, "Pascal       "_pc},
    {25, "Noether      "_pc}, {20, "Fermat      "_pc}, {15, "Darwin      "_pc}, {10, "Tintin      "_pc},
};

}  // namespace

// A score of 300 (0x012C) becomes the bytes 2C 01, and a level of -2 becomes FE FF. The longest
// name, 255 bytes, fills 3 to 257 and so ends just before the level at 258.
ScoreRecord EncodeScoreEntry(const ScoreEntry& entry) {
    ScoreRecord bytes{};
    bytes[0] = static_cast<std::uint8_t>(entry.Score & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(entry.Score >> 8);
    bytes[2] = entry.Name.Length;
    for (std::size_t i = 0; i < entry.Name.Length; ++i) bytes[3 + i] = entry.Name.Chars[i];
    const auto level = static_cast<std::uint16_t>(entry.Level);
    bytes[258] = static_cast<std::uint8_t>(level & 0xFF);
    bytes[259] = static_cast<std::uint8_t>(level >> 8);
    return bytes;
}

// Copies the whole name field whatever its length byte says; SameEntry still ignores what lies
// past the length.
ScoreEntry DecodeScoreEntry(const ScoreRecord& bytes) {
    ScoreEntry entry;
    entry.Score = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
    entry.Name.Length = bytes[2];
    for (std::size_t i = 0; i < entry.Name.Chars.size(); ++i) entry.Name.Chars[i] = bytes[3 + i];
    entry.Level = static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[258] | (bytes[259] << 8)));
    return entry;
}

// A mode outside 1 to 4 gets the first list's name instead of an index out of range.
std::string_view ScoreFileName(std::uint16_t mode) {
    return FileNames[mode >= 1 && mode <= 4 ? mode - 1 : 0];
}

// The variant's letter is the fourth character of its list's name: mode 2 has tmbmfile.dat, so
// this gives tmbmlast.rec.
std::string LastGameName(std::uint16_t mode) { return "tmb" + std::string(1, ScoreFileName(mode)[3]) + "last.rec"; }
std::string BestGameName(std::uint16_t mode) { return "tmb" + std::string(1, ScoreFileName(mode)[3]) + "best.rec"; }

void ReadScoreEntry(platform::RecordFile& file, ScoreEntry& entry) {
    ScoreRecord bytes{};
    file.Read(bytes.data());
    entry = DecodeScoreEntry(bytes);
}

ScoreList LoadScoreListFrom(std::string_view fileName) {
    ScoreList list;
    platform::RecordFile file;
    file.OpenExisting(fileName, ScoreEntrySize);
    for (ScoreEntry& entry : list) ReadScoreEntry(file, entry);
    file.Close();
    return list;
}

ScoreList LoadScoreList(std::uint16_t mode) { return LoadScoreListFrom(ScoreFileName(mode)); }

namespace {

// On false, `list` may already hold the records read before the failure, so callers must not use
// it.
bool TryLoadScoreList(std::string_view fileName, ScoreList& list) {
    platform::RecordFile file;
    if (!file.TryOpenExisting(fileName, ScoreEntrySize)) return false;
    for (ScoreEntry& entry : list) {
        ScoreRecord bytes{};
        if (!file.TryRead(bytes.data())) return false;
        entry = DecodeScoreEntry(bytes);
    }
    return true;
}

void WriteScoreList(std::string_view fileName, const ScoreList& list) {
    platform::RecordFile file;
    file.Create(fileName, ScoreEntrySize);
    for (const ScoreEntry& entry : list) {
        const ScoreRecord bytes = EncodeScoreEntry(entry);
        file.Write(bytes.data());
    }
    file.Close();
}

}  // namespace

void SaveScoreListAs(std::string_view fileName, const ScoreList& list) {
    platform::FileLock lock;
    lock.Take(fileName, LockWaitMs);
    WriteScoreList(fileName, list);
}

void SaveScoreList(std::uint16_t mode, const ScoreList& list) { SaveScoreListAs(ScoreFileName(mode), list); }

// A tie goes below the results already there: 90 put into the default list passes 100 and the old
// 90 and takes rank 3, while 10 only equals the last score and returns 0. `entry` must not be an
// element of `list`, as the shift would overwrite it.
int InsertEntry(ScoreList& list, const ScoreEntry& entry) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].Score >= entry.Score) continue;
        // Moves from the bottom up, so that each entry is copied before its place is overwritten.
        for (std::size_t j = list.size() - 1; j > i; --j) list[j] = list[j - 1];
        list[i] = entry;
        return static_cast<int>(i) + 1;
    }
    return 0;
}

int SaveResult(std::uint16_t mode, const ScoreList& shown, const ScoreEntry& entry) {
    const std::string_view fileName = ScoreFileName(mode);
    platform::FileLock lock;
    lock.Take(fileName, LockWaitMs);
    ScoreList current;
    if (!TryLoadScoreList(fileName, current)) {
        WriteScoreList(fileName, shown);
        // The entry is found by its address, not its value, so an equal result cannot be taken for
        // it. The caller must therefore pass an element of `shown`; for a copy the rank would be
        // 0.
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (&shown[i] == &entry) return static_cast<int>(i) + 1;
        return 0;
    }
    const int rank = InsertEntry(current, entry);
    if (rank > 0) WriteScoreList(fileName, current);
    return rank;
}

void WithListLocked(std::uint16_t mode, const std::function<void(const ScoreList* now)>& locked) {
    const std::string_view fileName = ScoreFileName(mode);
    platform::FileLock lock;
    lock.Take(fileName, LockWaitMs);
    // The pointer handed to `locked` leads to this local list and must not be kept after the call.
    ScoreList now;
    locked(TryLoadScoreList(fileName, now) ? &now : nullptr);
}

// Comparing the encoded records leaves out characters past the name's length, which are encoded as
// zeros.
bool SameEntry(const ScoreEntry& a, const ScoreEntry& b) { return EncodeScoreEntry(a) == EncodeScoreEntry(b); }

void ResetScoreList(std::string_view fileName, const std::function<void()>& first) {
    platform::FileLock lock;
    lock.Take(fileName, LockWaitMs);
    // If `first` throws, the write below is not reached and the old list stays.
    first();
    WriteScoreList(fileName, DefaultScoreList());
}

ScoreList DefaultScoreList() {
    ScoreList list;
    for (std::size_t i = 0; i < ScoreListLength; ++i) {
        list[i].Score = Defaults[i].Score;
        list[i].Name.Assign(Defaults[i].Name);
        list[i].Level = 1;
    }
    return list;
}

}  // namespace scores
