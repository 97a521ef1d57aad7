// Data capture of a fast writer in the window: the real monitor and its window in this process on
// the cyclone transport (loopback only, a domain of its own), a Cyclone DDS writer (capture_writer)
// writing capture_reference::Reading at 1 kHz in another, the writer selected and the Data
// Capture page in front, the time-based filter off (no minimum separation).
//
// Rounds alternate two modes over the same window, writer, selection and page, each run for a
// fixed time once settled: the capture switched on, and the baseline with it switched off. The
// baseline leaves out the capture alone: the capture reader (its match with the writer, Cyclone
// receiving the samples and handing over their bytes), the session's inbox, and the page's
// decoding, rendering, text buffer edits and the text view's layout and drawing of them. It keeps
// the rest: the monitor's participant on the domain with the writer discovered, the window drawn,
// the page's last samples on screen, and this benchmark's 1 ms ticks.
//
// Per mode: the process's CPU time over the round as % of one core (getrusage, every thread); the
// main loop's stalls (the gaps between ticks of a 1 ms timeout at input events' priority); the
// samples received (the page's status), those rendered (the headings inserted into the page's
// buffer), and so those the inbox dropped before the page took them; the samples shown at the
// end; and the resident memory after each round (after malloc_trim), which stays flat when no
// backlog builds.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_processes.h"
#include "bench_setup.h"
#include "bench_window.h"
#include "capture_session.h"
#include "orrery_monitor.h"
#include "record_lock.h"
#include "ui.h"

namespace {

const int DOMAIN = 223;
const char *const TOPIC = "vodazada/bench/capture";
const int RATE_HZ = 1000;
const int SETTLE_MS = 1500;       // after the switch moves, before a round is measured
const int START_TIMEOUT_MS = 30000;

// CPU time of the whole process (every thread), or of the calling thread alone.
double cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The page as the benchmark watches it: its widgets, and the samples rendered into its buffer.
struct CapturePage {
    GtkNotebook *notebook;
    GtkWidget *page;
    GtkSwitch *capture_switch;
    GtkLabel *status;
    GtkTextBuffer *buffer;
    uint64_t rendered = 0;

    explicit CapturePage(GtkBuilder *builder)
        : notebook(GTK_NOTEBOOK(gtk_builder_get_object(builder, "detail_notebook"))),
          page(GTK_WIDGET(gtk_builder_get_object(builder, "detail_info_capture_box"))),
          capture_switch(GTK_SWITCH(gtk_builder_get_object(builder, "data_capture_switch"))),
          status(GTK_LABEL(gtk_builder_get_object(builder, "data_capture_status"))),
          buffer(GTK_TEXT_BUFFER(gtk_builder_get_object(builder, "data_capture_buffer"))) {
        g_signal_connect(buffer, "insert-text", G_CALLBACK(on_insert_text), this);
    }

    std::string status_text() const { return gtk_label_get_text(status); }

    // The number just before marker in the status ("8000 samples received", "the newest 100"),
    // 0 when the status has none.
    uint64_t status_number(const char *marker, bool before) const {
        const std::string text = status_text();
        const size_t at = text.find(marker);
        if (at == std::string::npos) return 0;
        if (!before) return strtoull(text.c_str() + at + strlen(marker), nullptr, 10);
        size_t start = at;
        while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
        return strtoull(text.substr(start, at - start).c_str(), nullptr, 10);
    }
    uint64_t received() const { return status_number(" samples received", true); }
    uint64_t shown() const { return status_number("the newest ", false); }

    // A sample's lines start with its heading (its source time and writer); its fields are
    // indented.
    static void on_insert_text(GtkTextBuffer *, GtkTextIter *, gchar *text, gint length, gpointer self) {
        for (gint i = 0; i < length; ++i)
            if ((i == 0 || text[i - 1] == '\n') && text[i] != ' ' && text[i] != '\n')
                ++static_cast<CapturePage *>(self)->rendered;
    }
};

// Selects the writer, found by its topic, once the monitor has discovered it; false when it was
// not discovered in time.
bool writer_selected(UI *ui) {
    const gint64 deadline = g_get_monotonic_time() + START_TIMEOUT_MS * 1000LL;
    while (g_get_monotonic_time() < deadline) {
        run_for(g_get_monotonic_time() + 100000);
        RecordLock lock;
        DataWriterInfo *found = nullptr;
        orrery_monitor_get_instance()->writers.walk([&](DataWriterInfo *writer) {
            if (strcmp(writer->topic_name, TOPIC) == 0 && writer->is_alive()) found = writer;
        });
        if (found != nullptr) {
            ui->set_target(found);
            return true;
        }
    }
    return false;
}

// Switches the capture on and runs the main loop until samples are shown.
bool capture_started(CapturePage &page) {
    gtk_switch_set_active(page.capture_switch, TRUE);
    const gint64 deadline = g_get_monotonic_time() + START_TIMEOUT_MS * 1000LL;
    while (g_get_monotonic_time() < deadline) {
        run_for(g_get_monotonic_time() + 100000);
        if (page.status_text().rfind("Capturing", 0) == 0) return true;
    }
    return false;
}

struct ModeFigures {
    double cpu_percent = 0;
    double main_thread_percent = 0;  // the share of it the main loop took
    double worst_stall_ms = 0, p99_stall_ms = 0;
    uint64_t received = 0, rendered = 0, shown = 0;
    long rss_kb = 0;
    std::string status;  // the page's status at the end, to show a capture that stopped
};

// One round of one mode: the switch set, the loop settled, then round_ms measured.
ModeFigures run_mode(CapturePage &page, bool capture_on, int round_ms) {
    gtk_switch_set_active(page.capture_switch, capture_on);
    run_for(g_get_monotonic_time() + SETTLE_MS * 1000LL);
    const uint64_t received_before = page.received(), rendered_before = page.rendered;
    const double cpu_before = cpu_ms(), main_before = thread_cpu_ms(), start_ms = monotonic_ms();
    StallTicks ticks;
    run_for(g_get_monotonic_time() + round_ms * 1000LL);
    const std::vector<double> gaps = ticks.stop();
    ModeFigures figures;
    const double elapsed_ms = monotonic_ms() - start_ms;
    figures.cpu_percent = 100 * (cpu_ms() - cpu_before) / elapsed_ms;
    figures.main_thread_percent = 100 * (thread_cpu_ms() - main_before) / elapsed_ms;
    figures.worst_stall_ms = maximum(gaps);
    figures.p99_stall_ms = percentile(gaps, 0.99);
    figures.received = page.received() - received_before;
    figures.rendered = page.rendered - rendered_before;
    figures.shown = page.shown();
    figures.status = page.status_text();
    figures.rss_kb = trimmed_rss_kb();
    return figures;
}

void print_mode(const char *name, const ModeFigures &mode) {
    printf("  %-11s %5.1f %% cpu (main loop %4.1f), stall max %6.1f ms p99 %5.2f ms, received %6llu rendered %6llu dropped %6llu "
           "shown %3llu, RSS %ld KB\n",
           name, mode.cpu_percent, mode.main_thread_percent, mode.worst_stall_ms, mode.p99_stall_ms,
           static_cast<unsigned long long>(mode.received), static_cast<unsigned long long>(mode.rendered),
           static_cast<unsigned long long>(mode.received - mode.rendered),
           static_cast<unsigned long long>(mode.shown), mode.rss_kb);
}

void print_summary(const char *name, const std::vector<ModeFigures> &rounds, int round_ms) {
    std::vector<double> cpu, worst, p99;
    uint64_t received = 0, rendered = 0;
    std::string rss;
    for (const ModeFigures &mode : rounds) {
        cpu.push_back(mode.cpu_percent);
        worst.push_back(mode.worst_stall_ms);
        p99.push_back(mode.p99_stall_ms);
        received += mode.received;
        rendered += mode.rendered;
        rss += " " + std::to_string(mode.rss_kb);
    }
    const double seconds = rounds.size() * round_ms / 1000.0;
    printf("%-12s %7.1f %7.1f %10.1f %10.2f %12.0f %12.0f %12.0f   %s\n", name, median(cpu), maximum(cpu),
           maximum(worst), median(p99), received / seconds, rendered / seconds, (received - rendered) / seconds,
           rss.c_str());
}

}  // namespace

int main() {
    const int rounds = bench_rounds(4);
    const int round_ms = bench_setting("VODAZADA_BENCH_ROUND_S", 8) * 1000;
    const std::string dir = configure_monitor_run("vodazada-bench-capture", DOMAIN, 10);
    UI *ui = start_configured_window();
    if (ui == nullptr) {
        fprintf(stderr, "bench_capture: the window did not start (a display is needed)\n");
        return 1;
    }
    const pid_t writer = start_process(
        {CAPTURE_WRITER_EXE, std::to_string(DOMAIN), TOPIC, std::to_string(RATE_HZ), "0"});
    CapturePage page(ui->builder);
    const bool selected = writer_selected(ui);
    gtk_notebook_set_current_page(page.notebook, gtk_notebook_page_num(page.notebook, page.page));
    if (!selected || !capture_started(page)) {
        fprintf(stderr, "bench_capture: %s\n",
                !selected ? "the writer was not discovered" : ("no capture: " + page.status_text()).c_str());
        stop_process(writer);
        return 1;
    }
    printf("domain %d on loopback; capture_writer at %d Hz on '%s'; %d rounds of %d ms per mode after %d ms to "
           "settle; %ld cores\n",
           DOMAIN, RATE_HZ, TOPIC, rounds, round_ms, SETTLE_MS, sysconf(_SC_NPROCESSORS_ONLN));

    std::vector<ModeFigures> on, off;
    for (int round = 0; round < rounds; ++round) {
        for (bool capture_on : {round % 2 == 0, round % 2 != 0})
            (capture_on ? on : off).push_back(run_mode(page, capture_on, round_ms));
        printf("round %d:\n", round + 1);
        print_mode("capture on", on.back());
        print_mode("off", off.back());
        if (on.back().status.rfind("Capturing", 0) != 0) printf("  the capture stopped: %s\n", on.back().status.c_str());
        fflush(stdout);
    }

    printf("\nstall: gap between ticks of a 1 ms timeout at input events' priority (1 ms when nothing held the loop)\n"
           "received: the page's count (samples the inbox dropped included), counted at each poll (once a second\n"
           "while the writer outruns the page): a whole number of polls' worth a round; rendered: headings inserted\n"
           "into the page's buffer; dropped: received - rendered (newest %zu kept of each poll's)\n"
           "the baseline (capture off) leaves out the capture reader, the inbox and the page's rendering and drawing;\n"
           "it keeps the window, the discovered writer, the selection, the page in front and the 1 ms ticks\n",
           capture::CaptureSession::kKeptSamples);
    printf("%-12s %7s %7s %10s %10s %12s %12s %12s   %s\n", "mode", "cpu %", "max %", "stall ms", "p99 ms",
           "received/s", "rendered/s", "dropped/s", "RSS after each round (KB)");
    print_summary("capture on", on, round_ms);
    print_summary("off", off, round_ms);
    std::vector<double> cost;
    for (size_t round = 0; round < on.size(); ++round) cost.push_back(on[round].cpu_percent - off[round].cpu_percent);
    printf("cost of the capture (on - off): %.1f %% of a core (median of the rounds; %.1f at most)\n", median(cost),
           maximum(cost));
    fflush(stdout);

    stop_process(writer);
    std::system(("rm -rf " + dir).c_str());
    // The process ends here: tearing the window and the monitor down is not measured.
    _exit(0);
}
