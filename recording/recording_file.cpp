#include "recording_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>

#include "recording_schema.h"
#include "sample_codec.h"
#include "sqlite_statement.h"

namespace {

const char *const TABLES[] = {"meta", "readers", "samples"};

// A whole decimal number, all of the text, within int64; or false.
bool parse_integer(const std::string &text, int64_t *value) {
    if (text.empty() || isspace(static_cast<unsigned char>(text[0]))) return false;
    char *end = nullptr;
    errno = 0;
    long long parsed = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return false;
    *value = parsed;
    return true;
}

// The text of a column, with its length (a blob's bytes too); false for NULL.
bool column_text(sqlite3_stmt *row, int column, std::string *text) {
    if (sqlite3_column_type(row, column) == SQLITE_NULL) return false;
    const auto *chars = reinterpret_cast<const char *>(sqlite3_column_text(row, column));
    if (chars == nullptr) return false;  // out of memory
    text->assign(chars, static_cast<size_t>(sqlite3_column_bytes(row, column)));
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

// A value from the file as a message shows it: quoted, printable, not too long.
std::string shown(const std::string &value) {
    const size_t most = 40;
    std::string text = "'";
    for (size_t i = 0; i < value.size() && i < most; ++i)
        text += isprint(static_cast<unsigned char>(value[i])) ? value[i] : '?';
    return text + (value.size() > most ? "...'" : "'");
}

// A sample's reader column as a message shows it.
std::string reader_shown(sqlite3_stmt *row, int column, int type) {
    if (type == SQLITE_INTEGER) return std::to_string(sqlite3_column_int64(row, column));
    if (type == SQLITE_NULL) return "NULL";
    std::string text;
    return column_text(row, column, &text) ? shown(text) : "NULL";
}

// The columns replay reads, as it reads them.
const char SAMPLES_QUERY[] = "SELECT seq, at_ns, reader, key, data FROM samples ORDER BY seq";
const char META_QUERY[] = "SELECT name, value FROM meta";
const char READERS_QUERY[] = "SELECT id, name FROM readers WHERE id >= 0 AND id < 1000";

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
    // A file from anywhere: SQLite's defences against a hostile one (its schema runs no function
    // of ours, it cannot be written through the schema, a cell's size is checked as it is read).
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_exec(db, "PRAGMA cell_size_check = ON", nullptr, nullptr, nullptr);
    std::unique_ptr<RecordingFile> file(new RecordingFile(db, path));
    std::string problem;
    if (!file->check(&problem)) {
        *error = path + ": " + problem;
        return nullptr;
    }
    return file;
}

RecordingFile::~RecordingFile() { sqlite3_close(db_); }

// The pages first (a truncated or damaged file), then the tables and their columns, then the
// meta rows.
bool RecordingFile::check(std::string *problem) {
    SqliteStatement integrity(db_, "PRAGMA quick_check");
    if (!integrity.prepared() || integrity.step_row() != SQLITE_ROW) {
        *problem = problem_of(db_);
        return false;
    }
    std::string verdict;
    if (!column_text(integrity.get(), 0, &verdict) || verdict != "ok") {
        *problem = "damaged or truncated (" + verdict + ")";
        return false;
    }
    for (const char *table : TABLES)
        if (!has_table(db_, table)) {
            *problem = std::string("not a recording: the table '") + table + "' is missing";
            return false;
        }
    for (const char *query : {META_QUERY, READERS_QUERY, SAMPLES_QUERY})
        if (!SqliteStatement(db_, query).prepared()) {
            *problem = std::string("not a recording: ") + sqlite3_errmsg(db_);
            return false;
        }
    return read_meta(problem) && read_readers(problem) && read_gaps(problem);
}

// A row without a name is skipped. A row with no value (NULL) is as if absent: the file is
// refused when it is one that replay needs (the format version, the start time); the domain and
// the drop count are then 0. A value that is not what its row holds refuses the file.
bool RecordingFile::read_meta(std::string *problem) {
    std::map<std::string, std::optional<std::string>> meta;
    SqliteStatement rows(db_, META_QUERY);
    int step;
    while ((step = rows.step_row()) == SQLITE_ROW) {
        std::string name, value;
        if (!column_text(rows.get(), 0, &name)) continue;
        if (column_text(rows.get(), 1, &value))
            meta[name] = value;
        else
            meta[name] = std::nullopt;
    }
    if (step != SQLITE_DONE) {
        *problem = problem_of(db_);
        return false;
    }
    auto value_of = [&](const char *name) -> const std::optional<std::string> & {
        static const std::optional<std::string> none;
        auto found = meta.find(name);
        return found != meta.end() ? found->second : none;
    };
    auto without_value = [&](const char *name) {
        return meta.count(name) != 0 ? std::string(" (the meta row '") + name + "' has no value)" : "";
    };
    const std::optional<std::string> &version_text = value_of(META_FORMAT_VERSION);
    const std::optional<std::string> &start_text = value_of(META_START_TIME_NS);
    const std::optional<std::string> &domain_text = value_of(META_DOMAIN_ID);
    const std::optional<std::string> &dropped_text = value_of(META_DROPPED_SAMPLES);
    int64_t version = 0, domain = 0, dropped = 0;
    if (!version_text) {
        *problem = "not a recording: no format version" + without_value(META_FORMAT_VERSION);
    } else if (!parse_integer(*version_text, &version)) {
        *problem = "not a recording: the format version " + shown(*version_text) + " is not a number";
    } else if (version < OLDEST_REPLAYED_FORMAT_VERSION || version > RECORDING_FORMAT_VERSION) {
        *problem = "format version " + std::to_string(version) + ", this monitor replays versions " +
                   std::to_string(OLDEST_REPLAYED_FORMAT_VERSION) + " to " +
                   std::to_string(RECORDING_FORMAT_VERSION);
    } else if (!start_text) {
        *problem = "no start time" + without_value(META_START_TIME_NS);
    } else if (!parse_integer(*start_text, &start_time_ns_)) {
        *problem = "the start time " + shown(*start_text) + " is not a whole number of nanoseconds";
    } else if (start_time_ns_ < 0) {
        *problem = "the start time " + std::to_string(start_time_ns_) + " is before 1970";
    } else if (domain_text && (!parse_integer(*domain_text, &domain) || domain < INT32_MIN || domain > INT32_MAX)) {
        *problem = "the domain id " + shown(*domain_text) + " is not a 32-bit whole number";
    } else if (dropped_text && (!parse_integer(*dropped_text, &dropped) || dropped < 0)) {
        *problem = "the count of dropped samples " + shown(*dropped_text) + " is not a whole number of 0 or more";
    } else {
        format_version_ = static_cast<int>(version);
        domain_id_ = static_cast<int32_t>(domain);
        dropped_samples_ = static_cast<uint64_t>(dropped);
        return true;
    }
    return false;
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

// A reader without a name (NULL) or whose name is not one of the ten is unknown: its samples
// are skipped and counted.
bool RecordingFile::read_readers(std::string *problem) {
    SqliteStatement readers(db_, READERS_QUERY);
    int step;
    while ((step = readers.step_row()) == SQLITE_ROW) {
        std::string name;
        if (sqlite3_column_type(readers.get(), 0) != SQLITE_INTEGER || !column_text(readers.get(), 1, &name) ||
            reader_id(name.c_str()) < 0 || name.size() != strlen(name.c_str()))
            continue;
        size_t id = static_cast<size_t>(sqlite3_column_int64(readers.get(), 0));
        if (id >= reader_names_.size()) reader_names_.resize(id + 1);
        reader_names_[id] = name;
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

int64_t RecordingFile::latest_at_ns() const { return INT64_MAX - start_time_ns_; }

int64_t RecordingFile::clock_ns(int64_t at_ns) const {
    return at_ns > latest_at_ns() ? INT64_MAX : start_time_ns_ + at_ns;
}

// The rows walk would skip are left out, but for data that does not decode.
int64_t RecordingFile::end_at_ns() const {
    std::string readers;
    for (size_t id = 0; id < reader_names_.size(); ++id)
        if (!reader_names_[id].empty()) readers += (readers.empty() ? "" : ",") + std::to_string(id);
    const std::string query =
        "SELECT max(at_ns) FROM samples WHERE typeof(at_ns) = 'integer' AND at_ns >= 0 AND at_ns <= ?1 AND "
        "typeof(reader) = 'integer' AND reader IN (" + readers + ") AND typeof(key) = 'blob' AND "
        "length(key) = 16 AND typeof(data) IN ('null', 'blob')";
    SqliteStatement last(db_, query.c_str());
    return last.bind_int(1, latest_at_ns()) && last.step_row() == SQLITE_ROW ? sqlite3_column_int64(last.get(), 0)
                                                                              : 0;
}

bool RecordingFile::walk(const std::function<bool(const RecordedSample &)> &visit, uint64_t *malformed,
                         std::string *error, std::string *first_malformed) const {
    SqliteStatement rows(db_, SAMPLES_QUERY);
    DecodedSample decoded;
    std::string problem;
    int64_t reached_ns = 0;
    int step;
    while ((step = rows.step_row()) == SQLITE_ROW) {
        sqlite3_stmt *row = rows.get();
        problem.clear();
        // The types first: reading a value may convert it.
        const int at_type = sqlite3_column_type(row, 1), reader_type = sqlite3_column_type(row, 2),
                  key_type = sqlite3_column_type(row, 3), data_type = sqlite3_column_type(row, 4);
        int64_t at_ns = sqlite3_column_int64(row, 1);
        int64_t reader = sqlite3_column_int64(row, 2);
        const char *name = reader_type == SQLITE_INTEGER && reader >= 0 &&
                                   static_cast<size_t>(reader) < reader_names_.size()
                               ? reader_names_[static_cast<size_t>(reader)].c_str()
                               : "";
        const void *key = sqlite3_column_blob(row, 3);
        const int key_size = sqlite3_column_bytes(row, 3);
        const auto *bytes = static_cast<const unsigned char *>(sqlite3_column_blob(row, 4));
        size_t size = static_cast<size_t>(sqlite3_column_bytes(row, 4));
        if (at_type != SQLITE_INTEGER)
            problem = "its time is not a whole number";
        else if (at_ns < 0)
            problem = "its time " + std::to_string(at_ns) + " is before the start";
        else if (at_ns > latest_at_ns())
            problem = "its time " + std::to_string(at_ns) + " ns after the start runs past the year 2262";
        else if (*name == '\0')
            problem = "its reader " + reader_shown(row, 2, reader_type) + " is none of the monitor's readers";
        else if (key_type != SQLITE_BLOB || key == nullptr || key_size != 16)
            problem = "its key is not 16 bytes";
        else if (data_type != SQLITE_NULL && data_type != SQLITE_BLOB)
            problem = "its data is not bytes";
        else if (data_type == SQLITE_BLOB && !decoded.decode(name, bytes, size, format_version_, &problem) &&
                 problem.empty())
            problem = "its data does not decode";
        if (!problem.empty()) {
            if (first_malformed != nullptr && first_malformed->empty())
                *first_malformed = "row " + std::to_string(sqlite3_column_int64(row, 0)) + ": " + problem;
            ++*malformed;
            continue;
        }
        // The recorder's threads may stamp two samples a little out of order: a time earlier than
        // the one before is replayed at that one.
        if (at_ns > reached_ns) reached_ns = at_ns;
        RecordedSample sample{reached_ns, name, static_cast<const unsigned char *>(key),
                              data_type == SQLITE_BLOB ? decoded.data() : nullptr};
        if (!visit(sample)) return true;
    }
    if (step == SQLITE_DONE) return true;
    *error = path_ + ": " + problem_of(db_);
    return false;
}
