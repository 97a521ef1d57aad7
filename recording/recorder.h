// The recorder: every sample the monitor's readers take goes into an SQLite file. The listener
// threads only encode the sample and queue it (never waiting on the disk); one writer thread
// stores the queue in batches, one transaction each, in WAL mode, so that a recording cut off by
// a crash holds everything up to its last committed batch (a fraction of a second before). When the queue is full the sample is
// dropped and counted; the count is logged and kept in the file's meta table.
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

struct sqlite3;

struct RecorderSettings {
    size_t queue_capacity = 200000;  // samples waiting for the writer thread
    size_t batch_max = 5000;         // samples per transaction at most
    // The writer thread stores what is queued this often, or as soon as a batch is full: a few
    // transactions a second, whatever the rate of samples.
    std::chrono::milliseconds commit_interval{250};
    // Test hook: the writer thread sleeps this long before each batch, as a slow disk would.
    std::chrono::milliseconds batch_delay{0};
};

class Recorder {
public:
    // Creates the file (which must not exist), its tables and its meta rows (format version,
    // start time, the given configuration), and starts the writer thread. nullptr with *error
    // set when the file cannot be created.
    static std::unique_ptr<Recorder> create(const std::string &path,
                                            const std::vector<std::pair<std::string, std::string>> &configuration,
                                            const RecorderSettings &settings, std::string *error);
    // Stores what is queued, then closes the file.
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    // Queues one sample (see sample_tap.h), stamped with its arrival; drops it when the queue
    // is full. Any thread.
    void add(const char *reader_name, const void *data, const unsigned char key[16]);
    // Samples dropped so far.
    uint64_t dropped() const;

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

    Recorder(sqlite3 *db, const RecorderSettings &settings);
    void write_batches();
    bool store(std::vector<Row> &batch, uint64_t dropped);
    void log_drops(uint64_t dropped);

    sqlite3 *db_;
    RecorderSettings settings_;
    std::chrono::steady_clock::time_point start_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Row> queue_;
    uint64_t dropped_ = 0;
    bool stopping_ = false;
    uint64_t logged_dropped_ = 0;
    std::string path_;
    std::thread writer_;
};
