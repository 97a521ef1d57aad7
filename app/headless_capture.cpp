/*
 * Runs the capture mode. Once the shell has started, it polls the monitor's writer registry until
 * a live writer of the requested topic has announced its type. It then opens a capture session
 * aimed at that writer, across the partitions of all the topic's writers, and prints each sample
 * as one JSON line on the descriptor set aside for standard output. The session's callback rings a
 * Doorbell from another thread, and the main thread waits on it for at most the poll interval
 * before taking the news, so it still notices a stop signal. One deadline, taken from the timeout,
 * bounds both the writer wait and the type lookup.
 */
#include "headless_capture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "captured_text.h"
#include "headless_output.h"
#include "orrery_monitor.h"
#include "snapshot_output.h"
#include "startup.h"
#include "stop_signals.h"

namespace {

using Clock = std::chrono::steady_clock;
// The writer poll and the doorbell wait both use this period, so a stop signal is acted on within
// about 50 ms.
const std::chrono::milliseconds POLL_INTERVAL{50};

// The topic's writers as discovery knows them: one that announced its type, and the partitions
// of them all, so that the capture reader meets every writer.
struct TopicWriters {
    // Set by any live writer of the topic, typed or not; it picks which of the two failure reasons
    // is given.
    bool any = false;
    bool typed = false;
    // The key of the first writer met in the walk that announced its type; the capture is aimed at
    // it.
    DDS_EntityKey_t typed_key{};
    // Collected from every live writer of the topic, so the capture reader's partitions cover them
    // all.
    std::set<std::string> partitions;
};

TopicWriters topic_writers(orrery_monitor &monitor, const std::string &topic) {
    TopicWriters found;
    // Held while walking, since listener threads change the registry; the result is a copy, so the
    // caller needs no lock.
    std::lock_guard<std::mutex> lock(monitor.lock);
    monitor.writers.walk([&](DataWriterInfo *writer) {
        if (!writer->is_alive() || topic != writer->topic_name) return;
        found.any = true;
        const MatchFacts &facts = writer->discovered.match;
        // A writer with no partition list is in the default partition, whose name is the empty
        // string, so that name joins the set.
        if (facts.partitions.empty()) found.partitions.insert("");
        found.partitions.insert(facts.partitions.begin(), facts.partitions.end());
        if (!found.typed && facts.type_information == dds_TYPE_INFORMATION_ANNOUNCED) {
            found.typed = true;
            found.typed_key = *writer->get_entity_key();
        }
    });
    return found;
}

// Waits for a writer of the topic that announced its type; the reason for exit status 2 when
// none came before the deadline or a stop signal.
bool wait_for_typed_writer(orrery_monitor &monitor, const LaunchOptions &options, Clock::time_point deadline,
                           TopicWriters *found, std::string *reason) {
    for (;;) {
        *found = topic_writers(monitor, options.capture_topic);
        if (found->typed) return true;
        // Checked after the walk, so a writer found at the very deadline still counts.
        if (stop_signal_received().load() || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    // %g writes the timeout as given without trailing zeros, e.g. 30 or 2.5.
    char seconds[32];
    snprintf(seconds, sizeof seconds, "%g", options.timeout_sec);
    *reason = found->any ? "the writers of '" + options.capture_topic + "' sent no type information within " +
                               seconds + " s (their DDS implementation did not send any)"
                         : "nobody writes '" + options.capture_topic + "': no writer within " + seconds + " s";
    return false;
}

// What is left of the timeout for the type lookup, and at least a second: a writer found at the
// last moment still has its type looked up.
dds_Duration_t lookup_time_left(Clock::time_point deadline) {
    // Example: 200 ms before the deadline still gives one second; 12.5 s left gives 12 s and
    // 500000000 ns.
    auto left = std::max(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now()),
                         std::chrono::nanoseconds(std::chrono::seconds(1)));
    // The nanosecond part is the remainder of a division by 1e9, so it is always below one second.
    return {int32_t(left.count() / 1000000000), uint32_t(left.count() % 1000000000)};
}

// Wakes the main thread when the capture has news.
class Doorbell {
public:
    // The function holds this, so the Doorbell must outlive whatever calls it; the flag is set
    // under the mutex so a ring between two waits is kept.
    std::function<void()> ringer() {
        return [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            rung_ = true;
            bell_.notify_one();
        };
    }
    void wait(std::chrono::milliseconds at_most) {
        std::unique_lock<std::mutex> lock(mutex_);
        // Returns at once if rung since the last wait. A ring that comes while news is being taken
        // sets the flag again, so the next wait does not sleep.
        bell_.wait_for(lock, at_most, [this] { return rung_; });
        rung_ = false;
    }

private:
    std::mutex mutex_;
    std::condition_variable bell_;
    bool rung_ = false;
};

// Prints the samples until the count, a stop signal, or a final state of the capture.
int print_samples(const LaunchOptions &options, capture::CaptureSession &session, Doorbell &doorbell,
                  int destination) {
    uint64_t printed = 0;
    capture::TypePtr type;
    while (!stop_signal_received().load()) {
        doorbell.wait(POLL_INTERVAL);
        capture::CaptureNews news = session.take();
        // A state other than starting or reading is final: the capture cannot go on, and the
        // reason is reported with EXIT_CANNOT_RUN.
        if (news.state_changed && news.state != dds_CAPTURE_STARTING && news.state != dds_CAPTURE_READING)
            return cannot_run("cannot capture '" + options.capture_topic +
                              "': " + capture::state_explanation(news.state, news.reason, true));
        // Reaching the reading state with no type means the type could not be had; the session's
        // type error is reported.
        if (news.state_changed && news.state == dds_CAPTURE_READING && news.type == nullptr)
            return cannot_run("cannot read the type of '" + options.capture_topic + "': " + news.type_error);
        // The type is kept across rounds, since later news may carry samples but no type.
        if (news.type != nullptr) type = news.type;
        for (const capture::CapturedSample &sample : news.samples) {
            nlohmann::ordered_json line = {{"topic", options.capture_topic}};
            line.update(capture::sample_json(sample, type.get()));
            std::string error;
            // With the replace handler, invalid UTF-8 in strings is replaced rather than throwing
            // during dump.
            if (!snapshot_write(destination, "standard output",
                                line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", &error))
                return cannot_run(error);
            // A count of 0 means no limit; with 3, the function returns 0 right after the third
            // sample is written.
            if (options.capture_count != 0 && ++printed == options.capture_count) return 0;
        }
    }
    return 0;
}

int capture_topic(const LaunchOptions &options, int destination) {
    orrery_monitor_init(nullptr);
    orrery_monitor *monitor = orrery_monitor_get_instance();
    dds_DomainParticipant *participant = capture::monitor_participant();
    if (monitor == nullptr || participant == nullptr) return cannot_run("Cannot create monitor module");
    // Example: a timeout of 2.5 s gives 2500 ms; fractions of a millisecond are dropped.
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(static_cast<long long>(options.timeout_sec * 1000));
    TopicWriters writers;
    std::string reason;
    if (!wait_for_typed_writer(*monitor, options, deadline, &writers, &reason))
        return stop_signal_received().load() ? 0 : cannot_run(reason);
    capture::CaptureTarget target = capture::capture_target(writers.typed_key, true, dds_CAPTURE_DECODED);
    target.own_partitions = false;
    target.partitions.assign(writers.partitions.begin(), writers.partitions.end());
    target.type_lookup_timeout = lookup_time_left(deadline);
    Doorbell doorbell;
    // Declared after the doorbell, so it is destroyed first and its callback cannot reach a
    // destroyed doorbell.
    capture::CaptureSession session(participant, target, doorbell.ringer());
    return print_samples(options, session, doorbell, destination);
}

}  // namespace

int run_headless_capture(const LaunchOptions &options) {
    std::string error;
    // Opened before the domain is joined; from here on, standard output points at standard error.
    int destination = open_destination("-", &error);
    if (destination < 0) return cannot_run(error);
    int status = orrery_start_shell(options) ? capture_topic(options, destination) : EXIT_CANNOT_RUN;
    // Signal handling is restored and the monitor torn down whether or not the shell started.
    stop_signals_default();
    orrery_teardown();
    close(destination);
    return status;
}
