// SPDX-License-Identifier: GPL-2.0-or-later
// The schema's steps, numbered from 1, built into the program from
// migrations/<back end>/NNN_*.sql; a store records the last one it applied.
#pragma once

#include <span>

namespace server {

struct Migration {
    int Version;
    const char* Sql;
};

std::span<const Migration> SqliteMigrations();
std::span<const Migration> PostgresMigrations();

}  // namespace server
