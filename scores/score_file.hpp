// SPDX-License-Identifier: GPL-2.0-or-later
// The score-list file: twelve 260-byte records, rank 1 first, no header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/screen.hpp"
#include "platform/files/files.hpp"

namespace scores {

// One result. On disk: u16 score, u8 name length, 255 name bytes, i16 level,
// little-endian.
struct ScoreEntry {
    std::uint16_t Score = 0;
    console::ShortString Name;
    std::int16_t Level = 0;
};

inline constexpr std::size_t ScoreEntrySize = 260;
inline constexpr std::size_t ScoreListLength = 12;
using ScoreList = std::array<ScoreEntry, ScoreListLength>;
using ScoreRecord = std::array<std::uint8_t, ScoreEntrySize>;

// Bytes of the name field past its length are written as zeros.
ScoreRecord EncodeScoreEntry(const ScoreEntry& entry);
ScoreEntry DecodeScoreEntry(const ScoreRecord& record);

// The variant's file name as the game spells it (mode 1 to 4).
std::string_view ScoreFileName(std::uint16_t mode);
// The recordings of the variant's last game and of its list's best result,
// beside the list: tmbPlast.rec, tmbPbest.rec (P, m, K, D as the lists). Here
// so that the game, which keeps them, and the reset tool, which removes them
// with the list, spell them alike.
std::string LastGameName(std::uint16_t mode);
std::string BestGameName(std::uint16_t mode);

// Reads records 1 to 12 of an existing file; a missing file ends the program
// with status 2, a short one with 100.
ScoreList LoadScoreList(std::uint16_t mode);
ScoreList LoadScoreListFrom(std::string_view fileName);
// Rewrites the file whole (temporary file + rename) under its lock; write
// errors are fatal and leave the old file as it was.
void SaveScoreList(std::uint16_t mode, const ScoreList& list);
void SaveScoreListAs(std::string_view fileName, const ScoreList& list);

// Puts `entry` above the first rank that scores less, pushing the rest down
// (the last one drops out). Returns the rank 1-12, or 0 when it does not enter.
int InsertEntry(ScoreList& list, const ScoreEntry& entry);

// How long a save waits for another program's save of the same list.
inline constexpr int LockWaitMs = 3000;

// Saves a new result `entry`, shown in `shown`: under the file's lock the
// list is read again and the entry placed into what stands there now, so
// results that other programs saved meanwhile stay. When the lock is not had
// in time it saves all the same; when the file cannot be read again, `shown`
// is written. Returns the entry's rank in the list as written (0: it did not
// enter what stands there now, and nothing was written).
int SaveResult(std::uint16_t mode, const ScoreList& shown, const ScoreEntry& entry);

// Runs `locked` under the list's lock (taken as a save takes it) with the
// list as it stands now, nullptr when it cannot be read. What goes with the
// list (the game of its best result) is decided and written there, so that
// it always matches the list another program finds.
void WithListLocked(std::uint16_t mode, const std::function<void(const ScoreList* now)>& locked);
// The same result: score, level and name as the file stores them.
bool SameEntry(const ScoreEntry& a, const ScoreEntry& b);

// Writes the default list under its lock, after `first` ran under the same
// lock: the reset tool removes the list's recordings there, so that no old
// one is ever seen beside a reset list (a reset cut short leaves the old
// list without them, never the new list with them).
void ResetScoreList(std::string_view fileName, const std::function<void()>& first);

// Record by record, for a reader that shows each entry as it comes.
void ReadScoreEntry(platform::RecordFile& file, ScoreEntry& entry);

ScoreList DefaultScoreList();

}  // namespace scores
