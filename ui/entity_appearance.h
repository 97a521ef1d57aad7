// How a record looks in the entity tree: whether its row is shown under the current filter,
// its status text and its colours.
#pragma once

#include "data_reader_info.h"
#include "data_writer_info.h"
#include "domain_participant_info.h"
#include "topic_verdicts.h"

// Background of a faulty writer or reader and of its participant; it stays once set.
extern const char *const FAULT_BACKGROUND;

// The state of the check buttons that choose what both views show: which rows, and by which names.
struct EntityFilter {
    bool show_builtin = false;
    bool show_disposed = false;
    bool dds_names = false;  // topic and type names as DDS has them, not as ROS 2 writes them
};

// A built-in or vendor-specific entity kind (bit 0x40 of the key's last byte), a type of the
// "rcl_interfaces" family, or a topic every ROS 2 participant or node has ("ros_discovery_info",
// "rt/rosout", "rt/parameter_events"). Names may fill their 256 bytes without a terminator.
bool is_builtin_entity(const DDS_EntityKey_t *key, const char *topic_name, const char *type_name);

bool is_visible(const DomainParticipantInfo &participant, const EntityFilter &filter);
// A disposed entity is hidden unless disposed ones are shown, whatever its kind.
bool is_visible(const DataWriterInfo &writer, const EntityFilter &filter);
bool is_visible(const DataReaderInfo &reader, const EntityFilter &filter);

// A writer or reader that validation flagged, or that the match analysis found in a pair DDS
// refuses while sharing a partition; a participant is never faulty itself.
inline bool is_faulty(const DomainParticipantInfo &, const TopicVerdicts &) { return false; }
template <typename Endpoint>
bool is_faulty(const Endpoint &endpoint, const TopicVerdicts &verdicts) {
    return endpoint.incompatible_qos || endpoint.inconsistent_topic || verdicts.will_not_match(&endpoint);
}

// "Incompatible QoS", "Inconsistent Topic", both joined by ", ", or empty; "Will not match" when
// only the match analysis found a fault.
const char *status_text(bool incompatible_qos, bool inconsistent_topic, bool will_not_match);

// Text colour: "black" while the entity is alive, "gray" once disposed.
const char *foreground_of(const EntityInfo &entity);
