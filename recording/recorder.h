// The recorder: every sample the monitor's readers take goes into an SQLite file. The listener
// threads only encode the sample and queue it (never waiting on the disk); one writer thread
// stores the queue in batches, one transaction each, in WAL mode, so that a recording cut off by
// a crash holds everything up to its last committed batch (a fraction of a second before).
// A batch that cannot be stored (a full disk) is kept and tried again until it is. When
// the queue is full the sample is dropped and counted; the count and the gaps (the spans of
// recorded time over which samples were dropped) are kept in the file with the next batch stored.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "recording_schema.h"

struct sqlite3;

struct RecorderSettings {
    size_t queue_capacity = 200000;  // samples waiting for the writer thread
    size_t batch_max = 5000;         // samples per transaction at most
    // The writer thread stores what is queued this often, or as soon as a batch is full: a few
    // transactions a second, whatever the rate of samples. A batch that could not be stored is
    // tried again this often.
    std::chrono::milliseconds commit_interval{250};
    // Test hook: the writer thread sleeps this long before each batch, as a slow disk would.
    std::chrono::milliseconds batch_delay{0};
};

// What a recorder has to report, at any moment.
struct RecorderState {
    uint64_t dropped = 0;      // samples dropped so far
    std::string cannot_store;  // while batches cannot be stored, SQLite's reason; else empty
};

class Recorder {
public:
    // Creates the file (which must not exist), its tables and its meta rows (format version,
    // start time, the given configuration), and starts the writer thread. nullptr with *error
    // set when the file cannot be created.
    static std::unique_ptr<Recorder> create(const std::string &path,
                                            const std::vector<std::pair<std::string, std::string>> &configuration,
                                            const RecorderSettings &settings, std::string *error);
    // Stores what is queued, then closes the file. When it still cannot be stored, what is left
    // is lost: counted and logged.
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    const std::string &path() const { return path_; }

    // Queues one sample (see sample_tap.h), stamped with its arrival; drops it when the queue
    // is full. Any thread.
    void add(const char *reader_name, const void *data, const unsigned char key[16]);
    // Samples dropped so far, and whether batches cannot be stored now. Any thread.
    RecorderState state() const;

    // The sample tap that feeds a recorder (its context).
    static void tap(void *recorder, const char *reader_name, const void *data, const unsigned char key[16]);

private:
    struct Row {
        int64_t at_ns;
        int reader;
        unsigned char key[16];
        bool has_data;
        std::vector<unsigned char> data;
    };
    // Samples dropped since the writer thread last looked: how many, and the arrivals of the
    // first and the last.
    struct Drops {
        uint64_t count = 0;
        int64_t first_ns = 0;
        int64_t last_ns = 0;
        void add(int64_t at_ns);
    };

    Recorder(sqlite3 *db, const RecorderSettings &settings);
    void write_batches();
    bool store(const std::vector<Row> &batch, uint64_t dropped, std::string *problem);
    bool write_batch(const std::vector<Row> &batch, uint64_t dropped);
    void note_drops(const Drops &drops);
    void close_gap();
    void note_cannot_store(const std::string &problem);
    void note_stored();
    void lose_the_rest(size_t batch_size, const std::string &problem);

    sqlite3 *db_;
    RecorderSettings settings_;
    std::chrono::steady_clock::time_point start_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Row> queue_;
    uint64_t dropped_ = 0;
    Drops drops_;
    std::string cannot_store_;
    bool stopping_ = false;
    // The writer thread's own: the gap under way (id 0: none), the gap rows changed since the
    // last batch stored, and since when batches cannot be stored (with the drop count then).
    RecordingGap gap_;
    int64_t last_gap_id_ = 0;
    std::vector<RecordingGap> unstored_gaps_;
    std::chrono::steady_clock::time_point failing_since_;
    uint64_t dropped_when_failing_ = 0;
    std::string path_;
    std::thread writer_;
};
