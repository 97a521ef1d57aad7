// The tables of a recording file (SQLite 3); docs/recording.md describes them.
#pragma once

// The format this monitor writes and the only one it replays.
const int RECORDING_FORMAT_VERSION = 1;

// Created in one transaction when a recording starts.
const char RECORDING_SCHEMA_SQL[] =
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE readers(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE samples(seq INTEGER PRIMARY KEY, at_ns INTEGER NOT NULL,"
    " reader INTEGER NOT NULL REFERENCES readers(id), key BLOB NOT NULL, data BLOB);";

// Names in the meta table.
const char META_FORMAT_VERSION[] = "format_version";
const char META_START_TIME_NS[] = "start_time_ns";
const char META_START_TIME[] = "start_time";
const char META_DROPPED_SAMPLES[] = "dropped_samples";
const char META_DOMAIN_ID[] = "domain_id";
