#include "recorder.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

#include "orrery_log.h"
#include "orrery_logger.h"
#include "recording_schema.h"
#include "sample_codec.h"
#include "sqlite_statement.h"

namespace {

#define RECORDER_LOG(level, ...) ORRERY_LOG_WRITE(ORRERY_LOG.load(), level, __VA_ARGS__)

std::string sqlite_problem(sqlite3 *db) { return db != nullptr ? sqlite3_errmsg(db) : "out of memory"; }

bool set_meta(sqlite3 *db, const std::string &name, const std::string &value) {
    SqliteStatement insert(db, "INSERT OR REPLACE INTO meta(name, value) VALUES(?1, ?2)");
    return insert.bind_text(1, name) && insert.bind_text(2, value) && insert.step_done();
}

bool create_tables(sqlite3 *db, const std::vector<std::pair<std::string, std::string>> &configuration) {
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN;", nullptr, nullptr,
                     nullptr) != SQLITE_OK ||
        sqlite3_exec(db, RECORDING_SCHEMA_SQL, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (int id = 0; id < READER_COUNT; ++id) {
        SqliteStatement insert(db, "INSERT INTO readers(id, name) VALUES(?1, ?2)");
        if (!insert.bind_int(1, id) || !insert.bind_text(2, reader_name_of(id)) || !insert.step_done()) return false;
    }
    auto now = std::chrono::system_clock::now();
    const int64_t start_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    bool stored = set_meta(db, META_FORMAT_VERSION, std::to_string(RECORDING_FORMAT_VERSION)) &&
                  set_meta(db, META_START_TIME_NS, std::to_string(start_ns)) &&
                  set_meta(db, META_DROPPED_SAMPLES, "0");
    for (const auto &[name, value] : configuration) stored = stored && set_meta(db, name, value);
    return stored && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace

std::unique_ptr<Recorder> Recorder::create(const std::string &path,
                                           const std::vector<std::pair<std::string, std::string>> &configuration,
                                           const RecorderSettings &settings, std::string *error) {
    // SQLite would open an existing file: a recording never overwrites or changes one.
    if (access(path.c_str(), F_OK) == 0) {
        *error = "Cannot create the recording " + path + ": the file already exists";
        return nullptr;
    }
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        !create_tables(db, configuration)) {
        *error = "Cannot create the recording " + path + ": " + sqlite_problem(db);
        sqlite3_close(db);
        unlink(path.c_str());  // the file was new: what was made of it is no recording
        return nullptr;
    }
    std::unique_ptr<Recorder> recorder(new Recorder(db, settings));
    recorder->path_ = path;
    recorder->writer_ = std::thread(&Recorder::write_batches, recorder.get());
    return recorder;
}

Recorder::Recorder(sqlite3 *db, const RecorderSettings &settings)
    : db_(db), settings_(settings), start_(std::chrono::steady_clock::now()) {}

Recorder::~Recorder() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
    log_drops(dropped());
    sqlite3_close(db_);
}

void Recorder::add(const char *reader_name, const void *data, const unsigned char key[16]) {
    Row row{};
    row.at_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count();
    row.reader = reader_id(reader_name);
    if (row.reader < 0) return;
    memcpy(row.key, key, sizeof row.key);
    row.has_data = data != nullptr;
    if (row.has_data) encode_sample(reader_name, data, &row.data);
    std::lock_guard<std::mutex> lock(mutex_);
    if (queue_.size() >= settings_.queue_capacity) {
        ++dropped_;
        return;
    }
    queue_.push_back(std::move(row));
    if (queue_.size() == settings_.batch_max) wake_.notify_one();
}

uint64_t Recorder::dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
}

void Recorder::tap(void *recorder, const char *reader_name, const void *data, const unsigned char key[16]) {
    static_cast<Recorder *>(recorder)->add(reader_name, data, key);
}

// Until stopped and the queue is empty: waits for a full batch or the commit interval, takes at
// most a batch and stores it.
void Recorder::write_batches() {
    std::vector<Row> batch;
    for (;;) {
        uint64_t dropped = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait_for(lock, settings_.commit_interval,
                           [this] { return stopping_ || queue_.size() >= settings_.batch_max; });
            if (queue_.empty() && stopping_) return;
            if (queue_.empty()) continue;
            while (!queue_.empty() && batch.size() < settings_.batch_max) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            dropped = dropped_;
        }
        if (settings_.batch_delay.count() > 0) std::this_thread::sleep_for(settings_.batch_delay);
        if (!store(batch, dropped))
            RECORDER_LOG(ORRERY_LOG_ERROR, "Recorder Cannot store %zu samples in %s: %s", batch.size(),
                         path_.c_str(), sqlite_problem(db_).c_str());
        batch.clear();
        log_drops(dropped);
    }
}

// One transaction: the rows and the drop count so far.
bool Recorder::store(std::vector<Row> &batch, uint64_t dropped) {
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) return false;
    SqliteStatement insert(db_, "INSERT INTO samples(at_ns, reader, key, data) VALUES(?1, ?2, ?3, ?4)");
    bool stored = true;
    for (const Row &row : batch) {
        stored = stored && insert.bind_int(1, row.at_ns) && insert.bind_int(2, row.reader) &&
                 insert.bind_blob(3, row.key, sizeof row.key) &&
                 (row.has_data ? insert.bind_blob(4, row.data.data(), row.data.size()) : insert.bind_null(4)) &&
                 insert.step_done() && insert.reset();
    }
    stored = stored && set_meta(db_, META_DROPPED_SAMPLES, std::to_string(dropped));
    return sqlite3_exec(db_, stored ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK && stored;
}

// Logs the drop count whenever it grew since it was last logged.
void Recorder::log_drops(uint64_t dropped) {
    if (dropped == logged_dropped_) return;
    logged_dropped_ = dropped;
    RECORDER_LOG(ORRERY_LOG_WARN, "Recorder The disk cannot keep up: %llu samples dropped so far from %s",
                 static_cast<unsigned long long>(dropped), path_.c_str());
}
