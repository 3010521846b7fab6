// SPDX-License-Identifier: GPL-2.0-or-later
// The files: record files, files read and written whole, the lists' lock; one
// way, small pieces up to the record file.
//
// Files read and written whole, whose failures are the caller's to report:
// nothing here ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class WholeRead { Read, Missing, Unreadable, TooLarge };

// Reads the regular file at `path` (any path) into `bytes`. Never blocks: a
// pipe or a device there is Unreadable. `problem` says what was wrong.
WholeRead ReadWholeFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                        std::string& problem);

// Writes `name` in the working folder (matched without regard to case) as a
// temporary file renamed over the old one: the old file or the whole new one,
// never half of it. False, with `problem`, when it could not be done.
bool SaveWholeFile(std::string_view name, std::span<const std::uint8_t> bytes, std::string& problem);

// Removes `name` from the working folder; a file that is not there counts
// as removed.
bool RemoveFile(std::string_view name, std::string& problem);

}  // namespace platform
