/*
 * Keeps validation failures as compact Failure records and renders them to text only when asked.
 * An RxO failure becomes one message per failed rule, taken from RULE_MESSAGES. A type mismatch
 * becomes a block naming the counterpart, with either its ROS 2 type hash or its hex hash and
 * metastring. The table's order sets both the message order and the order of rxo_rule_names.
 */
#include "validation_report.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const size_t REPORT_CAPACITY = 1024;

struct RuleMessage {
    RxoRule rule;
    const char *name;
    const char *format;
};

// Each format takes the offered (writer) key text first and the requested (reader) key text
// second. The rows run in the RxoRule bit order.
const RuleMessage RULE_MESSAGES[] = {
    {RXO_RELIABILITY, "Reliability",
     "Cannot pass RxO test on Reliability QoS\n  offered: %s\n  requested: %s\n  RxO rule:\n"
     "  - offered->reliability.kind >= requested->reliability.kind\n\n"},
    {RXO_LIVELINESS, "Liveliness",
     "Cannot pass RxO test on Liveliness QoS\n  offered: %s\n  requested: %s\n  RxO rule:\n"
     "  - offered->liveliness.lease_duration <= requested->liveliness.lease_duration\n"
     "  - offered->liveliness.kind >= requested->liveliness.kind\n\n"},
    {RXO_DEADLINE, "Deadline",
     "Cannot pass RxO test on Deadline QoS\n  offered: %s\n  requested: %s\n  RxO rule:\n"
     "  - offered->deadline.period <= requested->deadline.period\n\n"},
    {RXO_LATENCY_BUDGET, "LatencyBudget",
     "Cannot pass RxO test on LatencyBudget QoS\n  offered: %s\n  requested: %s\n  RxO rule:\n"
     "  - offered->latency_budget.duration <= requested->latency_budget.duration\n\n"},
    {RXO_DESTINATION_ORDER, "DestinationOrder",
     "Cannot pass RxO test on DestinationOrder QoS\n  offered: %s\n  requested: %s\n  RxO rule:\n"
     "  - offered->destination_order.kind >= requested->destination_order.kind\n\n"},
    {RXO_OWNERSHIP, "Ownership",
     "Cannot pass RxO test on Ownership QoS\n  offered: %s\n  requested: %s\n  RxO rule:\n"
     "  - offered->ownership.kind == requested->ownership.kind\n\n"},
    {RXO_DURABILITY, "Durability",
     "Cannot pass RxO test on Durability QoS\n  offered: %s\n  requested: %s\n  RxO rule:\n"
     "  - offered->durability.kind >= requested->durability.kind\n\n"},
};

// The counterpart and its type hash: its ROS 2 type hash, or its monitoring agent's hash and
// metastring.
void append_type_mismatch(text_stream *text, const ValidationReport::Failure &failure) {
    char key_text[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&failure.writer_or_counterpart, key_text);
    text_stream_append_fmt(text, "Cannot pass type check!\n  Entity:\n    EntityId: %s\n", key_text);
    // A ROS 2 hash takes precedence, and the block then ends without hex hash or metastring.
    if (!failure.ros_type_hash.empty()) {
        text_stream_append_fmt(text, "    typehash: %s\n\n", failure.ros_type_hash.c_str());
        return;
    }
    char hash_text[2 * DDSMonitoring_TYPE_HASH_SIZE + 1];
    // snprintf with size 3 writes two hex digits and a NUL, and the next byte overwrites that NUL.
    // Bytes 0x0a, 0xff become "0aff", and the last NUL ends the string.
    for (size_t i = 0; i < DDSMonitoring_TYPE_HASH_SIZE; ++i)
        snprintf(hash_text + 2 * i, 3, "%02x", failure.typehash[i]);
    text_stream_append_fmt(text, "    typehash: %s\n    metastring: %s\n\n", hash_text, failure.metastring.c_str());
}

}  // namespace

// Example: failed_rules 0x05 (bits 0 and 2) gives {"Reliability", "Deadline"}.
std::vector<const char *> rxo_rule_names(uint8_t failed_rules) {
    std::vector<const char *> names;
    for (const RuleMessage &message : RULE_MESSAGES)
        if (failed_rules & message.rule) names.push_back(message.name);
    return names;
}

void append_rxo_messages(text_stream *text, const DDS_EntityKey_t &writer,
                         const DDS_EntityKey_t &reader, uint8_t failed_rules) {
    char offered[ENTITY_KEY_TEXT_LENGTH + 1];
    char requested[ENTITY_KEY_TEXT_LENGTH + 1];
    entity_key_tostr(&writer, offered);
    entity_key_tostr(&reader, requested);
    for (const RuleMessage &message : RULE_MESSAGES)
        if (failed_rules & message.rule) text_stream_append_fmt(text, message.format, offered, requested);
}

void ValidationReport::add_rxo_failure(const DDS_EntityKey_t &writer, const DDS_EntityKey_t &reader,
                                       uint8_t failed_rules) {
    // The type fields stay empty. A non-zero failed_rules is what marks this entry as an RxO
    // failure.
    failures_.push_back(Failure{writer, reader, failed_rules, {}, {}, {}});
}

void ValidationReport::add_type_mismatch(const DDS_EntityKey_t &counterpart,
                                         const uint8_t (&typehash)[DDSMonitoring_TYPE_HASH_SIZE],
                                         const std::string &metastring) {
    // failed_rules is 0 and the reader key is value-initialized. The hash array is filled by the
    // memcpy below.
    Failure failure{counterpart, {}, 0, {}, metastring, {}};
    memcpy(failure.typehash, typehash, sizeof failure.typehash);
    failures_.push_back(std::move(failure));
}

void ValidationReport::add_ros_type_mismatch(const DDS_EntityKey_t &counterpart, const std::string &ros_type_hash) {
    // The hash bytes and metastring stay empty. The non-empty ros_type_hash selects the ROS branch
    // when the text is written.
    failures_.push_back(Failure{counterpart, {}, 0, {}, {}, ros_type_hash});
}

void ValidationReport::append_to(text_stream *text) const {
    for (const Failure &failure : failures_) {
        // A Failure with no rule bits is a type mismatch, so failed_rules alone chooses the
        // renderer.
        if (failure.failed_rules != 0)
            append_rxo_messages(text, failure.writer_or_counterpart, failure.reader, failure.failed_rules);
        else
            append_type_mismatch(text, failure);
    }
}

std::string ValidationReport::text() const {
    text_stream text;
    // If the stream cannot be set up, the result is an empty string rather than a partial text.
    if (!text_stream_init(&text, REPORT_CAPACITY)) return {};
    append_to(&text);
    // The text is taken out before the stream is finalized. The text is copied into the result and
    // released here with free.
    char *finished = text_stream_get(&text);
    text_stream_finalize(&text);
    std::string result = finished != nullptr ? finished : "";
    free(finished);
    return result;
}
