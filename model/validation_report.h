// The failures found by one validation, kept compact: the report text is written only when it is
// read. Everything the text needs is copied in, so it reads the same however the counterparts
// change afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <norvadds/dds_monitoring.h>
#include <norvadds/text_stream.h>

#include "entity_key.h"

// The requested-versus-offered rules, in the order their messages are written.
enum RxoRule : uint8_t {
    RXO_RELIABILITY = 1 << 0,
    RXO_LIVELINESS = 1 << 1,
    RXO_DEADLINE = 1 << 2,
    RXO_LATENCY_BUDGET = 1 << 3,
    RXO_DESTINATION_ORDER = 1 << 4,
    RXO_OWNERSHIP = 1 << 5,
    RXO_DURABILITY = 1 << 6,
};

// The policies of the rules in failed_rules (a set of RxoRule bits), as their messages name them
// ("Reliability", "Liveliness", ...) and in the messages' order.
std::vector<const char *> rxo_rule_names(uint8_t failed_rules);

// Appends one message per rule in failed_rules (a set of RxoRule bits), naming the offering
// writer and the requesting reader.
void append_rxo_messages(text_stream *text, const DDS_EntityKey_t &writer,
                         const DDS_EntityKey_t &reader, uint8_t failed_rules);

class ValidationReport {
public:
    // A writer/reader pair failed these rules.
    void add_rxo_failure(const DDS_EntityKey_t &writer, const DDS_EntityKey_t &reader,
                         uint8_t failed_rules);
    // The counterpart's type hash differs from the validated record's.
    void add_type_mismatch(const DDS_EntityKey_t &counterpart,
                           const uint8_t (&typehash)[DDSMonitoring_TYPE_HASH_SIZE],
                           const std::string &metastring);
    // The counterpart's ROS 2 type hash ("RIHS01_...") differs from the validated record's.
    void add_ros_type_mismatch(const DDS_EntityKey_t &counterpart, const std::string &ros_type_hash);

    // One failure: a writer/reader pair and the rules it fails, or (no rule) the counterpart whose
    // type differs, with what the report text says of that type: its monitoring agent's hash and
    // metastring, or its ROS 2 type hash.
    struct Failure {
        DDS_EntityKey_t writer_or_counterpart;
        DDS_EntityKey_t reader;
        uint8_t failed_rules;  // 0: a type mismatch
        uint8_t typehash[DDSMonitoring_TYPE_HASH_SIZE];
        std::string metastring;
        std::string ros_type_hash;  // set: the mismatch is of ROS 2 type hashes
    };

    bool empty() const { return failures_.empty(); }
    const std::vector<Failure> &failures() const { return failures_; }
    void append_to(text_stream *text) const;
    std::string text() const;

private:
    std::vector<Failure> failures_;
};
