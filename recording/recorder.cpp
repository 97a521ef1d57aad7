#include "recorder.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "orrery_log.h"
#include "orrery_logger.h"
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
        drops_.add(row.at_ns);
        return;
    }
    queue_.push_back(std::move(row));
    if (queue_.size() == settings_.batch_max) wake_.notify_one();
}

void Recorder::Drops::add(int64_t at_ns) {
    first_ns = count == 0 ? at_ns : std::min(first_ns, at_ns);
    last_ns = count == 0 ? at_ns : std::max(last_ns, at_ns);
    ++count;
}

RecorderState Recorder::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {dropped_, cannot_store_};
}

void Recorder::tap(void *recorder, const char *reader_name, const void *data, const unsigned char key[16]) {
    static_cast<Recorder *>(recorder)->add(reader_name, data, key);
}

// Until stopped with the queue empty: waits for a full batch or the commit interval, tops the
// batch up from the queue, and stores it with the drops since the last look. A batch that cannot
// be stored is kept and tried again an interval later, while the queue fills and then drops;
// once stopping, it is given up.
void Recorder::write_batches() {
    std::vector<Row> batch;
    for (;;) {
        Drops drops;
        uint64_t dropped = 0;
        bool stopping = false, last = false;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // While batches cannot be stored the queue stays full: only the interval wakes the thread.
            wake_.wait_for(lock, settings_.commit_interval, [this] {
                return stopping_ || (cannot_store_.empty() && queue_.size() >= settings_.batch_max);
            });
            while (!queue_.empty() && batch.size() < settings_.batch_max) {
                batch.push_back(std::move(queue_.front()));
                queue_.pop_front();
            }
            std::swap(drops, drops_);
            dropped = dropped_;
            stopping = stopping_;
            last = stopping_ && queue_.empty();
        }
        note_drops(drops);
        if (!batch.empty() || !unstored_gaps_.empty()) {
            if (settings_.batch_delay.count() > 0) std::this_thread::sleep_for(settings_.batch_delay);
            std::string problem;
            if (store(batch, dropped, &problem)) {
                batch.clear();
                unstored_gaps_.clear();
                note_stored();
            } else if (stopping) {
                lose_the_rest(batch.size(), problem);
                return;
            } else {
                note_cannot_store(problem);
            }
        }
        if (last) {
            close_gap();
            return;
        }
    }
}

// One transaction: the batch, the drop count so far and the gap rows changed since the last one.
// When any part fails, the transaction is rolled back whole (unless SQLite already did) and
// *problem says why.
bool Recorder::store(const std::vector<Row> &batch, uint64_t dropped, std::string *problem) {
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK && write_batch(batch, dropped) &&
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    *problem = sqlite_problem(db_);
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool Recorder::write_batch(const std::vector<Row> &batch, uint64_t dropped) {
    SqliteStatement insert(db_, "INSERT INTO samples(at_ns, reader, key, data) VALUES(?1, ?2, ?3, ?4)");
    bool written = true;
    for (const Row &row : batch) {
        written = written && insert.bind_int(1, row.at_ns) && insert.bind_int(2, row.reader) &&
                  insert.bind_blob(3, row.key, sizeof row.key) &&
                  (row.has_data ? insert.bind_blob(4, row.data.data(), row.data.size()) : insert.bind_null(4)) &&
                  insert.step_done() && insert.reset();
    }
    SqliteStatement gap(db_, "INSERT OR REPLACE INTO gaps(id, from_ns, to_ns, dropped) VALUES(?1, ?2, ?3, ?4)");
    for (const RecordingGap &row : unstored_gaps_) {
        written = written && gap.bind_int(1, row.id) && gap.bind_int(2, row.from_ns) && gap.bind_int(3, row.to_ns) &&
                  gap.bind_int(4, static_cast<int64_t>(row.dropped)) && gap.step_done() && gap.reset();
    }
    return written && set_meta(db_, META_DROPPED_SAMPLES, std::to_string(dropped));
}

// Drops since the last look open a gap or extend the one under way; none close it.
void Recorder::note_drops(const Drops &drops) {
    if (drops.count == 0) {
        close_gap();
        return;
    }
    if (gap_.id == 0) {
        gap_ = {++last_gap_id_, drops.first_ns, drops.last_ns, 0};
        RECORDER_LOG(ORRERY_LOG_WARN, "Recorder The queue of %s is full: samples are being dropped", path_.c_str());
    }
    gap_.from_ns = std::min(gap_.from_ns, drops.first_ns);
    gap_.to_ns = std::max(gap_.to_ns, drops.last_ns);
    gap_.dropped += drops.count;
    if (unstored_gaps_.empty() || unstored_gaps_.back().id != gap_.id)
        unstored_gaps_.push_back(gap_);
    else
        unstored_gaps_.back() = gap_;
}

void Recorder::close_gap() {
    if (gap_.id == 0) return;
    RECORDER_LOG(ORRERY_LOG_WARN,
                 "Recorder %llu samples were dropped from %s between %.3f s and %.3f s of the recording",
                 static_cast<unsigned long long>(gap_.dropped), path_.c_str(), gap_.from_ns / 1e9, gap_.to_ns / 1e9);
    gap_ = {};
}

// Logged once, when storing starts failing.
void Recorder::note_cannot_store(const std::string &problem) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!cannot_store_.empty()) return;
        cannot_store_ = problem;
        dropped_when_failing_ = dropped_;
    }
    failing_since_ = std::chrono::steady_clock::now();
    RECORDER_LOG(ORRERY_LOG_ERROR,
                 "Recorder Cannot store samples in %s: %s. They wait in the queue (%zu at most), the rest is "
                 "dropped and counted, until the disk takes them again",
                 path_.c_str(), problem.c_str(), settings_.queue_capacity);
}

// Logged once, when storing works again, with the samples dropped meanwhile.
void Recorder::note_stored() {
    uint64_t dropped_meanwhile = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cannot_store_.empty()) return;
        cannot_store_.clear();
        dropped_meanwhile = dropped_ - dropped_when_failing_;
    }
    const std::chrono::duration<double> failing = std::chrono::steady_clock::now() - failing_since_;
    RECORDER_LOG(ORRERY_LOG_WARN,
                 "Recorder Storing samples in %s again after %.1f s; %llu samples were dropped meanwhile",
                 path_.c_str(), failing.count(), static_cast<unsigned long long>(dropped_meanwhile));
}

// Stopping while batches still cannot be stored: the batch and the queue are lost. They are
// counted with the dropped samples and logged, since the file cannot take even their count.
void Recorder::lose_the_rest(size_t batch_size, const std::string &problem) {
    uint64_t lost = batch_size, dropped = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lost += queue_.size();
        queue_.clear();
        dropped_ += lost;
        dropped = dropped_;
    }
    RECORDER_LOG(ORRERY_LOG_ERROR,
                 "Recorder Cannot store the last %llu samples in %s: %s. The recording ends without them "
                 "(%llu samples dropped or lost in all)",
                 static_cast<unsigned long long>(lost), path_.c_str(), problem.c_str(),
                 static_cast<unsigned long long>(dropped));
}
