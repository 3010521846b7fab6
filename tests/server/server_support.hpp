// SPDX-License-Identifier: GPL-2.0-or-later
// What the server's tests share: games recorded by the automatic player, a
// throwaway PostgreSQL cluster, and the store suite's back ends.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/replay/recording_file.hpp"
#include "server/store.hpp"

namespace server_test {

// One game of `minutes` minutes played by tmbautorec from `level`, its
// result named `name`; recorded once per test program and argument set.
const std::vector<std::uint8_t>& RecordedGame(int variant, int level, int minutes, const std::string& name = "Robot");
game::replay::Recording Decoded(const std::vector<std::uint8_t>& bytes);

// Runs `argv` and waits: its exit status, 128 + N for a signal.
int RunProgram(const std::vector<std::string>& argv);

// A PostgreSQL cluster of its own in a scratch folder, started at the first
// call and stopped when the test program ends; as root it runs as nobody.
// Empty Url() with a Reason() when it cannot be had.
class PostgresCluster {
public:
    static PostgresCluster& Shared();
    const std::string& Reason() const { return reason_; }
    // A fresh database's address.
    std::string NewDatabase();
    // The cluster stopped at once (as a crash) and started again.
    bool Stop();
    bool Start();
    ~PostgresCluster();

private:
    PostgresCluster();
    int Control(std::vector<std::string> argv);
    std::string folder_;
    std::string socketDir_;
    int port_ = 0;
    int databases_ = 0;
    std::string reason_;
    bool started_ = false;
};

// A back end of the store suite: where a fresh store lives, and how to open
// it (more than once: as several processes would).
struct StoreKind {
    std::string Name;
    std::function<std::string()> Fresh;  // "" to skip (the reason in SkipReason)
    std::function<std::unique_ptr<server::Store>(const std::string&)> Open;
    std::function<std::string()> SkipReason;
};

StoreKind SqliteKind();
StoreKind PostgresKind();

}  // namespace server_test
