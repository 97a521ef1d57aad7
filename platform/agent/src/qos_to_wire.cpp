/*
 * Copies the QoS policies Cyclone reports into the monitoring wire QoS structs. read_common fills
 * the policies that writer and reader QoS share, through a template over the wire type, and
 * read_writer_qos and read_reader_qos add their own policies. Each duration passes through
 * to_wire_duration, which turns DDS_INFINITY into a max-seconds, max-nanoseconds pair. The
 * user-data and representation sequences are allocated with dds_alloc and marked for release.
 */
#include "qos_to_wire.h"

#include <cstring>

namespace monitoring_agent {

namespace {

// Together with the next constant, this is the wire form of DDS_INFINITY.
constexpr int32_t infinite_seconds = 0x7fffffff;
constexpr uint32_t infinite_nanoseconds = 0xffffffffu;
// Longer user data is cut to this many bytes.
constexpr uint32_t user_data_max = 256;
constexpr int16_t xcdr_representation = 0;

// The library numbers reliability from 1 (best effort); Cyclone from 0.
constexpr int32_t reliability_kind(dds_reliability_kind_t kind) { return int32_t(kind) + 1; }

// Returns without touching out when the QoS has no user data. A 300-byte value keeps its first 256
// bytes. At least one byte is allocated, so the buffer is not null for an empty value. Cyclone's
// copy of the value is freed afterwards.
void read_user_data(const dds_qos_t *qos, VodazadaMonitoring_UserDataQosPolicy &out) {
    void *value = nullptr;
    size_t size = 0;
    if (!dds_qget_userdata(qos, &value, &size) || value == nullptr) return;
    uint32_t kept = size < user_data_max ? uint32_t(size) : user_data_max;
    out.value._buffer = static_cast<uint8_t *>(dds_alloc(kept > 0 ? kept : 1));
    memcpy(out.value._buffer, value, kept);
    out.value._length = out.value._maximum = kept;
    out.value._release = true;
    dds_free(value);
}

// XCDR when the QoS names none: what Cyclone uses then.
void read_representation(const dds_qos_t *qos, VodazadaMonitoring_DataRepresentationIdSeq &out) {
    uint32_t count = 0;
    dds_data_representation_id_t *values = nullptr;
    // A getter that fails, or reports zero entries, yields a one-entry sequence holding XCDR.
    bool present = dds_qget_data_representation(qos, &count, &values) && count > 0;
    uint32_t length = present ? count : 1;
    out._buffer = static_cast<int16_t *>(dds_alloc(length * sizeof(int16_t)));
    for (uint32_t i = 0; i < length; ++i) out._buffer[i] = present ? values[i] : xcdr_representation;
    out._length = out._maximum = length;
    out._release = true;
    dds_free(values);
}

// Durability, liveliness, destination order, history and ownership kinds are assigned with their
// Cyclone numbers; only reliability is shifted, so Cyclone's best effort 0 becomes 1.
template <typename WireQos>
void read_common(const dds_qos_t *qos, WireQos &out) {
    dds_durability_kind_t durability;
    if (dds_qget_durability(qos, &durability)) out.durability.kind = durability;
    dds_duration_t period;
    if (dds_qget_deadline(qos, &period)) out.deadline.period = to_wire_duration(period);
    dds_duration_t budget;
    if (dds_qget_latency_budget(qos, &budget)) out.latency_budget.duration = to_wire_duration(budget);
    dds_liveliness_kind_t liveliness;
    dds_duration_t lease;
    if (dds_qget_liveliness(qos, &liveliness, &lease)) {
        out.liveliness.kind = liveliness;
        out.liveliness.lease_duration = to_wire_duration(lease);
    }
    dds_reliability_kind_t reliability;
    dds_duration_t blocking;
    if (dds_qget_reliability(qos, &reliability, &blocking)) {
        out.reliability.kind = reliability_kind(reliability);
        out.reliability.max_blocking_time = to_wire_duration(blocking);
    }
    dds_destination_order_kind_t order;
    if (dds_qget_destination_order(qos, &order)) out.destination_order.kind = order;
    dds_history_kind_t history;
    int32_t depth;
    if (dds_qget_history(qos, &history, &depth)) {
        out.history.kind = history;
        out.history.depth = depth;
    }
    auto &limits = out.resource_limits;
    // The return value is not checked; the three limits are written straight into the wire struct
    // through pointers.
    dds_qget_resource_limits(qos, &limits.max_samples, &limits.max_instances,
                             &limits.max_samples_per_instance);
    read_user_data(qos, out.user_data);
    dds_ownership_kind_t ownership;
    if (dds_qget_ownership(qos, &ownership)) out.ownership.kind = ownership;
    read_representation(qos, out.representation);
}

}  // namespace

VodazadaMonitoring_Duration to_wire_duration(dds_duration_t nanoseconds) {
    // Any other value is split into whole seconds and remainder: 2500000000 ns becomes {2,
    // 500000000}.
    if (nanoseconds == DDS_INFINITY) return {infinite_seconds, infinite_nanoseconds};
    return {int32_t(nanoseconds / DDS_NSECS_IN_SEC), uint32_t(nanoseconds % DDS_NSECS_IN_SEC)};
}

void read_participant_qos(const dds_qos_t *qos, VodazadaMonitoring_DomainParticipantQos &out) {
    read_user_data(qos, out.user_data);
    // Cyclone offers no getter for this policy; its entities are always enabled on creation.
    out.entity_factory.autoenable_created_entities = true;
}

void read_writer_qos(const dds_qos_t *qos, VodazadaMonitoring_DataWriterQos &out) {
    read_common(qos, out);
    auto &service = out.durability_service;
    dds_duration_t cleanup;
    dds_history_kind_t history;
    // History depth and the three limits are written straight into the wire struct; the cleanup
    // delay and history kind are set only when the getter succeeds.
    if (dds_qget_durability_service(qos, &cleanup, &history, &service.history_depth,
                                    &service.max_samples, &service.max_instances,
                                    &service.max_samples_per_instance)) {
        service.service_cleanup_delay = to_wire_duration(cleanup);
        service.history_kind = history;
    }
    // The transport priority and ownership strength getters write into their fields directly, and
    // their results are not checked.
    dds_qget_transport_priority(qos, &out.transport_priority.value);
    dds_duration_t lifespan;
    if (dds_qget_lifespan(qos, &lifespan)) out.lifespan.duration = to_wire_duration(lifespan);
    dds_qget_ownership_strength(qos, &out.ownership_strength.value);
    bool autodispose;
    if (dds_qget_writer_data_lifecycle(qos, &autodispose))
        out.writer_data_lifecycle.autodispose_unregistered_instances = autodispose;
}

void read_reader_qos(const dds_qos_t *qos, VodazadaMonitoring_DataReaderQos &out) {
    read_common(qos, out);
    dds_duration_t separation;
    if (dds_qget_time_based_filter(qos, &separation))
        out.time_based_filter.minimum_separation = to_wire_duration(separation);
    dds_duration_t nowriter, disposed;
    if (dds_qget_reader_data_lifecycle(qos, &nowriter, &disposed)) {
        out.reader_data_lifecycle.autopurge_nowriter_samples_delay = to_wire_duration(nowriter);
        out.reader_data_lifecycle.autopurge_disposed_samples_delay = to_wire_duration(disposed);
    }
    dds_type_consistency_kind_t kind;
    auto &consistency = out.type_consistency;
    // The five flags are written straight into the wire struct; the kind is set only when the
    // getter succeeds.
    if (dds_qget_type_consistency(qos, &kind, &consistency.ignore_sequence_bounds,
                                  &consistency.ignore_string_bounds, &consistency.ignore_member_names,
                                  &consistency.prevent_type_widening,
                                  &consistency.force_type_validation))
        consistency.kind = kind;
}

}  // namespace monitoring_agent
