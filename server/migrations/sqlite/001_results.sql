-- SPDX-License-Identifier: GPL-2.0-or-later
-- Tickets by their hash, and every verified result with its recording.
CREATE TABLE tickets (
    hash TEXT PRIMARY KEY,
    issued_ms INTEGER NOT NULL,
    used_ms INTEGER
);
CREATE INDEX tickets_issued ON tickets (issued_ms);
CREATE TABLE results (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    room TEXT NOT NULL,
    variant INTEGER NOT NULL,
    level INTEGER NOT NULL,
    score INTEGER NOT NULL,
    name TEXT NOT NULL,
    date TEXT NOT NULL,
    ticketed INTEGER NOT NULL,
    recording BLOB NOT NULL
);
CREATE INDEX results_list ON results (room, variant, score DESC, id);
CREATE TABLE store_state (removals INTEGER NOT NULL);
INSERT INTO store_state (removals) VALUES (0);
