#include "recording_file.h"

#include <cerrno>
#include <cstdlib>
#include <map>

#include "recording_schema.h"
#include "sample_codec.h"
#include "sqlite_statement.h"

namespace {

const char *const TABLES[] = {"meta", "readers", "samples"};

// A whole decimal number, or false.
bool parse_integer(const std::string &text, int64_t *value) {
    if (text.empty()) return false;
    char *end = nullptr;
    errno = 0;
    long long parsed = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *value = parsed;
    return true;
}

bool has_table(sqlite3 *db, const char *name) {
    SqliteStatement query(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
    return query.bind_text(1, name) && query.step_row() == SQLITE_ROW;
}

// "not an SQLite 3 file" reads better than SQLite's "file is not a database".
std::string problem_of(sqlite3 *db) {
    int code = sqlite3_errcode(db);
    if (code == SQLITE_NOTADB) return "not an SQLite 3 file";
    if (code == SQLITE_CORRUPT) return "damaged or truncated (" + std::string(sqlite3_errmsg(db)) + ")";
    return sqlite3_errmsg(db);
}

}  // namespace

std::unique_ptr<RecordingFile> RecordingFile::open(const std::string &path, std::string *error) {
    sqlite3 *db = nullptr;
    // Read-write when it may, so that a recording cut off by a crash has its log recovered.
    int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (opened != SQLITE_OK) {
        sqlite3_close(db);
        db = nullptr;
        opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    }
    if (opened != SQLITE_OK) {
        *error = path + ": cannot open: " + (db != nullptr ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<RecordingFile> file(new RecordingFile(db, path));
    std::string problem;
    if (!file->check(&problem)) {
        *error = path + ": " + problem;
        return nullptr;
    }
    return file;
}

RecordingFile::~RecordingFile() { sqlite3_close(db_); }

// The pages first (a truncated or damaged file), then the tables, then the meta rows.
bool RecordingFile::check(std::string *problem) {
    SqliteStatement integrity(db_, "PRAGMA quick_check");
    if (!integrity.prepared() || integrity.step_row() != SQLITE_ROW) {
        *problem = problem_of(db_);
        return false;
    }
    std::string verdict = reinterpret_cast<const char *>(sqlite3_column_text(integrity.get(), 0));
    if (verdict != "ok") {
        *problem = "damaged or truncated (" + verdict + ")";
        return false;
    }
    for (const char *table : TABLES)
        if (!has_table(db_, table)) {
            *problem = std::string("not a recording: the table '") + table + "' is missing";
            return false;
        }
    return read_meta(problem) && read_gaps(problem);
}

bool RecordingFile::read_meta(std::string *problem) {
    std::map<std::string, std::string> meta;
    SqliteStatement rows(db_, "SELECT name, value FROM meta");
    int step;
    while ((step = rows.step_row()) == SQLITE_ROW)
        meta[reinterpret_cast<const char *>(sqlite3_column_text(rows.get(), 0))] =
            reinterpret_cast<const char *>(sqlite3_column_text(rows.get(), 1));
    int64_t version = 0, domain = 0, dropped = 0;
    if (step != SQLITE_DONE) {
        *problem = problem_of(db_);
    } else if (!parse_integer(meta[META_FORMAT_VERSION], &version)) {
        *problem = "not a recording: no format version";
    } else if (version != RECORDING_FORMAT_VERSION) {
        *problem = "format version " + std::to_string(version) + ", this monitor replays version " +
                   std::to_string(RECORDING_FORMAT_VERSION);
    } else if (!parse_integer(meta[META_START_TIME_NS], &start_time_ns_)) {
        *problem = "no start time";
    } else {
        parse_integer(meta[META_DOMAIN_ID], &domain);
        parse_integer(meta[META_DROPPED_SAMPLES], &dropped);
        domain_id_ = static_cast<int32_t>(domain);
        dropped_samples_ = static_cast<uint64_t>(dropped);
        problem->clear();
    }
    if (!problem->empty()) return false;
    SqliteStatement readers(db_, "SELECT id, name FROM readers WHERE id >= 0 AND id < 1000");
    while (readers.step_row() == SQLITE_ROW) {
        size_t id = static_cast<size_t>(sqlite3_column_int(readers.get(), 0));
        if (id >= reader_names_.size()) reader_names_.resize(id + 1);
        reader_names_[id] = reinterpret_cast<const char *>(sqlite3_column_text(readers.get(), 1));
    }
    return true;
}

// The gaps table is optional. A row whose values are not whole numbers, or whose span is
// reversed, is no gap: it is left out.
bool RecordingFile::read_gaps(std::string *problem) {
    if (!has_table(db_, "gaps")) return true;
    SqliteStatement rows(db_, "SELECT id, from_ns, to_ns, dropped FROM gaps ORDER BY from_ns");
    if (!rows.prepared()) {
        *problem = "not a recording: the table 'gaps' is not as this monitor writes it (" +
                   std::string(sqlite3_errmsg(db_)) + ")";
        return false;
    }
    int step;
    while ((step = rows.step_row()) == SQLITE_ROW) {
        sqlite3_stmt *row = rows.get();
        bool whole_numbers = true;
        for (int column = 0; column < 4; ++column)
            whole_numbers = whole_numbers && sqlite3_column_type(row, column) == SQLITE_INTEGER;
        RecordingGap gap{sqlite3_column_int64(row, 0), sqlite3_column_int64(row, 1), sqlite3_column_int64(row, 2),
                         static_cast<uint64_t>(sqlite3_column_int64(row, 3))};
        if (whole_numbers && gap.from_ns <= gap.to_ns && sqlite3_column_int64(row, 3) >= 0) gaps_.push_back(gap);
    }
    if (step == SQLITE_DONE) return true;
    *problem = problem_of(db_);
    return false;
}

const RecordingGap *RecordingFile::gap_at(int64_t at_ns) const {
    for (const RecordingGap &gap : gaps_)
        if (gap.from_ns <= at_ns && at_ns <= gap.to_ns) return &gap;
    return nullptr;
}

int64_t RecordingFile::end_at_ns() const {
    SqliteStatement last(db_, "SELECT at_ns FROM samples ORDER BY seq DESC LIMIT 1");
    return last.step_row() == SQLITE_ROW ? sqlite3_column_int64(last.get(), 0) : 0;
}

bool RecordingFile::walk(const std::function<bool(const RecordedSample &)> &visit, uint64_t *malformed,
                         std::string *error) const {
    SqliteStatement rows(db_, "SELECT at_ns, reader, key, data FROM samples ORDER BY seq");
    DecodedSample decoded;
    std::string problem;
    int step;
    while ((step = rows.step_row()) == SQLITE_ROW) {
        sqlite3_stmt *row = rows.get();
        int64_t reader = sqlite3_column_int64(row, 1);
        const char *name = reader >= 0 && static_cast<size_t>(reader) < reader_names_.size()
                               ? reader_names_[static_cast<size_t>(reader)].c_str()
                               : "";
        const void *key = sqlite3_column_blob(row, 2);
        bool with_data = sqlite3_column_type(row, 3) != SQLITE_NULL;
        const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(row, 3));
        size_t size = static_cast<size_t>(sqlite3_column_bytes(row, 3));
        if (sqlite3_column_type(row, 0) != SQLITE_INTEGER || reader_id(name) < 0 || key == nullptr ||
            sqlite3_column_bytes(row, 2) != 16 || (with_data && !decoded.decode(name, bytes, size, &problem))) {
            ++*malformed;
            continue;
        }
        RecordedSample sample{sqlite3_column_int64(row, 0), name, static_cast<const unsigned char *>(key),
                              with_data ? decoded.data() : nullptr};
        if (!visit(sample)) return true;
    }
    if (step == SQLITE_DONE) return true;
    *error = path_ + ": " + problem_of(db_);
    return false;
}
