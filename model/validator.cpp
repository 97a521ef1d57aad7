/*
 * Checks each writer against every live reader on its topic and type, and each reader against
 * every live writer. It writes one RxO message per failed QoS rule, plus a type-check message when
 * both sides carry differing non-zero type hashes. A failing record gets the report as its status
 * message and its incompatible_qos or inconsistent_topic flag set. validate_and_set_status then
 * re-validates every live writer and reader on that topic and type, so the counterparts record the
 * failure as well, and the listener is notified for each one that fails. Validator::validate
 * returns true on a pass and hands out a report only on a failure.
 */
#include "validator.h"

#include <cstdlib>
#include <cstring>

#include "orrery_monitor.h"

namespace {

const size_t REPORT_CAPACITY = 1024;

// Durations compare by their seconds only, as a 32-bit wrap-around difference: an offer may
// exceed the request by up to one second.
bool offered_duration_too_long(dds_Duration_t offered, dds_Duration_t requested) {
    // Subtracting as uint32 avoids signed overflow, and the cast back gives the signed difference.
    // Example: offered 6 s against requested 4 s gives 2, which is too long. Offered 5 s against 4
    // s gives 1, which passes.
    int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(offered.sec) -
                                              static_cast<uint32_t>(requested.sec));
    return difference > 1;
}

// A hash of all zero bytes counts as absent, so a side without one is never reported for a type
// mismatch.
bool has_type_hash(const uint8_t (&typehash)[DDSMonitoring_TYPE_HASH_SIZE]) {
    for (uint8_t byte : typehash)
        if (byte != 0) return true;
    return false;
}

void append_type_check_failure(text_stream *report, const DDS_EntityKey_t *key,
                               const uint8_t (&typehash)[DDSMonitoring_TYPE_HASH_SIZE],
                               const std::string &metastring) {
    char key_text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(key, key_text);
    char hash_text[2 * DDSMonitoring_TYPE_HASH_SIZE + 1];
    for (size_t i = 0; i < DDSMonitoring_TYPE_HASH_SIZE; ++i)
        snprintf(hash_text + 2 * i, 3, "%02x", typehash[i]);
    text_stream_append_fmt(report,
                           "Cannot pass type check!\n  Entity:\n    EntityId: %s\n    typehash: %s\n"
                           "    metastring: %s\n\n",
                           key_text, hash_text, metastring.c_str());
}

// Checks one pair, the record under validation being `self`: RxO rules first, then the type
// hashes. Flags go on `self` only.
template <typename Self, typename Other>
bool check_pair(Self &self, Other &other, DataWriterInfo &writer, DataReaderInfo &reader,
                text_stream *report) {
    bool passed = true;
    // The RxO check always takes the writer as offering and the reader as requesting, whichever of
    // them is self.
    if (!check_rxo_and_append_warning(writer, reader, report)) {
        self.incompatible_qos = true;
        passed = false;
    }
    if (has_type_hash(self.typehash) && has_type_hash(other.typehash) &&
        memcmp(self.typehash, other.typehash, sizeof self.typehash) != 0) {
        self.inconsistent_topic = true;
        passed = false;
        // The counterpart's key, hash and metastring are reported, because self is the record that
        // receives the report.
        append_type_check_failure(report, other.get_entity_key(), other.typehash, other.metastring);
    }
    return passed;
}

// Hands the report over when something failed; releases it otherwise.
bool finish_report(bool passed, text_stream *report, char **out) {
    // On a pass, the text is discarded and *out is left untouched, so callers start it at nullptr.
    if (passed)
        text_stream_finalize(report);
    else {
        *out = text_stream_get(report);
        text_stream_finalize(report);
    }
    return passed;
}

template <typename Record>
void call_info_changed(orrery_monitor *monitor, Record *record);

template <>
void call_info_changed(orrery_monitor *monitor, DataWriterInfo *writer) {
    // A listener without this callback is skipped.
    if (monitor->listener.on_datawriter_info_changed != nullptr)
        monitor->listener.on_datawriter_info_changed(writer);
}

template <>
void call_info_changed(orrery_monitor *monitor, DataReaderInfo *reader) {
    if (monitor->listener.on_datareader_info_changed != nullptr)
        monitor->listener.on_datareader_info_changed(reader);
}

// Validates one record; on failure stores the report as its status message. True when it
// failed.
template <typename Record>
bool validate_into_status(Record *record) {
    char *report = nullptr;
    // validate returns true on a pass, which here means nothing is stored and the result is false.
    if (Validator::validate(record, &report)) return false;
    // A failed validation may still yield no text, and the status message then becomes empty.
    record->set_status_message(report != nullptr ? report : "");
    free(report);
    return true;
}

// Re-validates every live record of registry on the topic and type, reporting the failures.
template <typename Record>
void revalidate_topic(orrery_monitor *monitor, const EndpointRegistry<Record> &registry,
                      const char *topic_name, const char *type_name) {
    registry.walk_topic(topic_name, type_name, [&](Record *other) {
        // Dead records are skipped, and only records that fail are announced to the listener.
        if (other->is_alive() && validate_into_status(other)) call_info_changed(monitor, other);
    });
}

}  // namespace

// Every rule is checked, even after one fails, so the report lists every failed rule. passed is
// false if any of them failed.
bool check_rxo_and_append_warning(DataWriterInfo &writer, DataReaderInfo &reader,
                                  text_stream *report) {
    char offered[ENTITY_KEY_TEXT_LENGTH + 1];
    char requested[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(writer.get_entity_key(), offered);
    entity_key_tostr(reader.get_entity_key(), requested);
    const dds_DataWriterQos &w = writer.qos;
    const dds_DataReaderQos &r = reader.qos;
    bool passed = true;

    // Kinds compare as ordered values: the offered kind must be at least the requested one.
    if (w.reliability.kind < r.reliability.kind) {
        passed = false;
        text_stream_append_fmt(report,
                               "Cannot pass RxO test on Reliability QoS\n  offered: %s\n  requested: %s\n"
                               "  RxO rule:\n  - offered->reliability.kind >= requested->reliability.kind\n\n",
                               offered, requested);
    }
    if (offered_duration_too_long(w.liveliness.lease_duration, r.liveliness.lease_duration) ||
        w.liveliness.kind < r.liveliness.kind) {
        passed = false;
        text_stream_append_fmt(report,
                               "Cannot pass RxO test on Liveliness QoS\n  offered: %s\n  requested: %s\n"
                               "  RxO rule:\n  - offered->liveliness.lease_duration <= requested->liveliness.lease_duration\n"
                               "  - offered->liveliness.kind >= requested->liveliness.kind\n\n",
                               offered, requested);
    }
    if (offered_duration_too_long(w.deadline.period, r.deadline.period)) {
        passed = false;
        text_stream_append_fmt(report,
                               "Cannot pass RxO test on Deadline QoS\n  offered: %s\n  requested: %s\n"
                               "  RxO rule:\n  - offered->deadline.period <= requested->deadline.period\n\n",
                               offered, requested);
    }
    if (offered_duration_too_long(w.latency_budget.duration, r.latency_budget.duration)) {
        passed = false;
        text_stream_append_fmt(report,
                               "Cannot pass RxO test on LatencyBudget QoS\n  offered: %s\n  requested: %s\n"
                               "  RxO rule:\n  - offered->latency_budget.duration <= requested->latency_budget.duration\n\n",
                               offered, requested);
    }
    if (w.destination_order.kind < r.destination_order.kind) {
        passed = false;
        text_stream_append_fmt(report,
                               "Cannot pass RxO test on DestinationOrder QoS\n  offered: %s\n  requested: %s\n"
                               "  RxO rule:\n  - offered->destination_order.kind >= requested->destination_order.kind\n\n",
                               offered, requested);
    }
    // Ownership is the one rule that needs the two kinds to be equal.
    if (w.ownership.kind != r.ownership.kind) {
        passed = false;
        text_stream_append_fmt(report,
                               "Cannot pass RxO test on Ownership QoS\n  offered: %s\n  requested: %s\n"
                               "  RxO rule:\n  - offered->ownership.kind == requested->ownership.kind\n\n",
                               offered, requested);
    }
    if (w.durability.kind < r.durability.kind) {
        passed = false;
        text_stream_append_fmt(report,
                               "Cannot pass RxO test on Durability QoS\n  offered: %s\n  requested: %s\n"
                               "  RxO rule:\n  - offered->durability.kind >= requested->durability.kind\n\n",
                               offered, requested);
    }
    return passed;
}

// The writer is passed twice, once as self (for flags and type hash) and once in the writer role
// of the RxO check.
bool Validator::validate(DataWriterInfo *writer, char **report) {
    text_stream text;
    // The report collects the messages of all counterparts on the topic before finish_report
    // decides its fate.
    text_stream_init(&text, REPORT_CAPACITY);
    bool passed = true;
    orrery_monitor_get_instance()->readers.walk_topic(writer->topic_name, writer->type_name, [&](DataReaderInfo *reader) {
        if (reader->is_alive() && !check_pair(*writer, *reader, *writer, *reader, &text)) passed = false;
    });
    return finish_report(passed, &text, report);
}

bool Validator::validate(DataReaderInfo *reader, char **report) {
    text_stream text;
    text_stream_init(&text, REPORT_CAPACITY);
    bool passed = true;
    orrery_monitor_get_instance()->writers.walk_topic(reader->topic_name, reader->type_name, [&](DataWriterInfo *writer) {
        // Here the reader is self, but the writer and reader arguments stay in their roles.
        if (writer->is_alive() && !check_pair(*reader, *writer, *writer, *reader, &text)) passed = false;
    });
    return finish_report(passed, &text, report);
}

template <typename Record>
void validate_and_set_status(Record *record) {
    // Only a live record that fails triggers the topic-wide pass. A record that passes leaves its
    // counterparts' status as it was.
    if (!record->is_alive() || !validate_into_status(record)) return;
    orrery_monitor *monitor = orrery_monitor_get_instance();
    // Writers and readers are both re-walked whatever the record's own kind, so every endpoint on
    // the topic and type is checked again.
    revalidate_topic(monitor, monitor->writers, record->topic_name, record->type_name);
    revalidate_topic(monitor, monitor->readers, record->topic_name, record->type_name);
}

// The template is defined in this file, so these two explicit instantiations are what callers
// elsewhere link against.
template void validate_and_set_status<DataWriterInfo>(DataWriterInfo *);
template void validate_and_set_status<DataReaderInfo>(DataReaderInfo *);
