/*
 * Tracks how fast discovery is still changing by counting records. Each of the three listener
 * callbacks recounts the monitor's participants, writers and readers, and stamps the time whenever
 * the total differs from the last count. discovery_settle_wait polls that stamp until it is old
 * enough. Without the listener installed, the stamp stays zero and the wait ends once quiet has
 * passed since the call.
 */
#include "discovery_settle.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

const std::chrono::milliseconds POLL_INTERVAL{50};

std::atomic<size_t> record_count{0};
std::atomic<Clock::rep> last_new_entity{0};  // Clock ticks

// Called under the monitor's lock, so the registries hold still while they are counted.
void count_records() {
    orrery_monitor *monitor = orrery_monitor_get_instance();
    if (monitor == nullptr) return;
    size_t count = monitor->participants.size() + monitor->writers.size() + monitor->readers.size();
    // exchange stores the new count and returns the old one in one step. A drop also differs, so a
    // removed entity restarts the quiet span just as a new one does.
    if (record_count.exchange(count) != count) last_new_entity.store(Clock::now().time_since_epoch().count());
}

void on_participant_info_changed(DomainParticipantInfo *) { count_records(); }
void on_datawriter_info_changed(DataWriterInfo *) { count_records(); }
void on_datareader_info_changed(DataReaderInfo *) { count_records(); }

}  // namespace

void discovery_settle_listener(orrery_monitor_listener *listener) {
    listener->on_participant_info_changed = on_participant_info_changed;
    listener->on_datawriter_info_changed = on_datawriter_info_changed;
    listener->on_datareader_info_changed = on_datareader_info_changed;
}

bool discovery_settle_wait(std::chrono::milliseconds quiet, std::chrono::milliseconds limit,
                           const std::atomic<bool> *stop) {
    const Clock::time_point start = Clock::now();
    while (stop == nullptr || !stop->load()) {
        Clock::time_point now = Clock::now();
        Clock::time_point last_change = std::max(start, Clock::time_point(Clock::duration(last_new_entity.load())));
        if (now - last_change >= quiet) return true;
        if (now - start >= limit) return false;
        // stop and the stamp are only looked at once per 50 ms poll, so both are noticed up to one
        // interval late.
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return false;
}
