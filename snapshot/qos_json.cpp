/*
 * Renders the QoS of participants, writers and readers as nested JSON objects, one per policy,
 * through small per-policy helpers. Writers and readers share the discovered policies through one
 * template, and each then adds its own. Policies outside discovery, such as history and resource
 * limits, are added only when described is true, after an early return. The infinite-duration and
 * unlimited-length sentinels are written as their names.
 */
#include "qos_json.h"

#include <cstring>
#include <string>

#include <norvadds/dds_types.h>

#include "qos_kind_names.h"

using json = nlohmann::ordered_json;

namespace {

// The DDS infinite duration and unlimited length are written as words, every other value as
// its numbers.
json duration_json(const dds_Duration_t &duration) {
    // Only the seconds are compared, so any duration whose sec equals the infinite sentinel reads
    // as infinite, whatever its nanosec.
    if (duration.sec == dds_DURATION_INFINITE_SEC) return "DURATION_INFINITE";
    // For example, a deadline of 1.5 s becomes {"sec": 1, "nanosec": 500000000}.
    return {{"sec", duration.sec}, {"nanosec", duration.nanosec}};
}

json length_json(int32_t length) {
    // A depth of 10 stays the number 10, and only the sentinel becomes text, so a reader of the
    // output must accept either a number or a string here.
    if (length == dds_LENGTH_UNLIMITED) return "LENGTH_UNLIMITED";
    return length;
}

// The octets up to the first zero, within the policy's capacity, as text.
json user_data_json(const dds_UserDataQosPolicy &user_data) {
    // The value may fill its whole capacity with no zero in it; strnlen is bounded by the array's
    // size, so the scan stops at its end either way.
    const char *value = reinterpret_cast<const char *>(user_data.value);
    // size is written as stored beside the text, so it can differ from the text's length when the
    // octets hold a zero before size.
    return {{"value", std::string(value, strnlen(value, sizeof user_data.value))}, {"size", user_data.size}};
}

json representation_json(const dds_DataRepresentationIdSeq *representation) {
    json ids = json::array();
    for (uint32_t i = 0; i < dds_DataRepresentationIdSeq_length(representation); ++i)
        ids.push_back(dds_DataRepresentationIdSeq_get(representation, i));
    return ids;
}

json reliability_json(const dds_ReliabilityQosPolicy &reliability) {
    return {{"kind", reliability_kind_name(reliability.kind)},
            {"max_blocking_time", duration_json(reliability.max_blocking_time)}};
}

json history_json(const dds_HistoryQosPolicy &history) {
    return {{"kind", history_kind_name(history.kind)}, {"depth", length_json(history.depth)}};
}

json resource_limits_json(const dds_ResourceLimitsQosPolicy &limits) {
    return {{"max_samples", length_json(limits.max_samples)},
            {"max_instances", length_json(limits.max_instances)},
            {"max_samples_per_instance", length_json(limits.max_samples_per_instance)}};
}

json liveliness_json(const dds_LivelinessQosPolicy &liveliness) {
    return {{"kind", liveliness_kind_name(liveliness.kind)},
            {"lease_duration", duration_json(liveliness.lease_duration)}};
}

json durability_service_json(const dds_DurabilityServiceQosPolicy &service) {
    return {{"service_cleanup_delay", duration_json(service.service_cleanup_delay)},
            {"history_kind", history_kind_name(service.history_kind)},
            {"history_depth", length_json(service.history_depth)},
            {"max_samples", length_json(service.max_samples)},
            {"max_instances", length_json(service.max_instances)},
            {"max_samples_per_instance", length_json(service.max_samples_per_instance)}};
}

json type_consistency_json(const dds_TypeConsistencyEnforcementQosPolicy &consistency) {
    // The flags are C integers, and comparing each with zero turns it into a JSON boolean.
    return {{"kind", type_consistency_kind_name(consistency.kind)},
            {"ignore_sequence_bounds", consistency.ignore_sequence_bounds != 0},
            {"ignore_string_bounds", consistency.ignore_string_bounds != 0},
            {"ignore_member_names", consistency.ignore_member_names != 0},
            {"prevent_type_widening", consistency.prevent_type_widening != 0},
            {"force_type_validation", consistency.force_type_validation != 0}};
}

// The policies writers and readers share, all carried by discovery.
template <typename Qos>
json endpoint_policies_json(const Qos &qos) {
    // Durability, deadline and the other single-field policies are written inline as one-key
    // objects, which keeps one object per policy.
    return {{"reliability", reliability_json(qos.reliability)},
            {"durability", {{"kind", durability_kind_name(qos.durability.kind)}}},
            {"deadline", {{"period", duration_json(qos.deadline.period)}}},
            {"latency_budget", {{"duration", duration_json(qos.latency_budget.duration)}}},
            {"liveliness", liveliness_json(qos.liveliness)},
            {"destination_order", {{"kind", destination_order_kind_name(qos.destination_order.kind)}}},
            {"user_data", user_data_json(qos.user_data)},
            {"ownership", {{"kind", ownership_kind_name(qos.ownership.kind)}}},
            {"representation", representation_json(qos.representation)}};
}

}  // namespace

json qos_json(const dds_DomainParticipantQos &qos, bool described) {
    // A participant gets user_data from discovery; entity_factory is added only once it is
    // described.
    json policies = {{"user_data", user_data_json(qos.user_data)}};
    if (described)
        policies["entity_factory"] = {
            {"autoenable_created_entities", qos.entity_factory.autoenable_created_entities != 0}};
    return policies;
}

json qos_json(const dds_DataWriterQos &qos, bool described) {
    json policies = endpoint_policies_json(qos);
    policies["durability_service"] = durability_service_json(qos.durability_service);
    policies["lifespan"] = {{"duration", duration_json(qos.lifespan.duration)}};
    policies["ownership_strength"] = {{"value", qos.ownership_strength.value}};
    // Everything before this return is carried by discovery; everything after needs the writer's
    // own description.
    if (!described) return policies;
    policies["history"] = history_json(qos.history);
    policies["resource_limits"] = resource_limits_json(qos.resource_limits);
    policies["transport_priority"] = {{"value", qos.transport_priority.value}};
    policies["writer_data_lifecycle"] = {
        {"autodispose_unregistered_instances", qos.writer_data_lifecycle.autodispose_unregistered_instances != 0}};
    return policies;
}

json qos_json(const dds_DataReaderQos &qos, bool described) {
    json policies = endpoint_policies_json(qos);
    policies["time_based_filter"] = {{"minimum_separation", duration_json(qos.time_based_filter.minimum_separation)}};
    policies["type_consistency"] = type_consistency_json(qos.type_consistency);
    // As for writers: the time-based filter and type consistency come with discovery, and the rest
    // only once described.
    if (!described) return policies;
    policies["history"] = history_json(qos.history);
    policies["resource_limits"] = resource_limits_json(qos.resource_limits);
    policies["reader_data_lifecycle"] = {
        {"autopurge_nowriter_samples_delay",
         duration_json(qos.reader_data_lifecycle.autopurge_nowriter_samples_delay)},
        {"autopurge_disposed_samples_delay",
         duration_json(qos.reader_data_lifecycle.autopurge_disposed_samples_delay)}};
    return policies;
}
