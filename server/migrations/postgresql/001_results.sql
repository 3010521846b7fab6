-- SPDX-License-Identifier: GPL-2.0-or-later
-- Tickets by their hash, and every verified result with its recording.
CREATE TABLE tickets (
    hash TEXT PRIMARY KEY,
    issued_ms BIGINT NOT NULL,
    used_ms BIGINT
);
CREATE INDEX tickets_issued ON tickets (issued_ms);
CREATE TABLE results (
    id BIGSERIAL PRIMARY KEY,
    room TEXT NOT NULL,
    variant SMALLINT NOT NULL,
    level SMALLINT NOT NULL,
    score SMALLINT NOT NULL,
    name TEXT NOT NULL,
    date TEXT NOT NULL,
    ticketed BOOLEAN NOT NULL,
    recording BYTEA NOT NULL
);
CREATE INDEX results_list ON results (room, variant, score DESC, id);
CREATE TABLE store_state (removals BIGINT NOT NULL);
INSERT INTO store_state (removals) VALUES (0);
