/*
 * Converts Cyclone DDS QoS policies of discovered entities into the library's policy structs. Each
 * read_ function first writes the policy's DDS default into out and overwrites it only when the
 * dds_qget_ call reports the policy present. Kinds go through kind_number, so a number outside
 * Cyclone's enum lands in the switch's default branch, which logs a warning and keeps the default
 * kind. Durations pass through to_duration, which clamps them to the library's range.
 */
#include "qos_conversion.h"

#include <algorithm>
#include <cstring>

#include "library_log.h"

namespace norvadds {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1000000000;
constexpr dds_Duration_t kInfinite = {dds_DURATION_INFINITE_SEC, dds_DURATION_INFINITE_NSEC};
constexpr dds_Duration_t kZero = {0, 0};

// The kind as the number Cyclone stored: a peer may announce a number that is none of the enum's
// values, and such a value must not be read through the enum type.
template <typename Kind>
int kind_number(const Kind &kind) {
    int number;
    static_assert(sizeof number == sizeof kind, "kinds are stored as int");
    std::memcpy(&number, &kind, sizeof number);
    return number;
}

// The converted policy keeps whatever default its read_ function set before the lookup.
void warn_unknown_kind(const char *policy, int value) {
    NORVADDS_LOG(LOG_CORE_WARN, "norvadds: discovered %s kind %d is unknown; the default is used",
                 policy, value);
}

// Copies at most dds_USER_DATA_MAX octets and frees value on every path, since the getters hand
// the caller an allocated copy; a missing policy or a null value leaves an empty policy of size 0.
void read_octets(bool present, void *value, size_t size, dds_UserDataQosPolicy &out) {
    out = {};
    if (present && value != nullptr) {
        out.size = static_cast<uint32_t>(std::min<size_t>(size, dds_USER_DATA_MAX));
        std::memcpy(out.value, value, out.size);
    }
    dds_free(value);
}

}  // namespace

// Splits nanoseconds into seconds and remainder: 1500000000 gives {1, 500000000}. Zero and
// negative durations become zero, and a value whose seconds reach dds_DURATION_INFINITE_SEC
// becomes infinite rather than overflowing the 32-bit seconds field.
dds_Duration_t to_duration(dds_duration_t nanoseconds) {
    if (nanoseconds == DDS_INFINITY) return kInfinite;
    if (nanoseconds <= 0) return kZero;
    const int64_t seconds = nanoseconds / kNanosecondsPerSecond;
    if (seconds >= dds_DURATION_INFINITE_SEC) return kInfinite;
    return {static_cast<int32_t>(seconds),
            static_cast<uint32_t>(nanoseconds % kNanosecondsPerSecond)};
}

dds_duration_t to_nanoseconds(const dds_Duration_t &duration) {
    if (duration.sec == dds_DURATION_INFINITE_SEC) return DDS_INFINITY;
    // sec is widened to 64 bits before the multiplication so large second counts do not overflow:
    // {2, 5} gives 2000000005.
    return static_cast<dds_duration_t>(duration.sec) * kNanosecondsPerSecond + duration.nanosec;
}

// An unknown durability kind leaves VOLATILE, the value set before the lookup.
void read_durability(const dds_qos_t *qos, dds_DurabilityQosPolicy &out) {
    out.kind = dds_VOLATILE_DURABILITY_QOS;
    dds_durability_kind_t kind;
    if (!dds_qget_durability(qos, &kind)) return;
    switch (kind_number(kind)) {
    case DDS_DURABILITY_VOLATILE: out.kind = dds_VOLATILE_DURABILITY_QOS; break;
    case DDS_DURABILITY_TRANSIENT_LOCAL: out.kind = dds_TRANSIENT_LOCAL_DURABILITY_QOS; break;
    case DDS_DURABILITY_TRANSIENT: out.kind = dds_TRANSIENT_DURABILITY_QOS; break;
    case DDS_DURABILITY_PERSISTENT: out.kind = dds_PERSISTENT_DURABILITY_QOS; break;
    default: warn_unknown_kind("durability", kind_number(kind));
    }
}

void read_durability_service(const dds_qos_t *qos, dds_DurabilityServiceQosPolicy &out) {
    // Defaults when the policy is absent: no cleanup delay, KEEP_LAST with depth 1, no resource
    // limits.
    out = {kZero, dds_KEEP_LAST_HISTORY_QOS, 1, dds_LENGTH_UNLIMITED, dds_LENGTH_UNLIMITED,
           dds_LENGTH_UNLIMITED};
    dds_duration_t cleanup_delay;
    dds_history_kind_t history_kind;
    int32_t depth, max_samples, max_instances, max_per_instance;
    if (!dds_qget_durability_service(qos, &cleanup_delay, &history_kind, &depth, &max_samples,
                                     &max_instances, &max_per_instance))
        return;
    out.service_cleanup_delay = to_duration(cleanup_delay);
    // An unknown history kind leaves KEEP_LAST, while depth and limits are still taken as
    // announced.
    switch (kind_number(history_kind)) {
    case DDS_HISTORY_KEEP_LAST: out.history_kind = dds_KEEP_LAST_HISTORY_QOS; break;
    case DDS_HISTORY_KEEP_ALL: out.history_kind = dds_KEEP_ALL_HISTORY_QOS; break;
    default: warn_unknown_kind("durability service history", kind_number(history_kind));
    }
    out.history_depth = depth;
    out.max_samples = max_samples;
    out.max_instances = max_instances;
    out.max_samples_per_instance = max_per_instance;
}

void read_deadline(const dds_qos_t *qos, dds_DeadlineQosPolicy &out) {
    dds_duration_t period;
    // An absent deadline means no deadline, hence infinite; an absent latency budget means zero.
    out.period = dds_qget_deadline(qos, &period) ? to_duration(period) : kInfinite;
}

void read_latency_budget(const dds_qos_t *qos, dds_LatencyBudgetQosPolicy &out) {
    dds_duration_t duration;
    out.duration = dds_qget_latency_budget(qos, &duration) ? to_duration(duration) : kZero;
}

void read_liveliness(const dds_qos_t *qos, dds_LivelinessQosPolicy &out) {
    // Absent liveliness is AUTOMATIC with an infinite lease; when present, the lease is taken even
    // if the kind is unknown.
    out = {dds_AUTOMATIC_LIVELINESS_QOS, kInfinite};
    dds_liveliness_kind_t kind;
    dds_duration_t lease;
    if (!dds_qget_liveliness(qos, &kind, &lease)) return;
    out.lease_duration = to_duration(lease);
    switch (kind_number(kind)) {
    case DDS_LIVELINESS_AUTOMATIC: out.kind = dds_AUTOMATIC_LIVELINESS_QOS; break;
    case DDS_LIVELINESS_MANUAL_BY_PARTICIPANT:
        out.kind = dds_MANUAL_BY_PARTICIPANT_LIVELINESS_QOS;
        break;
    case DDS_LIVELINESS_MANUAL_BY_TOPIC: out.kind = dds_MANUAL_BY_TOPIC_LIVELINESS_QOS; break;
    default: warn_unknown_kind("liveliness", kind_number(kind));
    }
}

void read_reliability(const dds_qos_t *qos, dds_ReliabilityQosPolicyKind default_kind,
                      dds_ReliabilityQosPolicy &out) {
    // 100000000 ns is 100 ms, the blocking time kept when the policy is absent. Only the kind
    // default differs between writers and readers, so the caller supplies it.
    constexpr dds_Duration_t kDefaultBlocking = {0, 100000000};
    out = {default_kind, kDefaultBlocking};
    dds_reliability_kind_t kind;
    dds_duration_t max_blocking;
    if (!dds_qget_reliability(qos, &kind, &max_blocking)) return;
    out.max_blocking_time = to_duration(max_blocking);
    switch (kind_number(kind)) {
    case DDS_RELIABILITY_BEST_EFFORT: out.kind = dds_BEST_EFFORT_RELIABILITY_QOS; break;
    case DDS_RELIABILITY_RELIABLE: out.kind = dds_RELIABLE_RELIABILITY_QOS; break;
    default: warn_unknown_kind("reliability", kind_number(kind));
    }
}

void read_lifespan(const dds_qos_t *qos, dds_LifespanQosPolicy &out) {
    dds_duration_t duration;
    // An absent lifespan means samples never expire.
    out.duration = dds_qget_lifespan(qos, &duration) ? to_duration(duration) : kInfinite;
}

void read_ownership(const dds_qos_t *qos, dds_OwnershipQosPolicy &out) {
    out.kind = dds_SHARED_OWNERSHIP_QOS;
    dds_ownership_kind_t kind;
    if (!dds_qget_ownership(qos, &kind)) return;
    switch (kind_number(kind)) {
    case DDS_OWNERSHIP_SHARED: out.kind = dds_SHARED_OWNERSHIP_QOS; break;
    case DDS_OWNERSHIP_EXCLUSIVE: out.kind = dds_EXCLUSIVE_OWNERSHIP_QOS; break;
    default: warn_unknown_kind("ownership", kind_number(kind));
    }
}

void read_ownership_strength(const dds_qos_t *qos, dds_OwnershipStrengthQosPolicy &out) {
    // The getter writes straight into out; when the policy is absent, the value is reset to 0.
    if (!dds_qget_ownership_strength(qos, &out.value)) out.value = 0;
}

void read_destination_order(const dds_qos_t *qos, dds_DestinationOrderQosPolicy &out) {
    // Absent or unknown destination order stays BY_RECEPTION_TIMESTAMP.
    out.kind = dds_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS;
    dds_destination_order_kind_t kind;
    if (!dds_qget_destination_order(qos, &kind)) return;
    switch (kind_number(kind)) {
    case DDS_DESTINATIONORDER_BY_RECEPTION_TIMESTAMP:
        out.kind = dds_BY_RECEPTION_TIMESTAMP_DESTINATIONORDER_QOS;
        break;
    case DDS_DESTINATIONORDER_BY_SOURCE_TIMESTAMP:
        out.kind = dds_BY_SOURCE_TIMESTAMP_DESTINATIONORDER_QOS;
        break;
    default: warn_unknown_kind("destination order", kind_number(kind));
    }
}

void read_presentation(const dds_qos_t *qos, dds_PresentationQosPolicy &out) {
    // Absent presentation is INSTANCE scope with neither coherent nor ordered access.
    out = {dds_INSTANCE_PRESENTATION_QOS, 0, 0};
    dds_presentation_access_scope_kind_t scope;
    bool coherent, ordered;
    if (!dds_qget_presentation(qos, &scope, &coherent, &ordered)) return;
    out.coherent_access = coherent;
    out.ordered_access = ordered;
    switch (kind_number(scope)) {
    case DDS_PRESENTATION_INSTANCE: out.access_scope = dds_INSTANCE_PRESENTATION_QOS; break;
    case DDS_PRESENTATION_TOPIC: out.access_scope = dds_TOPIC_PRESENTATION_QOS; break;
    case DDS_PRESENTATION_GROUP: out.access_scope = dds_GROUP_PRESENTATION_QOS; break;
    default: warn_unknown_kind("presentation access scope", kind_number(scope));
    }
}

// A zero minimum separation, which is also the value for an absent policy, filters nothing.
void read_time_based_filter(const dds_qos_t *qos, dds_TimeBasedFilterQosPolicy &out) {
    dds_duration_t separation;
    out.minimum_separation =
        dds_qget_time_based_filter(qos, &separation) ? to_duration(separation) : kZero;
}

void read_type_consistency(const dds_qos_t *qos, dds_TypeConsistencyEnforcementQosPolicy &out) {
    // When the policy is absent only this initializer remains. When it is present, each flag is
    // taken as announced, and only an unknown kind keeps ALLOW_TYPE_COERCION.
    out = {dds_ALLOW_TYPE_COERCION, 1, 1, 0, 0, 0};
    dds_type_consistency_kind_t kind;
    bool sequence_bounds, string_bounds, member_names, prevent_widening, force_validation;
    if (!dds_qget_type_consistency(qos, &kind, &sequence_bounds, &string_bounds, &member_names,
                                   &prevent_widening, &force_validation))
        return;
    out.ignore_sequence_bounds = sequence_bounds;
    out.ignore_string_bounds = string_bounds;
    out.ignore_member_names = member_names;
    out.prevent_type_widening = prevent_widening;
    out.force_type_validation = force_validation;
    switch (kind_number(kind)) {
    case DDS_TYPE_CONSISTENCY_DISALLOW_TYPE_COERCION: out.kind = dds_DISALLOW_TYPE_COERCION; break;
    case DDS_TYPE_CONSISTENCY_ALLOW_TYPE_COERCION: out.kind = dds_ALLOW_TYPE_COERCION; break;
    default: warn_unknown_kind("type consistency", kind_number(kind));
    }
}

// read_octets takes over value and frees it; the topic and group data readers below follow the
// same pattern.
void read_user_data(const dds_qos_t *qos, dds_UserDataQosPolicy &out) {
    void *value = nullptr;
    size_t size = 0;
    const bool present = dds_qget_userdata(qos, &value, &size);  // before value and size are read
    read_octets(present, value, size, out);
}

void read_topic_data(const dds_qos_t *qos, dds_TopicDataQosPolicy &out) {
    void *value = nullptr;
    size_t size = 0;
    const bool present = dds_qget_topicdata(qos, &value, &size);  // before value and size are read
    read_octets(present, value, size, out);
}

void read_group_data(const dds_qos_t *qos, dds_GroupDataQosPolicy &out) {
    void *value = nullptr;
    size_t size = 0;
    const bool present = dds_qget_groupdata(qos, &value, &size);  // before value and size are read
    read_octets(present, value, size, out);
}

// Sizes the sequence for count entries, or 1 when nothing is announced. Two announced ids give a
// two-entry sequence in the announced order; none, or a zero count, gives a single XCDR entry.
dds_DataRepresentationIdSeq *read_representation(const dds_qos_t *qos) {
    uint32_t count = 0;
    dds_data_representation_id_t *values = nullptr;
    const bool present = dds_qget_data_representation(qos, &count, &values) && count > 0;
    dds_DataRepresentationIdSeq *sequence = dds_DataRepresentationIdSeq_create(present ? count : 1);
    // values is freed on this failure path too; nullptr tells the caller that no sequence could be
    // made.
    if (sequence == nullptr) {
        dds_free(values);
        return nullptr;
    }
    if (!present) dds_DataRepresentationIdSeq_append(sequence, dds_XCDR_DATA_REPRESENTATION);
    for (uint32_t i = 0; present && i < count; ++i)
        dds_DataRepresentationIdSeq_append(sequence, values[i]);
    dds_free(values);
    return sequence;
}

}  // namespace norvadds
