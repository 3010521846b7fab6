// SPDX-License-Identifier: GPL-2.0-or-later
// The files: record files, files read and written whole, the lists' lock; one
// way, small pieces up to the record file.
//
// The bottom of the files: what a host does around them, as one object the
// host hands over (FileHostScope) for as long as it stands. The terminal
// restores itself before a fatal line, the window shows the line to a player
// who has no terminal, the page writes saved files through to the browser's
// storage and shares the lists' locks between its tabs.
#pragma once

namespace platform {

class FileHost {
public:
    virtual ~FileHost() = default;
    // Before the fatal line goes to stderr.
    virtual void BeforeFatalLine() {}
    // After it, with the line (no newline).
    virtual void AfterFatalLine(const char* /*line*/) {}
    // After a rewritten file has been put in place, or a file removed.
    virtual void Saved(const char* /*name*/) {}
    virtual void Removed(const char* /*name*/) {}
    // Whether the lists' locks are the host's rather than flock's (a folder
    // shared another way); then TakeLock locks `name` for up to timeoutMs and
    // brings in its newest contents, false when it got no lock.
    virtual bool SharesLocks() const { return false; }
    virtual bool TakeLock(const char* /*name*/, int /*timeoutMs*/) { return false; }
    virtual void ReleaseLock(const char* /*name*/) {}
};

// The host handed over last, or one that does nothing.
FileHost& CurrentFileHost();

// Hands `host` over while the scope lasts; the one before comes back after.
class FileHostScope {
public:
    explicit FileHostScope(FileHost& host);
    FileHostScope(const FileHostScope&) = delete;
    FileHostScope& operator=(const FileHostScope&) = delete;
    ~FileHostScope();

private:
    FileHost* previous_;
};

}  // namespace platform
