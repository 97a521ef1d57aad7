// Recordings as replay reads them, in three kinds of input:
// - one that starts with SQLite's header is a whole file: written to a file of its own;
// - one that starts with "ROWS" is made into a file: its bytes choose the rows of the three
//   tables, every column of any type (NULL, integer, real, text, blob), with the names and times
//   replay expects or others (huge, negative, ...);
// - any other is an encoded sample: its first byte names the reader (modulo nine) and the format
//   version, the rest is decoded as that reader's.
// A file is opened as --replay opens it (RecordingFile::open) and walked to its end, each sample
// decoded. Nothing may crash or read past what it was given; a walk's times never go back nor
// past the recording's end; what decodes encodes again to bytes that decode to the same.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "recording_file.h"
#include "replay_moment.h"
#include "sample_codec.h"

namespace {

const char SQLITE_HEADER[] = "SQLite format 3";  // with its terminator: the file's first 16 bytes
const char ROWS[] = "ROWS";
const size_t ROWS_SIZE = sizeof ROWS - 1;

// The encoding of a decoded sample, decoded and encoded again, is the same.
void check_encodes_again(const char *reader_name, const void *data) {
    std::vector<unsigned char> once, twice;
    if (!encode_sample(reader_name, data, &once)) std::abort();
    DecodedSample again;
    std::string problem;
    if (!again.decode(reader_name, once.data(), once.size(), RECORDING_FORMAT_VERSION, &problem)) std::abort();
    if (!encode_sample(reader_name, again.data(), &twice) || twice != once) std::abort();
}

// The first byte picks the reader and the format version (the oldest replayed for 0 to
// READER_COUNT - 1, the next one for the next READER_COUNT values, and so on).
void fuzz_sample(const uint8_t *data, size_t size) {
    if (size == 0) return;
    const char *reader_name = reader_name_of(data[0] % READER_COUNT);
    const int versions = RECORDING_FORMAT_VERSION - OLDEST_REPLAYED_FORMAT_VERSION + 1;
    const int format_version = OLDEST_REPLAYED_FORMAT_VERSION + data[0] / READER_COUNT % versions;
    // A copy of its own, so that a read past its end is one past the allocation.
    std::vector<unsigned char> bytes(data + 1, data + size);
    DecodedSample decoded;
    std::string problem;
    if (decoded.decode(reader_name, bytes.empty() ? nullptr : bytes.data(), bytes.size(), format_version, &problem))
        check_encodes_again(reader_name, decoded.data());
    else if (problem.empty())
        std::abort();
}

// Opens the file as replay does and walks it, checking what the walk gives.
void replay_file(const std::string &path) {
    {
        std::string error;
        auto file = RecordingFile::open(path, &error);
        if (file == nullptr) {
            if (error.rfind(path + ": ", 0) != 0) std::abort();
        } else {
            const int64_t start = file->start_time_ns(), end = file->end_at_ns();
            if (start < 0 || end < 0 || end > file->latest_at_ns()) std::abort();
            // What --at and the window do with its times.
            replay_span_text(start, file->clock_ns(end));
            int64_t at_ns = 0;
            std::string problem;
            if (!resolve_replay_moment("00:00", start, &at_ns, &problem)) std::abort();
            replay_moment_within("00:00", at_ns, start, end, &problem);
            file->clock_ns(at_ns);
            int64_t reached = 0;
            uint64_t malformed = 0;
            std::string first_malformed;
            file->walk(
                [&](const RecordedSample &sample) {
                    if (sample.at_ns < reached || sample.at_ns > end || reader_id(sample.reader_name) < 0 ||
                        sample.key == nullptr)
                        std::abort();
                    reached = sample.at_ns;
                    if (sample.data != nullptr) check_encodes_again(sample.reader_name, sample.data);
                    return true;
                },
                &malformed, &error, &first_malformed);
            if ((malformed > 0) != !first_malformed.empty()) std::abort();
        }
    }
    // SQLite's files beside it, which the next input must not find.
    for (const char *suffix : {"-wal", "-shm", "-journal"}) std::remove((path + suffix).c_str());
}

void fuzz_file(const uint8_t *data, size_t size) { replay_file(fuzz::write_file("recording.db", data, size)); }

// Binds a value of any type to a statement's parameter; usual (the type replay expects) is
// bound more often than not.
void bind_any(FuzzedDataProvider &input, sqlite3_stmt *statement, int index, const std::function<void()> &usual) {
    switch (input.ConsumeIntegralInRange(0, 7)) {
        case 0: sqlite3_bind_null(statement, index); break;
        case 1: sqlite3_bind_int64(statement, index, input.ConsumeIntegral<int64_t>()); break;
        case 2: sqlite3_bind_double(statement, index, input.ConsumeFloatingPoint<double>()); break;
        case 3: {
            std::string text = input.ConsumeRandomLengthString(40);
            sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case 4: {
            std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 40));
            sqlite3_bind_blob(statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        default: usual();
    }
}

void bind_text(sqlite3_stmt *statement, int index, const std::string &text) {
    sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void step(sqlite3_stmt *statement) {
    sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

// A time near one of the edges replay must handle, or any.
int64_t some_time(FuzzedDataProvider &input) {
    const int64_t edges[] = {0, 1, -1, 1000000000, INT64_MAX, INT64_MIN, INT64_MAX - 1000000000, 1797158337970920839};
    int64_t near = input.PickValueInArray(edges);
    if (input.ConsumeBool()) return input.ConsumeIntegral<int64_t>();
    // Past an edge of int64, around to the other.
    const int64_t step = input.ConsumeIntegralInRange(-3, 3);
    return static_cast<int64_t>(static_cast<uint64_t>(near) + static_cast<uint64_t>(step));
}

// The tables without types or constraints, so that every column may hold anything.
void fuzz_rows(const uint8_t *data, size_t size) {
    const std::string path = fuzz::write_file("rows.db", nullptr, 0);
    std::remove(path.c_str());
    FuzzedDataProvider input(data, size);
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db,
                     "PRAGMA journal_mode=OFF; BEGIN; CREATE TABLE meta(name, value); "
                     "CREATE TABLE readers(id INTEGER PRIMARY KEY, name); "
                     "CREATE TABLE samples(seq INTEGER PRIMARY KEY, at_ns, reader, key, data)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        std::abort();
    sqlite3_stmt *meta = nullptr, *reader = nullptr, *sample = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO meta VALUES(?1, ?2)", -1, &meta, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO readers VALUES(?1, ?2)", -1, &reader, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO samples(at_ns, reader, key, data) VALUES(?1, ?2, ?3, ?4)", -1, &sample,
                       nullptr);
    const char *names[] = {"format_version", "start_time_ns", "domain_id", "dropped_samples", "topic.x"};
    for (const char *name : names) {
        bind_any(input, meta, 1, [&] { bind_text(meta, 1, name); });
        bind_any(input, meta, 2, [&] {
            bind_text(meta, 2, name == names[0] ? "1" : std::to_string(some_time(input)));
        });
        step(meta);
    }
    for (int id = 0; id < READER_COUNT; ++id) {
        bind_any(input, reader, 1, [&] { sqlite3_bind_int(reader, 1, id); });
        bind_any(input, reader, 2, [&] { bind_text(reader, 2, reader_name_of(id)); });
        step(reader);
    }
    while (input.remaining_bytes() > 0) {
        int id = input.ConsumeIntegralInRange(0, READER_COUNT - 1);
        bind_any(input, sample, 1, [&] { sqlite3_bind_int64(sample, 1, some_time(input)); });
        bind_any(input, sample, 2, [&] { sqlite3_bind_int(sample, 2, id); });
        bind_any(input, sample, 3, [&] {
            std::vector<uint8_t> key = input.ConsumeBytes<uint8_t>(16);
            key.resize(16);
            sqlite3_bind_blob(sample, 3, key.data(), 16, SQLITE_TRANSIENT);
        });
        // A sample in the reader's layout, its bytes from the input (from the first on), every
        // text and sequence absent; or any bytes.
        std::vector<unsigned char> encoded;
        if (input.ConsumeBool()) {
            static const std::vector<std::max_align_t> zeros(8192 / sizeof(std::max_align_t));
            encode_sample(reader_name_of(id), zeros.data(), &encoded);
            std::vector<uint8_t> bytes =
                input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, encoded.size()));
            std::copy(bytes.begin(), bytes.end(), encoded.begin());
        } else {
            encoded = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 2000));
        }
        bind_any(input, sample, 4, [&] {
            sqlite3_bind_blob(sample, 4, encoded.data(), static_cast<int>(encoded.size()), SQLITE_TRANSIENT);
        });
        step(sample);
    }
    for (sqlite3_stmt *statement : {meta, reader, sample}) sqlite3_finalize(statement);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(db);
    replay_file(path);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size >= sizeof SQLITE_HEADER && std::memcmp(data, SQLITE_HEADER, sizeof SQLITE_HEADER) == 0)
        fuzz_file(data, size);
    else if (size >= ROWS_SIZE && std::memcmp(data, ROWS, ROWS_SIZE) == 0)
        fuzz_rows(data + ROWS_SIZE, size - ROWS_SIZE);
    else
        fuzz_sample(data, size);
    return 0;
}
