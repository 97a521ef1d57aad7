// Replay of a one-hour recording of the demo domain. The demo runs on loopback while the real
// monitor records it headless for RECORD_S seconds (VODAZADA_BENCH_RECORD_S); the hour is then
// made from that recording by repeating its samples, shifted in time, until they span an hour:
// the demo's traffic is periodic (statistics every second, the leaver every 30 s), so the
// repetition keeps its rate. Prints the recording's rate and size, the hour file's size, and per
// round (VODAZADA_BENCH_ROUNDS) the replay to its end with --speed=0 (wall time, CPU, peak RSS)
// beside a bare scan of the same file that reads every row and its bytes (no monitor),
// interleaved.
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_processes.h"
#include "bench_setup.h"

namespace {

const int DEFAULT_RECORD_S = 60;
const int DEFAULT_ROUNDS = 3;
const long long HOUR_NS = 3600LL * 1000000000LL;

long long query_number(sqlite3 *db, const char *sql) {
    sqlite3_stmt *statement = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

double file_mib(const std::string &path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_size / (1024.0 * 1024.0) : -1;
}

// Repeats the recorded samples, shifted by the recording's span each time, up to an hour; the
// copy is checkpointed into the main file. Returns the number of samples.
long long extend_to_an_hour(const std::string &path) {
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    const long long rows = query_number(db, "SELECT count(*) FROM samples");
    const long long span = query_number(db, "SELECT max(at_ns) FROM samples") + 1000000000LL;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (long long shift = span; shift < HOUR_NS; shift += span) {
        const std::string copy = "INSERT INTO samples(at_ns, reader, key, data) SELECT at_ns + " +
                                 std::to_string(shift) + ", reader, key, data FROM samples WHERE seq <= " +
                                 std::to_string(rows) + " AND at_ns + " + std::to_string(shift) + " < " +
                                 std::to_string(HOUR_NS) + " ORDER BY seq";
        sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    const long long total = query_number(db, "SELECT count(*) FROM samples");
    sqlite3_close(db);
    return total;
}

// Every row read, with its key and data bytes touched: what replay reads, without the monitor.
void scan_rows(const std::string &path) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(db, "SELECT at_ns, reader, key, data FROM samples ORDER BY seq", -1, &rows, nullptr);
    unsigned long long sum = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const auto *data = static_cast<const unsigned char *>(sqlite3_column_blob(rows, 3));
        const int size = sqlite3_column_bytes(rows, 3);
        for (int i = 0; i < size; i += 64) sum += data[i];
        sum += static_cast<unsigned long long>(sqlite3_column_int64(rows, 0));
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    if (sum == 42) printf(" ");
}

struct Timed {
    double ms;
    ProcessUsage usage;
};

Timed time_replay(const std::string &hour) {
    const double start = monotonic_ms();
    ProcessUsage usage =
        wait_process(start_process({MONITOR_EXE, "--replay=" + hour, "--speed=0", "--snapshot=/dev/null"}));
    return {monotonic_ms() - start, usage};
}

Timed time_scan(const std::string &hour) {
    const double start = monotonic_ms();
    ProcessUsage usage = wait_process(start_child([&] { scan_rows(hour); }));
    return {monotonic_ms() - start, usage};
}

}  // namespace

int main() {
    const int record_s = bench_setting("VODAZADA_BENCH_RECORD_S", DEFAULT_RECORD_S);
    const int domain = 100 + getpid() % 100;
    const std::string dir = configure_monitor_run("bench_replay", domain, 30);
    const std::string recording = dir + "/demo.db", hour = dir + "/hour.db";
    printf("domain %d on loopback; the demo recorded for %d s by %s; %ld cores, shared\n", domain, record_s, MONITOR_EXE,
           sysconf(_SC_NPROCESSORS_ONLN));
    copy_with_domain(DEMO_SCENARIO, dir + "/scenario.yaml", domain);
    const pid_t demo = start_process({DEMO_EXE, dir + "/scenario.yaml", "--dds-config", dir + "/dds.yaml"});
    const std::string seconds = std::to_string(record_s);
    wait_process(start_process({MONITOR_EXE, "--record=" + recording, "--snapshot=" + dir + "/live.json",
                                "--settle=" + seconds, "--timeout=" + seconds}));
    stop_process(demo);

    sqlite3 *db = nullptr;
    sqlite3_open(recording.c_str(), &db);
    sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    const long long recorded = query_number(db, "SELECT count(*) FROM samples");
    const long long dropped = query_number(db, "SELECT value FROM meta WHERE name = 'dropped_samples'");
    sqlite3_close(db);
    printf("recorded: %lld samples in %d s (%.1f a second), %lld dropped, %.2f MiB (%.1f MiB an hour at this rate)\n",
           recorded, record_s, static_cast<double>(recorded) / record_s, dropped, file_mib(recording),
           file_mib(recording) * 3600 / record_s);
    std::system(("cp '" + recording + "' '" + hour + "'").c_str());
    const long long samples = extend_to_an_hour(hour);
    printf("the hour: %lld samples, %.2f MiB\n", samples, file_mib(hour));

    std::vector<double> replay_ms, scan_ms;
    for (int round = 0; round < bench_rounds(DEFAULT_ROUNDS); ++round) {
        Timed replay, scan;
        if (round % 2 == 0) {
            scan = time_scan(hour);
            replay = time_replay(hour);
        } else {
            replay = time_replay(hour);
            scan = time_scan(hour);
        }
        printf("round %d: replay --speed=0 %.0f ms (cpu %.0f ms, peak rss %.1f MiB); bare scan %.0f ms (cpu %.0f ms)\n",
               round + 1, replay.ms, replay.usage.cpu_ms, replay.usage.peak_rss_kb / 1024.0, scan.ms, scan.usage.cpu_ms);
        fflush(stdout);
        replay_ms.push_back(replay.ms);
        scan_ms.push_back(scan.ms);
    }
    printf("median: replay of the hour %.0f ms (goal: under 10 s), bare scan %.0f ms\n", median(replay_ms),
           median(scan_ms));
    std::system(("rm -rf " + dir).c_str());
    return 0;
}
