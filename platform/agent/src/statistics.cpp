/*
 * Builds one statistics sample per entity and period. Each sample starts zeroed, then gets the
 * entity's key and the current time. Each counter pairs a running value with its difference from
 * the same field of the previous sample the caller passes in. Sample and byte traffic comes from
 * the caller and CPU and memory from ProcessUsage, while writer and reader counts come from
 * Cyclone status getters. With a zeroed previous sample, each change equals the running value.
 */
#include "statistics.h"

#include <cstring>

#include "qos_to_wire.h"

namespace monitoring_agent {

namespace {

// A running value of 120 against a previous 100 gives {120, 20}; the subtraction is unsigned.
VodazadaMonitoring_Count64 count64(uint64_t value, const VodazadaMonitoring_Count64 &previous) {
    return {value, value - previous.value};
}

VodazadaMonitoring_Count32 count32(uint32_t value, const VodazadaMonitoring_Count32 &previous) {
    // The running value is taken as int32_t before subtracting the previous one.
    return {int32_t(value), int32_t(value) - previous.value};
}

VodazadaMonitoring_DurationPair duration_pair(int64_t nanoseconds,
                                              const VodazadaMonitoring_Duration &previous) {
    // The previous wire duration is rebuilt into nanoseconds, so {3, 200000000} gives 3200000000,
    // and the change is the current time minus that.
    int64_t previous_ns = int64_t(previous.sec) * DDS_NSECS_IN_SEC + previous.nanosec;
    return {to_wire_duration(nanoseconds), to_wire_duration(nanoseconds - previous_ns)};
}

// dds_time gives nanoseconds since the epoch, split here into seconds and nanoseconds.
VodazadaMonitoring_Duration now() { return to_wire_duration(dds_time()); }

// Value-initialised, so every field is zero before the key's 16 bytes and the timestamp are set.
template <typename Statistics>
Statistics keyed(const Key &key) {
    Statistics statistics{};
    memcpy(statistics.key, key.data(), key.size());
    statistics.timestamp = now();
    return statistics;
}

}  // namespace

VodazadaMonitoring_DomainParticipantEntityStatistics participant_statistics(
    const Key &key, const ProcessUsage &usage, const Traffic &sent, const Traffic &received,
    const VodazadaMonitoring_DomainParticipantEntityStatistics &previous) {
    auto statistics = keyed<VodazadaMonitoring_DomainParticipantEntityStatistics>(key);
    // The CPU times are compared against the value half of the previous pair; memory is sent with
    // no change.
    statistics.user_cpu_time = duration_pair(usage.user_cpu_ns, previous.user_cpu_time.value);
    statistics.kernel_cpu_time = duration_pair(usage.kernel_cpu_ns, previous.kernel_cpu_time.value);
    statistics.total_memory_bytes = usage.total_memory_bytes;
    statistics.sent_sample_count = count64(sent.samples, previous.sent_sample_count);
    statistics.sent_sample_bytes = count64(sent.bytes, previous.sent_sample_bytes);
    statistics.recv_sample_count = count64(received.samples, previous.recv_sample_count);
    statistics.recv_sample_bytes = count64(received.bytes, previous.recv_sample_bytes);
    return statistics;
}

VodazadaMonitoring_DataWriterEntityStatistics writer_statistics(
    dds_entity_t writer, const Key &key, const Traffic &sent,
    const VodazadaMonitoring_DataWriterEntityStatistics &previous) {
    auto statistics = keyed<VodazadaMonitoring_DataWriterEntityStatistics>(key);
    statistics.sent_sample_count = count64(sent.samples, previous.sent_sample_count);
    statistics.sent_sample_bytes = count64(sent.bytes, previous.sent_sample_bytes);
    dds_liveliness_lost_status_t liveliness{};
    // Status getter results are not checked; each status struct is zero-initialised first.
    dds_get_liveliness_lost_status(writer, &liveliness);
    statistics.liveliness_lost_status =
        count32(liveliness.total_count, previous.liveliness_lost_status);
    dds_offered_deadline_missed_status_t deadline{};
    dds_get_offered_deadline_missed_status(writer, &deadline);
    statistics.offered_deadline_missed_status =
        count32(deadline.total_count, previous.offered_deadline_missed_status);
    dds_offered_incompatible_qos_status_t incompatible{};
    dds_get_offered_incompatible_qos_status(writer, &incompatible);
    // Holds the total, its change and the last incompatible policy id, which has no change field.
    statistics.offered_incompatible_qos_status = {
        int32_t(incompatible.total_count),
        int32_t(incompatible.total_count) - previous.offered_incompatible_qos_status.total_count,
        int32_t(incompatible.last_policy_id)};
    dds_publication_matched_status_t matched{};
    dds_get_publication_matched_status(writer, &matched);
    const auto &before = previous.publication_matched_status;
    // The current count's change can be negative: 3 matched now against 5 before gives -2.
    statistics.publication_matched_status = {
        int32_t(matched.total_count), int32_t(matched.total_count) - before.total_count,
        int32_t(matched.current_count), int32_t(matched.current_count) - before.current_count};
    return statistics;
}

VodazadaMonitoring_DataReaderEntityStatistics reader_statistics(
    dds_entity_t reader, const Key &key, const Traffic &received,
    const VodazadaMonitoring_DataReaderEntityStatistics &previous) {
    auto statistics = keyed<VodazadaMonitoring_DataReaderEntityStatistics>(key);
    statistics.recv_sample_count = count64(received.samples, previous.recv_sample_count);
    statistics.recv_sample_bytes = count64(received.bytes, previous.recv_sample_bytes);
    dds_sample_rejected_status_t rejected{};
    dds_get_sample_rejected_status(reader, &rejected);
    // The last rejection reason is carried as an int32_t with no change field.
    statistics.sample_rejected_status = {
        int32_t(rejected.total_count),
        int32_t(rejected.total_count) - previous.sample_rejected_status.total_count,
        int32_t(rejected.last_reason)};
    dds_liveliness_changed_status_t liveliness{};
    dds_get_liveliness_changed_status(reader, &liveliness);
    const auto &alive_before = previous.liveliness_changed_status;
    // The alive and not-alive counts each get their own change against the previous sample.
    statistics.liveliness_changed_status = {
        int32_t(liveliness.alive_count), int32_t(liveliness.alive_count) - alive_before.alive_count,
        int32_t(liveliness.not_alive_count),
        int32_t(liveliness.not_alive_count) - alive_before.not_alive_count};
    dds_requested_deadline_missed_status_t deadline{};
    dds_get_requested_deadline_missed_status(reader, &deadline);
    statistics.requested_deadline_missed_status =
        count32(deadline.total_count, previous.requested_deadline_missed_status);
    dds_requested_incompatible_qos_status_t incompatible{};
    dds_get_requested_incompatible_qos_status(reader, &incompatible);
    statistics.requested_incompatible_qos_status = {
        int32_t(incompatible.total_count),
        int32_t(incompatible.total_count) - previous.requested_incompatible_qos_status.total_count,
        incompatible.last_policy_id};
    dds_sample_lost_status_t lost{};
    dds_get_sample_lost_status(reader, &lost);
    statistics.sample_lost_status = count32(lost.total_count, previous.sample_lost_status);
    dds_subscription_matched_status_t matched{};
    dds_get_subscription_matched_status(reader, &matched);
    const auto &before = previous.subscription_matched_status;
    statistics.subscription_matched_status = {
        int32_t(matched.total_count), int32_t(matched.total_count) - before.total_count,
        int32_t(matched.current_count), int32_t(matched.current_count) - before.current_count};
    return statistics;
}

}  // namespace monitoring_agent
