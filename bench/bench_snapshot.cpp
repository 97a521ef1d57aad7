// The JSON snapshot of a large domain (bench_domain.h: 200 participants, 10,000 writers and
// readers, each described and with statistics, 200 of them clashing), once discovery settled.
// Time: the whole snapshot (records read under the lock, JSON built, text written to a file),
// beside writing the same bytes to the same file alone; interleaved, medians of 7 rounds.
// Memory: the heap per record of the headless mode (and the most it grows while writing) beside
// the window's (records plus the entity tree's rows), each measured in a process of its own; the
// window's needs a display.
#include <gtk/gtk.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <norvadds/dds.h>
#include <norvadds/testing.h>

#include "bench_domain.h"
#include "bench_setup.h"
#include "discovery_settle.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "snapshot_document.h"
#include "snapshot_output.h"
#include "ui.h"
#include "ui_adaptor.h"

using namespace bench_domain;

namespace {

const int ROUNDS = 7;
const char OUTPUT_PATH[] = "/tmp/vodazada-bench-snapshot.json";

size_t heap_in_use() { return mallinfo2().uordblks; }

size_t record_count() {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    return monitor->participants.size() + monitor->writers.size() + monitor->readers.size();
}

bool start_monitor(const orrery_monitor_listener &listener) {
    configure_inprocess_monitor("/tmp/vodazada-bench-snapshot");
    if (!orrery_config_init() || !orrery_logger_init()) return false;
    orrery_monitor_init(&listener);
    return orrery_monitor_get_instance() != nullptr;
}

void stop_monitor() {
    orrery_monitor_shutdown();
    orrery_config_shutdown();
    orrery_logger_shutdown();
}

// The snapshot through sink, as the headless mode writes it.
bool stream_snapshot(const SnapshotSink &sink) {
    std::lock_guard<std::mutex> lock(orrery_monitor_get_instance()->lock);
    return snapshot_stream(*orrery_monitor_get_instance(), 0, std::chrono::system_clock::now(), sink);
}

// Opens the benchmark's file, hands write_with a sink on it and closes it; ends the program when
// that fails.
void write_file_or_die(const std::function<bool(const SnapshotSink &)> &write_with) {
    std::string error;
    int fd = snapshot_open(OUTPUT_PATH, &error);
    if (fd < 0 || !write_with(snapshot_sink(fd, OUTPUT_PATH, &error)) || !snapshot_close(fd, OUTPUT_PATH, &error)) {
        fprintf(stderr, "%s\n", error.c_str());
        exit(1);
    }
}

int measure_time() {
    orrery_monitor_listener listener{};
    discovery_settle_listener(&listener);
    if (!start_monitor(listener)) return 1;
    inject_domain();
    discovery_settle_wait(std::chrono::milliseconds(500), std::chrono::seconds(30));

    std::string text;
    stream_snapshot([&](const std::string &piece) {
        text += piece;
        return true;
    });
    std::vector<double> whole, bytes_only;
    for (int round = 0; round < ROUNDS; ++round) {
        whole.push_back(elapsed_ms([] { write_file_or_die(stream_snapshot); }));
        bytes_only.push_back(elapsed_ms([&] { write_file_or_die([&](const SnapshotSink &sink) { return sink(text); }); }));
    }
    printf("domain: %zu records (%zu writers, %zu readers), snapshot %.1f MB\n", record_count(),
           orrery_monitor_get_instance()->writers.size(), orrery_monitor_get_instance()->readers.size(),
           text.size() / 1e6);
    printf("snapshot written after settle: %7.1f ms (median of %d)\n", median(whole), ROUNDS);
    printf("  same bytes, written alone:   %7.1f ms\n", median(bytes_only));
    stop_monitor();
    remove(OUTPUT_PATH);
    return 0;
}

// Prints "<steady bytes per record> <most the heap grew per record while the snapshot was written>".
int measure_headless_memory() {
    orrery_monitor_listener listener{};
    discovery_settle_listener(&listener);
    if (!start_monitor(listener)) return 1;
    size_t before = heap_in_use();
    inject_domain();
    size_t steady = heap_in_use();
    size_t most = steady;
    write_file_or_die([&](const SnapshotSink &sink) {
        return stream_snapshot([&](const std::string &piece) {
            most = std::max(most, heap_in_use());
            return sink(piece);
        });
    });
    printf("%.0f %.0f\n", double(steady - before) / record_count(), double(most - steady) / record_count());
    stop_monitor();
    remove(OUTPUT_PATH);
    return 0;
}

// Prints "<bytes per record>": the records and the rows the window made for them.
int measure_window_memory() {
    UI *ui = UI::get_instance();
    if (ui == nullptr) return 1;
    orrery_monitor_listener listener{};
    ui_adaptor_get_default_listener(&listener);
    if (!start_monitor(listener)) return 1;
    size_t before = heap_in_use();
    inject_domain();
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
    printf("%.0f\n", double(heap_in_use() - before) / record_count());
    delete ui;
    stop_monitor();
    return 0;
}

// Runs this program in the given mode and returns what it printed; empty when it failed.
std::string run_self(const char *self, const char *mode) {
    std::string output;
    FILE *pipe = popen((std::string(self) + " " + mode).c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    return pclose(pipe) == 0 ? output : "";
}

int measure_memory(const char *self) {
    double headless = 0, transient = 0;
    if (sscanf(run_self(self, "memory-headless").c_str(), "%lf %lf", &headless, &transient) != 2) return 1;
    printf("memory per record, headless: %6.0f bytes (records and settle watch); while the snapshot is written: +%.0f "
           "bytes at most (one participant's JSON, the findings summary and a 64 KiB block)\n",
           headless, transient);
    if (getenv("DISPLAY") == nullptr) {
        printf("memory per record, window:   not measured (no DISPLAY; run under xvfb-run -a)\n");
        return 0;
    }
    double window = 0;
    if (sscanf(run_self(self, "memory-window").c_str(), "%lf", &window) != 1) return 1;
    printf("memory per record, window:   %6.0f bytes (records, change queue and the entity tree's rows)\n", window);
    printf("left out of both: the process's fixed cost (GTK and the X connection for the window, the DDS "
           "library for both) and the X server's memory\n");
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc == 2 && strcmp(argv[1], "memory-headless") == 0) return measure_headless_memory();
    if (argc == 2 && strcmp(argv[1], "memory-window") == 0) return measure_window_memory();
    if (measure_time() != 0) return 1;
    return measure_memory(argv[0]);
}
