/*
 * Runs the snapshot mode. It opens the destination and starts the shell, then either waits for
 * discovery to settle on the live domain or replays a recording through a pace that a stop signal
 * can halt. It writes the JSON snapshot while holding the monitor's lock. The exit status combines
 * the monitor's findings with the severities the stream counted, and a failed close turns a clean
 * run into a failure. StopPaceOnSignal links the signal flag to the pace through a watcher thread
 * that lives only for the replay.
 */
#include "headless_snapshot.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "discovery_settle.h"
#include "headless_output.h"
#include "orrery_config.h"
#include "orrery_log.h"
#include "orrery_logger.h"
#include "orrery_monitor.h"
#include "recording_note.h"
#include "snapshot_document.h"
#include "snapshot_output.h"
#include "startup.h"
#include "stop_signals.h"

namespace {

std::chrono::milliseconds milliseconds_of(double seconds) {
    // Example: 2.5 s gives 2500 ms; fractions of a millisecond are truncated.
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

std::string destination_name(const std::string &path) { return path == "-" ? "standard output" : path; }

// Stops a replay's pace when a stop signal comes. A signal handler may not take the pace's lock,
// so a thread watches the flag that the handler sets.
class StopPaceOnSignal {
public:
    explicit StopPaceOnSignal(ReplayPace *pace) : watcher_([this, pace] { watch(pace); }) {}
    // The flag is set under the mutex before notifying, so the watcher cannot miss the wake
    // between its check and its wait; join then waits for it to return.
    ~StopPaceOnSignal() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        watcher_.join();
    }
    StopPaceOnSignal(const StopPaceOnSignal &) = delete;
    StopPaceOnSignal &operator=(const StopPaceOnSignal &) = delete;

private:
    // Polls every 20 ms besides waiting for the destructor, because the signal handler only sets a
    // flag and wakes nothing.
    void watch(ReplayPace *pace) {
        const std::chrono::milliseconds POLL_INTERVAL{20};
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            if (stop_signal_received().load()) {
                // Stops the pace once and returns; the destructor still joins the thread.
                pace->stop();
                return;
            }
            wake_.wait_for(lock, POLL_INTERVAL);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::thread watcher_;  // last: it starts once the rest is made
};

void wait_for_discovery(const LaunchOptions &options) {
    // True when discovery settled. A stop signal or the timeout falls through to a warning, and
    // the snapshot is still written with what is known.
    if (discovery_settle_wait(milliseconds_of(options.settle_sec), milliseconds_of(options.timeout_sec),
                              &stop_signal_received()))
        return;
    if (stop_signal_received().load())
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN,
                         "Main Stopped by a signal before discovery settled: the snapshot has what is known");
    else
        ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN,
                         "Main Discovery did not settle within %g s: the snapshot has what is known",
                         options.timeout_sec);
}

// The picture is of the live domain once discovery settles, or of the recording replayed up to
// the moment asked (with the recorded domain and time). It is written out under the monitor's
// lock, as it is read: the listener threads wait meanwhile, so that it is consistent.
int snapshot_domain(const LaunchOptions &options, const ReplaySource *replay, int destination) {
    orrery_monitor_listener listener{};
    discovery_settle_listener(&listener);
    orrery_monitor_init(&listener);
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return cannot_run("Cannot create monitor module");
    std::string error;
    int32_t domain_id = ORRERY_CONFIG.load()->domain_id;
    ReplayedMoment shown;
    if (replay == nullptr) {
        wait_for_discovery(options);
        // A live snapshot is stamped with the wall-clock time it is taken.
        shown.time = std::chrono::system_clock::now();
    } else {
        ReplayPace pace(options.replay_speed);
        {
            StopPaceOnSignal stop_signals(&pace);
            if (!replay->play(&pace, &shown, &error)) return cannot_run(error);
        }
        if (stop_signal_received().load())
            ORRERY_LOG_WRITE(ORRERY_LOG.load(), ORRERY_LOG_WARN,
                             "Main Stopped by a signal during the replay: the snapshot has what was replayed");
        // A replayed snapshot names the recording's domain, not the configured one.
        domain_id = replay->file().domain_id();
    }
    std::optional<SnapshotRecording> recording = recording_note(replay, shown.gap);
    // Held until the function returns, so the snapshot is streamed from a registry no listener
    // changes meanwhile.
    std::lock_guard<std::mutex> lock(monitor->lock);
    SnapshotSeverities found;
    if (!snapshot_stream(*monitor, domain_id, shown.time,
                         snapshot_sink(destination, destination_name(options.snapshot_path), &error),
                         recording ? &*recording : nullptr, &found))
        return cannot_run(error);
    // Example: warnings alone fail only with --fail-on=warning; any error or monitor finding
    // always fails.
    bool failing = snapshot_has_findings(*monitor) || found.errors || (options.fail_on_warning && found.warnings);
    return failing ? EXIT_FINDINGS : 0;
}

}  // namespace

int run_headless_snapshot(const LaunchOptions &options, const ReplaySource *replay) {
    std::string error;
    int destination = open_destination(options.snapshot_path, &error);
    if (destination < 0) return cannot_run(error);
    int status = orrery_start_shell(options) ? snapshot_domain(options, replay, destination) : EXIT_CANNOT_RUN;
    stop_signals_default();
    orrery_teardown();
    // A close failure replaces 0 or EXIT_FINDINGS, but not an earlier failure to run, whose reason
    // was already given.
    if (!snapshot_close(destination, destination_name(options.snapshot_path), &error) && status != EXIT_CANNOT_RUN)
        status = cannot_run(error);
    return status;
}
