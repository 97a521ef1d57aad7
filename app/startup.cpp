#include "startup.h"

#include <glib-unix.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <norvadds/dds.h>

#include "config_files.h"
#include "entity_tree.h"
#include "headless_capture.h"
#include "headless_service.h"
#include "headless_snapshot.h"
#include "launch_options.h"
#include "metrics_session.h"
#include "orrery_config.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "recording_session.h"
#include "replay_source.h"
#include "stop_signals.h"
#ifdef VODAZADA_BENCH_PROBE
#include "bench_probe.h"
#endif
#include "ui.h"
#include "ui_adaptor.h"
#include "web_display.h"
#include "window_recording.h"
#include "window_replay.h"

namespace {

// The configuration files chosen at start-up, named in the log once the logger exists.
std::string chosen_files_note;

// While it lives, SIGINT and SIGTERM close the window from the main loop, so that they end the
// monitor by the same path and teardown as closing it by hand; a signal that comes while the
// window is being built (or while broadwayd starts), or came before (see stop_signals.h), is
// handled once the loop runs. Once it is gone, the signals' default action is back: a second
// Ctrl-C during teardown still ends the process at once.
class CloseWindowOnStopSignals {
public:
    CloseWindowOnStopSignals()
        : sources_{g_unix_signal_add(SIGINT, close_window, nullptr),
                   g_unix_signal_add(SIGTERM, close_window, nullptr),
                   g_unix_signal_add(SIGUSR1, log_row_areas, nullptr)} {
        if (stop_signal_received().load()) g_idle_add(close_window_once, nullptr);
    }
    ~CloseWindowOnStopSignals() {
        for (guint source : sources_) g_source_remove(source);
    }
    CloseWindowOnStopSignals(const CloseWindowOnStopSignals &) = delete;
    CloseWindowOnStopSignals &operator=(const CloseWindowOnStopSignals &) = delete;

private:
    // Runs only in the main loop, hence once the window exists. The builder keeps a reference
    // to the window, so a second signal before the loop ends destroys it again harmlessly.
    static gboolean close_window(gpointer) {
        gtk_widget_destroy(GTK_WIDGET(gtk_builder_get_object(UI::get_instance()->builder, "window")));
        return G_SOURCE_CONTINUE;
    }
    static gboolean close_window_once(gpointer) {
        close_window(nullptr);
        return G_SOURCE_REMOVE;
    }
    // SIGUSR1 logs where each row of the entity tree is on the screen (for driving the window
    // from outside, as the browser test does).
    static gboolean log_row_areas(gpointer) {
        UI::get_instance()->entity_tree->log_row_areas();
        return G_SOURCE_CONTINUE;
    }
    guint sources_[3];
};

// The monitor first, so that the domain is discovered while GTK starts and the window is built
// (its changes wait in the window's queue until the main loop runs); the main loop runs until
// the window closes. The window goes before the monitor: events still queued for it are never
// run. A window in a browser page fills the page (Broadway has no window manager).
void run_window(const ReplaySource *replay, double replay_speed, bool fill_page) {
    orrery_monitor_listener listener;
    ui_adaptor_get_default_listener(&listener);
#ifdef VODAZADA_BENCH_PROBE
    bench_probe_wrap(&listener);
#endif
    orrery_monitor_init(&listener);
    if (orrery_monitor_get_instance() == nullptr) {
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_ERROR, "Main Cannot create monitor module");
        return;
    }
    UI *ui = UI::get_instance();
    if (ui == nullptr) {
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_ERROR, "Main Cannot create UI module");
        return;
    }
#ifdef VODAZADA_BENCH_PROBE
    bench_probe_attach(ui->builder);
#endif
    if (fill_page) gtk_window_maximize(GTK_WINDOW(gtk_builder_get_object(ui->builder, "window")));
    ui_adaptor_start_sweeping(ORRERY_CONFIG.load()->retention_seconds);
    {
        GtkWindow *window = GTK_WINDOW(gtk_builder_get_object(ui->builder, "window"));
        std::unique_ptr<WindowReplay> replaying;
        std::unique_ptr<WindowRecording> recording;
        if (replay != nullptr) replaying = std::make_unique<WindowReplay>(*replay, replay_speed, window);
        if (const Recorder *recorder = recording_in_progress())
            recording = std::make_unique<WindowRecording>(*recorder, window);
        ui->start();
    }
    delete ui;
}

// The window, on the desktop or served to a browser page (broadwayd stops after the window
// closes). The stop signals are handled from before broadwayd starts and the monitor's
// participant exists until the main loop ends.
int run_window_session(const LaunchOptions &options, const ReplaySource *replay) {
    WebDisplay web_display;
    int status = EXIT_SUCCESS;
    {
        CloseWindowOnStopSignals stop_signals;
        std::string error, url;
        if (options.web_port != 0 &&
            (url = web_display.start(options.web_address, options.web_port, &error)).empty()) {
            fprintf(stderr, "vodazada_monitor: %s\n", error.c_str());
            status = EXIT_CANNOT_RUN;
        } else {
            if (!url.empty()) {
                printf("The window is served at %s: open it in a web browser.\n", url.c_str());
                fflush(stdout);
            }
            if (orrery_start_shell(options)) run_window(replay, options.replay_speed, options.web_port != 0);
        }
    }
    orrery_teardown();
    return status;
}

}  // namespace

bool orrery_choose_config_files(const LaunchOptions &options, std::string *error) {
    ChosenConfigFile monitor, dds;
    if (!choose_config_file(MONITOR_CONFIG_FILE, options.config_path, &monitor, error) ||
        !choose_config_file(DDS_CONFIG_FILE, options.dds_config_path, &dds, error))
        return false;
    if (!options.config_path.empty()) setenv(MONITOR_CONFIG_FILE.variable, monitor.path.c_str(), 1);
    setenv("VODAZADA_CONFIG", dds.path.c_str(), 1);
    chosen_files_note = "Main Configuration " + monitor.path + " (from " + monitor.chosen_by + "), DDS configuration " +
                        dds.path + " (from " + dds.chosen_by + ")";
    return true;
}

bool orrery_start_shell(const LaunchOptions &options) {
    if (!orrery_config_init()) {
        ORRERY_LOG_WRITE(LOG_CORE_GLOBAL_INSTANCE, ORRERY_LOG_ERROR,
                         "Main Cannot initialize monitor configuration");
        return false;
    }
    if (!orrery_logger_init()) {
        ORRERY_LOG_WRITE(LOG_CORE_GLOBAL_INSTANCE, ORRERY_LOG_ERROR,
                         "Main Cannot initialize monitor logger");
        orrery_logger_shutdown();
        return false;
    }
    orrery_config *config = ORRERY_CONFIG.load();
    if (options.domain_id >= 0) config->domain_id = options.domain_id;
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_INFO, "%s, domain %d%s", chosen_files_note.c_str(),
                     config->domain_id, options.domain_id >= 0 ? " (from --domain)" : "");
    return true;
}

void orrery_teardown() {
    metrics_stop();
    orrery_monitor_shutdown();
    recording_stop();
    orrery_config_shutdown();
    orrery_logger_shutdown();
    dds_DomainParticipantFactory_shutdown();
}

int orrery_main(int argc, char **argv) {
    stop_signals_catch();
    LaunchOptions options;
    std::string error;
    gdk_without_gl();  // before GTK's options are parsed
    if (!parse_launch_options(argc, argv, &options, &error)) {
        fprintf(stderr, "vodazada_monitor: %s\n", error.c_str());
        return EXIT_CANNOT_RUN;
    }
    if (options.show_version) {
        printf("vodazada_monitor %s\n", VODAZADA_VERSION);
        return EXIT_SUCCESS;
    }
    std::unique_ptr<ReplaySource> replay;
    if (!orrery_choose_config_files(options, &error) ||
        (!options.replay_path.empty() && (replay = ReplaySource::open(options, &error)) == nullptr) ||
        (!options.record_path.empty() && !recording_start(options.record_path, &error))) {
        fprintf(stderr, "vodazada_monitor: %s\n", error.c_str());
        return EXIT_CANNOT_RUN;
    }
    if (!metrics_start(options, replay.get(), &error)) {
        fprintf(stderr, "vodazada_monitor: %s\n", error.c_str());
        recording_discard_if_empty();
        return EXIT_CANNOT_RUN;
    }
    int status = !options.capture_topic.empty()  ? run_headless_capture(options)
                 : options.no_window             ? run_headless_service(options)
                 : options.snapshot_path.empty() ? run_window_session(options, replay.get())
                                                 : run_headless_snapshot(options, replay.get());
    if (status == EXIT_CANNOT_RUN) recording_discard_if_empty();
    return status;
}
