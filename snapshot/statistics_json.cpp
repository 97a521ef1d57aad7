/*
 * Turns the three kinds of monitoring statistics samples (participant, writer and reader) into
 * ordered JSON objects, whose keys stay in the order they are inserted. Helpers in the anonymous
 * namespace shape the repeated pieces: times as sec and nanosec, counters as value and change, and
 * CPU-time pairs as a value time and a change time. Each public overload nests these under fixed
 * key names, and writes the flat status structs field by field.
 */
#include "statistics_json.h"

using json = nlohmann::ordered_json;

namespace {

// A point in time or a span of time: seconds then nanoseconds.
template <typename Time>
json time_json(const Time &time) {
    // Any type with sec and nanosec members fits, so one template serves both the timestamps and
    // the two times inside a DurationPair.
    return {{"sec", time.sec}, {"nanosec", time.nanosec}};
}

// Count64 and Count32 are different types, so each needs its own overload; both give the same
// {"value", "change"} object.
json count_json(const DDSMonitoring_Count64 &count) { return {{"value", count.value}, {"change", count.change}}; }

json count_json(const DDSMonitoring_Count32 &count) { return {{"value", count.value}, {"change", count.change}}; }

json duration_pair_json(const DDSMonitoring_DurationPair &pair) {
    return {{"value", time_json(pair.value)}, {"change", time_json(pair.change)}};
}

}  // namespace

json statistics_json(const DDSMonitoring_SimpleDomainParticipantEntityStatistics &statistics) {
    // total_memory_bytes is written as a plain number, the only participant field here without a
    // change beside it.
    return {{"timestamp", time_json(statistics.timestamp)},
            {"user_cpu_time", duration_pair_json(statistics.user_cpu_time)},
            {"kernel_cpu_time", duration_pair_json(statistics.kernel_cpu_time)},
            {"total_memory_bytes", statistics.total_memory_bytes},
            {"sent_sample_count", count_json(statistics.sent_sample_count)},
            {"sent_sample_bytes", count_json(statistics.sent_sample_bytes)},
            {"recv_sample_count", count_json(statistics.recv_sample_count)},
            {"recv_sample_bytes", count_json(statistics.recv_sample_bytes)}};
}

json statistics_json(const DDSMonitoring_SimpleDataWriterEntityStatistics &statistics) {
    // The offered incompatible-QoS status is not a counter pair: it holds a total, the total's
    // change and the last policy id, so its three fields are written out by hand.
    const DDSMonitoring_OfferedIncompatibleQos &incompatible = statistics.offered_incompatible_qos_status;
    return {{"timestamp", time_json(statistics.timestamp)},
            {"sent_sample_count", count_json(statistics.sent_sample_count)},
            {"sent_sample_bytes", count_json(statistics.sent_sample_bytes)},
            {"liveliness_lost", count_json(statistics.liveliness_lost_status)},
            {"offered_deadline_missed", count_json(statistics.offered_deadline_missed_status)},
            {"offered_incompatible_qos",
             {{"total_count", incompatible.total_count},
              {"total_count_change", incompatible.total_count_change},
              {"last_policy_id", incompatible.last_policy_id}}},
            {"publication_matched",
             {{"total_count", count_json(statistics.publication_matched_status.total_count)},
              {"current_count", count_json(statistics.publication_matched_status.current_count)}}}};
}

json statistics_json(const DDSMonitoring_SimpleDataReaderEntityStatistics &statistics) {
    // sample_rejected and requested_incompatible_qos are flat structs with a total, its change and
    // a last reason or policy id, so they are spelled out; the other statuses hold counter members
    // that go through count_json.
    const DDSMonitoring_SampleRejected &rejected = statistics.sample_rejected_status;
    const DDSMonitoring_RequestedIncompatibleQos &incompatible = statistics.requested_incompatible_qos_status;
    return {{"timestamp", time_json(statistics.timestamp)},
            {"recv_sample_count", count_json(statistics.recv_sample_count)},
            {"recv_sample_bytes", count_json(statistics.recv_sample_bytes)},
            {"sample_rejected",
             {{"total_count", rejected.total_count},
              {"total_count_change", rejected.total_count_change},
              {"last_reason", rejected.last_reason}}},
            {"liveliness_changed",
             {{"alive_count", count_json(statistics.liveliness_changed_status.alive_count)},
              {"not_alive_count", count_json(statistics.liveliness_changed_status.not_alive_count)}}},
            {"requested_deadline_missed", count_json(statistics.requested_deadline_missed_status)},
            {"requested_incompatible_qos",
             {{"total_count", incompatible.total_count},
              {"total_count_change", incompatible.total_count_change},
              {"last_policy_id", incompatible.last_policy_id}}},
            {"sample_lost", {{"total_count", count_json(statistics.sample_lost_status.total_count)}}},
            {"subscription_matched",
             {{"total_count", count_json(statistics.subscription_matched_status.total_count)},
              {"current_count", count_json(statistics.subscription_matched_status.current_count)}}}};
}
