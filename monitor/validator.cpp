#include "validator.h"

#include <cstdlib>
#include <cstring>

#include "listener_calls.h"

namespace {

const size_t REPORT_CAPACITY = 1024;

// Durations compare by their seconds only, as a 32-bit wrap-around difference: an offer may
// exceed the request by up to one second.
bool offered_duration_too_long(dds_Duration_t offered, dds_Duration_t requested) {
    int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(offered.sec) -
                                              static_cast<uint32_t>(requested.sec));
    return difference > 1;
}

// The RxO rules the pair fails, as RxoRule bits.
uint8_t failed_rxo_rules(const dds_DataWriterQos &w, const dds_DataReaderQos &r) {
    uint8_t failed = 0;
    if (w.reliability.kind < r.reliability.kind) failed |= RXO_RELIABILITY;
    if (offered_duration_too_long(w.liveliness.lease_duration, r.liveliness.lease_duration) ||
        w.liveliness.kind < r.liveliness.kind)
        failed |= RXO_LIVELINESS;
    if (offered_duration_too_long(w.deadline.period, r.deadline.period)) failed |= RXO_DEADLINE;
    if (offered_duration_too_long(w.latency_budget.duration, r.latency_budget.duration))
        failed |= RXO_LATENCY_BUDGET;
    if (w.destination_order.kind < r.destination_order.kind) failed |= RXO_DESTINATION_ORDER;
    if (w.ownership.kind != r.ownership.kind) failed |= RXO_OWNERSHIP;
    if (w.durability.kind < r.durability.kind) failed |= RXO_DURABILITY;
    return failed;
}

bool has_type_hash(const uint8_t (&typehash)[DDSMonitoring_TYPE_HASH_SIZE]) {
    for (uint8_t byte : typehash)
        if (byte != 0) return true;
    return false;
}

// Checks one pair for the record under validation (`self`): RxO rules first, then the type
// hashes of the monitoring agent, then those of ROS 2. Flags go on `self` only.
template <typename Self, typename Other>
bool check_pair(Self &self, Other &other, const DataWriterInfo &writer, const DataReaderInfo &reader,
                ValidationReport &report) {
    bool passed = true;
    if (uint8_t failed = failed_rxo_rules(writer.qos, reader.qos)) {
        report.add_rxo_failure(*writer.get_entity_key(), *reader.get_entity_key(), failed);
        self.incompatible_qos = true;
        passed = false;
    }
    if (has_type_hash(self.typehash) && has_type_hash(other.typehash) &&
        memcmp(self.typehash, other.typehash, sizeof self.typehash) != 0) {
        report.add_type_mismatch(*other.get_entity_key(), other.typehash, other.metastring);
        self.inconsistent_topic = true;
        passed = false;
    }
    if (ros_type_hashes_differ(self.discovered, other.discovered)) {
        report.add_ros_type_mismatch(*other.get_entity_key(), other.discovered.ros_type_hash);
        self.inconsistent_topic = true;
        passed = false;
    }
    return passed;
}

// Checks one record against every live counterpart on its topic and type.
bool check_record(DataWriterInfo *writer, ValidationReport &report) {
    bool passed = true;
    orrery_monitor_get_instance()->readers.walk_topic(
        writer->topic_name, writer->type_name, [&](DataReaderInfo *reader) {
            if (reader->is_alive() && !check_pair(*writer, *reader, *writer, *reader, report)) passed = false;
        });
    return passed;
}

bool check_record(DataReaderInfo *reader, ValidationReport &report) {
    bool passed = true;
    orrery_monitor_get_instance()->writers.walk_topic(
        reader->topic_name, reader->type_name, [&](DataWriterInfo *writer) {
            if (writer->is_alive() && !check_pair(*reader, *writer, *writer, *reader, report)) passed = false;
        });
    return passed;
}

template <typename Record>
bool validate_record(Record *record, char **report) {
    ValidationReport failures;
    if (check_record(record, failures)) return true;
    text_stream text;
    text_stream_init(&text, REPORT_CAPACITY);
    failures.append_to(&text);
    *report = text_stream_get(&text);
    text_stream_finalize(&text);
    return false;
}

// Validates one record; on failure its report becomes its status message. True when it failed.
// The report stays compact until someone reads the message: on a topic where many writers and
// readers clash, every new record re-validates all the others.
template <typename Record>
bool validate_into_status(Record *record) {
    ValidationReport report;
    if (check_record(record, report)) return false;
    record->set_status_report(std::move(report));
    return true;
}

// Re-validates every live record of registry on the topic and type, reporting the failures.
template <typename Record>
void revalidate_topic(orrery_monitor *monitor, const EndpointRegistry<Record> &registry,
                      const char *topic_name, const char *type_name) {
    registry.walk_topic(topic_name, type_name, [&](Record *other) {
        if (other->is_alive() && validate_into_status(other)) call_info_changed(monitor, other);
    });
}

}  // namespace

bool check_rxo_and_append_warning(DataWriterInfo &writer, DataReaderInfo &reader, text_stream *report) {
    uint8_t failed = failed_rxo_rules(writer.qos, reader.qos);
    append_rxo_messages(report, *writer.get_entity_key(), *reader.get_entity_key(), failed);
    return failed == 0;
}

bool Validator::validate(DataWriterInfo *writer, char **report) { return validate_record(writer, report); }

bool Validator::validate(DataReaderInfo *reader, char **report) { return validate_record(reader, report); }

template <typename Record>
void validate_and_set_status(Record *record) {
    if (!record->is_alive() || !validate_into_status(record)) return;
    orrery_monitor *monitor = orrery_monitor_get_instance();
    revalidate_topic(monitor, monitor->writers, record->topic_name, record->type_name);
    revalidate_topic(monitor, monitor->readers, record->topic_name, record->type_name);
}

template void validate_and_set_status<DataWriterInfo>(DataWriterInfo *);
template void validate_and_set_status<DataReaderInfo>(DataReaderInfo *);
