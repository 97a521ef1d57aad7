#include "headless_service.h"

#include <chrono>
#include <thread>

#include "headless_output.h"
#include "orrery_config.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "record_sweep.h"
#include "startup.h"
#include "stop_signals.h"

namespace {

// A signal handler can only set a flag, so the main thread looks at it this often: a stop is
// acted on within this time, and an idle service wakes ten times a second.
const std::chrono::milliseconds STOP_POLL_INTERVAL{100};

// Sleeps on the main thread until a stop signal, sweeping every RECORD_SWEEP_INTERVAL when a
// retention is set (as the window's timer does).
void serve_until_stopped(orrery_monitor *monitor, int32_t retention_seconds) {
    using Clock = std::chrono::steady_clock;
    Clock::time_point next_sweep = Clock::now() + RECORD_SWEEP_INTERVAL;
    while (!stop_signal_received().load()) {
        std::this_thread::sleep_for(STOP_POLL_INTERVAL);
        if (retention_seconds <= 0 || Clock::now() < next_sweep) continue;
        sweep_records(monitor, EntityInfo::Clock::now(), std::chrono::seconds(retention_seconds));
        next_sweep += RECORD_SWEEP_INTERVAL;
    }
}

int serve(int32_t retention_seconds) {
    orrery_monitor_listener listener{};
    orrery_monitor_init(&listener);
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return cannot_run("Cannot create monitor module");
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_INFO, "Main Running without a window until SIGINT or SIGTERM");
    serve_until_stopped(monitor, retention_seconds);
    ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_INFO, "Main Stopped by a signal: leaving the domain");
    return 0;
}

}  // namespace

int run_headless_service(const LaunchOptions &options) {
    int status = orrery_start_shell(options) ? serve(ORRERY_CONFIG.load()->retention_seconds) : EXIT_CANNOT_RUN;
    stop_signals_default();
    orrery_teardown();
    return status;
}
