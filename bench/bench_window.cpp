/*
 * Starts the monitor and its GTK window in this process and drives the main loop for benchmarks.
 * run_for spins the loop until a timeout sets a flag, and StallTicks records the gaps between 1 ms
 * timer callbacks to show how long the loop was held. start_configured_window needs the
 * configuration already written; start_inprocess_window writes it first.
 */
#include "bench_window.h"

#include "bench_setup.h"
#include "orrery_config.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "ui_adaptor.h"

UI *start_inprocess_window(const char *folder) {
    configure_inprocess_monitor(folder);
    return start_configured_window();
}

UI *start_configured_window() {
    if (!orrery_config_init() || !orrery_logger_init()) return nullptr;
    UI *ui = UI::get_instance();
    if (ui == nullptr) return nullptr;
    orrery_monitor_listener listener;
    ui_adaptor_get_default_listener(&listener);
    orrery_monitor_init(&listener);
    return orrery_monitor_get_instance() != nullptr ? ui : nullptr;
}

// Each iteration blocks until a source is ready, so only a source that sets done, such as
// set_flag's timeout, ends the loop.
void iterate_until(const std::atomic<bool> &done) {
    while (!done.load()) g_main_context_iteration(nullptr, TRUE);
}

gboolean set_flag(gpointer flag) {
    static_cast<std::atomic<bool> *>(flag)->store(true);
    return G_SOURCE_REMOVE;
}

// A timeout ends the wait even when nothing else would wake the loop.
void run_for(gint64 end_us) {
    std::atomic<bool> done{false};
    const gint64 left_us = end_us - g_get_monotonic_time();
    // Division truncates, so 2500 µs left gives a 2 ms timeout; time already past gives 0, which
    // fires on the next iteration.
    g_timeout_add(left_us > 0 ? static_cast<guint>(left_us / 1000) : 0, set_flag, &done);
    iterate_until(done);
}

StallTicks::StallTicks() : last_us_(g_get_monotonic_time()), timer_(g_timeout_add(1, on_tick, this)) {}

StallTicks::~StallTicks() { stop(); }

std::vector<double> StallTicks::stop() {
    if (timer_ != 0) g_source_remove(timer_);
    // Zeroing timer_ keeps the destructor's call to stop from removing the source a second time.
    timer_ = 0;
    return std::move(gaps_ms_);
}

gboolean StallTicks::on_tick(gpointer self) {
    auto *ticks = static_cast<StallTicks *>(self);
    const gint64 now = g_get_monotonic_time();
    // A tick 1000 µs after the previous one records 1.0 ms; anything that held the loop shows as a
    // larger gap.
    ticks->gaps_ms_.push_back((now - ticks->last_us_) / 1000.0);
    ticks->last_us_ = now;
    return G_SOURCE_CONTINUE;
}
