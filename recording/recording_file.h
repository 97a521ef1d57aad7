// A recording opened for replay: checked when opened (an SQLite file, a format version this monitor
// replays, its tables and meta rows, its pages intact), then walked sample by sample in recorded
// order.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "recording_schema.h"

// One sample of the walk: its arrival (nanoseconds since the recording started; never earlier
// than the sample before), its reader, its key and its data (NULL for a sample without data);
// valid during the visit only.
struct RecordedSample {
    int64_t at_ns;
    const char *reader_name;
    const unsigned char *key;
    const void *data;
};

class RecordingFile {
public:
    // nullptr with *error set ("FILE: problem") when the file is not a recording this monitor
    // can replay.
    static std::unique_ptr<RecordingFile> open(const std::string &path, std::string *error);
    ~RecordingFile();
    RecordingFile(const RecordingFile &) = delete;
    RecordingFile &operator=(const RecordingFile &) = delete;

    const std::string &path() const { return path_; }
    // Nanoseconds since 1970-01-01 UTC; 0 or more.
    int64_t start_time_ns() const { return start_time_ns_; }
    int32_t domain_id() const { return domain_id_; }
    uint64_t dropped_samples() const { return dropped_samples_; }
    // The spans of recorded time over which samples were dropped, in recorded order; none in a
    // recording made before gaps were kept.
    const std::vector<RecordingGap> &gaps() const { return gaps_; }
    // The gap the moment at_ns lies in (its bounds included), or null.
    const RecordingGap *gap_at(int64_t at_ns) const;
    // The latest arrival of a sample whose time can be replayed (0 for an empty recording).
    int64_t end_at_ns() const;
    // The latest arrival a sample may have: its clock time is then at most INT64_MAX.
    int64_t latest_at_ns() const;
    // The clock time of an arrival: nanoseconds since 1970-01-01 UTC, at most INT64_MAX.
    int64_t clock_ns(int64_t at_ns) const;

    // Calls visit for each sample in recorded order while it returns true. A sample that is
    // malformed (a time that is not a whole number, before the start or past latest_at_ns; an
    // unknown reader; a key not 16 bytes; data that does not fit its reader's layout) is skipped
    // and counted in *malformed; *first_malformed, when given, says which row was the first and
    // why. False with *error set when the file cannot be read.
    bool walk(const std::function<bool(const RecordedSample &)> &visit, uint64_t *malformed, std::string *error,
              std::string *first_malformed = nullptr) const;

private:
    RecordingFile(sqlite3 *db, std::string path) : db_(db), path_(std::move(path)) {}
    bool check(std::string *problem);
    bool read_meta(std::string *problem);
    bool read_readers(std::string *problem);
    bool read_gaps(std::string *problem);

    sqlite3 *db_;
    std::string path_;
    int format_version_ = RECORDING_FORMAT_VERSION;
    int64_t start_time_ns_ = 0;
    int32_t domain_id_ = 0;
    uint64_t dropped_samples_ = 0;
    std::vector<RecordingGap> gaps_;
    std::vector<std::string> reader_names_;  // by reader id; "" for an id unknown
};
