/*
 * Converts monitoring samples from their wire types into the library's description and statistics
 * layouts. Participant descriptions and all statistics are plain values, zeroed and then filled in
 * place. Writer and reader descriptions go into an OwnedDescription. Its strings hold the names
 * and metastring that the layout's char pointers point into, and its destructor deletes the
 * representation sequence allocated here. User data, metastrings and representation lists are
 * clipped to fixed limits before they are copied.
 */
#include "monitoring_conversion.h"

#include <algorithm>
#include <cstring>

#include "library_log.h"
#include "long_names.h"

namespace norvadds {

namespace {

// The metastring limit in characters, not counting the terminator; a longer metastring is cut and
// a warning is logged.
constexpr std::size_t max_metastring_length = 64 * 1024;
// At most this many representation ids are copied; any beyond are dropped without a log.
constexpr uint32_t max_representations = 16;

// Durations keep sec and nanosec unchanged; each count keeps its value and its change.
dds_Duration_t to_layout(const VodazadaMonitoring_Duration &in) { return {in.sec, in.nanosec}; }

DDSMonitoring_Count64 to_layout(const VodazadaMonitoring_Count64 &in) {
    return {in.value, in.change};
}

DDSMonitoring_Count32 to_layout(const VodazadaMonitoring_Count32 &in) {
    return {in.value, in.change};
}

DDSMonitoring_DurationPair to_layout(const VodazadaMonitoring_DurationPair &in) {
    return {to_layout(in.value), to_layout(in.change)};
}

// The text cut to limit characters (at its first NUL if earlier); what describes names it in
// the warning when the text was too long.
std::string bounded_text(const char *text, std::size_t limit, const char *what) {
    // A null text gives an empty string and no warning.
    if (text == nullptr) return {};
    // strnlen reads at most limit + 1 bytes, so an overlong or unterminated text is never scanned
    // past that point, and a result of limit + 1 means too long. Example: limit 4 and text
    // "abcdefg" give 5, which is logged and cut to "abcd".
    std::size_t length = strnlen(text, limit + 1);
    if (length > limit) {
        NORVADDS_LOG(LOG_CORE_WARN, "norvadds: monitoring %s longer than %zu characters, cut",
                     what, limit);
        length = limit;
    }
    return std::string(text, length);
}

void copy_user_data(const VodazadaMonitoring_UserDataQosPolicy &in, dds_UserDataQosPolicy &out) {
    // At most dds_USER_DATA_MAX bytes are copied; longer user data is cut.
    uint32_t size = std::min<uint32_t>(in.value._length, dds_USER_DATA_MAX);
    if (size > 0 && in.value._buffer != nullptr) memcpy(out.value, in.value._buffer, size);
    out.size = size;
}

dds_DataRepresentationIdSeq *copy_representation(const VodazadaMonitoring_DataRepresentationIdSeq &in) {
    uint32_t length = std::min(in._length, max_representations);
    // The caller owns the new sequence, which OwnedDescription's destructor deletes; if it cannot
    // be made, the QoS gets a NULL representation.
    dds_DataRepresentationIdSeq *seq = dds_DataRepresentationIdSeq_create(length);
    if (seq == nullptr) return nullptr;
    // A null input buffer appends nothing and gives an empty sequence.
    for (uint32_t i = 0; i < length && in._buffer != nullptr; ++i)
        dds_DataRepresentationIdSeq_append(seq, in._buffer[i]);
    return seq;
}

// Copies the writer QoS policy by policy because the wire struct and the layout struct are
// distinct types; every duration goes through to_layout.
void copy_qos(const VodazadaMonitoring_DataWriterQos &in, dds_DataWriterQos &out) {
    out.durability.kind = in.durability.kind;
    out.durability_service.service_cleanup_delay = to_layout(in.durability_service.service_cleanup_delay);
    out.durability_service.history_kind = in.durability_service.history_kind;
    out.durability_service.history_depth = in.durability_service.history_depth;
    out.durability_service.max_samples = in.durability_service.max_samples;
    out.durability_service.max_instances = in.durability_service.max_instances;
    out.durability_service.max_samples_per_instance = in.durability_service.max_samples_per_instance;
    out.deadline.period = to_layout(in.deadline.period);
    out.latency_budget.duration = to_layout(in.latency_budget.duration);
    out.liveliness.kind = in.liveliness.kind;
    out.liveliness.lease_duration = to_layout(in.liveliness.lease_duration);
    out.reliability.kind = in.reliability.kind;
    out.reliability.max_blocking_time = to_layout(in.reliability.max_blocking_time);
    out.destination_order.kind = in.destination_order.kind;
    out.history.kind = in.history.kind;
    out.history.depth = in.history.depth;
    out.resource_limits.max_samples = in.resource_limits.max_samples;
    out.resource_limits.max_instances = in.resource_limits.max_instances;
    out.resource_limits.max_samples_per_instance = in.resource_limits.max_samples_per_instance;
    out.transport_priority.value = in.transport_priority.value;
    out.lifespan.duration = to_layout(in.lifespan.duration);
    copy_user_data(in.user_data, out.user_data);
    out.ownership.kind = in.ownership.kind;
    out.ownership_strength.value = in.ownership_strength.value;
    out.writer_data_lifecycle.autodispose_unregistered_instances =
        in.writer_data_lifecycle.autodispose_unregistered_instances;
    // Call once per out: a second call would replace this pointer without deleting the sequence
    // made by the first.
    out.representation = copy_representation(in.representation);
}

// Same pattern as the writer QoS, with the reader-only policies (time-based filter, reader data
// lifecycle, type consistency) in place of durability service, lifespan, transport priority,
// ownership strength and writer data lifecycle.
void copy_qos(const VodazadaMonitoring_DataReaderQos &in, dds_DataReaderQos &out) {
    out.durability.kind = in.durability.kind;
    out.deadline.period = to_layout(in.deadline.period);
    out.latency_budget.duration = to_layout(in.latency_budget.duration);
    out.liveliness.kind = in.liveliness.kind;
    out.liveliness.lease_duration = to_layout(in.liveliness.lease_duration);
    out.reliability.kind = in.reliability.kind;
    out.reliability.max_blocking_time = to_layout(in.reliability.max_blocking_time);
    out.destination_order.kind = in.destination_order.kind;
    out.history.kind = in.history.kind;
    out.history.depth = in.history.depth;
    out.resource_limits.max_samples = in.resource_limits.max_samples;
    out.resource_limits.max_instances = in.resource_limits.max_instances;
    out.resource_limits.max_samples_per_instance = in.resource_limits.max_samples_per_instance;
    copy_user_data(in.user_data, out.user_data);
    out.ownership.kind = in.ownership.kind;
    out.time_based_filter.minimum_separation = to_layout(in.time_based_filter.minimum_separation);
    out.reader_data_lifecycle.autopurge_nowriter_samples_delay =
        to_layout(in.reader_data_lifecycle.autopurge_nowriter_samples_delay);
    out.reader_data_lifecycle.autopurge_disposed_samples_delay =
        to_layout(in.reader_data_lifecycle.autopurge_disposed_samples_delay);
    out.representation = copy_representation(in.representation);
    out.type_consistency.kind = in.type_consistency.kind;
    out.type_consistency.ignore_sequence_bounds = in.type_consistency.ignore_sequence_bounds;
    out.type_consistency.ignore_string_bounds = in.type_consistency.ignore_string_bounds;
    out.type_consistency.ignore_member_names = in.type_consistency.ignore_member_names;
    out.type_consistency.prevent_type_widening = in.type_consistency.prevent_type_widening;
    out.type_consistency.force_type_validation = in.type_consistency.force_type_validation;
}

// An empty name is a missing one: the layout's pointer stays NULL.
const char *name_or_null(const std::string &name) { return name.empty() ? nullptr : name.c_str(); }

// Writer and reader descriptions share everything but their QoS.
template <typename Wire, typename Layout>
void convert_endpoint(const Wire &in, OwnedDescription<Layout> &out) {
    // Keys are copied raw at the layout's size; the host address bytes are written into them later
    // by the monitoring reader's listener, not here.
    memcpy(out.layout.key.value, in.key, sizeof out.layout.key.value);
    memcpy(out.layout.participant_key.value, in.participant_key, sizeof out.layout.participant_key.value);
    // The names are shortened the way discovery shortens them. The layout's name pointers then
    // point into these strings, so out must stay alive and its strings unchanged for as long as
    // the layout is used.
    out.type_name = fitted_name(in.type_name);
    out.topic_name = fitted_name(in.topic_name);
    // const_cast is needed only because the layout's fields are char *; out owns the text.
    out.layout.type_name = const_cast<char *>(name_or_null(out.type_name));
    out.layout.topic_name = const_cast<char *>(name_or_null(out.topic_name));
    memcpy(out.layout.typehash, in.type_hash, sizeof out.layout.typehash);
    // Without a metastring, the layout's pointer keeps its prior value, which is NULL in a fresh
    // OwnedDescription because its layout starts zeroed.
    if (in.has_metastring) {
        out.metastring = bounded_text(in.metastring, max_metastring_length, "metastring");
        out.layout.metastring = const_cast<char *>(out.metastring.c_str());
    }
    // The overload follows the type of the wire sample's qos, so writers get the writer QoS copy
    // and readers the reader one.
    copy_qos(in.qos, out.layout.qos);
}

}  // namespace

void convert_description(const VodazadaMonitoring_DomainParticipantDescription &in,
                         DDSMonitoring_DomainParticipantDescription &out) {
    // Zeroing first leaves every field that is not copied, such as the rest of the participant
    // QoS, at zero.
    out = {};
    memcpy(out.key.value, in.key, sizeof out.key.value);
    out.domain_id = in.domain_id;
    out.name_suffix = in.name_suffix;
    copy_user_data(in.qos.user_data, out.qos.user_data);
    out.qos.entity_factory.autoenable_created_entities = in.qos.entity_factory.autoenable_created_entities;
}

// Unlike the participant and statistics conversions, out is not reset here, so pass a freshly
// constructed OwnedDescription.
void convert_description(const VodazadaMonitoring_DataWriterDescription &in,
                         OwnedWriterDescription &out) {
    convert_endpoint(in, out);
}

void convert_description(const VodazadaMonitoring_DataReaderDescription &in,
                         OwnedReaderDescription &out) {
    convert_endpoint(in, out);
}

void convert_statistics(const VodazadaMonitoring_DomainParticipantEntityStatistics &in,
                        DDSMonitoring_SimpleDomainParticipantEntityStatistics &out) {
    out = {};
    memcpy(out.key.value, in.key, sizeof out.key.value);
    out.timestamp = {in.timestamp.sec, in.timestamp.nanosec};
    out.user_cpu_time = to_layout(in.user_cpu_time);
    out.kernel_cpu_time = to_layout(in.kernel_cpu_time);
    out.total_memory_bytes = in.total_memory_bytes;
    out.sent_sample_count = to_layout(in.sent_sample_count);
    out.sent_sample_bytes = to_layout(in.sent_sample_bytes);
    out.recv_sample_count = to_layout(in.recv_sample_count);
    out.recv_sample_bytes = to_layout(in.recv_sample_bytes);
}

void convert_statistics(const VodazadaMonitoring_DataWriterEntityStatistics &in,
                        DDSMonitoring_SimpleDataWriterEntityStatistics &out) {
    out = {};
    memcpy(out.key.value, in.key, sizeof out.key.value);
    out.timestamp = {in.timestamp.sec, in.timestamp.nanosec};
    out.sent_sample_count = to_layout(in.sent_sample_count);
    out.sent_sample_bytes = to_layout(in.sent_sample_bytes);
    out.liveliness_lost_status = to_layout(in.liveliness_lost_status);
    out.offered_deadline_missed_status = to_layout(in.offered_deadline_missed_status);
    const auto &incompatible = in.offered_incompatible_qos_status;
    out.offered_incompatible_qos_status = {incompatible.total_count, incompatible.total_count_change,
                                           incompatible.last_policy_id};
    const auto &matched = in.publication_matched_status;
    // The wire's flat counts are regrouped into the layout's nested pairs: the total with its
    // change, then the current count with its change.
    out.publication_matched_status = {{matched.total_count, matched.total_count_change},
                                      {matched.current_count, matched.current_count_change}};
}

void convert_statistics(const VodazadaMonitoring_DataReaderEntityStatistics &in,
                        DDSMonitoring_SimpleDataReaderEntityStatistics &out) {
    out = {};
    memcpy(out.key.value, in.key, sizeof out.key.value);
    out.timestamp = {in.timestamp.sec, in.timestamp.nanosec};
    out.recv_sample_count = to_layout(in.recv_sample_count);
    out.recv_sample_bytes = to_layout(in.recv_sample_bytes);
    const auto &rejected = in.sample_rejected_status;
    out.sample_rejected_status = {rejected.total_count, rejected.total_count_change,
                                  rejected.last_reason};
    const auto &liveliness = in.liveliness_changed_status;
    // The alive and not-alive counts each travel with their own change.
    out.liveliness_changed_status = {{liveliness.alive_count, liveliness.alive_count_change},
                                     {liveliness.not_alive_count, liveliness.not_alive_count_change}};
    out.requested_deadline_missed_status = to_layout(in.requested_deadline_missed_status);
    const auto &incompatible = in.requested_incompatible_qos_status;
    out.requested_incompatible_qos_status = {incompatible.total_count,
                                             incompatible.total_count_change,
                                             incompatible.last_policy_id};
    // The wire carries sample lost as one count pair; it becomes total_count, and the status's
    // other fields stay zero from the reset.
    out.sample_lost_status.total_count = to_layout(in.sample_lost_status);
    const auto &matched = in.subscription_matched_status;
    out.subscription_matched_status = {{matched.total_count, matched.total_count_change},
                                       {matched.current_count, matched.current_count_change}};
}

}  // namespace norvadds
