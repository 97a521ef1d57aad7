/*
 * Decides, for the entity tree, whether a participant, writer or reader row is shown under an
 * EntityFilter, whether an entity counts as built-in, and which status text and text colour it
 * gets. Endpoints first pass the disposed rule, then the built-in one; participants face only the
 * disposed rule.
 */
#include "entity_appearance.h"

#include <cstring>

const char *const FAULT_BACKGROUND = "#FFD700";

namespace {

const uint8_t BUILTIN_KIND_BIT = 0x40;
const char ROS_INTERFACES_PREFIX[] = "rcl_interfaces";
// What every ROS 2 participant or node has, whatever the application does.
const char *const ROS_BUILTIN_TOPICS[] = {"ros_discovery_info", "rt/rosout", "rt/parameter_events"};

// The comparison stops at ENTITY_NAME_SIZE, so a name filling its buffer without a terminator is
// never read past its end.
bool is_ros_builtin_topic(const char *topic_name) {
    for (const char *builtin : ROS_BUILTIN_TOPICS)
        if (strncmp(topic_name, builtin, ENTITY_NAME_SIZE) == 0) return true;
    return false;
}

template <typename Endpoint>
bool is_endpoint_visible(const Endpoint &endpoint, const EntityFilter &filter) {
    if (!endpoint.is_alive() && !filter.show_disposed) return false;
    return is_builtin_entity(endpoint.get_entity_key(), endpoint.topic_name, endpoint.type_name) ? filter.show_builtin
                                                                                                 : true;
}

}  // namespace

bool is_builtin_entity(const DDS_EntityKey_t *key, const char *topic_name, const char *type_name) {
    // The type check compares 14 characters (the array's size minus its terminator), so any type
    // name starting with that family's name counts.
    return (key->value[15] & BUILTIN_KIND_BIT) != 0 ||
           strncmp(type_name, ROS_INTERFACES_PREFIX, sizeof ROS_INTERFACES_PREFIX - 1) == 0 ||
           is_ros_builtin_topic(topic_name);
}

bool is_visible(const DomainParticipantInfo &participant, const EntityFilter &filter) {
    return participant.is_alive() || filter.show_disposed;
}

bool is_visible(const DataWriterInfo &writer, const EntityFilter &filter) { return is_endpoint_visible(writer, filter); }
bool is_visible(const DataReaderInfo &reader, const EntityFilter &filter) { return is_endpoint_visible(reader, filter); }

// Validation flags win over the match analysis: with incompatible_qos and will_not_match both set,
// the text is "Incompatible QoS".
const char *status_text(bool incompatible_qos, bool inconsistent_topic, bool will_not_match) {
    if (incompatible_qos && inconsistent_topic) return "Incompatible QoS, Inconsistent Topic";
    if (incompatible_qos) return "Incompatible QoS";
    if (inconsistent_topic) return "Inconsistent Topic";
    return will_not_match ? "Will not match" : "";
}

const char *foreground_of(const EntityInfo &entity) { return entity.is_alive() ? "black" : "gray"; }
