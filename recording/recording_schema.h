// The tables of a recording file (SQLite 3); docs/recording.md describes them.
#pragma once

#include <cstdint>

// The format this monitor writes, and the oldest it replays: version 1 differs only in that its
// publications and subscriptions carry no match info (partitions, keyed or keyless, type
// information).
const int RECORDING_FORMAT_VERSION = 2;
const int OLDEST_REPLAYED_FORMAT_VERSION = 1;
const int FIRST_VERSION_WITH_MATCH_INFO = 2;

// Created in one transaction when a recording starts. Recordings made before gaps were kept have
// no gaps table: they replay as recordings without a gap.
const char RECORDING_SCHEMA_SQL[] =
    "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE readers(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);"
    "CREATE TABLE samples(seq INTEGER PRIMARY KEY, at_ns INTEGER NOT NULL,"
    " reader INTEGER NOT NULL REFERENCES readers(id), key BLOB NOT NULL, data BLOB);"
    "CREATE TABLE gaps(id INTEGER PRIMARY KEY, from_ns INTEGER NOT NULL, to_ns INTEGER NOT NULL,"
    " dropped INTEGER NOT NULL);";

// Names in the meta table.
const char META_FORMAT_VERSION[] = "format_version";
const char META_START_TIME_NS[] = "start_time_ns";
const char META_START_TIME[] = "start_time";
const char META_DROPPED_SAMPLES[] = "dropped_samples";
const char META_DOMAIN_ID[] = "domain_id";

// A row of the gaps table: a span of the recording over which samples were dropped, from the
// arrival of the first of them to that of the last (nanoseconds since the start), and how many.
struct RecordingGap {
    int64_t id = 0;
    int64_t from_ns = 0;
    int64_t to_ns = 0;
    uint64_t dropped = 0;
};
