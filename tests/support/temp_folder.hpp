// SPDX-License-Identifier: GPL-2.0-or-later
// Fresh folders for one test, removed afterwards: ScratchFolder for a test
// that runs programs in it, TempFolder for one that works in it itself.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testing_support {

// A new folder of its own in the system's temporary folder, its name
// starting with `prefix`; removed with all it holds at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "tmbtest") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // Empty when the folder could not be made.
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A scratch folder that is the working directory while it lasts.
class TempFolder {
public:
    TempFolder() : old_(std::filesystem::current_path()) { std::filesystem::current_path(scratch_.Path()); }
    ~TempFolder() { std::filesystem::current_path(old_); }
    const std::filesystem::path& Path() const { return scratch_.Path(); }

    static std::vector<std::uint8_t> ReadBytes(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // Every entry of the folder, sorted (hidden temporary files included).
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path old_;
    ScratchFolder scratch_;
};

}  // namespace testing_support
